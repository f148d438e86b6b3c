#include "tsteckerpty.h"

#include "tpty.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

TSteckerPty::TSteckerPty()
{
    std::string vorlage = (std::filesystem::temp_directory_path() / "melvorad-stecker-XXXXXX");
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
    m_master = m_terminal = -1;
}

void TSteckerPty::Stecken()
{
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
    const auto ende = std::chrono::steady_clock::now() + Frist;
    std::string gelesen;
    while (gelesen.size() < Anzahl && m_master >= 0) {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
            ende - std::chrono::steady_clock::now());
        pollfd warten{m_master, POLLIN, 0};
        if (rest.count() <= 0 || ::poll(&warten, 1, int(rest.count())) <= 0)
            break;
        char puffer[4096];
        const ssize_t n = ::read(m_master, puffer, sizeof puffer);
        if (n > 0)
            gelesen.append(puffer, std::size_t(n));
    }
    return gelesen;
}
