/*
 * Simulates unplugging by closing a pty pair and removing the symbolic link to it, and replugging
 * by opening a new pair behind the same link.
 */
#include "tsteckerpty.h"

#include "ptypaar.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

TSteckerPty::TSteckerPty()
{
    std::string vorlage = (std::filesystem::temp_directory_path() / "melvorad-stecker-XXXXXX");
    // mkdtemp replaces the X's in place, so vorlage holds the real name afterwards.
    if (!::mkdtemp(vorlage.data()))
        throw std::runtime_error("mkdtemp failed");
    m_verzeichnis = vorlage;
    m_link = m_verzeichnis + "/geraet";
    Stecken();
}

TSteckerPty::~TSteckerPty()
{
    Ziehen();
    std::error_code fehler;
    std::filesystem::remove_all(m_verzeichnis, fehler);
}

void TSteckerPty::Ziehen()
{
    ::unlink(m_link.c_str());
    if (m_master >= 0)
        ::close(m_master);
    if (m_terminal >= 0)
        ::close(m_terminal);
    // With -1 a second pull closes nothing, and Lesen returns empty while unplugged.
    m_master = m_terminal = -1;
}

void TSteckerPty::Stecken()
{
    // symlink fails on an existing name, so the old link must go first.
    Ziehen();
    const std::string name = RohePtyOeffnen(m_master, m_terminal);
    if (::symlink(name.c_str(), m_link.c_str()) != 0)
        throw std::runtime_error("symlink failed");
}

void TSteckerPty::Schreiben(const std::string& Bytes)
{
    if (::write(m_master, Bytes.data(), Bytes.size()) != ssize_t(Bytes.size()))
        throw std::runtime_error("write to pty master failed");
}

std::string TSteckerPty::Lesen(std::size_t Anzahl, std::chrono::milliseconds Frist)
{
    return m_master < 0 ? std::string() : PtyLesen(m_master, Anzahl, Frist);
}
