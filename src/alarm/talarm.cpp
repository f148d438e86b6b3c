/*
 * Turns an evaluated alarm into one JSON object. AlarmJsonObjekt lets DepescheJson write the
 * record's fields first, then adds the results of the evaluation and leaves the object open, while
 * AlarmJson closes it into text. For a cut telegram the count of "*" decides whether the number
 * and the special-rights flag appear as values or as null. Everything works on const input and
 * local copies, so the alarm itself stays unchanged.
 */
#include "talarm.h"

#include "common/text.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// A missing row becomes the bare word null, which the caller inserts through Roh as finished JSON.
std::string StichwortJson(const std::optional<TStichwortElement>& E)
{
    if (!E)
        return "null";
    return TJsonObjekt()
        .Text("Stichwort", E->Stichwort)
        .Text("Meldung", E->Meldung)
        .Text("Ausrueckeordnung", E->Ausrueckeordnung)
        .Text("AusgangCode", E->AusgangCode)
        .Ergebnis();
}

// The place table joins its rows with CR LF; a consumer gets plain line ends.
std::string Zeilenenden(std::string Text)
{
    // CR LF and a lone CR each give one LF: "a\r\nb\rc" becomes "a\nb\nc".
    std::string ergebnis;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r') {
            ergebnis += '\n';
            if (i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
        } else {
            ergebnis += Text[i];
        }
    }
    return ergebnis;
}

// The "*" of the telegram: a cut one has its number when the eleventh came.
std::size_t Sterne(const std::string& Telegramm)
{
    return std::size_t(std::count(Telegramm.begin(), Telegramm.end(), '*'));
}

std::string OrtJson(const std::optional<TOrtErgebnis>& Ort)
{
    if (!Ort)
        return "null";
    return TJsonObjekt()
        .Text("Hinweise", Zeilenenden(Ort->Hinweise))
        .Text("Anfahrt", Zeilenenden(Ort->Anfahrt))
        .Text("Hydranten", Zeilenenden(Ort->Hydranten))
        .Ergebnis();
}

} // namespace

// The order here is the order in the JSON. A null member pointer sends DepescheJson to D.Nummer,
// so a second such entry would print the number again.
const std::array<TDepescheFeld, 12> DepescheFelder = {{
    {"Einheit", "Einheit", &TDepesche::Einheit},
    {"Nummer", "Nummer", nullptr},
    {"Stichwort", "Stichwort", &TDepesche::Stichwort},
    {"Hilfesuchender", "Hilfesuchender", &TDepesche::Hilfesuchender},
    {"Segment", "Segment", &TDepesche::Segment},
    {"Gebaeudeart", "Gebäudeart", &TDepesche::Gebaeudeart},
    {"ZoObjekt", "ZoObjekt", &TDepesche::ZoObjekt},
    {"Strasse", "Straße", &TDepesche::Strasse},
    {"Alarmzeit", "Alarmzeit", &TDepesche::Alarmzeit},
    {"Einsatzobjekt", "Einsatzobjekt", &TDepesche::Einsatzobjekt},
    {"Sachverhalt", "Sachverhalt", &TDepesche::Sachverhalt},
    {"Ort", "Ort", &TDepesche::Ort},
}};

// With only ten "*" the digits at the end may be just the start of the number, 12 of 1234 for
// instance.
bool NummerEmpfangen(const TDepesche& D)
{
    return !D.Abgeschnitten || Sterne(D.Telegramm) >= 11;
}

bool SonderrechteEmpfangen(const TDepesche& D)
{
    if (!D.Abgeschnitten)
        return true;
    if (Sterne(D.Telegramm) < 11)
        return false;
    // The text after the last "*" must equal one of the two markers once trimmed; a marker cut in
    // the middle matches neither, and the flag counts as not received.
    const std::string letztes = Trim(D.Telegramm.substr(D.Telegramm.rfind('*') + 1));
    return letztes == SrKennung[0] || letztes == SrKennung[1];
}

void DepescheJson(TJsonObjekt& Json, const TDepesche& D)
{
    for (const TDepescheFeld& feld : DepescheFelder) {
        if (feld.Text)
            Json.Text(feld.Schluessel, D.*feld.Text);
        else if (NummerEmpfangen(D))
            Json.Zahl(feld.Schluessel, D.Nummer);
        else
            Json.Null(feld.Schluessel);
    }
    if (SonderrechteEmpfangen(D))
        Json.Wahr("Sonderrechte", D.Sonderrechte);
    else
        Json.Null("Sonderrechte");
    TDepesche kopie = D;                         // AlsText keeps the composed text in the record
    Json.Text("Zeitpunkt", IsoZeit(D.Zeitpunkt)) // to the second
        .Text("Telegramm", D.Telegramm)
        .Text("AlsText", kopie.AlsText());
}

std::string IsoZeit(TAlarm::TUhr::time_point Zeit)
{
    using namespace std::chrono;
    const std::time_t sekunden = TAlarm::TUhr::to_time_t(Zeit);
    std::tm lokal{};
    // localtime_r fills the caller's own struct, so threads formatting times at once do not share
    // a buffer.
    localtime_r(&sekunden, &lokal);
    long long ms = duration_cast<milliseconds>(Zeit.time_since_epoch()).count() % 1000;
    if (ms < 0)
        ms += 1000;
    // tm_gmtoff counts seconds east of UTC. The sign is printed on its own and the amount split
    // without it: -12600 gives -210 minutes, then 210, then "-03:30".
    const long versatz = lokal.tm_gmtoff / 60;
    const long betrag = versatz < 0 ? -versatz : versatz;
    char puffer[80];
    std::snprintf(puffer, sizeof puffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld%c%02ld:%02ld",
                  lokal.tm_year + 1900, lokal.tm_mon + 1, lokal.tm_mday, lokal.tm_hour,
                  lokal.tm_min, lokal.tm_sec, ms, versatz < 0 ? '-' : '+', betrag / 60,
                  betrag % 60);
    return puffer;
}

TJsonObjekt AlarmJsonObjekt(const TAlarm& Alarm)
{
    TJsonObjekt json;
    DepescheJson(json, Alarm.Depesche);
    // Roh inserts finished JSON, so the nested rows stay objects and an empty archive name becomes
    // null, not "".
    json.Wahr("Alarmseite", Alarm.Alarmseite)
        .Wahr("Unvollstaendig", Alarm.Depesche.Abgeschnitten)
        .Text("Ausgewertet", IsoZeit(Alarm.Ausgewertet))
        .Wahr("Erneut", Alarm.Erneut)
        .Wahr("Vollalarm", Alarm.Vollalarm)
        .Roh("StichwortZeile", StichwortJson(Alarm.Stichwort))
        .Roh("OrtZeile", OrtJson(Alarm.Ort))
        .Roh("Archiv", Alarm.Archiv.empty() ? "null" : JsonText(Alarm.Archiv));
    // The map's nearest water points travel with its image; a map without them adds nothing.
    const QString wasser = Alarm.Karte.text(QString::fromLatin1(WasserstellenText));
    // The text is parsed and written again instead of being inserted as it stands, so malformed
    // text cannot break the surrounding object; anything but an array is left out. A null image
    // has no text and skips this.
    if (!wasser.isEmpty()) {
        const QJsonDocument liste = QJsonDocument::fromJson(wasser.toUtf8());
        if (liste.isArray())
            json.Roh("Wasserstellen", liste.toJson(QJsonDocument::Compact).toStdString());
    }
    return json;
}

std::string AlarmJson(const TAlarm& Alarm)
{
    return AlarmJsonObjekt(Alarm).Ergebnis();
}
