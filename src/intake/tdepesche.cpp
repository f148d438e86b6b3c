#include "tdepesche.h"

#include "common/fehler.h"
#include "common/text.h"
#include "common/zahl.h"
#include "tdelimitedqueue.h"

#include <algorithm>

namespace {
constexpr std::size_t AlarmzeitLaenge = 5;
}

void TDepesche::ZeichenRein(char Zeichen)
{
    if (Zeichen != '\0') {
        if (m_ueberlauf)
            return;
        if (Puffer.size() >= PufferGrenze) {
            // The rest of this telegram is dropped up to its NUL; the next one is read whole.
            m_ueberlauf = true;
            Puffer.clear();
            throw ETelegrammUeberlauf("Telegramm ohne Ende: mehr als " +
                                      std::to_string(PufferGrenze) +
                                      " Zeichen ohne NUL empfangen, verworfen bis zum n\xE4"
                                      "chsten NUL");
        }
        Puffer.push_back(Zeichen);
        return;
    }
    if (m_ueberlauf) {
        m_ueberlauf = false;
        return;
    }
    if (Puffer.empty())
        return;
    // The buffer is emptied before parsing, so a telegram that fails to parse never
    // swallows the next one.
    const std::string text = std::move(Puffer);
    Puffer.clear();
    try {
        Zerlegen(text);
    } catch (Exception& E) {
        E.SetzeZusatz("in Telegramm \"" + Trim(text) + "\"");
        throw;
    }
    if (OnDepescheKomplett) {
        // A copy: the handler may free this record, and with it the stored handler.
        const TKomplettHandler handler = OnDepescheKomplett;
        handler(*this);
    }
}

void TDepesche::Zerlegen(const std::string& Text)
{
    Telegramm = Trim(Text);
    if (Telegramm.empty())
        return;
    TDelimitedQueue leser;
    leser.Delimiter = "*";
    leser.SetText(Telegramm);

    const std::string erstes = Trim(leser.Pop());
    const std::size_t doppelpunkt = erstes.find(':');
    const std::size_t zeitAnfang = doppelpunkt == std::string::npos ? 0 : doppelpunkt + 1;
    Alarmzeit = erstes.substr(std::min(zeitAnfang, erstes.size()), AlarmzeitLaenge);
    const auto einheitLaenge = std::ptrdiff_t(erstes.size()) - std::ptrdiff_t(Alarmzeit.size()) - 1;
    Einheit = einheitLaenge > 0 ? erstes.substr(0, std::size_t(einheitLaenge)) : std::string();

    for (std::string* feld : {&Stichwort, &Sachverhalt, &Einsatzobjekt, &Strasse, &Gebaeudeart,
                              &Segment, &Ort, &Hilfesuchender, &ZoObjekt})
        *feld = Trim(leser.Pop());

    const std::int32_t nummer = TextZuInt32(Trim(leser.Pop())).value_or(0);
    if (nummer < 0)
        throw ERangeError();
    Nummer = std::uint32_t(nummer);

    Sonderrechte = Trim(leser.Pop()) == SrKennung[1];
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
    // Storing the record already held would free it; keep it instead.
    if (Depesche.get() == Letzte.get()) {
        (void)Depesche.release();
        return;
    }
    Letzte = std::move(Depesche);
}
