// pruefen dateien: what in the station's three files will surprise its administrator, each
// finding with file, line and what the program will make of it.

#include "ausgabe.h"
#include "auswertungsteile/startpruefung.h"
#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"
#include "common/zahl.h"
#include "drucker/tqtdrucksystem.h"
#include "json.h"
#include "map/kartendienst.h"
#include "map/ortsdaten.h"
#include "monitor/anfrage.h"
#include "monitor/tmonitor.h"
#include "pruefen.h"
#include "reference/referenzpruefung.h"
#include "reference/tortinfo.h"
#include "seite/tdruck.h"
#include "settings/teinstellungen.h"
#include "settings/tprofildatei.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>

using pruefung::Zitat;

namespace {

// Reads the settings file beside the program, loads it the way the program would, and turns each
// value that leads to unexpected behaviour into a finding with file, line and consequence.
// VerbDateien drives the run: EinstellungenPruefen handles the settings, the checks for the two
// tables and the surroundings append theirs, and the result goes out as text or JSON. The settings
// are seen in two ways at once, as loaded values, which show what the program will do, and as the
// raw file, which gives the line numbers and the text as written. Loading with range errors mended
// has to come first, since the later checks compare the loaded values.
constexpr const char* IniName = "Einstellungen.ini";

// Gives the settings findings a common opening, so that a key is named the same way in a range
// error and in a later check. The section is part of it because Eingang and Ausgang share key
// names such as Baud.
std::string WertText(std::string_view Abschnitt, std::string_view Schluessel)
{
    return u8"Der Wert von "_ansi + std::string(Schluessel) + u8" im Abschnitt ["_ansi +
           std::string(Abschnitt) + "]";
}

// The first key that loading takes as a 16-bit value and that lies outside it (Zeile 0 when
// there is none), and how to name it.
struct TBereichsFehler {
    int Zeile = 0;
    std::string Text;
    // Kept apart from Text so that VollLaden can write to exactly this key in its copy; Text is
    // already wording for the reader and holds the value as well.
    std::string Abschnitt, Schluessel;
};

// Walks the sections and keys in a fixed order, Eingang before Ausgang, and stops at the first
// number that IstWort rejects. That order decides which finding is worded as the one that stops
// loading, so it has to match the order in which loading reads the keys. A key that is absent or
// holds no number gives no value here and is passed over.
TBereichsFehler BereichsFehlerStelle(const TProfilDatei& Ini)
{
    for (const char* abschnitt : {"Eingang", "Ausgang"})
        for (const char* name : TLeitungsEinstellung::WortSchluessel)
            if (const auto wert = Ini.Zahl(abschnitt, name);
                wert && !TLeitungsEinstellung::IstWort(*wert))
                return {Ini.Zeile(abschnitt, name),
                        WertText(abschnitt, name) + " (" + std::to_string(*wert) + ")", abschnitt,
                        name};
    return {0, u8"Ein Wert"_ansi, {}, {}};
}

// The settings as the program loads them once every value that stops loading is mended, so
// that one finding does not hide the others: each such key is emptied in turn (loading then
// keeps its default), on a copy, until the program's own loading goes through.
struct TGeladen {
    // Set before VollLaden can return, even when loading failed, so the checker may dereference it
    // without a test. After a failed load it holds whatever that attempt left in it.
    std::unique_ptr<TEinstellungen> Einstellungen;
    // Line and wording of each mended key; empty when the first load went through or when its
    // error was not one of range.
    std::vector<std::pair<int, std::string>> Bereichsfehler; // in the order loading meets them
    // Null means that Einstellungen is completely loaded, either at once or after mending. Pruefen
    // decides by this whether the printer entries can be judged.
    std::exception_ptr Ladefehler;                           // what still ends loading
};

// Repeats three steps until loading succeeds or nothing more can be mended: find the first bad
// key, note it, empty it in the copy and load again. With two bad keys the first load fails, the
// second fails at the other key and the third succeeds, which leaves two entries in
// Bereichsfehler. On an early return the caller still gets the last loaded settings, the keys
// noted so far and the remaining error.
TGeladen VollLaden(const std::filesystem::path& Verzeichnis)
{
    TGeladen g;
    g.Einstellungen = std::make_unique<TEinstellungen>(Verzeichnis, g.Ladefehler);
    if (!g.Ladefehler)
        return g;
    // Mending writes to the file, so it works in a temporary folder and the administrator's own
    // file stays as it is. The folder is removed when this function returns.
    const QTemporaryDir kopie;
    const std::filesystem::path ordner = QStringZuPfad(kopie.path());
    std::error_code fehler;
    // Without a usable copy there is nothing to mend. The first load's error then stays in
    // Ladefehler and is reported as it is.
    if (!kopie.isValid() ||
        !std::filesystem::copy_file(Verzeichnis / IniName, ordner / IniName, fehler))
        return g;
    while (g.Ladefehler) {
        // An exception_ptr does not reveal its type, so the error is thrown again to sort it. A
        // range error falls through its empty handler to the mending below; anything else cannot
        // be cured by emptying a key and ends the loop.
        try {
            std::rethrow_exception(g.Ladefehler);
        } catch (const ERangeError&) {
        } catch (...) {
            return g;
        }
        try {
            // Opened anew on each pass, so the search sees the file with the keys emptied so far.
            TProfilDatei ini(ordner / IniName);
            const TBereichsFehler stelle = BereichsFehlerStelle(ini);
            if (stelle.Zeile == 0)
                return g;
            g.Bereichsfehler.emplace_back(stelle.Zeile, stelle.Text);
            // The loop ends because an emptied key no longer yields a number, so the next search
            // moves on to a later key. Writing another number here instead would also have to
            // satisfy IstWort, or the same key would be found again and again.
            ini.SchreibeText(stelle.Abschnitt, stelle.Schluessel, "");
        } catch (const std::exception&) {
            // Failing to read or write the copy is not a finding about the station's file. The
            // results up to here are handed back with the load error still set.
            return g;
        }
        // Cleared so that the error of the previous pass cannot be mistaken for one of the load
        // that follows.
        g.Ladefehler = nullptr;
        g.Einstellungen = std::make_unique<TEinstellungen>(ordner, g.Ladefehler);
    }
    return g;
}

// Collects the findings for one settings file. An object serves for a single call of Pruefen,
// which moves the collected list out.
class TEinstellungsPruefung {
public:
    // Geladen and Ini are kept by reference and must outlive the object; the printer and town
    // lists are taken over by value. An empty Orte means the place table could not be read, which
    // differs from a table that was read and has no towns.
    TEinstellungsPruefung(const TGeladen& Geladen, const TProfilDatei& Ini,
                          std::vector<std::string> Drucker,
                          std::optional<std::vector<std::string>> Orte)
        : m_e(*Geladen.Einstellungen), m_geladen(Geladen), m_ini(Ini),
          m_drucker(std::move(Drucker)), m_orte(std::move(Orte))
    {
    }

