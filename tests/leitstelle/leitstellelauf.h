#pragma once
// A pty standing in for the serial line, and a run of melvorad-leitstelle on it: the test reads
// the far side while the simulator writes, and notes when each byte arrived.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TPtyLeitung {
public:
    TPtyLeitung();
    ~TPtyLeitung();
    TPtyLeitung(const TPtyLeitung&) = delete;
    TPtyLeitung& operator=(const TPtyLeitung&) = delete;

    // The terminal side, which the simulator opens.
    const std::string& Pfad() const { return m_pfad; }
    int Master() const { return m_master; }

private:
    std::string m_pfad;
    int m_master = -1;
    int m_terminal = -1; // held open, so that nothing written is lost when the simulator ends
};

struct TLeitstellenLauf {
    using TUhr = std::chrono::steady_clock;

    int Status = -1;
    std::string Ausgabe;                   // standard output
    std::string Fehler;                    // standard error
    std::string Bytes;                     // what arrived on the line
    std::vector<TUhr::time_point> Ankunft; // for each byte, when the test read it
    TUhr::time_point Start;                // just before the simulator was started
    TUhr::time_point Ende;                 // once it had ended
};

// Whether the bytes on the line are all the test waits for.
using TVollstaendig = std::function<bool(const std::string& Bytes)>;

// Runs the simulator with the arguments (the pty's path is not added) and reads the line
// until the simulator has ended and Vollstaendig holds for what arrived, or a minute has
// passed. Without Vollstaendig (a run that sends nothing) the line is read once at the end.
TLeitstellenLauf Leitstelle(const std::vector<std::string>& Argumente, const TPtyLeitung* Leitung,
                            const TVollstaendig& Vollstaendig = {});

// Waits for at least this many bytes; for the NULs of this many telegrams.
TVollstaendig MindestensBytes(std::size_t Bytes);
TVollstaendig MindestensTelegramme(std::size_t Anzahl);
