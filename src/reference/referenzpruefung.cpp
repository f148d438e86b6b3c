/*
 * Walks a reference file line by line and collects findings on what the program reads differently
 * than meant. Pruefen drives the walk: it reads the file, judges the line ends as a whole, reports
 * the Fehlzeichen of DateiText and then hands each line to the derived class's ZeilePruefen. That
 * method calls back into the column checks and Melden. m_zeile links them: Melden stamps each
 * finding with it, so it must be set beforehand, with 0 for the whole file. The free functions
 * split rows and word the messages.
 */
#include "referenzpruefung.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"
#include "intake/tdelimitedqueue.h"
#include "textdatei.h"

#include <cstdio>

namespace pruefung {

std::string Zitat(const std::string& Text)
{
    return "\"" + Text + "\"";
}

std::string DateiName(const std::filesystem::path& Pfad)
{
    return PfadText(Pfad.filename());
}

TSpalten SpaltenLesen(const std::string& Zeile, const std::string& Trenner, int Anzahl)
{
    TDelimitedQueue leser;
    leser.Delimiter = Trenner;
    leser.SetText(Zeile);
    TSpalten spalten;
    while (!leser.Eof && int(spalten.Felder.size()) < Anzahl)
        spalten.Felder.push_back(leser.Pop());
    // With the separator ";" and Anzahl 2, "a;b;c" gives the fields "a" and "b" and the Rest "c".
    // A shorter line leaves Rest empty.
    if (!leser.Eof)
        spalten.Rest = Zeile.substr(std::size_t(leser.Position));
    return spalten;
}

std::string Aufzaehlung(const std::vector<std::string>& Namen, std::size_t Ab)
{
    std::string text;
    for (std::size_t i = Ab; i < Namen.size(); ++i) {
        // A single remaining name gets no connecting word: five names with Ab 4 give just the
        // fifth.
        if (i > Ab)
            text += i + 1 == Namen.size() ? " und " : ", ";
        text += Namen[i];
    }
    return text;
}

bool IstSteuerzeichen(char Zeichen)
{
    // Without the cast an umlaut such as 0xE4 would be negative where char is signed, and count as
    // a control character.
    const auto c = static_cast<unsigned char>(Zeichen);
    return c < 0x20 || c == 0x7F;
}

namespace {

struct TSteuerzeichen {
    char Zeichen;
    const char* Kurz; // as Sichtbar writes it
    const char* Name; // as SteuerzeichenName writes it
};

constexpr TSteuerzeichen Bekannte[] = {
    {'\0', "NUL", "NUL"}, {'\t', "TAB", "Tabulator"}, {'\n', "LF", "LF"},
    {'\r', "CR", "CR"},   {'\x1A', "SUB", "SUB"},     {'\x1B', "ESC", "ESC"},
};

std::string Hex(char Zeichen)
{
    // Room for two digits and the terminator; the cast to unsigned char keeps a negative char from
    // becoming eight digits.
    char text[4];
    std::snprintf(text, sizeof text, "%02X", unsigned(static_cast<unsigned char>(Zeichen)));
    return text;
}

const TSteuerzeichen* Bekannt(char Zeichen)
{
    for (const TSteuerzeichen& s : Bekannte)
        if (s.Zeichen == Zeichen)
            return &s;
    return nullptr;
}

} // namespace

std::string SteuerzeichenName(char Zeichen)
{
    const TSteuerzeichen* s = Bekannt(Zeichen);
    // Byte 0x0D gives "CR (hex 0D)"; 0x01 is not in the table and gives "hex 01".
    return s ? std::string(s->Name) + " (hex " + Hex(Zeichen) + ")" : "hex " + Hex(Zeichen);
}

std::string Sichtbar(const std::string& Text)
{
    std::string text;
    for (char c : Text) {
        if (!IstSteuerzeichen(c))
            text += c;
        else if (const TSteuerzeichen* s = Bekannt(c))
            text += std::string("<") + s->Kurz + ">";
        else
            text += "<" + Hex(c) + ">";
    }
    return text;
}

TZeilenPruefung::TZeilenPruefung(std::string Trenner, std::filesystem::path Pfad,
                                 TSpaltenArt Spalten)
    : m_trenner(std::move(Trenner)), m_pfad(std::move(Pfad)), m_spalten(std::move(Spalten))
{
}

std::vector<TBefund> TZeilenPruefung::Pruefen(const std::string& OhneTabelle)
{
    std::string inhalt;
    try {
        inhalt = DateiLesen(m_pfad);
    } catch (const EInOutError& E) {
        // An unreadable file ends the check with this one finding, as there are no lines to judge.
        return {{DateiName(m_pfad), 0,
                 E.Message() + u8"; das Programm meldet beim Start diesen Fehler und hat "_ansi +
                     OhneTabelle + "."}};
    }
    const TDateiText text = DateiText(inhalt);
    const std::vector<std::string> zeilen = InZeilen(text.Text);
    ZeilenEndenPruefen(zeilen);
    for (const TFehlzeichen& zeichen : text.Fehlzeichen) {
        m_zeile = zeichen.Zeile;
        Melden(FehlzeichenSatz(zeichen));
    }
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        m_zeile = int(i) + 1;
        ZeilePruefen(zeilen[i]);
    }
    // Moves the findings out of the member, so an object is good for one call.
    return std::move(m_befunde);
}

