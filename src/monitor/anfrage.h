#pragma once
// How the monitor reads a request: the size and form of its head, checked as the bytes come
// so that no head of any size can tie up memory or a thread, the head taken apart once it is
// whole, and the access token from the query, the cookie or the Authorization header.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::size_t AnfragezeileGrenze = 8192; // the request line
inline constexpr std::size_t KopfGrenze = 16384;        // the whole head
inline constexpr std::size_t KopfzeilenGrenze = 64;     // header lines

// Where a head stands after the bytes read so far.
struct TKopfBefund {
    enum TArt { Unvollstaendig, Fertig, Abgelehnt };
    TArt Art = Unvollstaendig;
    int Status = 0;         // when refused: 400, 405, 414 or 431
    std::size_t Laenge = 0; // when complete: its bytes up to and including the blank line
};

// Only GET and HEAD without a body are taken; a request line or head past its limit is
// refused as soon as the bytes show it, without waiting for the rest.
TKopfBefund KopfPruefen(std::string_view Puffer);

// A request head that KopfPruefen found whole and good, taken apart.
struct TAnfrage {
    std::string Methode; // GET or HEAD
    std::string Ziel;    // as sent, with its query
    std::string Weg;     // the path of Ziel, decoded (%XX)
    std::string Version; // HTTP/1.1 or HTTP/1.0
    std::vector<std::pair<std::string, std::string>> Koepfe;

    // The value of the first header of that name, in any case; empty when there is none.
    std::string Kopf(std::string_view Name) const;
    bool NurKopf() const { return Methode == "HEAD"; }
    // Whether the client ends the connection after the answer: "Connection: close", or
    // HTTP/1.0 without "Connection: keep-alive".
    bool EndetVerbindung() const;
};

// Kopf: the bytes of a head up to its blank line, as KopfPruefen measured them.
TAnfrage AnfrageZerlegen(std::string_view Kopf);

// The value of the first parameter of that name in the request target's query, decoded
// (%XX, "+" as blank); empty when there is none.
std::string QueryWert(std::string_view Ziel, std::string_view Name);
// The value of the cookie of that name in a Cookie header, decoded; empty when none.
std::string CookieWert(std::string_view Kopf, std::string_view Name);
// The token of "Authorization: Bearer TOKEN"; empty for any other scheme.
std::string BearerWert(std::string_view Kopf);

// %XX back to its byte; with PlusIstLeer a "+" is a blank, as in an HTML form's query.
std::string ProzentDekodieren(std::string_view Text, bool PlusIstLeer);

// Compares two tokens in a time that depends on neither, through their SHA-256 digests.
bool GleicherZugang(std::string_view A, std::string_view B);

// Whether an address to listen on is this machine's loopback ("127.x.y.z", "::1",
// "localhost").
bool IstLoopback(std::string_view Adresse);
// Whether a Host header names the loopback, with or without a port: a page from elsewhere
// that got a name of its own pointed at 127.0.0.1 is not let in without a token.
bool LoopbackHost(std::string_view Host);
