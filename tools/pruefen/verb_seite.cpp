// pruefen seite: the page an evaluation would print for a telegram, written to a file
// instead of a printer: the alarm page for the station's own unit, the call-back page for
// any other, built by the evaluation's own code (keyword row, place notes, and the map when
// the settings ask for one). Nothing is sent and nothing printed. The page of an archived
// telegram shows the moment of its alarm, taken from the archive's file name or --zeit.

#include "ausgabe.h"
#include "auswertungsteile/tseitenbau.h"
#include "common/datei.h"
#include "common/text.h"
#include "common/zeit.h"
#include "drucker/tqtdrucksystem.h"
#include "pruefen.h"

#include <QGuiApplication>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>

namespace {

constexpr const char* SeiteAufruf = "Aufruf: melvorad-pruefen seite DATEI AUSGABE.pdf|AUSGABE.png "
                                    "[--zeit JJJJ-MM-TT HH:MM:SS]\n";

// What the verb was given: the two paths as the system gave them, and the moment of the
// dispatch when one is known.
struct TSeitenAufruf {
    std::filesystem::path Datei;
    std::filesystem::path Ausgabe;
    std::optional<TDateTime> Zeit;
    std::string Herkunft; // where the moment comes from
};

// An ending of ASCII letters, without regard to their case.
bool EndetMit(const std::string& Text, const std::string& Ende)
{
    if (Text.size() < Ende.size())
        return false;
    const std::string ende = Text.substr(Text.size() - Ende.size());
    for (std::size_t i = 0; i < Ende.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(ende[i])) != Ende[i])
            return false;
    return true;
}

// "2026-12-22 05:36:33", with "T" or "_" for the blank and "-" for the colons as the
// archive's names have it; none for any other text or an impossible moment.
std::optional<TDateTime> ZeitLesen(const std::string& Text)
{
    static const std::regex muster(R"((\d{4})-(\d{2})-(\d{2})[ T_](\d{2})[:-](\d{2})[:-](\d{2}))");
    std::smatch teile;
    if (!std::regex_match(Text, teile, muster))
        return std::nullopt;
    TZeitTeile t;
    int* felder[] = {&t.Jahr, &t.Monat, &t.Tag, &t.Stunde, &t.Minute, &t.Sekunde};
    for (std::size_t i = 0; i < std::size(felder); ++i)
        *felder[i] = std::stoi(teile[i + 1].str());
    using namespace std::chrono;
    if (!year_month_day(year(t.Jahr), month(unsigned(t.Monat)), day(unsigned(t.Tag))).ok() ||
        t.Stunde > 23 || t.Minute > 59 || t.Sekunde > 59)
        return std::nullopt;
    return KodiereZeit(t);
}

// The moment in the name of an archived telegram, "2026-12-22_05-36-33_Nr4711.txt".
std::optional<TDateTime> ArchivZeit(const std::filesystem::path& Datei)
{
    static const std::regex muster(R"((\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})_Nr\d+(_erneut)?\.txt)");
    const std::string name = Datei.filename().string();
    std::smatch teile;
    if (!std::regex_match(name, teile, muster))
        return std::nullopt;
    return ZeitLesen(teile[1].str());
}

std::optional<TSeitenAufruf> AufrufLesen(const TAufruf& Aufruf)
{
    TSeitenAufruf aufruf;
    std::vector<std::string> pfade;
    for (std::size_t i = 0; i < Aufruf.Roh.size(); ++i) {
        if (Aufruf.Roh[i] != "--zeit") {
            pfade.push_back(Aufruf.Roh[i]);
            continue;
        }
        if (i + 1 == Aufruf.Roh.size() || !(aufruf.Zeit = ZeitLesen(Aufruf.Roh[++i])))
            return std::nullopt;
        aufruf.Herkunft = "--zeit";
    }
    if (pfade.size() != 2 || !(EndetMit(pfade[1], ".pdf") || EndetMit(pfade[1], ".png")))
        return std::nullopt;
    aufruf.Datei = pfade[0];
    aufruf.Ausgabe = pfade[1];
    if (!aufruf.Zeit && (aufruf.Zeit = ArchivZeit(aufruf.Datei)))
        aufruf.Herkunft = "aus dem Namen der Archivdatei";
    return aufruf;
}

