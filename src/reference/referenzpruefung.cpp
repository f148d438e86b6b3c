#include "referenzpruefung.h"

#include "common/fehler.h"
#include "common/text.h"
#include "intake/tdelimitedqueue.h"
#include "textdatei.h"

namespace pruefung {

std::string A(std::u8string_view Text)
{
    return Utf8ZuAnsi(std::string_view(reinterpret_cast<const char*>(Text.data()), Text.size()));
}

std::string Zitat(const std::string& Text)
{
    return "\"" + Text + "\"";
}

std::string DateiName(const std::string& Pfad)
{
    const std::size_t strich = Pfad.rfind('/');
    return strich == std::string::npos ? Pfad : Pfad.substr(strich + 1);
}

TSpalten SpaltenLesen(const std::string& Zeile, const std::string& Trenner, int Anzahl)
{
    TDelimitedQueue leser;
    leser.Delimiter = Trenner;
    leser.SetText(Zeile);
    TSpalten spalten;
    while (!leser.Eof && int(spalten.Felder.size()) < Anzahl)
        spalten.Felder.push_back(leser.Pop());
    if (!leser.Eof)
        spalten.Rest = Zeile.substr(std::size_t(leser.Position));
    return spalten;
}

std::string Aufzaehlung(const std::vector<std::string>& Namen, std::size_t Ab)
{
    std::string text;
    for (std::size_t i = Ab; i < Namen.size(); ++i) {
        if (i > Ab)
            text += i + 1 == Namen.size() ? " und " : ", ";
        text += Namen[i];
    }
    return text;
}

TZeilenPruefung::TZeilenPruefung(std::string Trenner, std::string Pfad)
    : m_trenner(std::move(Trenner)), m_pfad(std::move(Pfad))
{
}

std::vector<TBefund> TZeilenPruefung::Pruefen(const std::string& OhneTabelle)
{
    std::vector<std::string> zeilen;
    try {
        zeilen = TextZeilenLesen(m_pfad);
    } catch (const EInOutError& E) {
        return {{DateiName(m_pfad), 0,
                 E.Message() + A(u8"; das Programm meldet beim Start diesen Fehler und hat ") +
                     OhneTabelle + "."}};
    }
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        m_zeile = int(i) + 1;
        ZeilePruefen(zeilen[i]);
    }
    return std::move(m_befunde);
}

void TZeilenPruefung::Melden(const std::string& Text)
{
    m_befunde.push_back({DateiName(m_pfad), m_zeile, Text});
}

} // namespace pruefung

std::string BefundText(const TBefund& Befund)
{
    if (Befund.Zeile == 0)
        return Befund.Datei + ": " + Befund.Text;
    return Befund.Datei + ", Zeile " + std::to_string(Befund.Zeile) + ": " + Befund.Text;
}