void TZeilenPruefung::Melden(const std::string& Text)
{
    m_befunde.push_back({DateiName(m_pfad), m_zeile, Text});
}

TSpalten TZeilenPruefung::SpaltenLesen(const std::string& Zeile) const
{
    return pruefung::SpaltenLesen(Zeile, m_trenner, int(m_spalten.Namen.size()));
}

void TZeilenPruefung::SpaltenZahlPruefen(const TSpalten& S)
{
    const std::size_t anzahl = S.Felder.size();
    // Needs at least one field. A row with two of five columns lists the names from index 2 on and
    // quotes its second field as their value.
    if (anzahl < m_spalten.Namen.size())
        Melden("Nur " + std::to_string(anzahl) + (anzahl == 1 ? " Spalte" : " Spalten") + ": " +
               Aufzaehlung(m_spalten.Namen, anzahl) + u8" erhalten den Wert "_ansi +
               Zitat(S.Felder.back()) + u8" der letzten Spalte."_ansi);
    // Blanks alone after the last separator are not reported.
    if (!Trim(S.Rest).empty())
        Melden("Mehr als " + m_spalten.Anzahl + " Spalten: der Text nach dem " + m_spalten.Letzter +
               " " + Zitat(m_trenner) + " (" + Zitat(S.Rest) + ") wird nicht gelesen.");
}

void TZeilenPruefung::SteuerzeichenPruefen(const TSpalten& Spalten)
{
    std::size_t anfang = 0; // of the field in the line
    for (std::size_t s = 0; s < Spalten.Felder.size(); ++s) {
        const std::string& feld = Spalten.Felder[s];
        for (std::size_t i = 0; i < feld.size(); ++i)
            if (IstSteuerzeichen(feld[i]))
                Melden("Spalte " + std::to_string(s + 1) + " (" + m_spalten.Namen[s] +
                       u8") enthält an Zeichen "_ansi + std::to_string(anfang + i + 1) +
                       " der Zeile das Steuerzeichen " + SteuerzeichenName(feld[i]) + ": " +
                       SteuerzeichenFolge(s, feld) + ".");
        // Counts the separator as well, to keep positions true to the line: in "ab;c", a tab and
        // "d", the second field starts at offset 3 and the tab is character 5.
        anfang += feld.size() + m_trenner.size();
    }
}

void TZeilenPruefung::ZeilenEndenPruefen(const std::vector<std::string>& Zeilen)
{
    int anzahl = 0, erste = 0;
    for (std::size_t i = 0; i < Zeilen.size(); ++i) {
        if (!Zeilen[i].empty() && Zeilen[i].back() == '\r') {
            ++anzahl;
            if (erste == 0)
                erste = int(i) + 1;
        }
    }
    if (anzahl == 0)
        return;
    // One finding for the whole file instead of one per line; Pruefen sets m_zeile again before
    // its next finding.
    m_zeile = 0;
    Melden(std::to_string(anzahl) + (anzahl == 1 ? " Zeile endet" : " Zeilen enden") +
           " auf CR CR LF (zuerst Zeile " + std::to_string(erste) +
           u8"): das Programm liest das erste CR als letztes Zeichen der Zeile, so kommt es "
           u8"auf die Seite oder mit dem Ausgangscode ans Ausgabegerät. Das geschieht, wenn "
           u8"an Zeilen, die schon auf CR LF enden, noch ein CR angehängt wird. Reparieren im "
           u8"Programmverzeichnis mit: "_ansi +
           "LC_ALL=C sed -i 's/\\r*$/\\r/' " + DateiName(m_pfad));
}

} // namespace pruefung

std::string BefundText(const TBefund& Befund)
{
    if (Befund.Zeile == 0)
        return Befund.Datei + ": " + Befund.Text;
    return Befund.Datei + ", Zeile " + std::to_string(Befund.Zeile) + ": " + Befund.Text;
}
