#pragma once
// Plain HTTP GETs through libcurl with the limits a map fetch needs: a time limit for the
// whole request, whatever the server does, a cap on the answer's size, no redirects, and a
// flag that aborts a running transfer. Several requests may run side by side in one loop
// (the tiles of a map). No reports and no UI: it may run on any thread.

#include "common/fehler.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// A request that brought no usable answer: no connection, the time limit, an error status.
MELVORAD_EXCEPTION(EHttpFehler, Exception);

// The time limit of one request when the settings name none: short, since an alarm page
// waits for the map.
inline constexpr long StandardZeitMs = 3000;

struct THttpGrenzen {
    // The time one request may take in all, in milliseconds: connecting, waiting for the
    // answer and reading it. So it is also the connect time-out and the inactivity
    // time-out.
    long ZeitMs = StandardZeitMs;
    std::size_t MaxBytes = 4 * 1024 * 1024;
    // Set from another thread (or a signal handler) to end a running transfer at once.
    const std::atomic<bool>* Abbruch = nullptr;
    // The schemes a URL may have, as libcurl lists them: the old map service speaks plain
    // HTTP only; "http,https" checks https against the system's certificates.
    std::string Protokolle = "http";
    // The User-Agent header; none is sent when empty.
    std::string Kennung;
    // Requests of one batch that may talk to one host at the same time.
    long MaxVerbindungen = 6;
};

// The body of a 2xx answer. Anything else raises EHttpFehler; Wozu names the request in
// the message ("Kartensuche bei maps.google.com").
std::string HttpHolen(const std::string& Url, const THttpGrenzen& Grenzen, const std::string& Wozu);

// What one request of a batch brought: its body, or the EHttpFehler it raised.
struct THttpErgebnis {
    std::string Koerper;
    std::exception_ptr Fehler;
    long Status = 0; // the HTTP status; 0 without an answer
    // The seconds a 429 or 503 answer's Retry-After asked to wait; -1 without one.
    long PauseSekunden = -1;
};

// All requests at once, each within Grenzen.ZeitMs, which is then also the time of the whole
// batch; the results in the order of the URLs. Wozu names them in the messages.
std::vector<THttpErgebnis> HttpHolenAlle(const std::vector<std::string>& Urls,
                                         const THttpGrenzen& Grenzen, const std::string& Wozu);
