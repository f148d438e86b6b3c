#include "ptygeraet.h"

#include "ptypaar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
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
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "serial_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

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
    Trennen();
    // Raw from the start, so that nothing is echoed before the program sets the line up; the
    // master close-on-exec: a program the test starts must not hold it too, or pulling the
    // device would not reach it.
    int terminal = -1;
    const std::string name = RohePtyOeffnen(m_master, terminal);
    ::close(terminal);
    ::unlink(m_pfad.c_str());
    if (::symlink(name.c_str(), m_pfad.c_str()) != 0)
        throw std::runtime_error("symlink failed");
}

void TPtyGeraet::Trennen()
{
    if (m_master < 0)
        return;
    ::unlink(m_pfad.c_str());
    ::close(m_master);
    m_master = -1;
}

void TPtyGeraet::Schreiben(const std::string& Bytes)
{
    ASSERT_EQ(::write(m_master, Bytes.data(), Bytes.size()), ssize_t(Bytes.size()));
}

void TPtyGeraet::AllesSchreiben(const std::string& Bytes, int Millisekunden)
{
    QDeadlineTimer frist(Millisekunden);
    const auto lesenLassen = [&] {
        if (frist.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return true;
    };
    const std::size_t geschrieben = PtySchreiben(m_master, Bytes, lesenLassen);
    ASSERT_EQ(geschrieben, Bytes.size()) << "Bytes geschrieben, errno " << errno;
}

std::string TPtyGeraet::Lesen(std::size_t Anzahl, int Millisekunden)
{
    return PtyLesen(m_master, Anzahl, std::chrono::milliseconds(Millisekunden));
}

void EreignisseAbarbeiten(int Millisekunden)
{
    WarteBis([] { return false; }, std::chrono::milliseconds(Millisekunden));
}
