#pragma once
// One plain HTTP GET through libcurl with the limits a map fetch needs: a time limit for the
// whole request, whatever the server does, a cap on the answer's size, no redirects, and a
// flag that aborts a running transfer. No reports and no UI: it may run on any thread.

#include "common/fehler.h"

#include <atomic>
#include <cstddef>
#include <string>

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
};

// The body of a 2xx answer. Anything else raises EHttpFehler; Wozu names the request in
// the message ("Kartensuche bei maps.google.com").
std::string HttpHolen(const std::string& Url, const THttpGrenzen& Grenzen, const std::string& Wozu);
