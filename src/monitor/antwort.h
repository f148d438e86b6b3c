#pragma once
// An answer of the monitor and its bytes on the wire: the status line, the security headers
// every answer carries, how the connection goes on, and the short German page of every
// refusal.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct TAntwort {
    int Status = 200;
    std::string Art; // Content-Type
    std::string Rumpf;
    std::vector<std::pair<std::string, std::string>> Koepfe; // beyond the security headers
    bool Schliessen = false;                                 // no further request on the connection
    bool Strom = false; // the event stream follows in chunks, in place of Rumpf

    void Kopf(std::string Name, std::string Wert)
    {
        Koepfe.emplace_back(std::move(Name), std::move(Wert));
    }
};

const char* StatusText(int Status);

// The German page of Status (UTF-8) with what that status needs: "Allow" with 405,
// "Retry-After" with 503, and the connection ended with every refusal (not with 303, 404 or
// 500). OhneZugang: the monitor has no token and shows itself only under a loopback name.
TAntwort StatusAntwort(int Status, bool OhneZugang = false);

// The answer's bytes: the head, then the body unless MitRumpf is false (HEAD) or the stream
// follows. Uebrig: the requests the connection still takes (0 ends it); Frist: how long it
// waits for the next one.
std::string AntwortBytes(const TAntwort& Antwort, bool MitRumpf, int Uebrig,
                         std::chrono::seconds Frist);
