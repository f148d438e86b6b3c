/*
 * Runs a headless Chromium for the tests and talks to it in DevTools messages over a pair of
 * pipes. The constructor finds and starts the browser and attaches to its page; a step that fails
 * leaves its reason in m_grund. Page methods go through Befehl, which writes one request and reads
 * through Lesen until the answer with the same id arrives. Calls share m_puffer and the id counter
 * without a lock, so they must come one at a time. The destructor ends the browser before it
 * removes the profile directory.
 */
#include "tchromium.h"

#include "prozess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// MELVORAD_CHROMIUM wins unchecked; otherwise the first executable candidate along PATH is taken.
// Empty when there is none.
std::string Programm()
{
    if (const char* gesetzt = std::getenv("MELVORAD_CHROMIUM"); gesetzt && *gesetzt)
        return gesetzt;
    const char* pfad = std::getenv("PATH");
    std::string rest = pfad ? pfad : "/usr/bin:/bin";
    for (std::size_t a = 0;;) {
        const std::size_t e = rest.find(':', a);
        // For "/usr/bin:/bin" the first round has a = 0 and e = 8 and gives "/usr/bin"; the second
        // starts at 9, finds no colon and takes the rest, "/bin", as the last entry.
        const std::string verzeichnis = rest.substr(a, e == std::string::npos ? e : e - a);
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path kandidat = fs::path(verzeichnis) / name;
            if (::access(kandidat.c_str(), X_OK) == 0)
                return kandidat.string();
        }
        if (e == std::string::npos)
            return {};
        a = e + 1;
    }
}

} // namespace

