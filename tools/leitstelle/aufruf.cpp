/*
 * Turns the command line into a checked TAuftrag and that order into telegram texts. AufrufLesen
 * tries an argument as a switch, then as an option with a value, then as the device; afterwards it
 * checks the combination and fills in the own unit. Sendungen then picks the source of the
 * telegrams, and Telegramm completes them one by one with time and number. The list GegebeneFelder
 * links these steps, since it tells a field given by the user from one that merely has a default.
 * Arguments come in as UTF-8, while record fields and error messages are Windows-1252.
 */
#include "aufruf.h"

#include "common/text.h"
#include "common/zahl.h"
#include "common/zeit.h"
#include "ttaktleitung.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Ties an option name to the record member it fills, so that one loop can handle all text fields.
struct TFeldOption {
    const char* Name;
    std::string TDepesche::*Feld;
};

// Read by both FeldLesen and BrauchtWert: a new row is enough for a text field to be parsed. --sr
// is not listed because it takes no value.
constexpr TFeldOption FeldOptionen[] = {
    {"--einheit", &TDepesche::Einheit},
    {"--alarmzeit", &TDepesche::Alarmzeit},
    {"--stichwort", &TDepesche::Stichwort},
    {"--sachverhalt", &TDepesche::Sachverhalt},
    {"--objekt", &TDepesche::Einsatzobjekt},
    {"--strasse", &TDepesche::Strasse},
    {"--gebaeude", &TDepesche::Gebaeudeart},
    {"--segment", &TDepesche::Segment},
    {"--ort", &TDepesche::Ort},
    {"--hilfesuchender", &TDepesche::Hilfesuchender},
    {"--zo", &TDepesche::ZoObjekt},
};

// Counted in bytes of Windows-1252, where "08:15" has exactly five.
constexpr std::size_t GroessteAlarmzeit = 5;
constexpr const char* ProbealarmSachverhalt = "Probealarm - kein Einsatz";

// Looks for the option name and not for a filled field, so a field given as "" counts as given and
// is not replaced by a default.
bool Gegeben(const TAuftrag& Auftrag, std::string_view Name)
{
    return std::find(Auftrag.GegebeneFelder.begin(), Auftrag.GegebeneFelder.end(), Name) !=
           Auftrag.GegebeneFelder.end();
}

// Kleinste is the smallest value accepted; the largest is that of a signed 32-bit number,
// 2147483647. Text that is no number and numbers that are too small get the same message.
std::int32_t Zahl(const std::string& Option, const std::string& Wert, std::int32_t Kleinste)
{
    const auto zahl = TextZuInt32(Wert);
    if (!zahl || *zahl < Kleinste)
        throw EAufrufFehler(Option + ": eine ganze Zahl ab " + std::to_string(Kleinste) +
                            " erwartet, nicht \"" + Utf8ZuAnsi(Wert) + "\"");
    return *zahl;
}

std::chrono::nanoseconds Sekunden(const std::string& Wert)
{
    std::string text = Wert;
    // Accepts the German decimal comma: "2,5" becomes "2.5" and ends up as 2500000000 nanoseconds.
    std::replace(text.begin(), text.end(), ',', '.');
    char* ende = nullptr;
    const double sekunden = std::strtod(text.c_str(), &ende);
    // The check on *ende rejects trailing text such as "5s". NaN would pass both range
    // comparisons, hence isfinite. The upper limit of one day keeps the nanoseconds far inside 64
    // bits.
    if (text.empty() || *ende || !std::isfinite(sekunden) || sekunden < 0 || sekunden > 86400)
        throw EAufrufFehler("--abstand: Sekunden von 0 bis 86400 erwartet, nicht \"" +
                            Utf8ZuAnsi(Wert) + "\"");
    return std::chrono::nanoseconds(std::int64_t(std::llround(sekunden * 1e9)));
}

void Art(TAuftrag& Auftrag, TAuftrag::TArt Art)
{
    // artFelder is the initial value and also means that no source has been chosen yet. Any second
    // source option therefore fails, even the same one repeated.
    if (Auftrag.Art != TAuftrag::artFelder)
        throw EAufrufFehler("Nur eine von --datei, --beispiel, --beispiele und --probealarm");
    Auftrag.Art = Art;
}

