/*
 * Builds the settings in two layers and writes part of them back. Vorgaben sets the paths first,
 * then Laden reads the ini file over the fields, handing each field's current value to the reader
 * as the fallback, so a missing key changes nothing. The helpers at the top do the same for the
 * serial links, the monitor and the broker. m_ladefehler ties loading to saving: it is set while
 * Laden runs and cleared at its end, and Speichern refuses as long as it holds text.
 */
#include "teinstellungen.h"

#include "common/fehler.h"
#include "common/text.h"
#include "tprofildatei.h"

#include <string_view>

namespace {

constexpr std::string_view AbschnittQmx = "QMX";
constexpr std::string_view AbschnittEingang = "Eingang";
constexpr std::string_view AbschnittAusgang = "Ausgang";
constexpr std::string_view AbschnittDrucker = "Drucker";
// Its keys are the positions in [Drucker]: key 2 here names the queue of entry 2 there.
constexpr std::string_view AbschnittDruckerNamen = "DruckerNamen";
// The union of the four THWFlowOption bits, 1 + 2 + 4 + 8 = 15; a new option needs its bit here
// too, or loading drops it.
constexpr std::uint8_t HWFlowBits = 0x0F;
// The reason of a load that stopped without an error to name (Laden called on its own).
constexpr const char* LadenAbgebrochen = "Das Lesen brach vor dem Ende der Datei ab";

// Com comes in holding its defaults, which differ between the two links, and each serves as the
// fallback for its own key. A number outside 16 bits raises ERangeError from Wort; the fields
// assigned before it keep their new values.
void ComLaden(const TProfilDatei& Ini, std::string_view Abschnitt, TComEinstellung& Com)
{
    Com.Baud = Ini.LiesZahl(Abschnitt, "Baud", Com.Baud);
    Com.AbfrageBaud = Ini.LiesZahl(Abschnitt, "AbfrageBaud", Com.AbfrageBaud);
    Com.DataBits = TLeitungsEinstellung::Wort(Ini.LiesZahl(Abschnitt, "DataBits", Com.DataBits));
    Com.Parity = TParity(std::uint8_t(Ini.LiesZahl(Abschnitt, "Parity", Com.Parity)));
    Com.StopBits = TLeitungsEinstellung::Wort(Ini.LiesZahl(Abschnitt, "StopBits", Com.StopBits));
    // The range check sees the whole number before the mask cuts it: 65536 raises, while 31 passes
    // and is stored as 15.
    const std::uint16_t hw = TLeitungsEinstellung::Wort(
        Ini.LiesZahl(Abschnitt, "HWFlowOptions", Com.HWFlowOptions.Maske));
    Com.HWFlowOptions.Maske = std::uint8_t(hw & HWFlowBits);
    Com.SWFlowOptions =
        TSWFlowOptions(std::uint8_t(Ini.LiesZahl(Abschnitt, "SWFlowOptions", Com.SWFlowOptions)));
    Com.ComNumber = TLeitungsEinstellung::Wort(Ini.LiesZahl(Abschnitt, "ComNumber", Com.ComNumber));
    // A device path, as every text of the file in Windows-1252; a path is UTF-8.
    Com.Geraet = AnsiZuUtf8(Ini.LiesText(Abschnitt, "Geraet", Com.Geraet));
}

// Each call replaces the whole file on disk, so an exception in the middle leaves the earlier keys
// saved. Geraet is left out on purpose of the format: its line in the file stays as it stands,
// since a write touches only the key it names.
void ComSpeichern(TProfilDatei& Ini, std::string_view Abschnitt, const TComEinstellung& Com)
{
    Ini.SchreibeZahl(Abschnitt, "Baud", Com.Baud);
    Ini.SchreibeZahl(Abschnitt, "AbfrageBaud", Com.AbfrageBaud);
    Ini.SchreibeZahl(Abschnitt, "DataBits", Com.DataBits);
    Ini.SchreibeZahl(Abschnitt, "Parity", Com.Parity);
    Ini.SchreibeZahl(Abschnitt, "StopBits", Com.StopBits);
    Ini.SchreibeZahl(Abschnitt, "HWFlowOptions", Com.HWFlowOptions.Maske);
    Ini.SchreibeZahl(Abschnitt, "SWFlowOptions", Com.SWFlowOptions);
    Ini.SchreibeZahl(Abschnitt, "ComNumber", Com.ComNumber);
}

// A value of [QMX] that must not be empty keeps its default when the file leaves it empty: a
// host, service or URL would leave the map fetch with nowhere to ask, a station name would name
// nothing to compare with.
std::string NichtLeerLaden(const TProfilDatei& Ini, std::string_view Schluessel,
                           const std::string& Vorgabe)
{
    // LiesText falls back only when the key is missing; "KarteSuchHost=" yields an empty text, as
    // does a value of blanks, which the reader trims. Hence the second check.
    const std::string wert = Ini.LiesText(AbschnittQmx, Schluessel, Vorgabe);
    return wert.empty() ? Vorgabe : wert;
}

// Here an empty value counts: "Adresse=" empties the address instead of keeping the default,
// unlike the keys read through NichtLeerLaden.
void MonitorLaden(const TProfilDatei& Ini, TEinstellungen::TMonitor& Monitor)
{
    constexpr std::string_view abschnitt = "Monitor";
    Monitor.Port = Ini.LiesZahl(abschnitt, "Port", Monitor.Port);
    Monitor.Adresse = Ini.LiesText(abschnitt, "Adresse", Monitor.Adresse);
    Monitor.Zugang = Ini.LiesText(abschnitt, "Zugang", Monitor.Zugang);
    Monitor.Anzeigedauer = Ini.LiesZahl(abschnitt, "Anzeigedauer", Monitor.Anzeigedauer);
}

// The two switches for telegrams and TLS are read as numbers, so 0 is off, another integer is on,
// and a word keeps the default. Only the file paths are converted to UTF-8; the other texts stay
// in Windows-1252.
void MqttLaden(const TProfilDatei& Ini, TEinstellungen::TMqtt& Mqtt)
{
    constexpr std::string_view abschnitt = "MQTT";
    Mqtt.Host = Ini.LiesText(abschnitt, "Host", Mqtt.Host);
    Mqtt.Port = Ini.LiesZahl(abschnitt, "Port", Mqtt.Port);
    Mqtt.TLS = Ini.LiesSchalter(abschnitt, "TLS", Mqtt.TLS);
    Mqtt.CaDatei = AnsiZuUtf8(Ini.LiesText(abschnitt, "CaDatei", Mqtt.CaDatei));
    Mqtt.Benutzer = Ini.LiesText(abschnitt, "Benutzer", Mqtt.Benutzer);
    Mqtt.PasswortDatei = AnsiZuUtf8(Ini.LiesText(abschnitt, "PasswortDatei", Mqtt.PasswortDatei));
    Mqtt.Thema = Ini.LiesText(abschnitt, "Thema", Mqtt.Thema);
    Mqtt.Eingang = Ini.LiesSchalter(abschnitt, "Eingang", Mqtt.Eingang);
    Mqtt.Weitergeben = Ini.LiesSchalter(abschnitt, "Weitergeben", Mqtt.Weitergeben);
    Mqtt.EingangThema = Ini.LiesText(abschnitt, "EingangThema", Mqtt.EingangThema);
    Mqtt.WeitergabeThema = Ini.LiesText(abschnitt, "WeitergabeThema", Mqtt.WeitergabeThema);
}

// Blanks and letter case do not matter, so " Vollbild " is found. An unknown word gives Normal
// rather than an error, so a typing mistake cannot stop the loading.
TEinstellungen::TFensterArt FensterArt(const std::string& Wert)
{
    const QString art = AnsiZuQString(Trim(Wert)).toLower();
    if (art == "maximiert")
        return TEinstellungen::TFensterArt::Maximiert;
    if (art == "vollbild")
        return TEinstellungen::TFensterArt::Vollbild;
    return TEinstellungen::TFensterArt::Normal;
}

} // namespace

