#pragma once
// One dispatch as the control centre sends it: the twelve fields of a telegram, the text
// itself and the moment it was read. Fed byte by byte from the input line, or field by
// field from the entry dialog.

#include "common/fehler.h"
#include "common/zeit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A telegram longer than the receive buffer takes; its bytes are dropped up to its NUL.
MELVORAD_EXCEPTION(ETelegrammUeberlauf, Exception);

// The telegram markers of the special-rights flag, indexed by the flag.
inline constexpr std::array<const char*, 2> SrKennung = {"--", "SR"};

class TDepesche {
public:
    // Called with the record when a received telegram is complete. The handler may hand the
    // record to a new owner: ZeichenRein touches it no more afterwards.
    using TKomplettHandler = std::function<void(TDepesche& Sender)>;

    // Longest text kept while waiting for a NUL; beyond it the bytes are dropped with an
    // error, so a line that never sends NUL cannot eat the memory.
    static constexpr std::size_t PufferGrenze = 64 * 1024;

    std::string Einheit;
    std::uint32_t Nummer = 0;
    std::string Stichwort;
    std::string Hilfesuchender;
    std::string Segment;
    std::string Gebaeudeart;
    std::string ZoObjekt;
    std::string Strasse;
    std::string Alarmzeit = "00:00";
    std::string Einsatzobjekt;
    std::string Sachverhalt;
    std::string Ort;
    bool Sonderrechte = false;
    TDateTime Zeitpunkt = 0;
    std::string Telegramm;
    bool VonHand = false; // typed in the entry dialog, not received; marked in the archive
    TKomplettHandler OnDepescheKomplett;
    std::string Puffer;

    // One received byte; a NUL completes the buffered telegram.
    void ZeichenRein(char Zeichen);
    // Parses a telegram text into the fields.
    void Zerlegen(const std::string& Text);
    // Composes the telegram text from the fields, keeps it in Telegramm and returns it.
    std::string AlsText();

private:
    bool m_ueberlauf = false; // dropping an overlong telegram up to its NUL
};

// The last record that was evaluated for the first time, kept for a repetition.
class THistorie {
public:
    std::unique_ptr<TDepesche> Letzte;

    void Merken(std::unique_ptr<TDepesche> Depesche);
};
