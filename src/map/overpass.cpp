/*
 * Asks an Overpass server for the water points around a map and turns its JSON answer into records
 * that can be kept as text. A rectangle in degrees is first widened to whole tiles, so that
 * slightly shifted maps falling on the same tiles get the same key and the same query. The records
 * read from the answer can be written as lines and read back from them. An unusable answer raises
 * EKartenAntwort as a whole, while an unusable stored line is merely skipped.
 */
#include "overpass.h"

#include "common/text.h"
#include "osmsuche.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Longitude 0 falls on the first column of the eastern half. Longitude 180 would give the column
// after the last one, hence the clamp.
int Spalte(double Laenge)
{
    const int letzte = (1 << OverpassStufe) - 1;
    return std::clamp(int(std::floor((Laenge + 180.0) / 360.0 * (1 << OverpassStufe))), 0, letzte);
}

int Zeile(double Breite)
{
    const int letzte = (1 << OverpassStufe) - 1;
    // Web Mercator ends at this latitude; towards the poles tan and 1/cos grow without bound.
    const double b = std::clamp(Breite, -85.05112878, 85.05112878) * Pi / 180.0;
    // Rows count from the north: the equator gives log(1) = 0 and so half the number of rows.
    const double y = (1 - std::log(std::tan(b) + 1 / std::cos(b)) / Pi) / 2 * (1 << OverpassStufe);
    return std::clamp(int(std::floor(y)), 0, letzte);
}

double SpaltenLaenge(int X)
{
    return double(X) / double(1 << OverpassStufe) * 360.0 - 180.0;
}

// The inverse of Zeile for the northern edge of a row; the southern edge is that of row Y + 1.
double ZeilenBreite(int Y)
{
    return std::atan(std::sinh(Pi * (1 - 2.0 * double(Y) / double(1 << OverpassStufe)))) * 180.0 /
           Pi;
}

// Degrees with a point whatever the locale (the program's Qt takes the system's).
std::string Grad(double Wert)
{
    // Ample for degrees: -180.0000000 takes 12 characters. to_chars writes no terminating zero, so
    // the length comes from ende.ptr.
    char text[32];
    const auto ende = std::to_chars(text, text + sizeof text, Wert, std::chars_format::fixed, 7);
    return std::string(text, ende.ptr);
}

[[noreturn]] void Unbrauchbar(const std::string& Grund)
{
    throw EKartenAntwort("Antwort des Overpass-Dienstes unbrauchbar: " + Grund);
}

// A tag that is missing or no string comes back empty, so callers need no separate test for it.
std::string Tag(const QJsonObject& Tags, const char* Schluessel)
{
    return Trim(Utf8ZuAnsi(Tags.value(QLatin1String(Schluessel)).toString().toStdString()));
}

} // namespace

TOverpassGebiet OverpassGebiet(double Sued, double West, double Nord, double Ost)
{
    TOverpassGebiet gebiet;
    gebiet.X0 = Spalte(West);
    gebiet.X1 = Spalte(Ost);
    // The northern edge has the smaller row number, so Nord gives Y0 and Sued gives Y1.
    gebiet.Y0 = Zeile(Nord);
    gebiet.Y1 = Zeile(Sued);
    gebiet.West = SpaltenLaenge(gebiet.X0);
    // The far edge is the near edge of the next tile. With X0 = X1 = 5 the region still spans the
    // whole of column 5.
    gebiet.Ost = SpaltenLaenge(gebiet.X1 + 1);
    gebiet.Nord = ZeilenBreite(gebiet.Y0);
    gebiet.Sued = ZeilenBreite(gebiet.Y1 + 1);
    return gebiet;
}

// Server and tile level are part of the key, so an answer from another server or level never
// matches.
std::string OverpassSchluessel(const std::string& Server, const TOverpassGebiet& Gebiet)
{
    return "Wasserstellen " + Server + " " + std::to_string(OverpassStufe) + "/" +
           std::to_string(Gebiet.X0) + "-" + std::to_string(Gebiet.X1) + "/" +
           std::to_string(Gebiet.Y0) + "-" + std::to_string(Gebiet.Y1);
}

std::string OverpassUrl(const std::string& Server, const TOverpassGebiet& Gebiet)
{
    // Overpass expects the box in the order south, west, north, east.
    const std::string rahmen = "(" + Grad(Gebiet.Sued) + "," + Grad(Gebiet.West) + "," +
                               Grad(Gebiet.Nord) + "," + Grad(Gebiet.Ost) + ")";
    const std::string filter =
        std::string(
            "[\"emergency\"~\"^(fire_hydrant|suction_point|water_tank|fire_water_pond)$\"]") +
        rahmen + ";";
    // A way has no coordinates of its own; "out center" adds a middle point, which OverpassLesen
    // reads.
    const std::string abfrage =
        "[out:json][timeout:10];(node" + filter + "way" + filter + ");out center;";
    const char trenner = Server.find('?') == std::string::npos ? '?' : '&';
    return Server + trenner + "data=" + ProzentKodiert(abfrage, ProzentFrei, TLeerzeichen::Prozent);
}