// The check has to come before the cast, which would wrap silently: 65536 would become 0 and -1
// would become 65535.
std::uint16_t TLeitungsEinstellung::Wort(std::int32_t Wert)
{
    if (!IstWort(Wert))
        throw ERangeError();
    return std::uint16_t(Wert);
}

// Geraet wins over the number. COM1 gives "/dev/ttyS0" and COM2 "/dev/ttyS1"; 0 is caught first
// because 0 - 1 is computed as int and would name "/dev/ttyS-1".
std::string TLeitungsEinstellung::Geraetepfad() const
{
    if (!Geraet.empty())
        return Geraet;
    return ComNumber == 0 ? std::string() : "/dev/ttyS" + std::to_string(ComNumber - 1);
}

// Vorgaben has to run first: Laden needs IniDatei and uses the fields' values as fallbacks. An
// exception from Laden leaves the constructor, so no object comes into being.
TEinstellungen::TEinstellungen(const std::filesystem::path& Verzeichnis)
{
    Vorgaben(Verzeichnis);
    Laden();
}

// Ladefehler is assigned only on failure, so the caller should pass it in null to tell the two
// outcomes apart. After a failure the fields read before it hold the file's values and the rest
// their defaults.
TEinstellungen::TEinstellungen(const std::filesystem::path& Verzeichnis,
                               std::exception_ptr& Ladefehler)
{
    Vorgaben(Verzeichnis);
    try {
        Laden();
    } catch (const std::exception& E) {
        Ladefehler = std::current_exception();
        // Replaces the general reason that Laden entered at its start with the actual one.
        m_ladefehler = FehlerText(E);
    } catch (...) {
        // Without a std::exception there is no text to take, so m_ladefehler keeps the general
        // reason from Laden and Speichern stays blocked.
        Ladefehler = std::current_exception();
    }
}

