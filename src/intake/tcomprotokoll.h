#pragma once
// The in-memory trace of one serial line: every received (and sent) byte with its time and
// the line's events (open, close, errors), capped at a size in bytes with the oldest entries
// dropped first, and written out as readable text when the port dumps it.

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

    enum class TArt { Empfangen, Gesendet, Ereignis };

    std::size_t Grenze() const { return m_grenze; }
    void SetzeGrenze(std::size_t Bytes);

    void Bytes(TArt Art, const std::string& Daten, TDateTime Zeit);
    void Ereignis(const std::string& Text, TDateTime Zeit);

    bool Leer() const { return m_eintraege.empty(); }
    void Leeren();
    // The header lines, then one line per entry; Windows-1252, CR LF line ends.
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
