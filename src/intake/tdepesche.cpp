#include "tdepesche.h"

#include "common/fehler.h"
#include "common/text.h"
#include "common/zahl.h"
#include "tdelimitedqueue.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

constexpr std::size_t AlarmzeitLaenge = 5;

// The trimmed fields of a telegram, in order. A complete telegram repeats its last field
// for every missing one (the reader's rule); a cut one hands out only the fields with a "*"
// after them, and empty ones from the cut on.
class TFelder {
public:
    TFelder(const std::string& Text, bool NurGanze) : m_nurGanze(NurGanze)
    {
        m_leser.Delimiter = "*";
        m_leser.SetText(Text);
    }
    // Schluss marks the format's last field, which no "*" follows even when it is whole.
    std::string Naechstes(bool Schluss = false)
    {
        if (m_geschnitten)
            return {};
        std::string feld = Trim(m_leser.Pop());
        if (m_nurGanze && m_leser.Eof && !Schluss) {
            m_geschnitten = true;
            return {};
        }
        return feld;
    }
    // Whether every field handed out so far arrived whole.
    bool Ganz() const { return !m_geschnitten; }

private:
    TDelimitedQueue m_leser;
    bool m_nurGanze;
    bool m_geschnitten = false;
};

} // namespace

void TDepesche::ZeichenRein(char Zeichen)
{
    if (Zeichen != '\0') {
        if (m_ueberlauf)
            return;
        if (Puffer.size() >= PufferGrenze) {
            // The rest of this telegram is dropped up to its NUL; the next one is read whole.
            m_ueberlauf = true;
            Puffer.clear();
            throw ETelegrammUeberlauf(
                "Telegramm ohne Ende: mehr als " + std::to_string(PufferGrenze) +
                u8" Zeichen ohne NUL empfangen, verworfen bis zum nächsten NUL"_ansi);
        }
        Puffer.push_back(Zeichen);
        return;
    }
    if (m_ueberlauf) {
        m_ueberlauf = false;
        return;
    }
    // The buffer is emptied before parsing, so a telegram that fails to parse never
    // swallows the next one.
    const std::string text = std::move(Puffer);
    Puffer.clear();
    // Blanks and line ends alone are no dispatch: nothing to evaluate, nothing to send.
    // Their bytes are in the input line's trace.
    if (Trim(text).empty())
        return;
    Parsen(text, false);
    Empfangen = text;
    KomplettMelden();
}

std::optional<ETelegrammAbgeschnitten> TDepesche::Abschneiden(const std::string& Grund)
{
    const bool ueberlauf = std::exchange(m_ueberlauf, false);
    const std::string text = std::move(Puffer);
    Puffer.clear();
    if (ueberlauf || Trim(text).empty())
        return std::nullopt;
    Parsen(text, true);
    // Made before the handler runs: it may free this record.
    ETelegrammAbgeschnitten bericht(
        u8"Telegramm unvollständig ("_ansi + Grund +
        (StichwortGanz
             ? u8"): ausgewertet mit den Feldern, die ganz ankamen"_ansi
             : u8"): Stichwort nicht ganz empfangen, kein Ausgangsbefehl, Rücksprache halten"_ansi));
    bericht.SetzeZusatz("in Telegramm \"" + Telegramm + "\"");
    KomplettMelden();
    return bericht;
}

void TDepesche::Parsen(const std::string& Text, bool Geschnitten)
{
    try {
        if (Geschnitten)
            ZerlegenAbgeschnitten(Text);
        else
            Zerlegen(Text);
    } catch (Exception& E) {
        // Half-set fields must not reach the next telegram on this record.
        Erneuern();
        E.SetzeZusatz("in Telegramm \"" + Trim(Text) + "\"");
        throw;
    }
}

void TDepesche::KomplettMelden()
{
    if (OnDepescheKomplett) {
        // A copy: the handler may free this record, and with it the stored handler.
        const TKomplettHandler handler = OnDepescheKomplett;
        handler(*this);
    }
}

// As fresh as a new record, but for the handler and what is being received.
void TDepesche::Erneuern()
{
    TDepesche frisch;
    frisch.OnDepescheKomplett = std::move(OnDepescheKomplett);
    frisch.Puffer = std::move(Puffer);
    frisch.m_ueberlauf = m_ueberlauf;
    *this = std::move(frisch);
}

void TDepesche::Zerlegen(const std::string& Text)
{
    Telegramm = Trim(Text);
    if (Telegramm.empty())
        return;
    Felder(false);
}

void TDepesche::ZerlegenAbgeschnitten(const std::string& Text)
{
    Erneuern();
    Abgeschnitten = true;
    StichwortGanz = false;
    Telegramm = Trim(Text);
    if (!Telegramm.empty())
        Felder(true);
}

void TDepesche::Felder(bool NurGanze)
{
    TFelder felder(Telegramm, NurGanze);
    Abgeschnitten = NurGanze;
    const std::string erstes = felder.Naechstes();
    const std::size_t doppelpunkt = erstes.find(':');
    const std::size_t zeitAnfang = doppelpunkt == std::string::npos ? 0 : doppelpunkt + 1;
    Alarmzeit = erstes.substr(std::min(zeitAnfang, erstes.size()), AlarmzeitLaenge);
    const auto einheitLaenge = std::ptrdiff_t(erstes.size()) - std::ptrdiff_t(Alarmzeit.size()) - 1;
    Einheit = einheitLaenge > 0 ? erstes.substr(0, std::size_t(einheitLaenge)) : std::string();

    Stichwort = felder.Naechstes();
    StichwortGanz = felder.Ganz();
    for (std::string* feld : {&Sachverhalt, &Einsatzobjekt, &Strasse, &Gebaeudeart, &Segment, &Ort,
                              &Hilfesuchender, &ZoObjekt})
        *feld = felder.Naechstes();

    const std::int32_t nummer = TextZuInt32(felder.Naechstes()).value_or(0);
    if (nummer < 0)
        throw ERangeError();
    Nummer = std::uint32_t(nummer);

    Sonderrechte = felder.Naechstes(true) == SrKennung[1];
    Zeitpunkt = Jetzt();
}

std::string TDepesche::AlsText()
{
    Telegramm = Einheit + ":" + Alarmzeit + "*" + Stichwort + "*" + Sachverhalt + "*" +
                Einsatzobjekt + "*" + Strasse + "*" + Gebaeudeart + "*" + Segment + "*" + Ort +
                "*" + Hilfesuchender + "*" + ZoObjekt + "*" + std::to_string(Nummer) + "*" +
                SrKennung[Sonderrechte ? 1 : 0];
    return Telegramm;
}

void THistorie::Merken(std::unique_ptr<TDepesche> Depesche)
{
    // A record has one owner: the one held here is never handed in again.
    assert(!Depesche || Depesche.get() != Letzte.get());
    Letzte = std::move(Depesche);
}
