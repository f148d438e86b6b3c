#pragma once
// The in-memory trace of one serial line: every received (and sent) byte with its time and
// the line's events (open, close, errors), capped at a size in bytes with the oldest entries
// dropped first, and written out as readable text when the port dumps it. Entries close in
// time form one block of lines; an empty line stands between blocks.

#include "common/zeit.h"

#include <cstddef>
#include <deque>
#include <string>

class TComProtokoll {
public:
    // What one entry costs beyond its bytes, so that a trace of many small entries is
    // capped too.
    static constexpr std::size_t EintragKosten = 16;
    // Bytes shown on one line of the dump.
    static constexpr std::size_t ZeilenBytes = 16;
    // Entries at most this far apart (50 ms, in days) stand in one block: at line pace every
    // byte is an entry of its own, and a telegram should read as one piece.
    static constexpr TDateTime BlockAbstand = 50.0 / (24 * 60 * 60 * 1000);

    enum class TArt { Empfangen, Gesendet, Ereignis };

    std::size_t Grenze() const { return m_grenze; }
    void SetzeGrenze(std::size_t Bytes);

    void Bytes(TArt Art, const std::string& Daten, TDateTime Zeit);
    void Ereignis(const std::string& Text, TDateTime Zeit);

    bool Leer() const { return m_eintraege.empty(); }
    void Leeren();
    // The times of the first and the last entry; only when not Leer.
    TDateTime ErsteZeit() const { return m_eintraege.front().Zeit; }
    TDateTime LetzteZeit() const { return m_eintraege.back().Zeit; }
    // The header lines, then one line per entry, an empty line before an entry that is more
    // than BlockAbstand after the one before it; Windows-1252, CR LF line ends.
    std::string Text(const std::string& Kopf) const;

private:
    struct TEintrag {
        TDateTime Zeit = 0;
        TArt Art = TArt::Ereignis;
        std::string Daten;
    };

    void Anfuegen(TEintrag Eintrag);
    void Kuerzen();

    std::deque<TEintrag> m_eintraege;
    std::size_t m_groesse = 0;
    std::size_t m_grenze = 0;
};

// "17.05.2008 12:34:56.789"
std::string ProtokollZeit(TDateTime Zeit);
