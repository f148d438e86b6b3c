/*
 * Runs a private cupsd in a temporary directory with its own socket, spool and configuration, so
 * that tests can print into files and read back what arrived. The constructor and Wiederstarten
 * both go through Starten, which writes the configuration, launches the daemon, points CUPS_SERVER
 * at the socket and waits for an answer; a failure there is kept as text in m_grund. The queue
 * methods throw instead. CUPS_SERVER belongs to the whole process, so only one instance can be in
 * use at a time.
 */
#include "tprivatercupsd.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The policy allows all operations without authentication, so lpadmin, cupsreject and cupsaccept
// need no password. The Listen line is put in front by ConfigSchreiben, as the socket's path is
// known only at run time.
constexpr const char* CupsdConf = R"(LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
)";

// Get-Jobs for one queue, every job with the attributes the tests look at.
constexpr const char* AuftraegeTest = R"({
  NAME "Auftraege"
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR name requesting-user-name $user
  ATTR keyword requested-attributes job-id,job-name,copies,job-state
  STATUS successful-ok
}
)";

// A PostScript printer description whose only filter step hands the PDF through, so the
// queue's file receives the page as Qt made it (with the copies CUPS was asked for).
std::string Ppd(int RandLinks, int RandOben)
{
    // The margins are in points and are taken off both opposite sides of the 595 by 842 sheet: 18
    // and 36 give the imageable area "18 36 577 806" (left, bottom, right, top).
    std::ostringstream ppd;
    ppd << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"MELVTEST.PPD\"\n*Manufacturer: \"Melvorad\"\n"
           "*Product: \"(Testdrucker)\"\n*ModelName: \"Melvorad Testdrucker\"\n"
           "*ShortNickName: \"Melvorad Testdrucker\"\n*NickName: \"Melvorad Testdrucker\"\n"
           "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
           "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
           "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
           "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \""
        << RandLinks << " " << RandOben << " " << 595 - RandLinks << " " << 842 - RandOben
        << "\"\n*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";
    return ppd.str();
}

void Schreiben(const fs::path& Datei, const std::string& Inhalt)
{
    std::ofstream datei(Datei, std::ios::trunc);
    datei << Inhalt;
    // A file that could not be opened ends here too, because writing to a failed stream leaves it
    // failed.
    if (!datei)
        throw std::runtime_error("cannot write " + Datei.string());
}

std::string CupsdProgramm()
{
    for (const char* pfad : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
        if (access(pfad, X_OK) == 0)
            return pfad;
    return {};
}

// libcups reads CUPS_SERVER once and keeps it; when it is loaded already (Qt's print
// support), it must forget its server and connection so that it reads the variable anew.
void CupsServerVergessen()
{
    // RTLD_NOLOAD yields a handle only when the library is already in the process; otherwise there
    // is nothing to forget. The handle still counts as a reference, hence the dlclose.
    void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return;
    using TSetzen = void (*)(const char*);
    // libcups keeps its server per thread, so this resets only the calling thread's.
    if (const auto setzen = reinterpret_cast<TSetzen>(dlsym(cups, "cupsSetServer")))
        setzen(nullptr);
    dlclose(cups);
}

// "%2Ftmp%2F...": a domain socket as the host of an ipp: URI.
std::string UriHost(const std::string& Socket)
{
    std::string host;
    for (char c : Socket)
        host += c == '/' ? std::string("%2F") : std::string(1, c);
    return host;
}

} // namespace

TPrivaterCupsd::TPrivaterCupsd()
{
    // mkdtemp fills in the X's in place, so the string must be writable. If it fails,
    // m_verzeichnis stays empty and the destructor removes nothing.
    std::string vorlage = (fs::temp_directory_path() / "melvorad-cups-XXXXXX").string();
    if (!mkdtemp(vorlage.data())) {
        m_grund = "mkdtemp failed";
        return;
    }
    m_verzeichnis = vorlage;
    m_socket = m_verzeichnis + "/cups.sock";
    // An exception leaving the constructor would mean that the destructor never runs and the
    // directory stays behind; with the reason stored, the object lives and cleans up.
    try {
        Starten();
    } catch (const std::exception& E) {
        m_grund = E.what();
    }
}

