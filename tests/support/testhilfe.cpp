#include "testhilfe.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TTestVerzeichnis::TTestVerzeichnis(const std::string& Unterordner)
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
    setenv("MELVORAD_DIR", m_pfad.c_str(), 1);
}

TTestVerzeichnis::~TTestVerzeichnis()
{
    unsetenv("MELVORAD_DIR");
    std::error_code fehler;
    std::filesystem::permissions(m_pfad, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, fehler);
    std::filesystem::remove_all(m_wurzel, fehler);
}

void TTestVerzeichnis::Schreiben(const std::string& Name, const std::string& Inhalt) const
{
    std::error_code fehler; // a directory a test made read-only stays without the file
    DateiSchreiben(Datei(Name), Inhalt, fehler);
}

std::string TTestVerzeichnis::Lesen(const std::string& Name) const
{
    return DateiLesen(Datei(Name));
}

std::string Fixture(const std::string& Name)
{
    const char* daten = std::getenv("MELVORAD_TESTDATA");
    return DateiLesen(std::string(daten ? daten : "tests/data") + "/" + Name);
}

bool WarteBis(const std::function<bool()>& Bedingung, std::chrono::milliseconds Frist)
{
    const auto ende = std::chrono::steady_clock::now() + Frist;
    while (!Bedingung()) {
        if (std::chrono::steady_clock::now() >= ende)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents); // of this thread, if any
        QThread::msleep(1);
    }
    return true;
}
