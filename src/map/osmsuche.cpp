/*
 * Builds the address search request and turns its JSON answer into a point, without sending
 * anything itself. OsmAnfrage forms the search text, OsmSuchUrl encodes it into a URL, and
 * SuchAntwortLesen reads the body that comes back, with Unlesbar as the common exit for unreadable
 * answers. UrlZumZeigen and UrlHost cut a URL down for messages. No call depends on an earlier
 * one.
 */
#include "osmsuche.h"

#include "common/text.h"
#include "httpabruf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>

namespace {

constexpr const char* SuchZusatz = "&format=jsonv2&limit=1&countrycodes=de";

[[noreturn]] void Unlesbar(const std::string& Grund)
{
    throw EKartenAntwort("Die Antwort der Adresssuche ist nicht lesbar: " + Grund + ".");
}

// jsonv2 gives the coordinates as text; a number is taken as well.
double Koordinate(const QJsonObject& Ort, const char* Name, double Grenze)
{
    // A missing member gives an undefined value, neither number nor text, so gelesen stays false
    // and the answer is refused.
    const QJsonValue wert = Ort.value(QLatin1String(Name));
    bool gelesen = wert.isDouble();
    double zahl = wert.toDouble();
    if (wert.isString())
        zahl = wert.toString().toDouble(&gelesen);
    // The text "nan" parses as a number and would pass the range test, because every comparison
    // with it is false; isfinite catches it. For "lat", 90 is taken and 90.1 raises.
    if (!gelesen || !std::isfinite(zahl) || std::fabs(zahl) > Grenze)
        Unlesbar(std::string("\"") + Name + u8"\" fehlt oder ist keine gültige Koordinate"_ansi);
    return zahl;
}

} // namespace

std::string OsmAnfrage(const std::string& Strasse, const std::string& Ort,
                       const std::string& Feuerwehr)
{
    const std::string ort = Trim(Ort).empty() ? Trim(Feuerwehr) : Trim(Ort);
    const std::string strasse = Trim(Strasse);
    // At least one of the two is empty here, so joining them gives the other alone, without a
    // stray comma.
    if (strasse.empty() || ort.empty())
        return strasse + ort;
    return strasse + ", " + ort;
}

std::string OsmSuchUrl(const std::string& Basis, const std::string& Anfrage)
{
    // A Basis ending in "/search?key=1" goes on with "&q=", one without a query with "?q=".
    const char trenner = Basis.find('?') == std::string::npos ? '?' : '&';
    return Basis + trenner +
           "q=" + ProzentKodiert(AnsiZuUtf8(Anfrage), ProzentFrei, TLeerzeichen::Prozent) +
           SuchZusatz;
}

std::optional<TOrtsPunkt> SuchAntwortLesen(std::string_view Antwort)
{
    QJsonParseError fehler{};
    const QJsonDocument dokument = QJsonDocument::fromJson(
        QByteArray(Antwort.data(), static_cast<qsizetype>(Antwort.size())), &fehler);
    if (fehler.error != QJsonParseError::NoError)
        Unlesbar("kein JSON (" + QStringZuAnsi(fehler.errorString()) + ")");
    if (!dokument.isArray())
        Unlesbar("keine Liste von Orten");
    const QJsonArray orte = dokument.array();
    // An empty list means nothing was found and must stay distinct from an unreadable answer,
    // which raises.
    if (orte.isEmpty())
        return std::nullopt;
    if (!orte.first().isObject())
        Unlesbar("der erste Ort ist kein Objekt");
    const QJsonObject ort = orte.first().toObject();
    TOrtsPunkt punkt;
    punkt.Breite = Koordinate(ort, "lat", 90);
    punkt.Laenge = Koordinate(ort, "lon", 180);
    punkt.Name = QStringZuAnsi(ort.value(QLatin1String("display_name")).toString());
    return punkt;
}

std::string UrlZumZeigen(const std::string& Url)
{
    QUrl url(QString::fromStdString(Url));
    if (!url.isValid())
        return u8"(ungültige Adresse)"_ansi;
    if (!url.userInfo().isEmpty())
        url.setUserInfo(QStringLiteral("***"));
    QUrlQuery abfrage(url);
    auto paare = abfrage.queryItems(QUrl::FullyEncoded);
    static const QStringList Eigene = {"q", "format", "limit", "countrycodes"};
    // Names outside the list are masked by default: "?key=abc&q=Ulm" becomes "?key=***&q=Ulm".
    for (auto& [name, wert] : paare)
        if (!Eigene.contains(name))
            wert = QStringLiteral("***");
    // paare is a copy, so the masked values have to be written back through abfrage into url.
    abfrage.setQueryItems(paare);
    url.setQuery(abfrage);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string UrlHost(const std::string& Url)
{
    const QUrl url(QString::fromStdString(Url));
    std::string host = url.host().toStdString();
    // port() is -1 when the URL names no port.
    if (url.port() >= 0)
        host += ":" + std::to_string(url.port());
    return host.empty() ? "(ohne Rechner)" : host;
}