void TPrivaterCupsd::ConfigSchreiben() const
{
    const fs::path v = m_verzeichnis;
    // A directory that already exists is no error, so a restart passes through here again and
    // finds the spool as it was.
    for (const char* unter : {"spool", "tmp", "cache", "state", "log", "ppd", "ausgabe"})
        fs::create_directory(v / unter);
    // As root, cupsd runs its filters as the user lp: they must reach the spool.
    fs::permissions(v, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(v / "ausgabe", fs::perms::all);
    Schreiben(v / "cupsd.conf", "Listen " + m_socket + "\n" + CupsdConf);
    // FileDevice lets queues have the file: addresses that QueueAnlegen gives them. The
    // directories and logs named here all lie under the temporary directory.
    std::string dateien = "FileDevice Yes\nServerRoot " + v.string() + "\nRequestRoot " +
                          (v / "spool").string() + "\nTempDir " + (v / "tmp").string() +
                          "\nCacheDir " + (v / "cache").string() + "\nStateDir " +
                          (v / "state").string() + "\nErrorLog " + (v / "log/error_log").string() +
                          "\nAccessLog " + (v / "log/access_log").string() + "\nPageLog " +
                          (v / "log/page_log").string() + "\n";
    Schreiben(v / "cups-files.conf", dateien);
    Schreiben(v / "auftraege.test", AuftraegeTest);
}

void TPrivaterCupsd::Starten()
{
    const std::string cupsd = CupsdProgramm();
    if (cupsd.empty())
        throw std::runtime_error("cupsd ist nicht installiert");
    ConfigSchreiben();
    const std::string conf = m_verzeichnis + "/cupsd.conf";
    const std::string dateien = m_verzeichnis + "/cups-files.conf";
    const std::string protokoll = m_verzeichnis + "/log/cupsd.out";
    // With -f cupsd stays in the foreground, so the process TKind holds is the daemon itself and
    // signals reach it.
    m_cupsd = std::make_unique<TKind>(
        std::vector<std::string>{cupsd, "-f", "-c", conf, "-s", dateien}, protokoll);
    if (m_cupsd->Startfehler() != 0) {
        m_cupsd.reset();
        throw std::runtime_error("cupsd konnte nicht gestartet werden");
    }
    // Set before the library forgets its server, or it could pick up the old value again; the
    // lpstat below finds the daemon through it as well.
    setenv("CUPS_SERVER", m_socket.c_str(), 1);
    CupsServerVergessen();
    // A hundred rounds with 100 ms pauses give the daemon about ten seconds, plus the time lpstat
    // takes. The socket is checked first, so lpstat is not started before there is something to
    // connect to.
    for (int versuch = 0; versuch < 100; ++versuch) {
        if (fs::exists(m_socket) && Befehl({"lpstat", "-r"}).Code == 0)
            return;
        if (!m_cupsd->Laeuft()) {
            m_cupsd.reset();
            throw std::runtime_error("cupsd hat sich beendet, siehe " + protokoll);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("cupsd antwortet nicht auf " + m_socket);
}

TPrivaterCupsd::~TPrivaterCupsd()
{
    if (m_cupsd) {
        m_cupsd->Signal(SIGCONT); // a stopped one would never see its end
        m_cupsd->Beenden();
        unsetenv("CUPS_SERVER");
        CupsServerVergessen();
    }
    // The daemon has ended by now and writes nothing more here. The error code keeps remove_all
    // from throwing out of the destructor; setting MELVORAD_CUPS_BEHALTEN keeps the directory and
    // its logs.
    std::error_code fehler;
    if (!m_verzeichnis.empty() && !std::getenv("MELVORAD_CUPS_BEHALTEN"))
        fs::remove_all(m_verzeichnis, fehler);
}

void TPrivaterCupsd::QueueAnlegen(const std::string& Name, int RandLinks, int RandOben)
{
    const std::string ppd = m_verzeichnis + "/" + Name + ".ppd";
    Schreiben(ppd, Ppd(RandLinks, RandOben));
    // After -p, -E enables the queue and lets it accept jobs; placed before -p it would ask for
    // encryption instead.
    const TBefehlErgebnis e =
        Befehl({"lpadmin", "-p", Name, "-E", "-v", "file://" + Ausgabe(Name), "-P", ppd});
    if (e.Code != 0)
        throw std::runtime_error("lpadmin " + Name + ": " + e.Ausgabe);
    // Noted only once lpadmin succeeded, because Auftraege queries each name in this list.
    m_queues.push_back(Name);
}

void TPrivaterCupsd::Ablehnen(const std::string& Name)
{
    const TBefehlErgebnis e = Befehl({"cupsreject", Name});
    if (e.Code != 0)
        throw std::runtime_error("cupsreject " + Name + ": " + e.Ausgabe);
}

void TPrivaterCupsd::Annehmen(const std::string& Name)
{
    const TBefehlErgebnis e = Befehl({"cupsaccept", Name});
    if (e.Code != 0)
        throw std::runtime_error("cupsaccept " + Name + ": " + e.Ausgabe);
}

void TPrivaterCupsd::Einfrieren()
{
    // The process and its socket remain, so clients get no answer rather than a refused connection
    // as after Anhalten.
    if (m_cupsd)
        m_cupsd->Signal(SIGSTOP);
}

void TPrivaterCupsd::Auftauen()
{
    if (m_cupsd)
        m_cupsd->Signal(SIGCONT);
}

void TPrivaterCupsd::Anhalten()
{
    if (!m_cupsd)
        return;
    m_cupsd->Signal(SIGCONT); // a stopped one would never see its end
    m_cupsd->Beenden();
    // The directory, m_queues and CUPS_SERVER are kept, so that Wiederstarten can bring the daemon
    // back on the same socket.
    m_cupsd.reset();
}

void TPrivaterCupsd::Wiederstarten()
{
    Anhalten();
    try {
        Starten();
    } catch (const std::exception& E) {
        m_grund = E.what();
    }
}

std::string TPrivaterCupsd::Ausgabe(const std::string& Name) const
{
    return m_verzeichnis + "/ausgabe/" + Name + ".pdf";
}

std::string TPrivaterCupsd::Dokument(int AuftragId) const
{
    char name[32];
    // Job 7 gives "/spool/d00007-001", the job's first document. Longer numbers widen the name,
    // and even the longest int fits the buffer.
    std::snprintf(name, sizeof name, "/spool/d%05d-001", AuftragId);
    return m_verzeichnis + name;
}

std::vector<TPrivaterCupsd::TAuftrag> TPrivaterCupsd::Auftraege() const
{
    std::vector<TAuftrag> auftraege;
    for (const std::string& queue : m_queues) {
        const std::string uri = "ipp://" + UriHost(m_socket) + "/printers/" + queue;
        const TBefehlErgebnis e =
            Befehl({"ipptool", "-tv", uri, m_verzeichnis + "/auftraege.test"});
        std::istringstream zeilen(e.Ausgabe);
        TAuftrag auftrag;
        auftrag.Drucker = queue;
        // Takes what follows the first " = ": "copies (integer) = 2" gives "2". The patterns below
        // include the bracket of the type, so a line that merely lists attribute names does not
        // match.
        auto wert = [](const std::string& Zeile) { return Zeile.substr(Zeile.find(" = ") + 3); };
        for (std::string zeile; std::getline(zeilen, zeile);) {
            if (zeile.find("-- separator --") != std::string::npos) {
                // An Id of 0 means that no job has been read yet, so a separator ahead of the
                // first job adds nothing.
                if (auftrag.Id)
                    auftraege.push_back(auftrag);
                auftrag = TAuftrag{};
                auftrag.Drucker = queue;
            } else if (zeile.find("job-id (integer) = ") != std::string::npos) {
                auftrag.Id = std::stoi(wert(zeile));
            } else if (zeile.find("job-name (") != std::string::npos) {
                auftrag.Name = wert(zeile);
            } else if (zeile.find("copies (integer) = ") != std::string::npos) {
                auftrag.Kopien = std::stoi(wert(zeile));
            } else if (zeile.find("job-state (enum) = ") != std::string::npos) {
                auftrag.Zustand = wert(zeile);
            }
        }
        // No separator need follow the last job, so it is added here.
        if (auftrag.Id)
            auftraege.push_back(auftrag);
    }
    // The daemon numbers jobs across its queues, so sorting by Id puts them in the order they were
    // created.
    std::sort(auftraege.begin(), auftraege.end(),
              [](const TAuftrag& a, const TAuftrag& b) { return a.Id < b.Id; });
    return auftraege;
}

bool TPrivaterCupsd::WarteAufErledigt(std::size_t Anzahl, std::chrono::milliseconds Frist) const
{
    const auto ende = std::chrono::steady_clock::now() + Frist;
    while (std::chrono::steady_clock::now() < ende) {
        std::size_t erledigt = 0;
        // All jobs of all queues count, earlier ones included, so Anzahl is a total. Cancelled or
        // aborted jobs never count, and waiting for them lasts until Frist is over. The deadline
        // is checked only between rounds, so a slow query can overrun it.
        for (const TAuftrag& a : Auftraege())
            erledigt += a.Zustand == "completed";
        if (erledigt >= Anzahl)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}