TChromium::TChromium()
{
    const std::string programm = Programm();
    if (programm.empty()) {
        m_grund = "chromium fehlt (Debian-Paket chromium)";
        return;
    }
    char vorlage[] = "/tmp/melvorad-chromium-XXXXXX";
    if (!::mkdtemp(vorlage)) {
        m_grund = "kein Profilverzeichnis";
        return;
    }
    m_profil = vorlage;
    int zuBrowser[2], vonBrowser[2];
    // Close-on-exec keeps the parent's ends out of the browser. If it inherited the write end of
    // its own input, closing m_schreiben would never show it an end of file.
    if (::pipe2(zuBrowser, O_CLOEXEC) != 0 || ::pipe2(vonBrowser, O_CLOEXEC) != 0) {
        m_grund = "keine Pipes";
        return;
    }
    std::vector<std::string> argumente = {programm,
                                          "--headless",
                                          "--remote-debugging-pipe",
                                          "--disable-gpu",
                                          "--disable-quic",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--hide-scrollbars",
                                          "--window-size=1920,1080",
                                          "--user-data-dir=" + m_profil,
                                          "about:blank"};
    // Chromium refuses to run as root with its sandbox; the station's users are not root.
    if (::geteuid() == 0)
        argumente.insert(argumente.begin() + 1, "--no-sandbox");
    const std::vector<char*> argv = ArgvZeiger(argumente);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    // With --remote-debugging-pipe Chromium reads requests from descriptor 3 and writes answers to
    // 4. The copies made by dup2 lose close-on-exec and so survive the exec.
    posix_spawn_file_actions_adddup2(&aktionen, zuBrowser[0], 3);
    posix_spawn_file_actions_adddup2(&aktionen, vonBrowser[1], 4);
    const std::string protokoll = m_profil + "/konsole.txt";
    posix_spawn_file_actions_addopen(&aktionen, 1, protokoll.c_str(), O_WRONLY | O_CREAT, 0644);
    // Must follow the open above, so that stderr lands in the same file as stdout.
    posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
    const int fehler =
        ::posix_spawn(&m_pid, programm.c_str(), &aktionen, nullptr, argv.data(), environ);
    // The child's ends are closed here too: while the parent held the write end, a browser that
    // died would not show as an end of file in Lesen.
    posix_spawn_file_actions_destroy(&aktionen);
    ::close(zuBrowser[0]);
    ::close(vonBrowser[1]);
    m_schreiben = zuBrowser[1];
    m_lesen = vonBrowser[0];
    if (fehler != 0) {
        // After a failed spawn the pid is unspecified; -1 keeps the destructor from signalling a
        // foreign process.
        m_pid = -1;
        m_grund = "chromium startet nicht";
        return;
    }
    // There is no session yet, so this goes to the browser itself. It also waits for the start, as
    // the request stays in the pipe until it is read.
    const QJsonObject ziele = Befehl("Target.getTargets", {}, false);
    std::string ziel;
    for (const auto& eintrag : ziele["targetInfos"].toArray())
        if (eintrag.toObject()["type"].toString() == "page")
            ziel = eintrag.toObject()["targetId"].toString().toStdString();
    if (ziel.empty()) {
        std::ifstream konsole(protokoll);
        m_grund = "chromium antwortet nicht: " +
                  std::string(std::istreambuf_iterator<char>(konsole), {}).substr(0, 500);
        return;
    }
    // With "flatten" the page's messages use the same pipe and are told apart only by a top-level
    // sessionId.
    const QJsonObject sitzung =
        Befehl("Target.attachToTarget",
               {{"targetId", QString::fromStdString(ziel)}, {"flatten", true}}, false);
    m_sitzung = sitzung["sessionId"].toString().toStdString();
    if (m_sitzung.empty())
        m_grund = "chromium: keine Sitzung";
    else
        Befehl("Emulation.setDeviceMetricsOverride",
               {{"width", 1920}, {"height", 1080}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

TChromium::~TChromium()
{
    if (m_schreiben >= 0)
        ::close(m_schreiben);
    if (m_lesen >= 0)
        ::close(m_lesen);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // Up to 100 waits of 20 ms, about 2 s, for a clean end.
        for (int i = 0; i < 100 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            ::usleep(20000);
        // 0 means still running. A child already reaped by the loop gives -1 here, so its pid is
        // not signalled again.
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    if (!m_profil.empty()) {
        std::error_code fehler;
        fs::remove_all(m_profil, fehler);
    }
}

// Appends one read to m_puffer, which may end in the middle of a message. False on timeout, end of
// file or error.
bool TChromium::Lesen(std::chrono::steady_clock::time_point Ende)
{
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
        Ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0 || m_lesen < 0)
        return false;
    pollfd p{m_lesen, POLLIN, 0};
    if (::poll(&p, 1, int(rest.count())) <= 0)
        return false;
    char puffer[65536];
    const ssize_t n = ::read(m_lesen, puffer, sizeof puffer);
    if (n <= 0)
        return false;
    m_puffer.append(puffer, std::size_t(n));
    return true;
}

QJsonObject TChromium::Befehl(const std::string& Methode, const QJsonObject& Werte, bool MitSitzung)
{
    if (m_schreiben < 0)
        return {};
    const int id = m_naechste++;
    QJsonObject nachricht{
        {"id", id}, {"method", QString::fromStdString(Methode)}, {"params", Werte}};
    if (MitSitzung)
        nachricht["sessionId"] = QString::fromStdString(m_sitzung);
    // Each message ends with a NUL; JSON escapes control characters, so none can occur inside the
    // text.
    QByteArray text = QJsonDocument(nachricht).toJson(QJsonDocument::Compact);
    text.append('\0');
    if (::write(m_schreiben, text.constData(), std::size_t(text.size())) != text.size())
        return {};
    // One deadline for the whole command, however many other messages arrive meanwhile.
    const auto ende = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        // Events and late answers to earlier commands are dropped here. Whatever follows the
        // matching answer stays in m_puffer for the next call. An error answer has no "result" and
        // comes back as an empty object, like a timeout.
        for (std::size_t null; (null = m_puffer.find('\0')) != std::string::npos;) {
            const QJsonObject antwort =
                QJsonDocument::fromJson(QByteArray::fromStdString(m_puffer.substr(0, null)))
                    .object();
            m_puffer.erase(0, null + 1);
            if (antwort["id"].toInt() == id)
                return antwort["result"].toObject();
        }
        if (!Lesen(ende))
            return {};
    }
}

// True once the browser names the frame; the page may still be loading, so wait for its content
// with WarteBis.
bool TChromium::Oeffnen(const std::string& Adresse)
{
    return !Befehl("Page.navigate", {{"url", QString::fromStdString(Adresse)}})["frameId"]
                .toString()
                .isEmpty();
}

QJsonValue TChromium::Auswerten(const std::string& Ausdruck)
{
    return Befehl("Runtime.evaluate", {{"expression", QString::fromStdString(Ausdruck)},
                                       {"returnByValue", true}})["result"]
        .toObject()["value"];
}

// The deadline is checked only between evaluations, so a browser that does not answer can hold the
// call longer than Frist. A missing value counts as false.
bool TChromium::WarteBis(const std::string& Ausdruck, std::chrono::milliseconds Frist)
{
    const auto ende = std::chrono::steady_clock::now() + Frist;
    while (std::chrono::steady_clock::now() < ende) {
        if (Auswerten(Ausdruck).toBool())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool TChromium::Groesse(int Breite, int Hoehe, bool Mobil)
{
    Befehl("Emulation.setDeviceMetricsOverride",
           {{"width", Breite}, {"height", Hoehe}, {"deviceScaleFactor", 1}, {"mobile", Mobil}});
    // Waits until the page itself reports the new size, so that a following measurement or
    // screenshot does not see the old layout.
    return WarteBis("innerWidth === " + std::to_string(Breite) +
                        " && innerHeight === " + std::to_string(Hoehe),
                    std::chrono::seconds(5));
}

bool TChromium::Bildschirmfoto(const std::string& Datei)
{
    const QByteArray png = QByteArray::fromBase64(
        Befehl("Page.captureScreenshot", {{"format", "png"}})["data"].toString().toLatin1());
    if (png.isEmpty())
        return false;
    std::ofstream datei(Datei, std::ios::binary);
    datei.write(png.constData(), png.size());
    return bool(datei);
}
