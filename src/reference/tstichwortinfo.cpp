/*
 * Loads the keyword rows, looks them up and reports control characters in output codes. Every line
 * of the file becomes one row, so row i stands in line i + 1, which the report relies on.
 * FindeErstes splits a text into alternatives and hands them to Finde, which scans the rows in
 * order. Found rows are pointers into the table and last only as long as it does.
 */
#include "tstichwortinfo.h"

#include "common/melder.h"
#include "common/text.h"
#include "intake/tdelimitedqueue.h"
#include "listenelement.h"
#include "referenzpruefung.h"
#include "settings/teinstellungen.h"
#include "textdatei.h"

#include <algorithm>

namespace {

constexpr const char* ElementFehlt = "Element Nr. %d der Elemente-Liste ist nicht bestimmt.";

} // namespace

TStichwortInfo::TStichwortInfo(const TEinstellungen& Einstellungen, TMelder* Melder)
    : Einstellungen(&Einstellungen)
{
    TDelimitedQueue leser;
    leser.Delimiter = Einstellungen.Trenner;
    for (std::string& zeile : TextZeilenLesen(Einstellungen.StichwortInfoDatei, Melder)) {
        leser.SetText(std::move(zeile));
        auto element = std::make_unique<TStichwortElement>();
        // The pops follow the column order of the file, which is not the member order of
        // TStichwortElement.
        element->Stichwort = leser.Pop();
        element->Meldung = leser.Pop();
        element->Ausrueckeordnung = leser.Pop();
        element->AusgangCode = leser.Pop();
        Elemente.push_back(std::move(element));
    }
    // The rows must be complete here, as the report is built from the finished table.
    if (const std::string bericht = SteuerzeichenImCode(*this); Melder && !bericht.empty())
        Melder->Melden(bericht);
}

std::string SteuerzeichenImCode(const TStichwortInfo& Tabelle)
{
    int anzahl = 0;
    std::string erster;
    for (int i = 0; i < Tabelle.Anzahl(); ++i) {
        const TStichwortElement& e = Tabelle.Element(i);
        const auto zeichen =
            std::find_if(e.AusgangCode.begin(), e.AusgangCode.end(), pruefung::IstSteuerzeichen);
        if (zeichen == e.AusgangCode.end())
            continue;
        // Counts rows, not characters, and words the text for the first one only. Three such rows
        // add "(ebenso 2 weitere Zeilen)".
        if (anzahl++ == 0)
            erster = "StichwortInfo.txt, Zeile " + std::to_string(i + 1) +
                     ": Der Ausgangscode von \"" + e.Stichwort +
                     u8"\" enthält das Steuerzeichen "_ansi +
                     pruefung::SteuerzeichenName(*zeichen) + u8", das Ausgabegerät erhält \""_ansi +
                     pruefung::Sichtbar(e.AusgangCode) + "\" als Code";
    }
    if (anzahl == 0)
        return {};
    return erster +
           (anzahl > 1 ? " (ebenso " + std::to_string(anzahl - 1) +
                             (anzahl == 2 ? " weitere Zeile" : " weitere Zeilen") + ")"
                       : "") +
           ". melvorad-pruefen dateien nennt jede Stelle.";
}

const TStichwortElement& TStichwortInfo::Element(int Index) const
{
    return ListenElement(Elemente, Index, ElementFehlt);
}

const TStichwortElement* TStichwortInfo::Finde(const std::string& Stichwort) const
{
    for (int i = 0; i < Anzahl(); ++i) {
        const TStichwortElement& element = Element(i);
        if (GleichOhneAsciiFall(element.Stichwort, Stichwort))
            return &element;
    }
    return nullptr;
}

const TStichwortElement* TStichwortInfo::FindeErstes(const std::string& Text) const
{
    TDelimitedQueue leser;
    leser.Delimiter = "#";
    leser.SetText(Text);
    const TStichwortElement* gefunden = nullptr;
    // The order of the pieces outranks that of the rows: for "B#A" the row of B is taken even if A
    // stands earlier in the file.
    while (!gefunden && !leser.Eof)
        gefunden = Finde(leser.Pop());
    return gefunden;
}

std::string TStichwortInfo::StichwortListe() const
{
    std::string liste;
    for (int i = 0; i < Anzahl(); ++i)
        liste += Element(i).Stichwort + "\r\n";
    return liste;
}
