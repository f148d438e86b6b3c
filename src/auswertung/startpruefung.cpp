/*
 * Compares the settings with the machine the program runs on and turns what does not fit into
 * findings for the operator. StartPruefungMelden fetches the installed printers and hands them to
 * StartPruefen, which starts from the findings of UmgebungPruefen and adds those about printers
 * and the two reference tables. The helpers append to one vector, so the reports come out in the
 * order of the calls. Line number 0 marks a finding that belongs to no single line.
 */
#include "startpruefung.h"

#include "common/melder.h"
#include "common/text.h"
#include "common/zahl.h"
#include "drucker/tqtdrucksystem.h"
#include "settings/teinstellungen.h"

#include <sys/stat.h>
#include <unistd.h>

using pruefung::A;
using pruefung::Zitat;

namespace {

constexpr const char* IniName = "Einstellungen.ini";

// The same rule as the serial link's: "Geraet" if given, else COM n as /dev/ttyS(n-1).
std::string Geraetepfad(const TComEinstellung& C)
{
    if (!C.Geraet.empty())
        return C.Geraet;
    // COM 1 gives /dev/ttyS0. Number 0 gives an empty path, which GeraetPruefen reports as not
    // entered instead of missing.
    return C.ComNumber == 0 ? std::string() : "/dev/ttyS" + std::to_string(C.ComNumber - 1);
}

// True for whatever stat can reach, be it file, directory or device; false too when a directory on
// the way may not be searched. It does not tell whether the program may read or write there.
bool Vorhanden(const std::string& Pfad)
{
    struct stat info {};
    return ::stat(Pfad.c_str(), &info) == 0;
}

void GeraetPruefen(std::vector<TBefund>& Befunde, const TComEinstellung& C,
                   const std::string& Geraet, const std::string& Folge)
{
    const std::string pfad = Geraetepfad(C);
    if (pfad.empty())
        Befunde.push_back({IniName, 0, Geraet + A(u8" ist nicht eingetragen: ") + Folge + "."});
    else if (!Vorhanden(pfad))
        Befunde.push_back(
            {IniName, 0, Geraet + " " + PfadText(pfad) + A(u8" fehlt: ") + Folge + "."});
}

std::string Verzeichnis(const TEinstellungen& E)
{
    // Keeps the trailing slash: "/srv/x/Einstellungen.ini" gives "/srv/x/".
    return E.IniDatei.substr(0, E.IniDatei.rfind('/') + 1);
}

void VerzeichnisPruefen(std::vector<TBefund>& Befunde, const TEinstellungen& E)
{
    const std::string verzeichnis = Verzeichnis(E);
    const std::string folge = A(u8": Ereignisprotokoll, Mitschnitt der Eingangsleitung und "
                                u8"Archiv gehen verloren.");
    // Existence comes first, since access fails for a missing directory as well and the operator
    // would read the wrong cause.
    if (!Vorhanden(verzeichnis))
        Befunde.push_back({PfadText(verzeichnis), 0, A(u8"Das Programmverzeichnis fehlt") + folge});
    else if (::access(verzeichnis.c_str(), W_OK) != 0)
        Befunde.push_back({PfadText(verzeichnis), 0,
                           A(u8"In das Programmverzeichnis lässt sich nicht schreiben") + folge});
}

void DruckerPruefen(std::vector<TBefund>& Befunde, const TEinstellungen& E,
                    const std::vector<std::string>& Installiert)
{
    for (const std::string& eintrag : E.Drucker) {
        // The number before "=" is a position in Installiert, counted from 0: with two printers
        // "1=1" passes and "2=1" is reported. Without "=" the whole entry is taken as the number;
        // an entry that gives no number is reported too.
        const auto index = TextZuInt32(Trim(eintrag.substr(0, eintrag.find('='))));
        if (index && *index >= 0 && std::size_t(*index) < Installiert.size())
            continue;
        Befunde.push_back({IniName, 0,
                           A(u8"Der eingetragene Drucker ") + Zitat(eintrag) +
                               A(u8" ist nicht installiert: auf ihm wird nicht gedruckt.")});
    }
}

void TabelleVorhanden(std::vector<TBefund>& Befunde, const std::string& Datei,
                      const std::string& Folge)
{
    if (!Vorhanden(Datei))
        Befunde.push_back({pruefung::DateiName(Datei), 0, A(u8"Die Datei fehlt: ") + Folge});
}

std::vector<std::string> InstallierteDrucker()
{
    return TQtDrucksystem().Drucker();
}

} // namespace

std::vector<TBefund> UmgebungPruefen(const TEinstellungen& E)
{
    std::vector<TBefund> befunde;
    GeraetPruefen(befunde, E.Eingang, A(u8"Das Eingangsgerät"),
                  A(u8"es kommen keine Depeschen an"));
    GeraetPruefen(befunde, E.Ausgang, A(u8"Das Ausgabegerät"),
                  A(u8"der Code des Stichworts wird nicht gesendet"));
    if (E.Drucker.empty())
        befunde.push_back({IniName, 0,
                           A(u8"Kein Drucker eingetragen: die Alarmseite wird nur angezeigt, "
                             u8"nicht gedruckt.")});
    VerzeichnisPruefen(befunde, E);
    return befunde;
}

std::vector<TBefund> StartPruefen(const TEinstellungen& E,
                                  const std::vector<std::string>& Installiert)
{
    std::vector<TBefund> befunde = UmgebungPruefen(E);
    // An empty printer list adds nothing here; UmgebungPruefen has already reported it.
    DruckerPruefen(befunde, E, Installiert);
    TabelleVorhanden(befunde, E.StichwortInfoDatei,
                     A(u8"kein Stichwort wird gefunden, das Ausgabegerät erhält keinen Befehl."));
    TabelleVorhanden(befunde, E.OrtInfoDatei,
                     A(u8"die Alarmseite zeigt keine Hinweise, Anfahrt und Hydranten."));
    return befunde;
}

void StartPruefungMelden(const TEinstellungen* Einstellungen, TMelder& Melder)
{
    if (!Einstellungen)
        return;
    for (const TBefund& b : StartPruefen(*Einstellungen, InstallierteDrucker()))
        Melder.Melden(A(u8"Startprüfung: ") + BefundText(b));
}
