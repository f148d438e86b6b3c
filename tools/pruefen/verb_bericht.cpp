// pruefen bericht: what a fault report needs, packed into one .tar.gz for the administrator to
// send: a short text with the version, the settings without any secret key, the event log,
// the line trace and the archived telegram of the alarm in question. A file that is missing is
// named and the rest is packed all the same.

#include "ausgabe.h"
#include "auswertungsteile/tarchiv.h"
#include "common/datei.h"
#include "common/text.h"
#include "common/version.h"
#include "common/zeit.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSysInfo>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr const char* BerichtAufruf =
    "Aufruf: melvorad-pruefen bericht DATEI.tar.gz [--alarm ARCHIVNAME]\n";
constexpr const char* Ordner = "melvorad-bericht";
constexpr const char* Tar = "/bin/tar";
// A key whose name holds one of these words is never sent: it may be an access token, a
// password or the name of a file that holds one.
constexpr const char* GeheimeWoerter[] = {"passwort", "zugang", "token"};

struct TBerichtAufruf {
    fs::path Datei; // as the system gave it
    std::optional<std::string> Alarm;
};

std::optional<TBerichtAufruf> AufrufLesen(const std::vector<std::string>& Roh)
{
    TBerichtAufruf aufruf;
    for (std::size_t i = 0; i < Roh.size(); ++i) {
        if (Roh[i] == "--alarm" && i + 1 < Roh.size())
            aufruf.Alarm = Roh[++i];
        else if (aufruf.Datei.empty() && !Roh[i].starts_with("--"))
            aufruf.Datei = Roh[i];
        else
            return std::nullopt;
    }
    if (aufruf.Datei.empty())
        return std::nullopt;
    return aufruf;
}