std::vector<TWasserstelle> OverpassLesen(std::string_view Antwort)
{
    QJsonParseError fehler{};
    const QJsonDocument dokument = QJsonDocument::fromJson(
        QByteArray(Antwort.data(), static_cast<qsizetype>(Antwort.size())), &fehler);
    if (fehler.error != QJsonParseError::NoError || !dokument.isObject())
        Unbrauchbar("kein JSON-Objekt");
    const QJsonObject wurzel = dokument.object();
    // A query the server broke off (time-out, memory) comes as 200 with a remark.
    const QString bemerkung = wurzel.value(QStringLiteral("remark")).toString();
    if (bemerkung.contains(QStringLiteral("error"), Qt::CaseInsensitive))
        Unbrauchbar(Utf8ZuAnsi(bemerkung.left(200).toStdString()));
    if (!wurzel.value(QStringLiteral("elements")).isArray())
        Unbrauchbar("keine Liste \"elements\"");
    std::vector<TWasserstelle> stellen;
    for (const QJsonValue& wert : wurzel.value(QStringLiteral("elements")).toArray()) {
        const QJsonObject element = wert.toObject();
        const QJsonObject tags = element.value(QStringLiteral("tags")).toObject();
        TWasserstelle stelle;
        // Elements of an unknown kind are dropped before their coordinates are looked at, so they
        // cannot make the answer fail.
        if (!WasserArtLesen(Tag(tags, "emergency"), Tag(tags, "fire_hydrant:type"), stelle.Art,
                            stelle.Kurz))
            continue;
        // A way carries its position in "center", a node directly in the element.
        const QJsonObject ort = element.contains(QStringLiteral("center"))
                                    ? element.value(QStringLiteral("center")).toObject()
                                    : element;
        const QJsonValue breite = ort.value(QStringLiteral("lat"));
        const QJsonValue laenge = ort.value(QStringLiteral("lon"));
        if (!breite.isDouble() || !laenge.isDouble() || std::abs(breite.toDouble()) > 90 ||
            std::abs(laenge.toDouble()) > 180)
            Unbrauchbar("Wasserstelle ohne gültige Koordinaten");
        stelle.Breite = breite.toDouble();
        stelle.Laenge = laenge.toDouble();
        std::string durchmesser = Tag(tags, "fire_hydrant:diameter");
        if (durchmesser.empty())
            durchmesser = Tag(tags, "diameter");
        stelle.Durchmesser = std::min(DurchmesserLesen(durchmesser), 10000);
        stelle.Nummer = Tag(tags, "ref");
        stellen.push_back(std::move(stelle));
    }
    return stellen;
}

std::string WasserstellenZeilen(const std::vector<TWasserstelle>& Stellen)
{
    std::string zeilen;
    for (const TWasserstelle& s : Stellen) {
        std::string nummer = s.Nummer;
        // A line break inside the number would split the record in two when it is read back.
        std::replace_if(
            nummer.begin(), nummer.end(), [](char C) { return C == ';' || C == '\n'; }, ' ');
        zeilen += std::to_string(int(s.Art)) + ";" + std::to_string(s.Durchmesser) + ";" +
                  Grad(s.Breite) + ";" + Grad(s.Laenge) + ";" + s.Kurz + ";" + nummer + "\n";
    }
    return zeilen;
}

std::vector<TWasserstelle> WasserstellenAusZeilen(const std::string& Zeilen)
{
    std::vector<TWasserstelle> stellen;
    std::istringstream eingabe(Zeilen);
    std::string zeile;
    while (std::getline(eingabe, zeile)) {
        // art;durchmesser;breite;laenge;kurz;nummer
        std::vector<std::string> teile;
        std::size_t anfang = 0;
        // Only the first five separators split the line; the rest is the number, which may be
        // empty. "0;100;50.1;8.2;K;12" gives five parts and then "12".
        for (int i = 0; i < 5; ++i) {
            const auto trenner = zeile.find(';', anfang);
            if (trenner == std::string::npos)
                break;
            teile.push_back(zeile.substr(anfang, trenner - anfang));
            anfang = trenner + 1;
        }
        if (teile.size() != 5)
            continue;
        teile.push_back(zeile.substr(anfang));
        int art = -1, durchmesser = 0;
        double breite = 0, laenge = 0;
        // The whole field has to be a number: "100x" is refused although from_chars would read 100
        // from it.
        const auto lies = [](const std::string& Text, auto& Wert) {
            const auto ende = std::from_chars(Text.data(), Text.data() + Text.size(), Wert);
            return ende.ec == std::errc() && ende.ptr == Text.data() + Text.size();
        };
        // The range of art is checked before the cast, so no value outside the known kinds becomes
        // a TWasserArt.
        if (!lies(teile[0], art) || !lies(teile[1], durchmesser) || !lies(teile[2], breite) ||
            !lies(teile[3], laenge) || art < 0 || art >= WasserArten)
            continue;
        TWasserstelle stelle;
        stelle.Art = TWasserArt(art);
        stelle.Durchmesser = std::clamp(durchmesser, 0, 10000);
        stelle.Breite = breite;
        stelle.Laenge = laenge;
        stelle.Kurz = teile[4];
        stelle.Nummer = teile[5];
        stellen.push_back(std::move(stelle));
    }
    return stellen;
}
