/*
 * Builds the monitor's short status pages and turns any answer into the bytes that go out.
 * StatusAntwort fills a TAntwort with page, headers and the wish to close; AntwortBytes adds the
 * headers that depend on the body and the connection, sorts them and writes the head. Both take
 * the reason phrase from StatusText. For a stream only the head is made here.
 */
#include "antwort.h"

#include <algorithm>

namespace {

// Added to every answer, without a look at what it already holds; a header of the same name set
// elsewhere would go out twice. The first one keeps browsers from running inline scripts and
// styles, so pages must load theirs from the monitor.
const char* const SicherheitsKoepfe[][2] = {
    {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

// OhneZugang matters for 401 only. The texts go into the page unescaped, so they must hold no
// markup characters.
const char* SeitenText(int Status, bool OhneZugang)
{
    switch (Status) {
    case 303:
        return "Angemeldet. Weiter zum Monitor: /";
    case 401:
        return OhneZugang ? "Kein Zugang: dieser Monitor hat keinen Zugang eingerichtet und zeigt "
                            "sich nur auf diesem Rechner, unter http://127.0.0.1 oder "
                            "http://localhost."
                          : "Kein Zugang: der Monitor zeigt sich nur mit dem Zugang der Wache. "
                            "Bitte die Kiosk-Adresse mit „?zugang=…“ verwenden.";
    case 404:
        return "Diese Seite gibt es nicht.";
    case 405:
        return "Der Monitor nimmt nur GET und HEAD an.";
    case 414:
        return "Die Adresse der Anfrage ist zu lang.";
    case 431:
        return "Die Kopfzeilen der Anfrage sind zu groß.";
    case 500:
        return "Im Monitor ist ein Fehler aufgetreten.";
    case 503:
        return "Der Monitor hat zu viele offene Verbindungen. Bitte gleich noch einmal.";
    default:
        return "Die Anfrage ist fehlerhaft.";
    }
}

// Changes ASCII letters only and ignores the locale: 'A' is 0x41, 'a' is 0x61.
char Klein(char C)
{
    return C >= 'A' && C <= 'Z' ? char(C + 0x20) : C;
}

// Names that differ only in case count as equal, so the stable sort leaves repeated headers in the
// order they were set.
bool VorName(const std::pair<std::string, std::string>& A,
             const std::pair<std::string, std::string>& B)
{
    return std::lexicographical_compare(A.first.begin(), A.first.end(), B.first.begin(),
                                        B.first.end(),
                                        [](char X, char Y) { return Klein(X) < Klein(Y); });
}

} // namespace

const char* StatusText(int Status)
{
    switch (Status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

TAntwort StatusAntwort(int Status, bool OhneZugang)
{
    TAntwort antwort;
    antwort.Status = Status;
    antwort.Art = "text/html; charset=utf-8";
    antwort.Rumpf =
        "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Melvorad "
        "Monitor</title></head><body><h1>" +
        std::to_string(Status) + " " + StatusText(Status) + "</h1><p>" +
        SeitenText(Status, OhneZugang) + "</p></body></html>\n";
    // A head that KopfPruefen refused has no known end, so nothing after it could be read as a new
    // request. After 303, 404 and 500 the connection may go on.
    antwort.Schliessen = Status != 303 && Status != 404 && Status != 500;
    // HTTP requires a 405 to name the methods that are allowed.
    if (Status == 405)
        antwort.Kopf("Allow", "GET, HEAD");
    if (Status == 503)
        antwort.Kopf("Retry-After", "5");
    return antwort;
}

std::string AntwortBytes(const TAntwort& Antwort, bool MitRumpf, int Uebrig,
                         std::chrono::seconds Frist)
{
    // A copy, because the answer is const and the added headers are for this one sending.
    auto koepfe = Antwort.Koepfe;
    for (const auto& kopf : SicherheitsKoepfe)
        koepfe.emplace_back(kopf[0], kopf[1]);
    if (!Antwort.Art.empty())
        koepfe.emplace_back("Content-Type", Antwort.Art);
    // The two ways to mark the body's end exclude each other. The length counts bytes, not
    // characters, and is given even when MitRumpf is false, as the answer to a HEAD may state the
    // size a GET would get.
    if (Antwort.Strom)
        koepfe.emplace_back("Transfer-Encoding", "chunked");
    else
        koepfe.emplace_back("Content-Length", std::to_string(Antwort.Rumpf.size()));
    // Uebrig is how many more requests the connection may carry; at 0 or below it is closed. With
    // 5 left and 15 seconds the header reads "timeout=15, max=5".
    if (Antwort.Schliessen || Uebrig <= 0)
        koepfe.emplace_back("Connection", "close");
    else
        koepfe.emplace_back("Keep-Alive", "timeout=" + std::to_string(Frist.count()) +
                                              ", max=" + std::to_string(Uebrig));
    // In the order of their names, whatever order they were set in.
    std::stable_sort(koepfe.begin(), koepfe.end(), VorName);
    std::string bytes =
        "HTTP/1.1 " + std::to_string(Antwort.Status) + " " + StatusText(Antwort.Status) + "\r\n";
    // Names and values are written unchanged, so they must hold no CR or LF.
    for (const auto& [name, wert] : koepfe)
        bytes += name + ": " + wert + "\r\n";
    bytes += "\r\n";
    // A stream's body is never appended, even with MitRumpf; its chunks have to follow separately.
    if (MitRumpf && !Antwort.Strom)
        bytes += Antwort.Rumpf;
    return bytes;
}