// The telegram of a file as the line would bring it: the bytes up to the first NUL.
bool DepescheLesen(const std::filesystem::path& Datei, TDepesche& Depesche)
{
    std::error_code fehler;
    const std::string roh = DateiLesen(Datei, fehler);
    if (fehler) {
        FehlerAusgeben("Die Datei %p kann nicht gelesen werden.\n", Datei);
        return false;
    }
    // Saved by an editor as UTF-8 or as Windows-1252, the telegram is the line's Windows-1252.
    const TDateiText text = DateiText(roh);
    for (const TFehlzeichen& zeichen : text.Fehlzeichen)
        FehlerAusgeben(FehlzeichenText(PfadText(Datei), zeichen) + "\n");
    std::string bytes = text.Text;
    if (const auto nul = bytes.find('\0'); nul != std::string::npos)
        bytes.resize(nul);
    if (Trim(bytes).empty()) {
        FehlerAusgeben("Kein Telegramm: die Datei %p ist leer.\n", Datei);
        return false;
    }
    Depesche.Zerlegen(bytes);
    return true;
}

// A table that cannot be read is reported; the page is made without it, as the program does.
template <class T, class... TWeitere>
std::unique_ptr<T> TabelleLesen(const TEinstellungen& E, TMelder& Melder, TWeitere... Weitere)
{
    try {
        return std::make_unique<T>(E, Weitere...);
    } catch (const std::exception& Fehler) {
        Melder.FehlerMelden(Fehler);
        return nullptr;
    }
}

std::unique_ptr<TDruck> SeiteMachen(const TDepesche& D, const TEinstellungen& E, TMelder& Melder)
{
    const auto stichworte = TabelleLesen<TStichwortInfo>(E, Melder, &Melder);
    const auto orte = TabelleLesen<TOrtInfo>(E, Melder, &Melder);
    const TSeitenQuellen quellen{E, stichworte.get(), orte.get()};
    const TStichwortElement* stichwort =
        IstWache(D, E) ? StichwortSuchen(D, quellen, Melder) : nullptr;
    return SeiteBauen(D, stichwort, quellen, Melder);
}

int PdfSchreiben(TDruck& Seite, const std::filesystem::path& Ausgabe)
{
    TQtDrucksystem pdf(Ausgabe);
    TTerminalMelder melder;
    Seite.Drucken({"0=1"}, pdf, melder);
    return melder.Anzahl ? 2 : 0;
}

int Schreiben(TDruck& Seite, const std::filesystem::path& Ausgabe)
{
    if (EndetMit(Ausgabe.native(), ".pdf"))
        return PdfSchreiben(Seite, Ausgabe);
    Seite.Drucken();
    if (!Seite.Bild.save(PfadZuQString(Ausgabe), "PNG")) {
        FehlerAusgeben("Die Datei %p kann nicht geschrieben werden.\n", Ausgabe);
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
    const auto aufruf = AufrufLesen(Aufruf);
    if (!aufruf) {
        FehlerAusgeben(SeiteAufruf);
        return 2;
    }
    const auto gui = GuiStarten();
    try {
        // The page of an archived alarm shows its moment, in the record and in the header.
        if (const auto zeit = aufruf->Zeit) {
            SetzeUhr([zeit] { return *zeit; });
            Ausgeben("Zeitpunkt: " + IsoZeit(*zeit) + " (" + aufruf->Herkunft + ")\n");
        }
        const TEinstellungen einstellungen;
        TDepesche depesche;
        if (!DepescheLesen(aufruf->Datei, depesche))
            return 2;
        TTerminalMelder melder;
        for (const std::string& hinweis : einstellungen.Lesehinweise)
            melder.Melden(hinweis);
        const auto seite = SeiteMachen(depesche, einstellungen, melder);
        const int ergebnis = Schreiben(*seite, aufruf->Ausgabe);
        if (ergebnis == 0)
            Ausgeben("Seite \"" + seite->Titel + "\" geschrieben: %p\n", aufruf->Ausgabe);
        return ergebnis;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