// Returns false when the option is not a text field, so that OptionLesen goes on looking. If a
// field is given twice, the last value wins.
bool FeldLesen(TAuftrag& Auftrag, const std::string& Option, const std::string& Wert)
{
    for (const TFeldOption& feld : FeldOptionen) {
        if (Option != feld.Name)
            continue;
        Auftrag.Felder.*feld.Feld = Utf8ZuAnsi(Wert);
        Auftrag.GegebeneFelder.push_back(Option);
        return true;
    }
    return false;
}

void OptionLesen(TAuftrag& Auftrag, const std::string& Option, const std::string& Wert)
{
    if (FeldLesen(Auftrag, Option, Wert))
        return;
    if (Option == "--nummer") {
        Auftrag.Nummer = std::uint32_t(Zahl(Option, Wert, 0));
    } else if (Option == "--baud") {
        Auftrag.Baud = Zahl(Option, Wert, 1);
        // Checked while parsing, so a wrong speed is reported before any device is opened.
        if (!TTaktLeitung::Geschwindigkeit(Auftrag.Baud))
            throw EAufrufFehler("--baud: diese Geschwindigkeit kennt die Leitung nicht: " + Wert);
    } else if (Option == "--verzeichnis") {
        Auftrag.Verzeichnis = Wert;
    } else if (Option == "--abstand") {
        Auftrag.Abstand = Sekunden(Wert);
    } else if (Option == "--datei") {
        Art(Auftrag, TAuftrag::artDatei);
        Auftrag.Datei = Wert;
    } else if (Option == "--beispiel") {
        Art(Auftrag, TAuftrag::artBeispiele);
        Auftrag.Beispiel = Zahl(Option, Wert, 1);
        // The number is 1-based: with five samples 5 is accepted and 6 is refused. Zero never gets
        // here, because Zahl demands at least 1; it stays reserved for sending all of them.
        if (std::size_t(Auftrag.Beispiel) > BeispielAlarme().size())
            throw EAufrufFehler("--beispiel: es gibt " + std::to_string(BeispielAlarme().size()) +
                                " Beispielalarme");
    }
}

// Has to know every option that OptionLesen handles: one missing here is reported as unknown, and
// one listed only here would swallow its value without effect.
bool BrauchtWert(const std::string& Option)
{
    constexpr const char* Andere[] = {"--nummer", "--baud",     "--abstand",
                                      "--datei",  "--beispiel", "--verzeichnis"};
    for (const TFeldOption& feld : FeldOptionen)
        if (Option == feld.Name)
            return true;
    return std::find(std::begin(Andere), std::end(Andere), Option) != std::end(Andere);
}

// Handles the arguments without a value and returns false for anything else, which leaves the
// argument to the caller.
bool Schalter(TAuftrag& Auftrag, const std::string& Arg)
{
    if (Arg == "--help" || Arg == "-h") {
        Auftrag.Hilfe = true;
    } else if (Arg == "--sr") {
        Auftrag.Felder.Sonderrechte = true;
        // Recorded like a text field, so --sr alone is enough for a composed telegram and is
        // refused together with --datei or the samples.
        Auftrag.GegebeneFelder.push_back(Arg);
    } else if (Arg == "--anzeigen")
        Auftrag.Anzeigen = true;
    else if (Arg == "--beispiele")
        Art(Auftrag, TAuftrag::artBeispiele);
    else if (Arg == "--probealarm")
        Art(Auftrag, TAuftrag::artProbealarm);
    else
        return false;
    return true;
}

// Runs after all arguments are read, since options may come in any order and only the whole set
// shows whether they fit together.
void Pruefen(const TAuftrag& Auftrag)
{
    // Only these two kinds build a record from the given fields. --alarmzeit is exempt below
    // because Telegramm also puts it into the sample alarms.
    const bool zusammengesetzt =
        Auftrag.Art == TAuftrag::artFelder || Auftrag.Art == TAuftrag::artProbealarm;
    for (const std::string& feld : Auftrag.GegebeneFelder)
        if (!zusammengesetzt && feld != "--alarmzeit")
            throw EAufrufFehler(feld + " passt nicht zu --datei oder --beispiel(e)");
    if (Auftrag.Felder.Alarmzeit.size() > GroessteAlarmzeit)
        throw EAufrufFehler(u8"--alarmzeit: höchstens fünf Zeichen, etwa 08:15"_ansi);
    if (Auftrag.Art == TAuftrag::artFelder && Auftrag.GegebeneFelder.empty())
        throw EAufrufFehler("Nichts zu senden: --datei, --beispiele, --probealarm oder Felder "
                            "wie --stichwort angeben");
    if (Auftrag.Art == TAuftrag::artProbealarm &&
        (Gegeben(Auftrag, "--einheit") || !Gegeben(Auftrag, "--stichwort") ||
         !Gegeben(Auftrag, "--strasse")))
        throw EAufrufFehler("--probealarm braucht --stichwort und --strasse (und gilt immer der "
                            "eigenen Einheit, ohne --einheit)");
    // With --anzeigen no line is opened, so the device may be left out.
    if (Auftrag.Geraet.empty() && !Auftrag.Anzeigen)
        throw EAufrufFehler(u8"Kein Gerät angegeben, etwa /dev/ttyUSB0"_ansi);
}

