/*
 * Checks which error text the keyword table and the place table give when a row is asked for by
 * index. Each case pairs an access with the expected text; one loop runs them in order and turns a
 * caught Exception into text, which stays empty when nothing is thrown. The last case of each
 * table empties row 0, so it has to follow the case that reads that row.
 */
#include "common/fehler.h"
#include "common/text.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <functional>
#include <gtest/gtest.h>

// Both tables hand out their rows alike: outside the list the list's error, for a place
// without a row a text of their own.
TEST(ListenElement, BothTablesReportARowTheyDoNotHaveInTheirWords)
{
    TTestVerzeichnis dir;
    dir.Schreiben("StichwortInfo.txt", "F1;a;b;11\r\n");
    dir.Schreiben("OrtInfo.txt", "[A]\r\nx\r\n");
    const TEinstellungen einstellungen(dir.Pfad());
    TStichwortInfo stichworte(einstellungen);
    TOrtInfo orte(einstellungen);
    const auto index = [](int Index) {
        return u8"EListError: \"Listenindex überschreitet das Maximum ("_ansi +
               std::to_string(Index) + ")\"";
    };
    const struct {
        const char* Fall;
        std::function<void()> Zugriff;
        std::string Meldung; // empty: no error
    } faelle[] = {
        {"Stichwort 0", [&] { stichworte.Element(0); }, ""},
        {"Stichwort 1", [&] { stichworte.Element(1); }, index(1)},
        {"Stichwort -1", [&] { stichworte.Element(-1); }, index(-1)},
        {"Ort 0", [&] { orte.Element(0); }, ""},
        {"Ort 1", [&] { orte.Element(1); }, index(1)},
        {"Ort -1", [&] { orte.Element(-1); }, index(-1)},
        {"Stichwort ohne Zeile",
         [&] {
             // Resetting the pointer keeps the list's length, so index 0 still passes the range
             // check and reaches the check for a place without a row.
             stichworte.Elemente[0].reset();
             stichworte.Element(0);
         },
         "Exception: \"Element Nr. 0 der Elemente-Liste ist nicht bestimmt.\""},
        {"Ort ohne Zeile",
         [&] {
             orte.Elemente[0].reset();
             orte.Element(0);
         },
         "Exception: \"Ort Nr. 0 der Orte-Liste ist nicht bestimmt.\""},
    };
    for (const auto& f : faelle) {
        std::string meldung;
        try {
            f.Zugriff();
        } catch (const Exception& E) {
            meldung = FehlerText(E);
        }
        EXPECT_EQ(meldung, f.Meldung) << f.Fall;
    }
}
