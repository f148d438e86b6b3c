#include "ausgabe.h"

#include "auswertungsteile/tseitenbau.h"
#include "common/text.h"
#include "common/zeit.h"
#include "json.h"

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
    const std::size_t stelle = Ansi.find("%p");
    if (stelle == std::string::npos)
        return AnsiZuUtf8(Ansi);
    return AnsiZuUtf8(Ansi.substr(0, stelle)) + Pfad.native() + AnsiZuUtf8(Ansi.substr(stelle + 2));
}

// Which page the evaluation makes of the record, and why, for a person.
std::string SeitenText(const TDepesche& D, const TEinstellungen& E)
{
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

std::string DepescheText(TDepesche& D, const TEinstellungen& Einstellungen, bool Json)
{
    const std::string telegramm = D.Telegramm;
    const std::string alsText = D.AlsText();
    D.Telegramm = telegramm;
    // The JSON key is the field's name; a person reads the German word.
    struct TFeld {
        const char* Schluessel;
        const char* Bezeichnung; // UTF-8
        std::string Wert;
    };
    const TFeld felder[] = {
        {"Einheit", "Einheit", D.Einheit},
        {"Nummer", "Nummer", std::to_string(D.Nummer)},
        {"Stichwort", "Stichwort", D.Stichwort},
        {"Hilfesuchender", "Hilfesuchender", D.Hilfesuchender},
        {"Segment", "Segment", D.Segment},
        {"Gebaeudeart", "Gebäudeart", D.Gebaeudeart},
        {"ZoObjekt", "ZoObjekt", D.ZoObjekt},
        {"Strasse", "Straße", D.Strasse},
        {"Alarmzeit", "Alarmzeit", D.Alarmzeit},
        {"Einsatzobjekt", "Einsatzobjekt", D.Einsatzobjekt},
        {"Sachverhalt", "Sachverhalt", D.Sachverhalt},
        {"Ort", "Ort", D.Ort},
    };
    if (Json) {
        TJson json;
        for (const TFeld& f : felder) {
            if (std::string(f.Schluessel) == "Nummer")
                json.Zahl(f.Schluessel, D.Nummer);
            else
                json.Text(f.Schluessel, f.Wert);
        }
        json.Wahr("Sonderrechte", D.Sonderrechte)
            .Text("Zeitpunkt", IsoZeit(D.Zeitpunkt))
            .Text("Telegramm", telegramm)
            .Text("AlsText", alsText)
            .Wahr("Alarmseite", AlarmSeite(D, Einstellungen));
        return json.Ergebnis() + "\n";
    }
    std::string text;
    for (const TFeld& f : felder)
        text += Utf8ZuAnsi(f.Bezeichnung) + ": " + f.Wert + "\n";
    text += std::string("Sonderrechte: ") + (D.Sonderrechte ? "ja" : "nein") + "\n";
    text += "Zeitpunkt: " + IsoZeit(D.Zeitpunkt) + "\n";
    text += "Telegramm: " + telegramm + "\n";
    text += "AlsText: " + alsText + "\n";
    text += "Seite: " + SeitenText(D, Einstellungen) + "\n";
    return text;
}