// The own unit of the station in that program directory. Its settings file must be there: a
// mistyped directory would otherwise send for the default unit without a word.
std::string EigeneEinheitLesen(const std::filesystem::path& Verzeichnis)
{
    // Joined with an empty name, a directory given without its "/" gets one.
    const std::filesystem::path verzeichnis = Verzeichnis / "";
    // With an error code the query returns false for a path that cannot be reached instead of
    // throwing, so all such cases end in the one message below.
    std::error_code fehler;
    if (!std::filesystem::is_regular_file(verzeichnis / "Einstellungen.ini", fehler))
        throw EAufrufFehler("--verzeichnis: dort liegt keine Einstellungen.ini: " +
                            PfadText(verzeichnis));
    std::exception_ptr ladefehler;
    const TEinstellungen einstellungen(verzeichnis, ladefehler);
    // [QMX] is read before the line settings, whose range errors do not matter here.
    if (ladefehler) {
        // Rethrown to sort by type: a range error is dropped, any other load error leaves this
        // function and ends the call.
        try {
            std::rethrow_exception(ladefehler);
        } catch (const ERangeError&) {
        }
    }
    return einstellungen.EigeneEinheit;
}

} // namespace

// The result is complete only if no help was asked for; with Hilfe set, neither the checks nor the
// own unit have been applied.
TAuftrag AufrufLesen(int Anzahl, char** Argumente)
{
    TAuftrag auftrag;
    // Empty until --alarmzeit is given, whatever a new record starts with.
    auftrag.Felder.Alarmzeit.clear();
    for (int i = 1; i < Anzahl; ++i) {
        const std::string arg = Argumente[i];
        if (Schalter(auftrag, arg))
            continue;
        if (arg.starts_with("--")) {
            if (!BrauchtWert(arg))
                throw EAufrufFehler("Unbekannte Option: " + Utf8ZuAnsi(arg));
            if (i + 1 >= Anzahl)
                throw EAufrufFehler(Utf8ZuAnsi(arg) + ": der Wert fehlt");
            // Takes the next argument as it is, even if it starts with "--", and moves past it so
            // that the loop does not read it again.
            OptionLesen(auftrag, arg, Argumente[++i]);
        } else if (auftrag.Geraet.empty()) {
            auftrag.Geraet = arg;
        } else {
            throw EAufrufFehler(u8"Nur ein Gerät, nicht auch \""_ansi + Utf8ZuAnsi(arg) + "\"");
        }
    }
    // Comes before the checks, so --help works without a device or a source. Unknown options and
    // missing values have already raised an error by then.
    if (auftrag.Hilfe)
        return auftrag;
    Pruefen(auftrag);
    if (!auftrag.Verzeichnis.empty())
        auftrag.EigeneEinheit = EigeneEinheitLesen(auftrag.Verzeichnis);
    // Must follow the reading of the settings, otherwise the field would get the default unit
    // instead of that of the station.
    if (!Gegeben(auftrag, "--einheit"))
        auftrag.Felder.Einheit = auftrag.EigeneEinheit;
    return auftrag;
}

