#pragma once
// A small HTTP/1.1 client for the monitor's tests: whole requests written as the test gives
// them (so malformed ones too), answers read with their status, headers and body (chunked
// or with a length), and an event stream kept open and read as it comes.

#include <chrono>
#include <map>
#include <string>
#include <vector>

struct THttpAntwort {
    int Status = 0;                            // 0 when no answer came
    std::map<std::string, std::string> Koepfe; // names in lower case; repeated ones joined by "\n"
    std::string Rumpf;
    std::string Kopf(const std::string& Name) const;
};

// A connection to 127.0.0.1; closed with the object.
class THttpVerbindung {
public:
    explicit THttpVerbindung(int Port);
    ~THttpVerbindung();
    THttpVerbindung(const THttpVerbindung&) = delete;
    THttpVerbindung& operator=(const THttpVerbindung&) = delete;

    bool Offen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    bool Senden(const std::string& Daten);
    // Reads one answer; Kopf only for HEAD requests (no body follows).
    THttpAntwort Lesen(bool NurKopf = false,
                       std::chrono::milliseconds Frist = std::chrono::seconds(10));
    // For an open stream: reads until the bytes from Stelle on hold Text; false when the time ran
    // out or the server closed. Returns the position after the text in Stelle.
    bool WarteAuf(const std::string& Text, std::chrono::milliseconds Frist,
                  std::size_t* Stelle = nullptr);
    const std::string& Gelesen() const { return m_gelesen; }
    // Whether the server closed the connection within the time.
    bool WarteAufEnde(std::chrono::milliseconds Frist);

private:
    bool Mehr(std::chrono::steady_clock::time_point Ende);

    int m_fd = -1;
    std::string m_gelesen;
    std::size_t m_pos = 0; // what Lesen has taken of m_gelesen
    bool m_zu = false;
};

// "GET Ziel HTTP/1.1" with Host and the given extra header lines, on a new connection.
THttpAntwort Holen(int Port, const std::string& Ziel, const std::vector<std::string>& Koepfe = {},
                   const std::string& Methode = "GET");
std::string Anfrage(int Port, const std::string& Ziel, const std::vector<std::string>& Koepfe = {},
                    const std::string& Methode = "GET");