// Laden reads no key for these paths, so they depend on the directory alone.
void TEinstellungen::Vorgaben(const std::filesystem::path& Verzeichnis)
{
    DebugLogDatei = Verzeichnis / "DebugLog.txt";
    StichwortInfoDatei = Verzeichnis / "StichwortInfo.txt";
    DebugLogTmpDatei = Verzeichnis / "DebugLog.tmp";
    OrtInfoDatei = Verzeichnis / "OrtInfo.txt";
    FehlerLogDatei = Verzeichnis / "FehlerLog.txt";
    IniDatei = Verzeichnis / "Einstellungen.ini";
    ArchivVerzeichnis = Verzeichnis / "Archiv/";
    JournalDatei = Verzeichnis / "Alarmjournal.dat";
    KartenspeicherDatei = Verzeichnis / "Kartenspeicher.mbtiles";
    OrtsdatenDatei = Verzeichnis / "Ortsdaten.sqlite";
    // The output link departs from the defaults both links share (38400 and COM1); without the
    // second line both would start out on COM1.
    Ausgang.AbfrageBaud = 0;
    Ausgang.ComNumber = 2;
}

std::filesystem::path TEinstellungen::Verzeichnis() const
{
    // Cut at the last "/" rather than parent_path(), which would drop a doubled "/" before the
    // name and so change the directory the messages show.
    const std::string& pfad = IniDatei.native();
    // For "/opt/x/Einstellungen.ini" the last "/" is at 6, so 7 characters remain: "/opt/x/".
    // Without a "/" rfind gives npos, npos + 1 wraps to 0 and the result is empty.
    return pfad.substr(0, pfad.rfind('/') + 1);
}

