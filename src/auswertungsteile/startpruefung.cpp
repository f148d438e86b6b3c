/*
 * Checks at start-up whether devices, directory, disk space, printers and tables are there, and
 * words each problem as a finding that names its consequence. The helpers append to one list, so
 * the order of the calls is the order of the messages. StartPruefen joins UmgebungPruefen with the
 * printer and table checks, and StartPruefungMelden hands each finding to the TMelder. The checks
 * change nothing themselves.
 */
#include "startpruefung.h"

#include "common/datei.h"
#include "common/melder.h"
#include "common/text.h"
#include "drucker/tqtdrucksystem.h"
#include "seite/tdruck.h"
#include "settings/teinstellungen.h"

#include <sys/statvfs.h>
#include <unistd.h>

using pruefung::Zitat;

namespace {

constexpr const char* IniName = "Einstellungen.ini";

// Folge comes without a full stop, which is added here; TabelleVorhanden expects its Folge to
// bring its own.
void GeraetPruefen(std::vector<TBefund>& Befunde, const TComEinstellung& C,
                   const std::string& Geraet, const std::string& Folge)
{
    const std::string pfad = C.Geraetepfad(); // the path the port opens
    if (pfad.empty())
        Befunde.push_back({IniName, 0, Geraet + u8" ist nicht eingetragen: "_ansi + Folge + "."});
    else if (!Vorhanden(pfad))
        Befunde.push_back(
            {IniName, 0, Geraet + " " + PfadText(pfad) + u8" fehlt: "_ansi + Folge + "."});
}

void VerzeichnisPruefen(std::vector<TBefund>& Befunde, const TEinstellungen& E)
{
    const std::filesystem::path verzeichnis = E.Verzeichnis();
    const std::string folge = u8": Ereignisprotokoll, Mitschnitt der Eingangsleitung und "
                              u8"Archiv gehen verloren."_ansi;
    // Absence is tested first, because access() fails for a missing directory too and the message
    // would then name the wrong cause.
    if (!Vorhanden(verzeichnis))
        Befunde.push_back(
            {PfadText(verzeichnis), 0, u8"Das Programmverzeichnis fehlt"_ansi + folge});
    else if (::access(verzeichnis.c_str(), W_OK) != 0)
        Befunde.push_back({PfadText(verzeichnis), 0,
                           u8"In das Programmverzeichnis lässt sich nicht schreiben"_ansi + folge});
}

// Megabytes as the station reads them: "1,5 GB" from 1536 on, else "800 MB".
std::string MBText(std::uint64_t MB)
{
    if (MB < 1536)
        return std::to_string(MB) + " MB";
    // Works in tenths of a gigabyte, and the 512 rounds to the nearest tenth: 1536 gives 15 and
    // "1,5 GB", 2000 gives 20 and "2,0 GB".
    const std::uint64_t zehntel = (MB * 10 + 512) / 1024;
    return std::to_string(zehntel / 10) + "," + std::to_string(zehntel % 10) + " GB";
}

void DruckerPruefen(std::vector<TBefund>& Befunde, const TEinstellungen& E,
                    const std::vector<std::string>& Installiert)
{
    for (std::size_t i = 0; i < E.Drucker.size(); ++i) {
        const std::string& eintrag = E.Drucker[i];
        const auto index = TDruckerEintrag(eintrag).Index();
        // Printing finds a recorded queue wherever it stands now.
        const std::string name = i < E.DruckerNamen.size() ? E.DruckerNamen[i] : "";
        // An entry that yields no index is reported as well, and the test must come first because
        // index is dereferenced after it.
        if (index &&
            DruckerZielInstalliert(DruckerZielSuchen(*index, name, Installiert), Installiert))
            continue;
        // The queue the dialog recorded says more than the raw entry.
        const std::string drucker =
            name.empty() ? Zitat(eintrag) : Zitat(name) + " (Eintrag " + Zitat(eintrag) + ")";
        Befunde.push_back({IniName, 0,
                           u8"Der eingetragene Drucker "_ansi + drucker +
                               u8" ist nicht installiert: auf ihm wird nicht gedruckt."_ansi});
    }
}

void TabelleVorhanden(std::vector<TBefund>& Befunde, const std::filesystem::path& Datei,
                      const std::string& Folge)
{
    if (!Vorhanden(Datei))
        Befunde.push_back({pruefung::DateiName(Datei), 0, u8"Die Datei fehlt: "_ansi + Folge});
}

std::vector<std::string> InstallierteDrucker()
{
    return TQtDrucksystem().Drucker();
}

} // namespace