    // Runs the checks in any convenient order and sorts by line at the end, so a new check may be
    // added at any place before the sort. Range errors are still reported first, because they
    // explain why later values may not apply.
    std::vector<TBefund> Pruefen()
    {
        if (!m_ini.Gelesen()) { // nothing of the file to look at; loading says why
            if (m_geladen.Ladefehler)
                LadefehlerMelden(m_geladen.Ladefehler);
            return std::move(m_befunde);
        }
        BereichsfehlerMelden();
        DoppelteAbschnitteMelden();
        for (const TFehlzeichen& zeichen : m_ini.Fehlzeichen())
            Melden(zeichen.Zeile, FehlzeichenSatz(zeichen));
        // DruckerPruefen measures the entries in the file against the loaded list. After a load
        // that broke off, that list may be short or empty, and sound entries would be reported as
        // standing behind a gap.
        if (m_geladen.Ladefehler)
            LadefehlerMelden(m_geladen.Ladefehler);
        else
            DruckerPruefen();
        Bereich("QMX", "BildDPI", m_e.BildDPI, 1, 600,
                u8"die Alarmseite wird so nicht als Bild berechnet (übliche Werte 72 bis "
                u8"300)"_ansi);
        // The upper bound INT32_MAX means that there is none to report, so here a negative value
        // is a finding while 0, the standard time, is not.
        Bereich("QMX", "ConnectTimeout", m_e.ConnectTimeout, 0, INT32_MAX,
                u8"die Karte wird wie bei 0 mit der Standardzeit geholt"_ansi);
        Bereich("QMX", "NichtWendborgZoom", m_e.NichtWendborgZoom, 0, 9,
                u8"die Karte wird mit der Zoomstufe 1 geholt"_ansi);
        StationPruefen();
        ZusaetzePruefen();
        GrenzenPruefen();
        AlarmwegPruefen();
        ComPruefen("Eingang", m_e.Eingang, u8"die Eingangsleitung"_ansi);
        ComPruefen("Ausgang", m_e.Ausgang, u8"die Ausgangsleitung"_ansi);
        // The sort has to be stable: findings on the same line keep the order in which the checks
        // made them. Findings without a line carry 0 and so come out on top.
        std::stable_sort(m_befunde.begin(), m_befunde.end(),
                         [](const TBefund& X, const TBefund& Y) { return X.Zeile < Y.Zeile; });
        return std::move(m_befunde);
    }

private:
    void Melden(int Zeile, const std::string& Text) { m_befunde.push_back({IniName, Zeile, Text}); }

    // The program reads only the first section of a name; what stands under a later header of
    // the same name is silently without effect.
    void DoppelteAbschnitteMelden()
    {
        const auto abschnitte = m_ini.Abschnitte();
        for (std::size_t i = 0; i < abschnitte.size(); ++i)
            for (std::size_t j = 0; j < i; ++j) {
                if (!GleichOhneAnsiFall(abschnitte[i].Name, abschnitte[j].Name))
                    continue;
                const std::string erste = std::to_string(abschnitte[j].Zeile);
                Melden(abschnitte[i].Zeile,
                       "Der Abschnitt [" + abschnitte[i].Name + "] steht schon in Zeile " + erste +
                           u8". Melvorad liest nur den ersten (Zeile "_ansi + erste +
                           u8"); was unter diesem steht, gilt nicht. Die Schlüssel in den ersten "
                           u8"übernehmen und diesen Abschnitt löschen."_ansi);
                break;
            }
    }

    std::string Wert(std::string_view Abschnitt, std::string_view Schluessel) const
    {
        return WertText(Abschnitt, Schluessel);
    }