void TEinstellungen::Laden()
{
    // Set before anything can throw, so that an exception at any later point leaves the store
    // marked as incomplete.
    m_ladefehler = LadenAbgebrochen;
    // A file that exists but cannot be read does not raise here; the first LiesText below does. A
    // missing file reads as empty.
    const TProfilDatei ini(IniDatei);
    // Emptied so that a second call does not report the same characters twice.
    Lesehinweise.clear();
    for (const TFehlzeichen& zeichen : ini.Fehlzeichen())
        Lesehinweise.push_back(FehlzeichenText(PfadText(IniDatei.filename()), zeichen));
    Feuerwehr = ini.LiesText(AbschnittQmx, "Feuerwehr", Feuerwehr);
    BildDPI = ini.LiesZahl(AbschnittQmx, "BildDPI", BildDPI);
    ReadTimeout = ini.LiesZahl(AbschnittQmx, "ReadTimeout", ReadTimeout);
    ConnectTimeout = ini.LiesZahl(AbschnittQmx, "ConnectTimeout", ConnectTimeout);
    GoogleMap = ini.LiesSchalter(AbschnittQmx, "GoogleMap", GoogleMap);
    NichtWendborgZoom = ini.LiesZahl(AbschnittQmx, "NichtWendborgZoom", NichtWendborgZoom);
    KarteSuchHost = NichtLeerLaden(ini, "KarteSuchHost", KarteSuchHost);
    KarteBildHost = NichtLeerLaden(ini, "KarteBildHost", KarteBildHost);
    Kartendienst = NichtLeerLaden(ini, "Kartendienst", Kartendienst);
    OsmSuche = NichtLeerLaden(ini, "OsmSuche", OsmSuche);
    OsmKacheln = NichtLeerLaden(ini, "OsmKacheln", OsmKacheln);
    OsmKontakt = ini.LiesText(AbschnittQmx, "OsmKontakt", OsmKontakt);
    KartenspeicherMB = ini.LiesZahl(AbschnittQmx, "KartenspeicherMB", KartenspeicherMB);
    Hydranten = ini.LiesSchalter(AbschnittQmx, "Hydranten", Hydranten);
    OverpassServer = Trim(ini.LiesText(AbschnittQmx, "OverpassServer", OverpassServer));
    BildschirmWecken = ini.LiesSchalter(AbschnittQmx, "BildschirmWecken", BildschirmWecken);
    Archiv = ini.LiesSchalter(AbschnittQmx, "Archiv", Archiv);
    DebugLogMB = ini.LiesZahl(AbschnittQmx, "DebugLogMB", DebugLogMB);
    DebugLogDateien = ini.LiesZahl(AbschnittQmx, "DebugLogDateien", DebugLogDateien);
    FehlerLogMB = ini.LiesZahl(AbschnittQmx, "FehlerLogMB", FehlerLogMB);
    FehlerLogDateien = ini.LiesZahl(AbschnittQmx, "FehlerLogDateien", FehlerLogDateien);
    ArchivTage = ini.LiesZahl(AbschnittQmx, "ArchivTage", ArchivTage);
    ArchivMB = ini.LiesZahl(AbschnittQmx, "ArchivMB", ArchivMB);
    MindestFreiMB = ini.LiesZahl(AbschnittQmx, "MindestFreiMB", MindestFreiMB);
    // Asked through Wert because the field is no text to fall back on: a missing key keeps the
    // field, while a present one is always translated, unknown words to Normal.
    if (const auto fenster = ini.Wert(AbschnittQmx, "Fenster"))
        Fenster = FensterArt(*fenster);
    EigeneEinheit = NichtLeerLaden(ini, "EigeneEinheit", EigeneEinheit);
    Heimatort = NichtLeerLaden(ini, "Heimatort", Heimatort);
    Rueckspracheruf = NichtLeerLaden(ini, "Rueckspracheruf", Rueckspracheruf);
    MonitorLaden(ini, Monitor);
    MqttLaden(ini, Mqtt);
    ComLaden(ini, AbschnittEingang, Eingang);
    ComLaden(ini, AbschnittAusgang, Ausgang);
    // Goes through a local so that a negative number never reaches the field; 0 is taken, since it
    // switches the pause off.
    const std::int32_t pause = ini.LiesZahl(AbschnittEingang, "TelegrammPause", TelegrammPause);
    if (pause >= 0)
        TelegrammPause = pause;
    // The fallback -1 folds three cases into one: a missing key, a value that is no integer and a
    // negative value all fail the test and keep the field. 0 passes.
    if (const std::int32_t frist = ini.LiesZahl(AbschnittAusgang, "Nachsendefrist", -1); frist >= 0)
        Nachsendefrist = frist;
    // Here 0 is the fallback and is refused as well, since a time limit has to be at least 1 ms.
    if (const std::int32_t grenze = ini.LiesZahl(AbschnittQmx, "DruckZeitgrenze", 0); grenze > 0)
        DruckZeitgrenze = grenze;
    if (const std::int32_t alter = ini.LiesZahl(AbschnittQmx, "JournalMinuten", -1); alter >= 0)
        JournalMinuten = alter;
    // The list ends at the first gap; entries behind it are not taken.
    Drucker.clear();
    // A line "0=2=1" is split at its first "=", so key 0 yields the entry "2=1". With keys 0, 1
    // and 3 the loop stops at 2 with two entries. An empty value such as "1=" is a gap too.
    for (std::size_t i = 0;; ++i) {
        std::string eintrag = ini.LiesText(AbschnittDrucker, std::to_string(i), "");
        if (eintrag.empty())
            break;
        Drucker.push_back(std::move(eintrag));
    }
    // After loading, both lists have the same length, with an empty name where the key is missing,
    // so one index fits both.
    DruckerNamen.clear();
    for (std::size_t i = 0; i < Drucker.size(); ++i)
        DruckerNamen.push_back(ini.LiesText(AbschnittDruckerNamen, std::to_string(i), ""));
    // Reached only when nothing above threw; this is what permits saving.
    m_ladefehler.clear();
}

