#include "tmonitorwege.h"

#include "common/text.h"
#include "tmonitorserver.h"

#include <QFile>

namespace {

constexpr const char* CookieName = "melvorad_zugang";

std::string Ressource(const char* Name)
{
    QFile datei(QString(":/monitor/") + Name);
    if (!datei.open(QIODevice::ReadOnly))
        throw EMonitorFehler(std::string("Monitor: die Seite \"") + Name + "\" fehlt im Programm");
    return datei.readAll().toStdString();
}

TAntwort Inhalt(std::string Rumpf, const char* Art)
{
    TAntwort antwort;
    antwort.Rumpf = std::move(Rumpf);
    antwort.Art = Art;
    return antwort;
}

} // namespace

TMonitorWege::TMonitorWege(const TMonitorLage& Lage, std::string Zugang, TTuer& Tuer)
    : m_lage(Lage), m_zugang(std::move(Zugang)), m_tuer(Tuer), m_seite(Ressource("index.html")),
      m_stil(Ressource("monitor.css")), m_skript(Ressource("monitor.js"))
{
}

// A refused request ends its connection. The kiosk address itself is answered with the cookie
// and a redirect to the plain address, so that the token stays out of the browser's history
// and address bar.
TAntwort TMonitorWege::Beantworten(const TAnfrage& Anfrage, TTuer::TPlatz& Platz)
{
    const TZugang zugang = Zugang(Anfrage);
    if (zugang == TZugang::Nein)
        return StatusAntwort(401, m_zugang.empty());
    TAntwort antwort;
    if (!m_tuer.Aufsteigen(Platz)) {
        antwort = StatusAntwort(503);
    } else if (zugang == TZugang::AusQuery && Anfrage.Weg == "/") {
        antwort = StatusAntwort(303);
        antwort.Kopf("Location", "/");
    } else {
        antwort = Weg(Anfrage.Weg);
    }
    if (zugang == TZugang::AusQuery)
        // %XX for all but letters, digits and "-._~", so any token fits in a cookie.
        antwort.Kopf("Set-Cookie",
                     std::string(CookieName) + "=" +
                         ProzentKodiert(m_zugang, ProzentFrei, TLeerzeichen::Prozent) +
                         "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict");
    return antwort;
}

TMonitorWege::TZugang TMonitorWege::Zugang(const TAnfrage& Anfrage) const
{
    if (m_zugang.empty())
        return LoopbackHost(Anfrage.Kopf("Host")) ? TZugang::Ja : TZugang::Nein;
    const std::string ausQuery = QueryWert(Anfrage.Ziel, "zugang");
    if (!ausQuery.empty() && GleicherZugang(ausQuery, m_zugang))
        return TZugang::AusQuery;
    return GleicherZugang(BearerWert(Anfrage.Kopf("Authorization")), m_zugang) ||
                   GleicherZugang(CookieWert(Anfrage.Kopf("Cookie"), CookieName), m_zugang)
               ? TZugang::Ja
               : TZugang::Nein;
}

// The fixed routes, nothing taken from the path; a failing one answers with the German page,
// not with the exception's text.
TAntwort TMonitorWege::Weg(const std::string& Weg)
{
    try {
        if (Weg == "/")
            return Inhalt(m_seite, "text/html; charset=utf-8");
        if (Weg == "/monitor.css")
            return Inhalt(m_stil, "text/css; charset=utf-8");
        if (Weg == "/monitor.js")
            return Inhalt(m_skript, "text/javascript; charset=utf-8");
        if (Weg == "/api/lage")
            return Inhalt(m_lage.Json(TMonitorLage::TUhr::now()),
                          "application/json; charset=utf-8");
        if (Weg == "/seite.png" || Weg == "/karte.png")
            return Bild(Weg == "/karte.png");
        if (Weg == "/ereignisse") {
            // Never compressed: a compressed stream would hold its events back.
            TAntwort strom = Inhalt({}, "text/event-stream");
            strom.Kopf("X-Accel-Buffering", "no");
            strom.Strom = true;
            return strom;
        }
        return StatusAntwort(404);
    } catch (const std::exception&) {
        return StatusAntwort(500);
    }
}

TAntwort TMonitorWege::Bild(bool Karte)
{
    const auto alarm = m_lage.Aktuell(TMonitorLage::TUhr::now());
    std::string png = alarm ? m_bilder.Png(alarm, Karte) : std::string();
    return png.empty() ? StatusAntwort(404) : Inhalt(std::move(png), "image/png");
}