    // Feld is the value as loaded, not the text in the file, so a key that is absent is judged by
    // its default. Both bounds are still allowed. Folge continues the sentence after a colon and
    // must come without a full stop.
    void Bereich(std::string_view Abschnitt, std::string_view Schluessel, long long Feld,
                 long long Von, long long Bis, const std::string& Folge)
    {
        if (Feld >= Von && Feld <= Bis)
            return;
        // INT32_MAX as upper bound switches the wording, since that number would tell the reader
        // nothing. DataBits 9 gives "liegt nicht zwischen 5 und 8", while Baud 0 gives "ist
        // kleiner als 1".
        const std::string grenzen = Bis == INT32_MAX
                                        ? u8"ist kleiner als "_ansi + std::to_string(Von)
                                        : u8"liegt nicht zwischen "_ansi + std::to_string(Von) +
                                              " und " + std::to_string(Bis);
        Melden(m_ini.Zeile(Abschnitt, Schluessel), Wert(Abschnitt, Schluessel) + " (" +
                                                       std::to_string(Feld) + ") " + grenzen +
                                                       ": " + Folge + ".");
    }

    // Serves both lines; S is the section that C was loaded from, and the two must belong
    // together, or the findings would show the line numbers of the other section.
    void ComPruefen(std::string_view S, const TComEinstellung& C, const std::string& Leitung)
    {
        const std::string oeffnetNicht =
            Leitung + u8" lässt sich so nicht öffnen, das Programm meldet beim Start einen "
                      u8"Fehler"_ansi;
        Bereich(S, "Baud", C.Baud, 1, INT32_MAX, oeffnetNicht);
        Bereich(S, "DataBits", C.DataBits, 5, 8, oeffnetNicht);
        Bereich(S, "Parity", C.Parity, 0, 4, oeffnetNicht);
        Bereich(S, "StopBits", C.StopBits, 1, 2, oeffnetNicht);
        Bereich(S, "SWFlowOptions", C.SWFlowOptions, 0, 3,
                u8"er schaltet wie jeder Wert außer 0 die Flusssteuerung XON/XOFF ein"_ansi);
        // Only the lowest four bits count, so 15 is the largest value without surplus: 17 is 16 +
        // 1, of which the 1 takes effect and the 16 does not. Values outside the 16-bit range are
        // left out because BereichsfehlerMelden deals with those.
        if (const auto hw = m_ini.Zahl(S, "HWFlowOptions");
            hw && *hw > 15 && TLeitungsEinstellung::IstWort(*hw))
            Melden(m_ini.Zeile(S, "HWFlowOptions"),
                   Wert(S, "HWFlowOptions") + " (" + std::to_string(*hw) +
                       u8") setzt mehr als die Bits 1, 2, 4 und 8: die übrigen werden nicht "
                       u8"beachtet."_ansi);
        // Number 0 alone is no finding, since Geraet can name the interface instead. The line is
        // left closed only when both are missing.
        if (C.ComNumber == 0 && C.Geraet.empty())
            Melden(m_ini.Zeile(S, "ComNumber"), u8"ComNumber 0 im Abschnitt ["_ansi +
                                                    std::string(S) +
                                                    u8"] nennt keine Schnittstelle: "_ansi +
                                                    Leitung + u8" wird nicht geöffnet."_ansi);
    }

    // The keys beyond the dialog's: the telegram pause, the output bound, the map service, the
    // browser monitor and the message broker. Each finding says what the program does with the
    // value.
    void ZusaetzePruefen()
    {
        // Covers 1 to 99; 0 and negative values are passed over, and 100 is already accepted.
        if (m_e.TelegrammPause > 0 && m_e.TelegrammPause < 100)
            Melden(m_ini.Zeile("Eingang", "TelegrammPause"),
                   Wert("Eingang", "TelegrammPause") + " (" + std::to_string(m_e.TelegrammPause) +
                       u8") ist kürzer als 100 ms: eine Pause zwischen zwei Zeichen eines "
                       u8"echten Telegramms kann es so abschneiden (Vorgabe 1000)."_ansi);
        NachsendefristPruefen();
        // Asks KartenDienst, the program's own choice, instead of repeating its rules for "osm"
        // here. What it does not take as osm is unremarkable only if it reads "google" once outer
        // blanks are trimmed.
        if (const auto dienst = m_ini.Wert("QMX", "Kartendienst");
            dienst && KartenDienst(m_e).Art != TKartenArt::Osm && Trim(*dienst) != "google")
            Melden(m_ini.Zeile("QMX", "Kartendienst"),
                   Wert("QMX", "Kartendienst") + " " + Zitat(*dienst) +
                       u8" ist weder \"google\" noch \"osm\": das Programm nimmt \"google\"."_ansi);
        if (KartenDienst(m_e).Art == TKartenArt::Osm && m_e.OsmKontakt.empty())
            Melden(m_ini.Zeile("QMX", "Kartendienst"),
                   u8"Kartendienst=osm ohne OsmKontakt: das Programm fragt den Kartendienst nicht "
                   u8"an, die Alarmseite kommt ohne Karte."_ansi);
        Bereich("QMX", "KartenspeicherMB", m_e.KartenspeicherMB, 0, INT32_MAX,
                u8"der Kartenspeicher bleibt aus"_ansi);
        OrtsdatenPruefen();
        // The loaded value alone cannot tell an unknown word from an absent key, as both end as
        // Normal. The text in the file decides: a non-empty entry that still loaded as Normal was
        // not taken as one of the two special modes.
        if (const auto fenster = m_ini.Wert("QMX", "Fenster");
            fenster && !fenster->empty() && m_e.Fenster == TEinstellungen::TFensterArt::Normal)
            Melden(m_ini.Zeile("QMX", "Fenster"),
                   Wert("QMX", "Fenster") + " " + Zitat(*fenster) +
                       u8" ist weder \"maximiert\" noch \"vollbild\": das Fenster öffnet in "
                       u8"normaler Größe."_ansi);
        MonitorPruefen();
        // Without a host the broker is not in use, and the port would be of no interest.
        if (!m_e.Mqtt.Host.empty())
            Bereich("MQTT", "Port", m_e.Mqtt.Port, 1, 65535,
                    u8"der MQTT-Broker wird nicht erreicht"_ansi);
    }