std::string Klein(std::string Text)
{
    for (char& c : Text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

// The key of a settings line, also of one commented out (";Zugang=..."); empty for a line
// without "=".
std::string Schluessel(const std::string& Zeile)
{
    const std::size_t gleich = Zeile.find('=');
    if (gleich == std::string::npos)
        return {};
    std::string name = Trim(Zeile.substr(0, gleich));
    while (!name.empty() && (name[0] == ';' || name[0] == '#'))
        name = Trim(name.substr(1));
    return name;
}

bool Geheim(const std::string& Name)
{
    const std::string klein = Klein(Name);
    for (const char* wort : GeheimeWoerter)
        if (klein.find(wort) != std::string::npos)
            return true;
    return false;
}

// The settings file's bytes without the lines of secret keys; Weggelassen receives
// "[Abschnitt] Schluessel" of each line left out.
std::string OhneGeheimes(const std::string& Inhalt, std::vector<std::string>& Weggelassen)
{
    std::string ergebnis, abschnitt;
    std::size_t anfang = 0;
    while (anfang < Inhalt.size()) {
        std::size_t ende = Inhalt.find('\n', anfang);
        ende = ende == std::string::npos ? Inhalt.size() : ende + 1;
        const std::string zeile = Inhalt.substr(anfang, ende - anfang);
        anfang = ende;
        const std::string rein = Trim(zeile);
        if (rein.starts_with('[') && rein.find(']') != std::string::npos)
            abschnitt = rein.substr(0, rein.find(']') + 1);
        const std::string name = Schluessel(zeile);
        if (!name.empty() && Geheim(name)) {
            Weggelassen.push_back(abschnitt + (abschnitt.empty() ? "" : " ") + name);
            continue;
        }
        ergebnis += zeile;
    }
    return ergebnis;
}

std::optional<std::string> Lesen(const fs::path& Datei)
{
    std::error_code fehler;
    std::string inhalt = DateiLesen(Datei, fehler);
    if (fehler)
        return std::nullopt;
    return inhalt;
}

bool Schreiben(const fs::path& Datei, const std::string& Inhalt)
{
    std::error_code fehler;
    DateiSchreiben(Datei, Inhalt, fehler);
    return !fehler;
}

// A directory of its own below the system's temporary directory, removed at the end.
class TArbeitsordner {
public:
    TArbeitsordner()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string vorlage = std::string(tmp && *tmp ? tmp : "/tmp") + "/melvorad-bericht-XXXXXX";
        if (::mkdtemp(vorlage.data()))
            Pfad = vorlage;
    }
    ~TArbeitsordner()
    {
        std::error_code fehler;
        if (!Pfad.empty())
            fs::remove_all(Pfad, fehler);
    }
    TArbeitsordner(const TArbeitsordner&) = delete;
    TArbeitsordner& operator=(const TArbeitsordner&) = delete;
    fs::path Pfad;
};

// What goes into the report: member names below the report's folder, in this order.
struct TInhalt {
    std::vector<std::string> Mitglieder;
    std::vector<std::string> Fehlt;    // UTF-8 messages
    std::vector<std::string> Hinweise; // UTF-8 lines for the report text
};

void Kopieren(const fs::path& Quelle, const std::string& Name, const fs::path& Ziel,
              TInhalt& Inhalt)
{
    std::error_code fehler;
    fs::create_directories((Ziel / Name).parent_path(), fehler);
    if (!fs::is_regular_file(Quelle, fehler)) {
        Inhalt.Fehlt.push_back(Name + " fehlt: " + Quelle.string());
        return;
    }
    if (!fs::copy_file(Quelle, Ziel / Name, fs::copy_options::overwrite_existing, fehler)) {
        Inhalt.Fehlt.push_back(Name + " nicht lesbar: " + Quelle.string() + " (" +
                               fehler.message() + ")");
        return;
    }
    Inhalt.Mitglieder.push_back(Name);
}

void EinstellungenKopieren(const TEinstellungen& E, const fs::path& Ziel, TInhalt& Inhalt)
{
    const std::optional<std::string> ini = Lesen(E.IniDatei);
    if (!ini) {
        Inhalt.Fehlt.push_back("Einstellungen.ini fehlt: " + E.IniDatei.native());
        return;
    }
    std::vector<std::string> weggelassen;
    if (!Schreiben(Ziel / "Einstellungen.ini", OhneGeheimes(*ini, weggelassen))) {
        Inhalt.Fehlt.push_back("Einstellungen.ini kann nicht kopiert werden");
        return;
    }
    Inhalt.Mitglieder.push_back("Einstellungen.ini");
    for (const std::string& name : weggelassen)
        Inhalt.Hinweise.push_back("Aus Einstellungen.ini weggelassen (geheim): " +
                                  AnsiZuUtf8(name));
}

// The named alarm, or the newest one when none is named.
void AlarmKopieren(const TEinstellungen& E, const std::optional<std::string>& Alarm,
                   const fs::path& Ziel, TInhalt& Inhalt)
{
    std::string name;
    if (Alarm) {
        fs::path p = fs::path(*Alarm).filename();
        if (p.extension() == ".txt" || p.extension() == ".pdf")
            p.replace_extension();
        name = p.string();
    } else {
        const auto eintraege = ArchivLesen(E.ArchivVerzeichnis);
        if (eintraege.empty()) {
            Inhalt.Hinweise.push_back("Kein Alarm im Archiv " + E.ArchivVerzeichnis.native());
            return;
        }
        name = eintraege.back().Name;
    }
    Inhalt.Hinweise.push_back("Alarm: " + name);
    Kopieren(E.ArchivVerzeichnis / (name + ".txt"), "Archiv/" + name + ".txt", Ziel, Inhalt);
}

std::string BerichtText(const TInhalt& Inhalt)
{
    std::string text = "Melvorad-Fehlerbericht\n" + AnsiZuUtf8(VersionsZeile()) + "\n";
    text += "Erstellt: " + IsoZeit(Jetzt()) + "\n";
    text += "Programmverzeichnis: " + ProgrammVerzeichnis().native() + "\n";
    text += "Betriebssystem: " + QSysInfo::prettyProductName().toStdString() + ", Kernel " +
            QSysInfo::kernelVersion().toStdString() + "\n";
    for (const std::string& hinweis : Inhalt.Hinweise)
        text += hinweis + "\n";
    for (const std::string& fehlt : Inhalt.Fehlt)
        text += "Nicht im Bericht: " + fehlt + "\n";
    return text;
}

// Runs tar on the member list, without a shell; an empty result is success, else tar's
// complaint.
std::string Packen(const fs::path& Arbeit, const std::vector<std::string>& Mitglieder)
{
    QStringList argumente = {"--create",  "--gzip",    "--file",         "bericht.tar.gz",
                             "--owner=0", "--group=0", "--numeric-owner"};
    for (const std::string& m : Mitglieder)
        argumente << PfadZuQString(fs::path(Ordner) / m);
    QProcess tar;
    tar.setWorkingDirectory(PfadZuQString(Arbeit));
    tar.start(Tar, argumente);
    if (!tar.waitForFinished(-1) || tar.exitStatus() != QProcess::NormalExit)
        return std::string(Tar) + " lief nicht: " + tar.errorString().toStdString();
    if (tar.exitCode() != 0)
        return std::string(Tar) + " endete mit " + std::to_string(tar.exitCode()) + ": " +
               Trim(tar.readAllStandardError().toStdString());
    return {};
}

// The archive to its place: a rename when both lie on one file system, else a copy.
std::string Ablegen(const fs::path& Quelle, const fs::path& Ziel)
{
    std::error_code fehler;
    fs::rename(Quelle, Ziel, fehler);
    if (!fehler)
        return {};
    if (fs::copy_file(Quelle, Ziel, fs::copy_options::overwrite_existing, fehler))
        return {};
    return fehler.message();
}

} // namespace

