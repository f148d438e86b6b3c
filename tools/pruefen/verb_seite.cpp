// pruefen seite: the page an evaluation would print for a telegram, written to a file
// instead of a printer: the alarm page for the station's own unit, the call-back page for
// any other, built by the evaluation's own code (keyword row, place notes, and the map when
// the settings ask for one). Nothing is sent and nothing printed.

#include "app/tseitenbau.h"
#include "ausgabe.h"
#include "common/text.h"
#include "print/tqtdrucksystem.h"
#include "pruefen.h"

#include <QGuiApplication>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr const char* SeiteAufruf =
    "Aufruf: melvorad-pruefen seite DATEI AUSGABE.pdf|AUSGABE.png\n";

bool EndetMit(const std::string& Text, const std::string& Ende)
{
    return Text.size() >= Ende.size() &&
           AnsiZuQString(Text).endsWith(AnsiZuQString(Ende), Qt::CaseInsensitive);
}

// The telegram of a file as the line would bring it: the bytes up to the first NUL.
bool DepescheLesen(const std::string& Datei, TDepesche& Depesche)
{
    std::ifstream datei(AnsiZuUtf8(Datei), std::ios::binary);
    if (!datei) {
        FehlerAusgeben("Die Datei " + Datei + " kann nicht gelesen werden.\n");
        return false;
    }
    std::string bytes{std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>()};
    if (const auto nul = bytes.find('\0'); nul != std::string::npos)
        bytes.resize(nul);
    if (Trim(bytes).empty()) {
        FehlerAusgeben("Kein Telegramm: die Datei " + Datei + " ist leer.\n");
        return false;
    }
    Depesche.Zerlegen(bytes);
    return true;
}

// A table that cannot be read is reported; the page is made without it, as the program does.
template <class T> std::unique_ptr<T> TabelleLesen(const TEinstellungen& E, TMelder& Melder)
{
    try {
        return std::make_unique<T>(E);
    } catch (const std::exception& Fehler) {
        Melder.FehlerMelden(Fehler);
        return nullptr;
    }
}

std::unique_ptr<TDruck> SeiteMachen(const TDepesche& D, const TEinstellungen& E, TMelder& Melder)
{
    const auto stichworte = TabelleLesen<TStichwortInfo>(E, Melder);
    const auto orte = TabelleLesen<TOrtInfo>(E, Melder);
    const TSeitenQuellen quellen{E, stichworte.get(), orte.get()};
    const TStichwortElement* stichwort =
        IstWache(D) ? StichwortSuchen(D, quellen, Melder) : nullptr;
    return SeiteBauen(D, stichwort, quellen, Melder);
}

int Schreiben(TDruck& Seite, const std::string& Ausgabe)
{
    if (EndetMit(Ausgabe, ".pdf")) {
        TQtDrucksystem pdf(Ausgabe);
        TTerminalMelder melder;
        Seite.Drucken({"0=1"}, pdf, melder);
        return melder.Anzahl ? 2 : 0;
    }
    Seite.Drucken();
    if (!Seite.Bild.save(AnsiZuQString(Ausgabe), "PNG")) {
        FehlerAusgeben("Die Datei " + Ausgabe + " kann nicht geschrieben werden.\n");
        return 2;
    }
    return 0;
}

} // namespace

std::unique_ptr<QGuiApplication> GuiStarten()
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "melvorad-pruefen";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int VerbSeite(const TAufruf& Aufruf)
{
    const auto& a = Aufruf.Argumente;
    if (a.size() != 2 || !(EndetMit(a[1], ".pdf") || EndetMit(a[1], ".png"))) {
        FehlerAusgeben(SeiteAufruf);
        return 2;
    }
    const auto gui = GuiStarten();
    try {
        const TEinstellungen einstellungen;
        TDepesche depesche;
        if (!DepescheLesen(a[0], depesche))
            return 2;
        TTerminalMelder melder;
        const auto seite = SeiteMachen(depesche, einstellungen, melder);
        const int ergebnis = Schreiben(*seite, a[1]);
        if (ergebnis == 0)
            Ausgeben("Seite \"" + seite->Titel + "\" geschrieben: " + a[1] + "\n");
        return ergebnis;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