    // The bounds on disk: a negative value counts as 0, which the administrator may not mean.
    void GrenzenPruefen()
    {
        // Shared opening of the consequences below, each of which then says what 0 means for its
        // key. That is also why 0 lies inside the bounds here: written on purpose, it is a valid
        // choice.
        const std::string ohne = u8"das Programm nimmt 0: "_ansi;
        Bereich("QMX", "DebugLogMB", m_e.DebugLogMB, 0, INT32_MAX,
                ohne + u8"DebugLog.txt wächst ohne Grenze (Vorgabe 10)"_ansi);
        Bereich("QMX", "DebugLogDateien", m_e.DebugLogDateien, 0, INT32_MAX,
                ohne + u8"kein altes DebugLog bleibt (Vorgabe 5)"_ansi);
        Bereich("QMX", "FehlerLogMB", m_e.FehlerLogMB, 0, INT32_MAX,
                ohne + u8"FehlerLog.txt wächst ohne Grenze (Vorgabe 10)"_ansi);
        Bereich("QMX", "FehlerLogDateien", m_e.FehlerLogDateien, 0, INT32_MAX,
                ohne + u8"kein altes FehlerLog bleibt (Vorgabe 5)"_ansi);
        Bereich("QMX", "ArchivTage", m_e.ArchivTage, 0, INT32_MAX,
                ohne + u8"das Archiv behält alle Alarme, so alt sie auch sind"_ansi);
        Bereich("QMX", "ArchivMB", m_e.ArchivMB, 0, INT32_MAX,
                ohne + u8"das Archiv wächst ohne Grenze"_ansi);
        Bereich("QMX", "MindestFreiMB", m_e.MindestFreiMB, 0, INT32_MAX,
                ohne + u8"kein Hinweis, wenn der Datenträger voll wird (Vorgabe 1024)"_ansi);
    }

    // OverpassServer: a finding when it is never asked (no Hydranten=1, not osm) or is no
    // web address the program would ask.
    void OverpassPruefen()
    {
        if (m_e.OverpassServer.empty())
            return;
        const int zeile = m_ini.Zeile("QMX", "OverpassServer");
        const std::string& url = m_e.OverpassServer;
        // The address is judged before the two switches, so there is one finding at most. An
        // unusable address is reported even when the server would not be asked anyway.
        if (!url.starts_with("http://") && !url.starts_with("https://"))
            Melden(zeile, Wert("QMX", "OverpassServer") + " " + Zitat(url) +
                              u8" ist keine http- oder https-Adresse: das Programm fragt ihn "
                              u8"nicht, die Karte kommt ohne seine Wasserstellen."_ansi);
        else if (!m_e.Hydranten || KartenDienst(m_e).Art != TKartenArt::Osm)
            Melden(zeile, u8"OverpassServer wirkt nur mit Hydranten=1 und Kartendienst=osm: "
                          u8"das Programm fragt ihn nicht."_ansi);
    }

    // Hydranten=1 and the offline data it draws from: a finding when the map cannot show
    // them, none when the key is off or absent.
    void OrtsdatenPruefen()
    {
        OverpassPruefen();
        if (!m_e.Hydranten)
            return;
        const int zeile = m_ini.Zeile("QMX", "Hydranten");
        // Without osm the offline data would not matter for the map, so the check ends here and
        // does not also complain about a missing file.
        if (KartenDienst(m_e).Art != TKartenArt::Osm) {
            Melden(zeile, u8"Hydranten=1 wirkt nur mit Kartendienst=osm: die Karte zeigt keine "
                          u8"Wasserstellen."_ansi);
            return;
        }
        // Without (readable) offline data the map asks the Overpass server, when one is set.
        const bool overpass =
            m_e.OverpassServer.starts_with("http://") || m_e.OverpassServer.starts_with("https://");
        // With the error code, exists does not throw. A path that cannot be examined comes back as
        // false and is treated like data that was never read in.
        std::error_code fehler;
        if (!std::filesystem::exists(m_e.OrtsdatenDatei, fehler)) {
            if (overpass)
                return;
            Melden(zeile,
                   u8"Hydranten=1, aber keine Ortsdaten eingelesen (melvorad-pruefen "
                   u8"osm-einlesen DATEI.osm.pbf): die Karte nennt keine Wasserstellen."_ansi);
            return;
        }
        try {
            // The object is built only to see whether opening the data succeeds, and it is dropped
            // at once. A failure is a finding even with an Overpass server set, because the
            // addresses then come from elsewhere too; only the wording differs.
            TOrtsdaten daten(m_e.OrtsdatenDatei);
        } catch (const std::exception& E) {
            Melden(zeile, FehlerText(E) +
                              (overpass ? u8": die Wasserstellen kommen vom OverpassServer, die "
                                          u8"Adressen vom Suchdienst."_ansi
                                        : u8": die Karte nennt keine Wasserstellen, die Adressen "
                                          u8"kommen vom Suchdienst."_ansi));
        }
    }