// Writes only the fields the dialog's file layout needs; the lines of keys that are merely read
// stay untouched in the file. Every call on ini replaces the file on disk.
void TEinstellungen::Speichern()
{
    // Has to stand before the first write, as the fields behind a loading error hold defaults and
    // Drucker may be empty.
    if (!m_ladefehler.empty())
        throw EIniFileException(PfadText(IniDatei) +
                                u8" wurde beim Start nicht vollständig gelesen ("_ansi +
                                m_ladefehler +
                                ") und wird darum nicht gespeichert. Bitte die Datei von Hand "
                                "berichtigen und das Programm neu starten.");
    // Read afresh, so keys edited by hand since the start and not written below survive the save.
    TProfilDatei ini(IniDatei);
    ini.SchreibeText(AbschnittQmx, "Feuerwehr", Feuerwehr);
    ini.SchreibeZahl(AbschnittQmx, "BildDPI", BildDPI);
    ini.SchreibeZahl(AbschnittQmx, "ReadTimeout", ReadTimeout);
    ini.SchreibeZahl(AbschnittQmx, "ConnectTimeout", ConnectTimeout);
    ini.SchreibeSchalter(AbschnittQmx, "GoogleMap", GoogleMap);
    ini.SchreibeZahl(AbschnittQmx, "NichtWendborgZoom", NichtWendborgZoom);
    ComSpeichern(ini, AbschnittEingang, Eingang);
    ComSpeichern(ini, AbschnittAusgang, Ausgang);
    // Written anew, so keys no longer needed and entries behind a gap disappear.
    ini.LoescheAbschnitt(AbschnittDrucker);
    // Numbered from 0 without gaps, the form in which Laden looks for them. The first write
    // creates the section again at the end of the file.
    for (std::size_t i = 0; i < Drucker.size(); ++i)
        ini.SchreibeText(AbschnittDrucker, std::to_string(i), Drucker[i]);
    // Beside it, each entry's queue; a list without names leaves no section behind.
    ini.LoescheAbschnitt(AbschnittDruckerNamen);
    // DruckerNamen may be the shorter list, hence the second bound. An entry without a name gets
    // no key, which Laden reads back as an empty name at the same position.
    for (std::size_t i = 0; i < Drucker.size() && i < DruckerNamen.size(); ++i)
        if (!DruckerNamen[i].empty())
            ini.SchreibeText(AbschnittDruckerNamen, std::to_string(i), DruckerNamen[i]);
}

// Argument 0 is the program itself, so at least two are needed. A null array or entry counts as no
// switch.
bool SetupSchalter(int Anzahl, const char* const* Argumente)
{
    if (Anzahl < 2 || !Argumente || !Argumente[1])
        return false;
    const std::string_view erstes = Argumente[1];
    constexpr std::string_view Schalter = "/setup";
    // Equal lengths keep erstes[i] in range below and rule out longer words such as "/setups".
    if (erstes.size() != Schalter.size())
        return false;
    for (std::size_t i = 0; i < Schalter.size(); ++i) {
        const char c = erstes[i];
        // Only A to Z are folded, by adding 32 ('S' 83 becomes 's' 115), so the result does not
        // depend on the locale.
        if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != Schalter[i])
            return false;
    }
    return true;
}
