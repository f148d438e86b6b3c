// Drawing text and decoding images need Qt's font database and image plugins, so a test
// program that links this runs inside one QGuiApplication (offscreen under CTest).

#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TQtUmgebung : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "melvorad_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const Umgebung =
    ::testing::AddGlobalTestEnvironment(new TQtUmgebung);

} // namespace