int VerbBericht(const TAufruf& Aufruf)
{
    const std::optional<TBerichtAufruf> aufruf = AufrufLesen(Aufruf.Roh);
    if (!aufruf) {
        FehlerAusgeben(BerichtAufruf);
        return 2;
    }
    int argc = 1;
    char name[] = "melvorad-pruefen";
    char* argv[] = {name, nullptr};
    const QCoreApplication anwendung(argc, argv); // QProcess wants one

    std::exception_ptr ladefehler;
    const TEinstellungen einstellungen(ProgrammVerzeichnis(), ladefehler);
    const TArbeitsordner arbeit;
    if (arbeit.Pfad.empty()) {
        std::cerr << "Kein Arbeitsverzeichnis für den Bericht (TMPDIR).\n";
        return 2;
    }
    const fs::path ziel = arbeit.Pfad / Ordner;
    fs::create_directory(ziel);

    TInhalt inhalt;
    EinstellungenKopieren(einstellungen, ziel, inhalt);
    Kopieren(einstellungen.FehlerLogDatei, "FehlerLog.txt", ziel, inhalt);
    Kopieren(einstellungen.DebugLogDatei, "DebugLog.txt", ziel, inhalt);
    AlarmKopieren(einstellungen, aufruf->Alarm, ziel, inhalt);
    if (!Schreiben(ziel / "Bericht.txt", BerichtText(inhalt))) {
        std::cerr << "Bericht.txt kann nicht geschrieben werden.\n";
        return 2;
    }
    inhalt.Mitglieder.insert(inhalt.Mitglieder.begin(), "Bericht.txt");

    if (const std::string fehler = Packen(arbeit.Pfad, inhalt.Mitglieder); !fehler.empty()) {
        std::cerr << fehler << "\n";
        return 2;
    }
    if (const std::string fehler = Ablegen(arbeit.Pfad / "bericht.tar.gz", aufruf->Datei);
        !fehler.empty()) {
        std::cerr << "Der Bericht kann nicht nach " << aufruf->Datei.native()
                  << " geschrieben werden: " << fehler << "\n";
        return 2;
    }
    // UTF-8 texts and paths as the system gave them: both go to the terminal unchanged.
    for (const std::string& fehlt : inhalt.Fehlt)
        std::cerr << "Nicht im Bericht: " << fehlt << "\n";
    std::cout << "Bericht geschrieben: " << aufruf->Datei.native() << "\n";
    for (const std::string& m : inhalt.Mitglieder)
        std::cout << "  " << Ordner << "/" << m << "\n";
    for (const std::string& hinweis : inhalt.Hinweise)
        std::cout << hinweis << "\n";
    return inhalt.Fehlt.empty() ? 0 : 1;
}