    // The bounds of the alarm path: how long a printer may take, how old an alarm left
    // unprinted may be at the next start.
    void AlarmwegPruefen()
    {
        // Wert first settles whether the key is there at all, since Zahl gives nothing both for a
        // missing key and for one that holds no number. A missing key is no finding. Of the rest,
        // "abc" and 0 fall back to the default, 1999 is called short and 2000 passes.
        if (m_ini.Wert("QMX", "DruckZeitgrenze")) {
            const auto grenze = m_ini.Zahl("QMX", "DruckZeitgrenze");
            if (!grenze || *grenze < 1)
                Melden(m_ini.Zeile("QMX", "DruckZeitgrenze"),
                       Wert("QMX", "DruckZeitgrenze") +
                           u8" ist keine Zahl über 0: das Programm nimmt 10000 ms."_ansi);
            else if (*grenze < 2000)
                Melden(
                    m_ini.Zeile("QMX", "DruckZeitgrenze"),
                    Wert("QMX", "DruckZeitgrenze") + " (" + std::to_string(*grenze) +
                        u8") ist kürzer als 2000 ms: ein Drucker, der nur langsam annimmt, "
                        u8"gilt dann schon als hängend, und seine Seite kommt erst später."_ansi);
        }
        // Here 0 is a valid number with an effect of its own, so it gets a different finding: -1
        // means the default of 10 minutes, while 0 turns reprinting off.
        if (m_ini.Wert("QMX", "JournalMinuten")) {
            const auto minuten = m_ini.Zahl("QMX", "JournalMinuten");
            if (!minuten || *minuten < 0)
                Melden(m_ini.Zeile("QMX", "JournalMinuten"),
                       Wert("QMX", "JournalMinuten") +
                           u8" ist keine Zahl ab 0: das Programm nimmt 10 Minuten."_ansi);
            else if (*minuten == 0)
                Melden(m_ini.Zeile("QMX", "JournalMinuten"),
                       Wert("QMX", "JournalMinuten") +
                           u8" ist 0: nach einem Absturz oder Programmende wird keine Seite "
                           u8"nachgedruckt."_ansi);
        }
    }

    // Loading keeps the default for anything but a whole number of seconds from 0 on.
    void NachsendefristPruefen()
    {
        const auto wert = m_ini.Wert("Ausgang", "Nachsendefrist");
        if (!wert)
            return;
        // Looks at the file because the loaded field would already hold the default and show
        // nothing wrong. The finding quotes the text as written, which may be no number at all.
        if (const auto zahl = m_ini.Zahl("Ausgang", "Nachsendefrist"); zahl && *zahl >= 0)
            return;
        Melden(m_ini.Zeile("Ausgang", "Nachsendefrist"),
               Wert("Ausgang", "Nachsendefrist") + " " + Zitat(*wert) +
                   u8" ist keine ganze Zahl ab 0: das Programm nimmt die Vorgabe, "_ansi +
                   std::to_string(TEinstellungen::VorgabeNachsendefrist) + " Sekunden.");
    }

    void MonitorPruefen()
    {
        const auto& m = m_e.Monitor;
        // Port 0 means that no monitor is wanted, so its other keys are not judged. A negative
        // port does not stop here and is reported by the range check below.
        if (m.Port == 0)
            return;
        const std::string aus = u8"der Monitor bleibt aus"_ansi;
        Bereich("Monitor", "Port", m.Port, 1, 65535, aus);
        Bereich("Monitor", "Anzeigedauer", m.Anzeigedauer, 1, INT32_MAX, aus);
        // Gives the required length but, unlike the findings on other texts, does not quote the
        // value, so the access word does not appear in this message.
        if (!m.Zugang.empty() && m.Zugang.size() < KuerzesterZugang)
            Melden(m_ini.Zeile("Monitor", "Zugang"),
                   u8"Der Zugang im Abschnitt [Monitor] ist kürzer als "_ansi +
                       std::to_string(KuerzesterZugang) + " Zeichen: " + aus + ".");
        // An empty Zugang is accepted as long as the monitor listens on the loopback address. This
        // and the length check above exclude each other, since that one requires a non-empty
        // value.
        if (m.Zugang.empty() && !IstLoopback(m.Adresse))
            Melden(m_ini.Zeile("Monitor", "Adresse"),
                   u8"Ohne Zugang im Abschnitt [Monitor] nur auf 127.0.0.1: "_ansi + aus + ".");
    }

