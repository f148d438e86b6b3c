#pragma once
// Tests around one of the program's windows that a key opens: the real program of a station
// on an X display of the test's own, its main window found and given the focus before the
// test body runs.

#include "tstation.h"
#include "txvfb.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

struct TFensterTaste {
    const char* Taste;
    const char* Fenster; // name pattern of the window the key opens
};

class TFensterTest : public ::testing::TestWithParam<TFensterTaste> {
protected:
    void SetUp() override;
    // Presses the key of the parameter on the main window; the window it opened, once it is
    // there, empty when none came.
    std::string FensterOeffnen();

    TXvfb X;
    TStation Station{{.Drucker = false, .Karte = false}};
    std::unique_ptr<TMelvorad> Programm;
    std::string Hauptfenster;
};

// The key as the name of a parameter's test.
inline std::string TastenName(const ::testing::TestParamInfo<TFensterTaste>& Info)
{
    return Info.param.Taste;
}
