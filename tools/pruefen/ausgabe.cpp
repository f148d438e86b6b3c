#include "ausgabe.h"

#include "common/text.h"
#include "json.h"

#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

void Ausgeben(const std::string& Ansi)
{
    std::cout << AnsiZuUtf8(Ansi) << std::flush;
}

void FehlerAusgeben(const std::string& Ansi)
{
    std::cerr << AnsiZuUtf8(Ansi) << std::flush;
}

std::string IsoZeit(TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char puffer[32];
    std::snprintf(puffer, sizeof puffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.Jahr, t.Monat, t.Tag,
                  t.Stunde, t.Minute, t.Sekunde);
    return puffer;
}

std::string DepescheText(TDepesche& D, bool Json)
{
    const std::string telegramm = D.Telegramm;
    const std::string alsText = D.AlsText();
    D.Telegramm = telegramm;
    const std::vector<std::pair<const char*, std::string>> felder = {
        {"Einheit", D.Einheit},         {"Nummer", std::to_string(D.Nummer)},
        {"Stichwort", D.Stichwort},     {"Hilfesuchender", D.Hilfesuchender},
        {"Segment", D.Segment},         {"Gebaeudeart", D.Gebaeudeart},
        {"ZoObjekt", D.ZoObjekt},       {"Strasse", D.Strasse},
        {"Alarmzeit", D.Alarmzeit},     {"Einsatzobjekt", D.Einsatzobjekt},
        {"Sachverhalt", D.Sachverhalt}, {"Ort", D.Ort},
    };
    if (Json) {
        TJson json;
        for (const auto& [name, wert] : felder) {
            if (std::string(name) == "Nummer")
                json.Zahl(name, D.Nummer);
            else
                json.Text(name, wert);
        }
        json.Wahr("Sonderrechte", D.Sonderrechte)
            .Text("Zeitpunkt", IsoZeit(D.Zeitpunkt))
            .Text("Telegramm", telegramm)
            .Text("AlsText", alsText);
        return json.Ergebnis() + "\n";
    }
    std::string text;
    for (const auto& [name, wert] : felder)
        text += std::string(name) + ": " + wert + "\n";
    text += std::string("Sonderrechte: ") + (D.Sonderrechte ? "ja" : "nein") + "\n";
    text += "Zeitpunkt: " + IsoZeit(D.Zeitpunkt) + "\n";
    text += "Telegramm: " + telegramm + "\n";
    text += "AlsText: " + alsText + "\n";
    return text;
}