    // The station's own names: the text must be able to stand in a telegram's field to match.
    void StationPruefen()
    {
        const std::string trenner = u8" enthält \"*\", das im Telegramm die Felder trennt: "_ansi;
        const std::string& einheit = m_e.EigeneEinheit;
        // NameGegeben reports an empty value itself, so the checks on the characters run only for
        // a name the file really sets.
        if (NameGegeben("EigeneEinheit", TEinstellungen::VorgabeEigeneEinheit)) {
            // The star is tested first because it outweighs the colon: with it no dispatch matches
            // at all. For the colon the finding shows a worked case: "FF:2" becomes "FF:2:12:34",
            // where the first colon stands after FF and no longer in front of the time.
            if (einheit.find('*') != std::string::npos)
                NameMelden("EigeneEinheit", einheit,
                           trenner + u8"keine Depesche passt dazu, jede bekommt nur die "
                                     u8"einfache Seite mit Rücksprache und keinen "
                                     u8"Ausgangsbefehl."_ansi);
            else if (einheit.find(':') != std::string::npos)
                NameMelden("EigeneEinheit", einheit,
                           u8" enthält \":\": das Programm liest die Alarmzeit ab dem ersten "
                           u8"\":\" des Telegramms, aus "_ansi +
                               Zitat(einheit + ":12:34") + u8" also die Alarmzeit "_ansi +
                               Zitat(AlarmzeitVon(einheit + ":12:34")) + ".");
        }
        if (NameGegeben("Heimatort", TEinstellungen::VorgabeHeimatort)) {
            if (m_e.Heimatort.find('*') != std::string::npos)
                NameMelden("Heimatort", m_e.Heimatort,
                           trenner + u8"kein Einsatzort passt dazu, jede Karte wird mit "
                                     u8"NichtWendborgZoom geholt."_ansi);
            else
                HeimatortSuchen();
        }
        // Called for its finding on an empty value alone; the content of this key is not checked
        // further, so the result is dropped.
        NameGegeben("Rueckspracheruf", TEinstellungen::VorgabeRueckspracheruf);
    }

    // Whether the key stands in the file with a value; an empty one is a finding of its own.
    bool NameGegeben(std::string_view Schluessel, const char* Vorgabe)
    {
        // Tells three cases apart: a missing key returns false without a finding, an empty one
        // returns false with a finding, and a filled one returns true.
        const auto text = m_ini.Wert("QMX", Schluessel);
        if (text && text->empty())
            Melden(m_ini.Zeile("QMX", Schluessel),
                   Wert("QMX", Schluessel) + u8" ist leer: das Programm nimmt die Vorgabe "_ansi +
                       Zitat(Vorgabe) + ".");
        return text && !text->empty();
    }

    // Folge is appended directly behind the closing bracket, so it has to bring its own leading
    // blank or punctuation.
    void NameMelden(std::string_view Schluessel, const std::string& Name, const std::string& Folge)
    {
        Melden(m_ini.Zeile("QMX", Schluessel),
               Wert("QMX", Schluessel) + " (" + Zitat(Name) + ")" + Folge);
    }

    // The alarm time the program reads from a telegram's first field.
    static std::string AlarmzeitVon(const std::string& Erstes)
    {
        // Lets the program's own parser do the reading, so the finding shows what really comes out
        // and not a second version of the rule. The added "*F1" ends the first field as in a real
        // telegram.
        TDepesche d;
        d.Zerlegen(Erstes + "*F1");
        return d.Alarmzeit;
    }

    // The close zoom is for dispatches whose town is exactly the home town; the place table
    // shows how the station writes its towns.
    void HeimatortSuchen()
    {
        if (!m_orte)
            return; // the place table's own check reports why it cannot be read
        const std::string& ort = m_e.Heimatort;
        // The search is lenient about spelling and the comparison afterwards is exact. This
        // separates a town the table does not know from one it writes differently, which needs
        // another hint.
        const auto gleich = std::find_if(m_orte->begin(), m_orte->end(), [&](const auto& Name) {
            return GleicheSchreibweise(Name, ort);
        });
        if (gleich == m_orte->end())
            NameMelden("Heimatort", ort,
                       u8" steht in OrtInfo.txt in keiner Ortszeile: ist er so geschrieben, "
                       u8"wie die Leitstelle ihn sendet? Nur ein Einsatzort genau dieses "
                       u8"Namens bekommt die Karte mit der Zoomstufe 1."_ansi);
        else if (*gleich != ort)
            NameMelden("Heimatort", ort,
                       u8" steht in OrtInfo.txt als "_ansi + Zitat(*gleich) +
                           u8": die Karte mit der Zoomstufe 1 bekommt nur ein "
                           u8"Einsatzort, der genau "_ansi +
                           Zitat(ort) + u8" lautet, in dieser Schreibweise."_ansi);
    }

    // The program stops loading at the first; the others stop it once those before are
    // mended.
    void BereichsfehlerMelden()
    {
        const auto& fehler = m_geladen.Bereichsfehler;
        for (std::size_t i = 0; i < fehler.size(); ++i) {
            const auto& [zeile, name] = fehler[i];
            // The first entry carries the full consequence, as this is where the program stops
            // today. The later ones say only that they will stop it next, so the order of
            // Bereichsfehler must be kept.
            if (i == 0)
                Melden(zeile, name +
                                  u8" liegt nicht zwischen 0 und 65535: das Programm meldet "
                                  u8"beim Start "_ansi +
                                  FehlerText(ERangeError()) +
                                  u8", liest die Datei nur bis hierher, alle späteren Werte "
                                  u8"behalten ihre Vorgaben und die Druckerliste bleibt "
                                  u8"leer."_ansi);
            else
                Melden(zeile, name + u8" liegt ebenfalls nicht zwischen 0 und 65535: auch "
                                     u8"hier bricht das Laden ab, sobald die Stellen davor "
                                     u8"behoben sind."_ansi);
        }
    }

