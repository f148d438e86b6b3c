// melvorad: the alarm receiver of the station.

#include "common/benutzerverzeichnis.h"
#include "common/programmverzeichnis.h"
#include "common/text.h"
#include "common/tsperrdatei.h"
#include "drucker/tqtdrucksystem.h"
#include "settings/teinstellungen.h"
#include "startbericht.h"
#include "tapplication.h"
#include "tauswertung.h"
#include "tmainform.h"
#include "twachhund.h"
#include "ui/deutsch.h"

#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/stat.h>

namespace {

// Held for the program's life in its directory: a second program there would compete for
// the serial lines and the files.
constexpr const char* SperrDateiName = "melvorad.lock";
// Dispatches, the logs and the settings with the monitor's token are the station's alone:
// what the program makes, its user may read and write, its group only read, nobody else.
constexpr mode_t Dateirechte = 027;
constexpr int LaeuftBereits = 1;
constexpr std::chrono::minutes BelegtZeigenFrist{2};
constexpr const char* ZweiterStartWeiter =
    "\n\nDie Einstellungen ändern Sie so: das laufende Programm mit F10 beenden, dann "
    "„Melvorad einrichten“ noch einmal starten.";

// Empty when this program may run in its directory, else why not, for the terminal. A lock
// that cannot be made at all (a read-only directory) does not keep the alarm receiver from
// starting.
std::string AndererImVerzeichnis(TSperrdatei& Sperre, const std::filesystem::path& Verzeichnis)
{
    try {
        if (Sperre.Nehmen())
            return {};
    } catch (const std::exception& E) {
        KonsolenZeile(FehlerText(E) + "; Melvorad startet ohne Schutz vor einem zweiten Start");
        return {};
    }
    const pid_t halter = Sperre.Halter();
    return u8"Melvorad läuft bereits im Programmverzeichnis "_ansi + PfadText(Verzeichnis) +
           " (Prozess " + (halter > 0 ? std::to_string(halter) : std::string("unbekannt")) +
           "). Dieser Start wird beendet.";
}

// A start with "/setup" comes from the menu entry "Melvorad einrichten": the administrator
// looks at the screen, not at a terminal, so the refusal is shown there too, with the way on.
// The box closes by itself, so that it never stays over the station's alarm page.
void BelegtZeigen(int Argc, char** Argv, const std::string& Grund)
{
    TApplication app(Argc, Argv);
    DeutscheTexteLaden(app);
    QMessageBox box(QMessageBox::Information, QString::fromUtf8("Melvorad läuft bereits"),
                    AnsiZuQString(Grund) + QString::fromUtf8(ZweiterStartWeiter), QMessageBox::Ok);
    QTimer::singleShot(BelegtZeigenFrist, &box, &QMessageBox::accept);
    box.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // The evaluation prints, draws and fetches maps on threads of their own; with a heap per
    // thread (glibc's default) each would keep what a burst of alarms needed, megabytes each.
    mallopt(M_ARENA_MAX, 2);
    // Past a file-size limit (ulimit -f) a write fails with EFBIG and is reported as the write
    // error it is; the signal's default would end the program in the middle of an alarm.
    std::signal(SIGXFSZ, SIG_IGN);
    ::umask(Dateirechte);
    const std::filesystem::path verzeichnis = ProgrammVerzeichnis();
    // A packaged program's directory is made first, so that the lock can be taken in it.
    for (const std::string& fehler : BenutzerVerzeichnisEinrichten())
        KonsolenZeileUtf8(fehler);
    TSperrdatei sperre(verzeichnis / SperrDateiName);
    if (const std::string belegt = AndererImVerzeichnis(sperre, verzeichnis); !belegt.empty()) {
        KonsolenZeile(belegt);
        if (SetupSchalter(argc, argv))
            BelegtZeigen(argc, argv, belegt);
        return LaeuftBereits;
    }
    TApplication app(argc, argv);
    DeutscheTexteLaden(app); // without the translation files Qt keeps its English texts
    SignaleAbfangen();
    TQtDrucksystem drucksystem;
    TMainForm fenster(drucksystem);
    fenster.show();
    fenster.FormCreate(argc, argv);
    StartPruefungStarten(fenster);
    TWachhund wachhund([&fenster] { return !fenster.Auswertung->Haengt(); });
    const int ende = app.exec();
    // A print job that hangs in the printing system keeps its thread in there; the program
    // ends without taking the rest of Qt down under it. The journal is written first, and
    // keeps its pages for the next start.
    if (fenster.Auswertung->DruckHaengt()) {
        fenster.Auswertung.reset();
        std::fflush(nullptr);
        std::_Exit(ende);
    }
    return ende;
}
