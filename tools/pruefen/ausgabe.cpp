/*
 * Writes the check tool's results to the terminal, converting Windows-1252 text to UTF-8 at the
 * last moment and flushing after each call. Paths and finished JSON bypass that conversion.
 * DepescheAusgeben builds on these functions: it shows a record either as one JSON object or as
 * lines of text, both with the page the settings lead to.
 */
#include "ausgabe.h"

#include "alarm/talarm.h"
#include "auswertungsteile/tseitenbau.h"
#include "common/text.h"
#include "common/zeit.h"

#include <iostream>

void Ausgeben(const std::string& Ansi)
{
    std::cout << AnsiZuUtf8(Ansi) << std::flush;
}

void FehlerAusgeben(const std::string& Ansi)
{
    std::cerr << AnsiZuUtf8(Ansi) << std::flush;
}

namespace {

std::string MitPfad(const std::string& Ansi, const std::filesystem::path& Pfad)
{
    // Only the first "%p" is replaced. The text is split before conversion, so the parts around
    // the path become UTF-8 while the path's own bytes stay untouched.
    const std::size_t stelle = Ansi.find("%p");
    if (stelle == std::string::npos)
        return AnsiZuUtf8(Ansi);
    return AnsiZuUtf8(Ansi.substr(0, stelle)) + Pfad.native() + AnsiZuUtf8(Ansi.substr(stelle + 2));
}

// Which page the evaluation makes of the record, and why, for a person.
std::string SeitenText(const TDepesche& D, const TEinstellungen& E)
{
    // The order matters: once AlarmSeite has said no, a foreign unit is given as the reason first,
    // and only a record for the own unit is put down to its keyword.
    if (AlarmSeite(D, E))
        return "Alarmseite (eigene Einheit)";
    const std::string einfach = u8"einfache Seite mit Rücksprache ("_ansi;
    if (!IstWache(D, E))
        return einfach + "die eigene Einheit ist \"" + E.EigeneEinheit + "\")";
    return einfach + "Stichwort nicht ganz empfangen)";
}

} // namespace

void Ausgeben(const std::string& Ansi, const std::filesystem::path& Pfad)
{
    std::cout << MitPfad(Ansi, Pfad) << std::flush;
}

void FehlerAusgeben(const std::string& Ansi, const std::filesystem::path& Pfad)
{
    std::cerr << MitPfad(Ansi, Pfad) << std::flush;
}

void JsonAusgeben(const std::string& Utf8)
{
    std::cout << Utf8 << std::flush;
}

void DepescheAusgeben(const TDepesche& D, const TEinstellungen& Einstellungen, bool Json)
{
    if (Json) {
        TJsonObjekt json(TJsonForm::Lesbar);
        DepescheJson(json, D);
        json.Wahr("Alarmseite", AlarmSeite(D, Einstellungen));
        // Goes through JsonAusgeben because Ausgeben would take the UTF-8 for Windows-1252 and
        // encode it again.
        JsonAusgeben(json.Ergebnis() + "\n");
        return;
    }
    std::string text;
    // Text is a pointer to a string member of TDepesche; a table entry where it is null stands for
    // the number, which is printed from D.Nummer.
    for (const TDepescheFeld& f : DepescheFelder)
        text += Utf8ZuAnsi(f.Bezeichnung) + ": " + (f.Text ? D.*f.Text : std::to_string(D.Nummer)) +
                "\n";
    TDepesche kopie = D; // AlsText keeps the composed text in the record
    text += std::string("Sonderrechte: ") + (D.Sonderrechte ? "ja" : "nein") + "\n";
    text += "Zeitpunkt: " + IsoZeit(D.Zeitpunkt) + "\n";
    text += "Telegramm: " + D.Telegramm + "\n";
    text += "AlsText: " + kopie.AlsText() + "\n";
    text += "Seite: " + SeitenText(D, Einstellungen) + "\n";
    Ausgeben(text);
}
