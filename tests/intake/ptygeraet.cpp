/*
 * Plays a serial device with a pseudo terminal: the test holds the master end, and the program
 * under test opens the other end through a symbolic link at a path of the test's choosing.
 * Anschliessen creates both and Trennen removes them, in any order and repeatedly, with a negative
 * m_master meaning unplugged. The master does not block, so each writing or reading method decides
 * for itself how long to wait.
 */
#include "ptygeraet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

// Serial events need a Qt event loop; one application object for the whole test program,
// unless the program made its own (a widgets test makes a QApplication).
class TQtUmgebung : public testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    // Destroys the application while main still runs and not among the static objects at exit.
    void TearDown() override { m_app.reset(); }

private:
    // QCoreApplication keeps referring to argc and argv, so they are members declared before it
    // and outlive it.
    int m_argc = 1;
    char m_name[16] = "serial_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

// The initialiser registers the environment before main starts. GoogleTest takes ownership, so
// nothing deletes it here.
[[maybe_unused]] testing::Environment* const QtUmgebung =
    testing::AddGlobalTestEnvironment(new TQtUmgebung);

} // namespace

TPtyGeraet::TPtyGeraet(std::string Pfad, bool Angeschlossen) : m_pfad(std::move(Pfad))
{
    if (Angeschlossen)
        Anschliessen();
}

TPtyGeraet::~TPtyGeraet()
{
    Trennen();
}

void TPtyGeraet::Anschliessen()
{
    // Plugging in twice first closes the old terminal, so its descriptor is not lost.
    Trennen();
    int terminal = -1;
    char name[256] = {};
    if (::openpty(&m_master, &terminal, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw from the start, so that nothing is echoed before the program sets the line up.
    termios modus{};
    ::tcgetattr(terminal, &modus);
    ::cfmakeraw(&modus);
    ::tcsetattr(terminal, TCSANOW, &modus);
    ::close(terminal);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // A program the test starts must not hold the master too, or pulling the device would
    // not reach it.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::unlink(m_pfad.c_str());
    // The terminal's own name can differ on each call; the link gives the program one fixed path.
    // A link left over would make this call fail, hence the unlink before it.
    if (::symlink(name, m_pfad.c_str()) != 0)
        throw std::runtime_error("symlink failed");
}

void TPtyGeraet::Trennen()
{
    if (m_master < 0)
        return;
    ::unlink(m_pfad.c_str());
    ::close(m_master);
    // Makes a second call, such as the one from the destructor, do nothing.
    m_master = -1;
}

void TPtyGeraet::Schreiben(const std::string& Bytes)
{
    // Expects the terminal to take everything in one go; longer data needs AllesSchreiben.
    ASSERT_EQ(::write(m_master, Bytes.data(), Bytes.size()), ssize_t(Bytes.size()));
}

void TPtyGeraet::AllesSchreiben(const std::string& Bytes, int Millisekunden)
{
    QDeadlineTimer frist(Millisekunden);
    std::size_t geschrieben = 0;
    while (geschrieben < Bytes.size()) {
        const ssize_t n = ::write(m_master, Bytes.data() + geschrieben, Bytes.size() - geschrieben);
        if (n > 0) {
            geschrieben += std::size_t(n);
            continue;
        }
        // A full buffer or an interrupting signal is worth another try until the deadline; any
        // other result fails the test.
        ASSERT_TRUE(n < 0 && (errno == EAGAIN || errno == EINTR)) << "write: " << errno;
        ASSERT_FALSE(frist.hasExpired()) << geschrieben << " von " << Bytes.size() << " Bytes";
        // The reader may live in this same thread and can empty the buffer only while events are
        // handled.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

std::string TPtyGeraet::Lesen(std::size_t Anzahl, int Millisekunden)
{
    std::string gelesen;
    QDeadlineTimer frist(Millisekunden);
    // May return fewer bytes than asked for when time runs out, or more, since a whole chunk of up
    // to 256 is appended.
    while (gelesen.size() < Anzahl && !frist.hasExpired()) {
        pollfd warten{m_master, POLLIN, 0};
        // The time may have run out since the loop test, so the wait is at least 1 ms. A timeout
        // goes back to that test.
        if (::poll(&warten, 1, int(std::max<qint64>(1, frist.remainingTime()))) <= 0)
            continue;
        char puffer[256];
        const ssize_t n = ::read(m_master, puffer, sizeof puffer);
        if (n > 0)
            gelesen.append(puffer, std::size_t(n));
    }
    return gelesen;
}

void EreignisseAbarbeiten(int Millisekunden)
{
    // The condition never holds, so the full time passes.
    WarteBis([] { return false; }, std::chrono::milliseconds(Millisekunden));
}