std::vector<TBefund> PlatzPruefen(const TEinstellungen& E)
{
    struct statvfs platz {};
    // A minimum of 0 or less switches the check off. If statvfs fails there is no finding either;
    // a missing directory is reported by VerzeichnisPruefen.
    if (E.MindestFreiMB <= 0 || ::statvfs(E.Verzeichnis().c_str(), &platz) != 0)
        return {};
    // f_bavail counts the blocks open to ordinary processes, in units of f_frsize. It is widened
    // to 64 bits before multiplying, and the product is formed before the shift: 262144 blocks of
    // 4096 bytes give 1024 MB.
    const std::uint64_t freiMB = std::uint64_t(platz.f_bavail) * platz.f_frsize >> 20;
    // Exactly the minimum is still enough.
    if (freiMB >= std::uint64_t(E.MindestFreiMB))
        return {};
    return {{PfadText(E.Verzeichnis()), 0,
             u8"Auf dem Datenträger des Programmverzeichnisses sind nur noch "_ansi +
                 MBText(freiMB) + " frei (MindestFreiMB " + MBText(E.MindestFreiMB) +
                 u8"): ist er voll, gehen Einträge im Ereignisprotokoll, Mitschnitt und Archiv "
                 u8"verloren."_ansi}};
}

std::vector<TBefund> UmgebungPruefen(const TEinstellungen& E)
{
    std::vector<TBefund> befunde;
    GeraetPruefen(befunde, E.Eingang, u8"Das Eingangsgerät"_ansi,
                  u8"es kommen keine Depeschen an"_ansi);
    GeraetPruefen(befunde, E.Ausgang, u8"Das Ausgabegerät"_ansi,
                  u8"der Code des Stichworts wird nicht gesendet"_ansi);
    if (E.Drucker.empty())
        befunde.push_back({IniName, 0,
                           u8"Kein Drucker eingetragen: die Alarmseite wird nur angezeigt, "
                           u8"nicht gedruckt."_ansi});
    VerzeichnisPruefen(befunde, E);
    for (TBefund& b : PlatzPruefen(E))
        befunde.push_back(std::move(b));
    return befunde;
}

std::vector<TBefund> StartPruefen(const TEinstellungen& E,
                                  const std::vector<std::string>& Installiert)
{
    // Passing the address selects the pointer overload; passing the reference on would call this
    // function again without end.
    return StartPruefen(E, &Installiert);
}

std::vector<TBefund> StartPruefen(const TEinstellungen& E,
                                  const std::vector<std::string>* Installiert)
{
    std::vector<TBefund> befunde = UmgebungPruefen(E);
    // Null and an empty list differ: null means the print system gave no answer and yields a
    // single finding, while an empty list is an answer, so every configured printer is reported as
    // not installed.
    if (Installiert)
        DruckerPruefen(befunde, E, *Installiert);
    else if (!E.Drucker.empty())
        befunde.push_back({IniName, 0,
                           u8"Das Drucksystem (CUPS) antwortet nicht: ob die eingetragenen "
                           u8"Drucker da sind, ist nicht geprüft; die Seiten werden gedruckt, "
                           u8"sobald es wieder antwortet."_ansi});
    TabelleVorhanden(befunde, E.StichwortInfoDatei,
                     u8"kein Stichwort wird gefunden, das Ausgabegerät erhält keinen Befehl."_ansi);
    TabelleVorhanden(befunde, E.OrtInfoDatei,
                     u8"die Alarmseite zeigt keine Hinweise, Anfahrt und Hydranten."_ansi);
    return befunde;
}

void StartPruefungMelden(const TEinstellungen* Einstellungen, TMelder& Melder)
{
    // Without settings there is nothing to compare with, and the print system is not asked either.
    if (!Einstellungen)
        return;
    StartPruefungMelden(StartPruefen(*Einstellungen, InstallierteDrucker()), Melder);
}

void StartPruefungMelden(const std::vector<TBefund>& Befunde, TMelder& Melder)
{
    for (const TBefund& b : Befunde)
        Melder.Melden(u8"Startprüfung: "_ansi + BefundText(b));
}
