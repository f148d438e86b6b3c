#pragma once
// Text inside the system is Windows-1252 bytes in std::string. These functions are the one
// way across to Unicode: QString where Qt draws or edits, UTF-8 for the terminal and for
// literals written in this source. A character Windows-1252 lacks becomes "?".

#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ansi_detail {

// Unicode of the bytes 0x80 to 0x9F; the five bytes Windows-1252 leaves free map to the C1
// control of the same value, as Windows itself does, so every byte survives a round trip.
inline constexpr std::array<char16_t, 32> Cp1252Hoch = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

template <std::size_t N> struct TUtf8Literal {
    char8_t Text[N]{};
    consteval TUtf8Literal(const char8_t (&Literal)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            Text[i] = Literal[i];
    }
};

// The Windows-1252 byte of a Unicode character; -1 for one it lacks.
constexpr int AnsiByte(char32_t Zeichen)
{
    if (Zeichen < 0x80 || (Zeichen >= 0xA0 && Zeichen <= 0xFF))
        return int(Zeichen);
    for (std::size_t i = 0; i < Cp1252Hoch.size(); ++i)
        if (Cp1252Hoch[i] == Zeichen)
            return int(0x80 + i);
    return -1;
}

template <TUtf8Literal L> consteval std::array<char, sizeof(L.Text)> AlsAnsi()
{
    std::array<char, sizeof(L.Text)> ansi{};
    std::size_t aus = 0;
    for (std::size_t i = 0; i + 1 < sizeof(L.Text);) {
        const unsigned char erstes = L.Text[i];
        const std::size_t laenge = erstes < 0x80 ? 1 : erstes < 0xE0 ? 2 : erstes < 0xF0 ? 3 : 4;
        char32_t zeichen = laenge == 1 ? erstes : erstes & (0x7F >> laenge);
        for (std::size_t k = 1; k < laenge; ++k)
            zeichen = (zeichen << 6) | (char32_t(L.Text[i + k]) & 0x3F);
        const int byte = AnsiByte(zeichen);
        if (byte < 0)
            throw "Zeichen fehlt in Windows-1252"; // stops the build at this literal
        ansi[aus++] = char(byte);
        i += laenge;
    }
    return ansi;
}

template <TUtf8Literal L> inline constexpr auto AnsiSpeicher = AlsAnsi<L>();

} // namespace ansi_detail

// An operator's text stands in this source as a UTF-8 literal, u8"kann nicht geöffnet"_ansi,
// and becomes Windows-1252 when the program is built. A character Windows-1252 lacks stops the
// build at that literal. Like a plain literal it is a const char*: join it with std::string,
// never with a char, which would move the pointer. Texts for Qt, the terminal and the network
// are UTF-8 and stay plain literals.
template <ansi_detail::TUtf8Literal L> constexpr const char* operator""_ansi()
{
    return ansi_detail::AnsiSpeicher<L>.data();
}

QString AnsiZuQString(std::string_view Ansi);
std::string QStringZuAnsi(const QString& Text);

std::string Utf8ZuAnsi(std::string_view Utf8);
std::string Utf8ZuAnsi(std::u8string_view Utf8);
std::string AnsiZuUtf8(std::string_view Ansi);

// The station's text files (the settings, the two tables, telegram files) as editors save
// them: Windows-1252, or UTF-8 with or without a byte-order mark. Decided per file: one that
// is valid UTF-8 throughout and holds a character of more than one byte is UTF-8, any other
// is Windows-1252, whose bytes are taken as they are. Every reader of such a file goes
// through DateiText, and a writer back through DateiBytes.
enum class TKodierung { Windows1252, Utf8, Utf8MitBom };
// "Windows-1252", "UTF-8", "UTF-8 mit Byte-Order-Mark".
const char* KodierungsName(TKodierung Kodierung);
TKodierung KodierungVon(std::string_view Bytes);

// A character of a UTF-8 file that Windows-1252 lacks; the text holds "?" in its place.
struct TFehlzeichen {
    int Zeile = 0;    // counted from 1
    int Spalte = 0;   // the character's place in its line, counted from 1
    std::string Utf8; // the character itself
};
struct TDateiText {
    std::string Text; // Windows-1252, without a byte-order mark
    TKodierung Kodierung = TKodierung::Windows1252;
    std::vector<TFehlzeichen> Fehlzeichen;
};
TDateiText DateiText(std::string_view Bytes);
// The bytes of a Windows-1252 text in the file's encoding; Windows-1252 stays as it is.
std::string DateiBytes(std::string_view Ansi, TKodierung Kodierung);
// "An Zeichen 7 steht U+2265, das Windows-1252 nicht kennt; ..." (the column), and the same
// after "Datei, Zeile 3: ", in Windows-1252 for the operator's report.
std::string FehlzeichenSatz(const TFehlzeichen& Zeichen);
std::string FehlzeichenText(const std::string& Datei, const TFehlzeichen& Zeichen);

// Paths are std::filesystem::path, their bytes as the system gives them (UTF-8), never
// Windows-1252: a path goes unchanged from the program directory to every open. These are its
// only ways across, to Qt and back, and into a message, where a character Windows-1252 lacks
// becomes "?".
QString PfadZuQString(const std::filesystem::path& Pfad);
std::filesystem::path QStringZuPfad(const QString& Pfad);
std::string PfadText(const std::filesystem::path& Pfad);

// Blanks and control characters (codes 0 to 32) removed at both ends.
std::string Trim(std::string_view Text);

// How a URL query writes a blank: "%20" as RFC 3986 has it, or "+" as an HTML form sends it.
// ProzentFrei: the bytes besides letters and digits that RFC 3986 leaves unreserved.
enum class TLeerzeichen { Prozent, Plus };
inline constexpr std::string_view ProzentFrei = "-._~";
// Bytes for a URL: ASCII letters and digits and the bytes of Frei as they are, a blank as
// Leerzeichen says, every other byte as "%" and two upper-case hex digits.
std::string ProzentKodiert(std::string_view Bytes, std::string_view Frei, TLeerzeichen Leerzeichen);
