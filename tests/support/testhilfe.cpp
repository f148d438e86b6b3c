/*
 * Gives tests scratch directories, fixture contents, the received bytes of a trace, and a wait
 * that keeps Qt events going. TOrdner makes a uniquely named directory and removes it on
 * destruction. TTestVerzeichnis adds an environment variable, which is process-wide, so only one
 * such object should live at a time.
 */
#include "testhilfe.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>

TOrdner::TOrdner(const std::string& Unterordner)
{
    std::string vorlage =
        (std::filesystem::temp_directory_path() / "melvorad-test-XXXXXX").string();
    if (!mkdtemp(vorlage.data()))
        throw std::runtime_error("mkdtemp failed");
    m_wurzel = vorlage + "/";
    m_pfad = m_wurzel;
    if (!Unterordner.empty()) {
        m_pfad += Unterordner + "/";
        std::filesystem::create_directory(m_pfad);
    }
}

TOrdner::~TOrdner()
{
    std::error_code fehler;
    // Without the owner's rights, the entries of a directory made read-only could not be deleted.
    // Errors go to fehler, since a destructor must not throw.
    std::filesystem::permissions(m_pfad, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, fehler);
    std::filesystem::remove_all(m_wurzel, fehler);
}

void TOrdner::Schreiben(const std::string& Name, const std::string& Inhalt) const
{
    std::error_code fehler; // a directory a test made read-only stays without the file
    DateiSchreiben(Datei(Name), Inhalt, fehler);
}

std::string TOrdner::Lesen(const std::string& Name) const
{
    return DateiLesen(Datei(Name));
}

TTestVerzeichnis::TTestVerzeichnis(const std::string& Unterordner) : TOrdner(Unterordner)
{
    setenv("MELVORAD_DIR", Pfad().c_str(), 1);
}

TTestVerzeichnis::~TTestVerzeichnis()
{
    unsetenv("MELVORAD_DIR");
}

std::string Fixture(const std::string& Name)
{
    const char* daten = std::getenv("MELVORAD_TESTDATA");
    return DateiLesen(std::string(daten ? daten : "tests/data") + "/" + Name);
}

std::string EmpfangeneBytes(const std::string& DebugLog)
{
    // "17.05.2008 12:34:56.789  Empfangen  57 61 ...  Wa..."
    const std::regex zeile(
        R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}  Empfangen  ((?:[0-9A-F]{2} )+))");
    std::string bytes;
    for (std::sregex_iterator i(DebugLog.begin(), DebugLog.end(), zeile), ende; i != ende; ++i) {
        const std::string hex = (*i)[1];
        // A byte takes three characters, two digits and a blank: "57 61 " is read at p = 0 and 3
        // and gives "Wa".
        for (std::size_t p = 0; p + 2 <= hex.size(); p += 3)
            bytes += char(std::stoi(hex.substr(p, 2), nullptr, 16));
    }
    return bytes;
}

bool WarteBis(const std::function<bool()>& Bedingung, std::chrono::milliseconds Frist)
{
    const auto ende = std::chrono::steady_clock::now() + Frist;
    while (!Bedingung()) {
        // Comes after the condition, so even a Frist of zero tests it once, and a condition met
        // during the last sleep still counts.
        if (std::chrono::steady_clock::now() >= ende)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents); // of this thread, if any
        QThread::msleep(1);
    }
    return true;
}