    // An error that ends loading and that no left-out key mends.
    void LadefehlerMelden(std::exception_ptr Ladefehler)
    {
        try {
            std::rethrow_exception(Ladefehler);
        } catch (const ERangeError& E) {
            // When range errors have been noted with their lines, they already tell the story, and
            // a further message without a line is left out.
            if (m_geladen.Bereichsfehler.empty())
                Melden(0, u8"Ein Wert liegt nicht im erlaubten Bereich: das Programm meldet "
                          u8"beim Start "_ansi +
                              FehlerText(E) + ".");
        } catch (const std::exception& E) {
            Melden(0, FehlerText(E) + u8"; das Programm meldet beim Start diesen Fehler und "
                                      u8"arbeitet mit den Vorgaben."_ansi);
        }
    }

    void DruckerPruefen()
    {
        // Starts from the keys in the file, since entries that were not loaded do not show up in
        // the loaded list. With the keys 0, 1 and 3, loading takes two entries, and 3 is reported
        // because it is not below 2. Names that are no number are skipped, and the test for
        // negative numbers has to come before the conversion to an unsigned type, where -1 would
        // turn into a huge index.
        for (const auto& [name, zeile] : m_ini.SchluesselZeilen("Drucker")) {
            const auto nummer = TextZuInt32(name);
            if (nummer && *nummer >= 0 && std::size_t(*nummer) >= m_e.Drucker.size())
                Melden(zeile, u8"Der Druckereintrag "_ansi + Zitat(name) +
                                  u8" folgt auf eine Lücke in der Nummerierung oder einen "
                                  u8"leeren Eintrag und wird nicht geladen."_ansi);
        }
        const std::vector<std::string>& namen = m_e.DruckerNamen;
        // The list of queue names may be shorter than that of the entries; an entry without a
        // recorded name is then checked by its number alone.
        for (std::size_t i = 0; i < m_e.Drucker.size(); ++i)
            DruckerEintragPruefen(m_e.Drucker[i], i < namen.size() ? namen[i] : "",
                                  m_ini.Zeile("Drucker", std::to_string(i)));
    }

    // Name: the queue recorded for the entry, which printing finds wherever it stands now.
    void DruckerEintragPruefen(const std::string& Eintrag, const std::string& Name, int Zeile)
    {
        // Takes the entry apart with the same class that knows the count for printing. The check
        // of the target and the check of the copies are independent, so an entry can give two
        // findings.
        const TDruckerEintrag eintrag(Eintrag);
        const auto index = eintrag.Index();
        const std::string anfang =
            u8"Der Druckereintrag "_ansi + Zitat(Eintrag) +
            (Name.empty() ? std::string() : u8" (Warteschlange "_ansi + Zitat(Name) + ")");
        if (!index)
            Melden(Zeile, anfang + u8" beginnt mit keiner Druckernummer: gedruckt wird auf "
                                   u8"dem Drucker Nr. 0, und der Einstellungsdialog öffnet "
                                   u8"sich mit einem Fehler nicht."_ansi);
        else if (!DruckerZielInstalliert(DruckerZielSuchen(*index, Name, m_drucker), m_drucker))
            Melden(Zeile, anfang + u8" nennt den Drucker Nr. "_ansi + std::to_string(*index) +
                              ", " + Installiert() + u8": auf ihm wird nicht gedruckt."_ansi);
        // The count written is not the count printed: it is none, or less than one.
        if (eintrag.Kopien() != eintrag.DruckKopien())
            Melden(Zeile, anfang + u8" hat keine Kopienzahl ab 1: es wird eine Kopie "
                                   u8"gedruckt."_ansi);
    }

    // Ends the sentence about a printer that is not there by listing those that are, numbered from
    // 0 as in the entries, so the administrator can pick the right number from the message.
    std::string Installiert() const
    {
        if (m_drucker.empty())
            return u8"es ist aber kein Drucker installiert"_ansi;
        std::string liste;
        for (std::size_t i = 0; i < m_drucker.size(); ++i)
            liste += (i ? ", Nr. " : "Nr. ") + std::to_string(i) + " " + Zitat(m_drucker[i]);
        return (m_drucker.size() == 1 ? u8"installiert ist nur "_ansi
                                      : u8"installiert sind nur "_ansi) +
               liste;
    }