std::vector<TSendung> Sendungen(const TAuftrag& Auftrag)
{
    std::vector<TSendung> sendungen;
    switch (Auftrag.Art) {
    case TAuftrag::artDatei:
        // These are finished texts without a record, so Telegramm passes them on unchanged.
        for (std::string& text : TelegrammeAusDatei(Auftrag.Datei))
            sendungen.push_back({std::move(text), std::nullopt});
        break;
    case TAuftrag::artBeispiele: {
        const auto alarme = BeispielAlarme(Auftrag.EigeneEinheit);
        // Beispiel is 1-based and the index is not: --beispiel 3 selects i = 2, while 0 lets every
        // sample through.
        for (std::size_t i = 0; i < alarme.size(); ++i)
            if (Auftrag.Beispiel == 0 || std::size_t(Auftrag.Beispiel) == i + 1)
                sendungen.push_back({{}, alarme[i]});
        break;
    }
    case TAuftrag::artProbealarm: {
        TDepesche probe = Auftrag.Felder;
        // The standard wording marks the telegram as a drill unless the caller supplied a text,
        // which may also be empty.
        if (!Gegeben(Auftrag, "--sachverhalt"))
            probe.Sachverhalt = ProbealarmSachverhalt;
        sendungen.push_back({{}, probe});
        break;
    }
    case TAuftrag::artFelder:
        sendungen.push_back({{}, Auftrag.Felder});
        break;
    }
    return sendungen;
}

// Works on a copy of the record, so the order itself stays unchanged. Only records use up a
// number; ready texts leave Nummer alone.
std::string Telegramm(const TAuftrag& Auftrag, const TSendung& Sendung, std::uint32_t& Nummer)
{
    if (!Sendung.Vorlage)
        return Sendung.Text;
    TDepesche depesche = *Sendung.Vorlage;
    // The clock is read at each call, not once for the whole run.
    depesche.Alarmzeit =
        Gegeben(Auftrag, "--alarmzeit") ? Auftrag.Felder.Alarmzeit : UhrzeitMinuten(Jetzt());
    // The current value is used before it is raised: starting at 7, three records get 7, 8 and 9.
    depesche.Nummer = Nummer++;
    return depesche.AlsText();
}

std::string HilfeText()
{
    std::string text = R"(Aufruf: melvorad-leitstelle GERÄT [--baud N] [--abstand SEKUNDEN] WAS
Sendet Alarmdepeschen wie die Leitstelle: Windows-1252-Text aus zwölf durch "*"
getrennten Feldern, danach ein NUL-Byte, Byte für Byte im Takt der Leitung (8N1).

GERÄT                 serielle Schnittstelle oder pty, etwa /dev/ttyUSB0
--baud N              Geschwindigkeit der Leitung (Vorgabe 9600)
--abstand SEKUNDEN    Pause zwischen zwei Telegrammen (Vorgabe 5)
--anzeigen            zeigt die Telegramme nur an, ohne zu senden (kein GERÄT nötig)
--verzeichnis DIR     nimmt die eigene Einheit (EigeneEinheit) aus DIR/Einstellungen.ini;
                      ohne diese Angabe ist sie "%EINHEIT%"

WAS ist eines von:
--datei DATEI         ein Telegramm je Zeile, UTF-8 oder Windows-1252
--beispiele           alle eingebauten Beispielalarme (passend zu den Beispieldateien)
--beispiel N          nur den N-ten Beispielalarm
--probealarm          ein Probealarm für die eigene Einheit;
                      braucht --stichwort und --strasse, --ort nach Bedarf
Felder                ein Telegramm aus diesen Angaben:
  --einheit TEXT        alarmierte Einheit (Vorgabe: die eigene Einheit)
  --alarmzeit HH:MM     Alarmzeit (Vorgabe: jetzt)
  --stichwort TEXT      Einsatzstichwort
  --sachverhalt TEXT    Sachverhalt
  --objekt TEXT         Einsatzobjekt
  --strasse TEXT        Straße mit Hausnummer
  --gebaeude TEXT       Gebäudeart
  --segment TEXT        Straßenabschnitt
  --ort TEXT            Ort
  --hilfesuchender TEXT Hilfesuchender
  --zo TEXT             ZO-Objekt
  --nummer N            Einsatznummer (Vorgabe: fortlaufend; zählt je Telegramm hoch)
  --sr                  Sonderrechte

Beispiele:
  melvorad-leitstelle /dev/ttyUSB0 --probealarm --stichwort Probealarm --strasse "Am Markt 1" --ort Neuhof
  melvorad-leitstelle /dev/pts/3 --beispiele --abstand 20
  melvorad-leitstelle /dev/ttyUSB0 --stichwort "F 2" --strasse "Hauptstraße 5" --ort Neuhof --sr
)";
    const std::string platz = "%EINHEIT%";
    // The help text is UTF-8 and the default unit is ANSI, hence the conversion. The placeholder
    // must occur in the text, because replace throws when find has no result.
    text.replace(text.find(platz), platz.size(), AnsiZuUtf8(TEinstellungen::VorgabeEigeneEinheit));
    return text;
}
