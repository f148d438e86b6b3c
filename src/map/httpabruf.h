#pragma once
// One plain HTTP GET through libcurl with the limits a map fetch needs: connect and
// inactivity time-outs, a cap on the answer's size, no redirects, and a flag that aborts a
// running transfer. No reports and no UI: it may run on any thread.

#include "common/fehler.h"

#include <atomic>
#include <cstddef>
#include <string>

// A request that brought no usable answer: no connection, a time-out, an error status.
MELVORAD_EXCEPTION(EHttpFehler, Exception);

struct THttpGrenzen {
    // Connect time-out and inactivity time-out while reading, each in milliseconds.
    long ZeitMs = 10000;
    std::size_t MaxBytes = 4 * 1024 * 1024;
    // Set from another thread (or a signal handler) to end a running transfer at once.
    const std::atomic<bool>* Abbruch = nullptr;
};

// The body of a 2xx answer. Anything else raises EHttpFehler; Wozu names the request in
// the message ("Kartensuche bei maps.google.com").
std::string HttpHolen(const std::string& Url, const THttpGrenzen& Grenzen, const std::string& Wozu);
