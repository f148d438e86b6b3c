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
#include <optional>
#include <string>

// A telegram longer than the receive buffer takes; its bytes are dropped up to its NUL.
MELVORAD_EXCEPTION(ETelegrammUeberlauf, Exception);
// A telegram that never got its NUL (the line failed or went quiet in the middle of it) and
// was evaluated as far as it came.
MELVORAD_EXCEPTION(ETelegrammAbgeschnitten, Exception);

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
    // The bytes of a telegram completed by its NUL, as they came (blanks and line ends
    // around it included), for whoever passes it on unchanged.
    std::string Empfangen;
    // A telegram cut off before its NUL: only the fields that arrived whole (with a "*"
    // after them) are set, the cut one and the missing ones stay empty.
    bool Abgeschnitten = false;
    // Whether the keyword arrived whole; a command is only ever sent for such a keyword.
    bool StichwortGanz = true;

    // One received byte; a NUL completes the buffered telegram. A telegram that fails to
    // parse leaves the record as fresh as it was made, and blanks alone complete nothing.
    void ZeichenRein(char Zeichen);
    // Whether a telegram has begun and not ended (an overlong one being dropped included).
    bool Wartet() const { return !Puffer.empty() || m_ueberlauf; }
    // Ends the telegram being received when its NUL will not come (Grund says why, for the
    // report): what arrived is parsed as a cut telegram and completed like a received one,
    // and the next byte starts a new telegram. Returns the operator's report of the cut,
    // none when nothing but blanks or the dropped rest of an overlong telegram was waiting.
    std::optional<ETelegrammAbgeschnitten> Abschneiden(const std::string& Grund);
    // Parses a telegram text into the fields.
    void Zerlegen(const std::string& Text);
    // Parses a telegram cut off before its end; see Abgeschnitten.
    void ZerlegenAbgeschnitten(const std::string& Text);
    // Composes the telegram text from the fields, keeps it in Telegramm and returns it.
    std::string AlsText();

private:
    void Parsen(const std::string& Text, bool Geschnitten);
    void Felder(bool NurGanze);
    void KomplettMelden();
    void Erneuern();

    bool m_ueberlauf = false; // dropping an overlong telegram up to its NUL
};

// The last record that was evaluated for the first time, kept for a repetition.
class THistorie {
public:
    std::unique_ptr<TDepesche> Letzte;

    void Merken(std::unique_ptr<TDepesche> Depesche);
};