    // Refers into Geladen, which owns the settings, and is valid only as long as that lives.
    const TEinstellungen& m_e; // as loaded once every range error is mended
    const TGeladen& m_geladen;
    const TProfilDatei& m_ini;                      // the file itself, for where each key stands
    std::vector<std::string> m_drucker;             // installed printers, in the system's order
    std::optional<std::vector<std::string>> m_orte; // towns of OrtInfo.txt; none unreadable
    std::vector<TBefund> m_befunde;
};

// The towns of the place table, as the table spells them; none when it cannot be read.
std::optional<std::vector<std::string>> OrtNamen(const std::filesystem::path& Verzeichnis)
{
    try {
        std::exception_ptr ladefehler; // the table's file name does not come from the file
        const TEinstellungen einstellungen(Verzeichnis, ladefehler);
        // Takes the list out of a temporary table object before that is destroyed. A failure to
        // load the settings does not matter here, and an exception from the table becomes an empty
        // result that makes HeimatortSuchen stay silent.
        return TOrtInfo(einstellungen).OrtNamen;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<TBefund> EinstellungenPruefen(const std::filesystem::path& Verzeichnis)
{
    const std::filesystem::path datei = Verzeichnis / IniName;
    struct stat info {};
    // Only a file that does not exist ends the check here. One that is there but cannot be opened
    // goes on to loading, whose error then explains the reason.
    if (::stat(datei.c_str(), &info) != 0 && errno == ENOENT)
        return {{IniName, 0,
                 u8"Die Datei fehlt: das Programm arbeitet mit den Vorgaben (Eingang COM1, "
                 u8"Ausgang COM2, kein Drucker)."_ansi}};
    // geladen and ini have to be named variables: the checker keeps references to both while it
    // works. ini reads the original file, not the mended copy, so the quoted values and lines are
    // those the administrator sees.
    const TGeladen geladen = VollLaden(Verzeichnis);
    const TProfilDatei ini(datei);
    return TEinstellungsPruefung(geladen, ini, TQtDrucksystem().Drucker(), OrtNamen(Verzeichnis))
        .Pruefen();
}

// Each file's encoding as the program reads it, "fehlt" for a file that is not there.
std::vector<std::pair<std::string, std::string>> Kodierungen(const TEinstellungen& E)
{
    std::vector<std::pair<std::string, std::string>> liste;
    for (const auto& datei : {E.IniDatei, E.StichwortInfoDatei, E.OrtInfoDatei}) {
        std::error_code fehler;
        // An error is kept apart from an empty file: the encoding is determined only if reading
        // succeeded, and otherwise the word for the failure takes its place in the list.
        const std::string inhalt = DateiLesen(datei, fehler);
        liste.emplace_back(pruefung::DateiName(datei),
                           fehler ? (fehler.value() == ENOENT ? "fehlt" : "nicht lesbar")
                                  : KodierungsName(KodierungVon(inhalt)));
    }
    return liste;
}

std::string KodierungsZeile(const std::vector<std::pair<std::string, std::string>>& Liste)
{
    std::string zeile = "Kodierung:";
    // Builds a single line such as "Kodierung: A x, B y", with a blank before the first pair and a
    // comma before the others.
    for (std::size_t i = 0; i < Liste.size(); ++i)
        zeile += (i ? ", " : " ") + Liste[i].first + " " + Liste[i].second;
    return zeile + "\n";
}

// Produces one object with both parts, so a consumer finds the same two keys whether or not there
// are findings; without any, Befunde is an empty list.
std::string AlsJson(const std::vector<TBefund>& Befunde,
                    const std::vector<std::pair<std::string, std::string>>& Kodierungen)
{
    TJson kodierungen;
    for (const auto& [datei, kodierung] : Kodierungen)
        kodierungen.Text(datei, kodierung);
    std::string liste;
    for (const TBefund& b : Befunde)
        liste +=
            std::string(liste.empty() ? "" : ", ") +
            TJson().Text("Datei", b.Datei).Zahl("Zeile", b.Zeile).Text("Text", b.Text).Ergebnis();
    // Roh is used because both parts are finished JSON already; passed through Text they would
    // arrive as strings instead of as a list and an object.
    return TJson()
               .Roh("Befunde", "[" + liste + "]")
               .Roh("Kodierungen", kodierungen.Ergebnis())
               .Ergebnis() +
           "\n";
}

} // namespace

int VerbDateien(const TAufruf& Aufruf)
{
    // The exit status separates the outcomes for scripts: 2 for a wrong call, 1 when there are
    // findings, 0 when there are none. The check comes before any file is touched.
    if (!Aufruf.Argumente.empty()) {
        FehlerAusgeben(u8"Aufruf: melvorad-pruefen dateien [--json]\n"_ansi);
        return 2;
    }
    const std::filesystem::path verzeichnis = ProgrammVerzeichnis();
    std::vector<TBefund> befunde = EinstellungenPruefen(verzeichnis);
    std::exception_ptr ladefehler; // the tables' file names do not come from the file
    // A second load, this time without mending: the checks that follow should work with the
    // settings the program would really have, including the defaults after an error.
    const TEinstellungen einstellungen(verzeichnis, ladefehler);
    // The findings are appended file by file and not sorted again, since line numbers from
    // different files cannot be compared.
    for (auto* pruefen : {&StichwortDateiPruefen, &OrtDateiPruefen})
        for (TBefund& b : pruefen(einstellungen))
            befunde.push_back(std::move(b));
    // What the program's start-up check reports beyond the files; for settings that are
    // missing or stop loading the finding above says already that the defaults apply.
    if (!ladefehler && Vorhanden(einstellungen.IniDatei))
        for (TBefund& b : UmgebungPruefen(einstellungen))
            befunde.push_back(std::move(b));
    else
        for (TBefund& b : PlatzPruefen(einstellungen)) // the disk fills with the defaults too
            befunde.push_back(std::move(b));
    const auto kodierungen = Kodierungen(einstellungen);
    // In JSON mode nothing but the one object is written here, so the output can be parsed as a
    // whole; the closing sentence with the count belongs to the text form.
    if (Aufruf.Json) {
        Ausgeben(AlsJson(befunde, kodierungen));
    } else {
        Ausgeben(KodierungsZeile(kodierungen));
        for (const TBefund& b : befunde)
            Ausgeben(BefundText(b) + "\n");
        Ausgeben(befunde.empty()
                     ? u8"Keine Auffälligkeiten.\n"_ansi
                     : std::to_string(befunde.size()) + u8" Auffälligkeit(en) gefunden.\n"_ansi);
    }
    return befunde.empty() ? 0 : 1;
}
