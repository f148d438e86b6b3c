/*
 * Starts the program on the X display and focuses its main window, so that a later key press
 * reaches it.
 */
#include "fenstertest.h"

void TFensterTest::SetUp()
{
    // The empty string means nothing is lacking.
    VORAUSSETZUNG(X.Laeuft() ? std::string() : X.Grund());
    Programm = Station.Starten({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + X.Anzeige()});
    ASSERT_TRUE(Programm);
    Hauptfenster = X.WarteAufFenster("^QMX2 Melvorad");
    ASSERT_TRUE(!Hauptfenster.empty() && X.Fokus(Hauptfenster)) << Programm->Konsole();
}

std::string TFensterTest::FensterOeffnen()
{
    X.Tasten({GetParam().Taste});
    return X.WarteAufFenster(GetParam().Fenster);
}
