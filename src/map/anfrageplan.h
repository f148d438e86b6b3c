#pragma once
// The requests that all map fetches of this process make to the map services, planned
// together so that a storm of alarms stays within what the public services allow: searches
// to one host at least a second apart, in one queue; a host that asked for a pause (429 or
// 503 with Retry-After) left alone until then; identical requests that run at the same time
// made once and their answer shared. Process-wide, safe from any thread.

#include "httpabruf.h"

#include <chrono>
#include <string>
#include <vector>

using TPlanUhr = std::chrono::steady_clock;

// The least time between two searches to one host: a second, with a margin for the clocks.
inline constexpr std::chrono::milliseconds SuchAbstand{1050};
// A pause asked for by a server is honoured up to this long.
inline constexpr std::chrono::hours MaxPause{24};

// The host of a URL as libcurl parses it, normalised: lower case, without trailing dots,
// percent-encoding decoded; with ":port" when the URL names one. Empty when libcurl cannot
// parse the URL.
std::string AnfrageHost(const std::string& Url);

// Whether a tile template points at the public OpenStreetMap tile server (or one of its
// subdomains), whose rules forbid downloading whole areas; by the host libcurl would contact.
// A template that libcurl cannot parse counts as the public server (it is refused as well).
bool OeffentlicherKachelserver(const std::string& Vorlage);

// A search: waits for its turn in its host's queue, then asks (an identical search that is
// already queued or running is not made again: its answer is shared). The turn must come
// before Spaetestens and the answer by Ende, else EHttpFehler says so; as it does for a host
// that asked for a pause. Otherwise as HttpHolen.
std::string SucheHolen(const std::string& Url, const THttpGrenzen& Grenzen, const std::string& Wozu,
                       TPlanUhr::time_point Spaetestens, TPlanUhr::time_point Ende);

// Tiles: as HttpHolenAlle, but a URL that another fetch is fetching now, or fetched in the
// last half minute, is not fetched again (its answer is waited for, within Grenzen.ZeitMs,
// or taken), and a host that asked for a pause gets no request.
std::vector<THttpErgebnis> KachelnHolen(const std::vector<std::string>& Urls,
                                        const THttpGrenzen& Grenzen, const std::string& Wozu);

// Forgets every queue, pause and shared request; for tests.
void AnfrageplanZuruecksetzen();
