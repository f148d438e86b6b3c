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
#include <type_traits>
#include <utility>
#include <vector>

namespace ansi_detail {

// Unicode of the bytes 0x80 to 0x9F; the five bytes Windows-1252 leaves free map to the C1
// control of the same value, as Windows itself does, so every byte survives a round trip.
inline constexpr std::array<char16_t, 32> Cp1252Hoch = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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

// The Windows-1252 bytes of a literal and how many there are (a NUL inside counts).
template <std::size_t N> struct TAnsiBytes {
    std::array<char, N> Text{};
    std::size_t Laenge = 0;
};

template <char8_t... Utf8> consteval TAnsiBytes<sizeof...(Utf8) + 1> AlsAnsi()
{
    constexpr char8_t Text[] = {Utf8..., 0};
    TAnsiBytes<sizeof...(Utf8) + 1> ansi{};
    for (std::size_t i = 0; i < sizeof...(Utf8);) {
        const unsigned char erstes = Text[i];
        const std::size_t laenge = erstes < 0x80 ? 1 : erstes < 0xE0 ? 2 : erstes < 0xF0 ? 3 : 4;
        char32_t zeichen = laenge == 1 ? erstes : erstes & (0x7F >> laenge);
        for (std::size_t k = 1; k < laenge; ++k)
            zeichen = (zeichen << 6) | (char32_t(Text[i + k]) & 0x3F);
        const int byte = AnsiByte(zeichen);
        if (byte < 0)
            throw "Zeichen fehlt in Windows-1252"; // stops the build at this literal
        ansi.Text[ansi.Laenge++] = char(byte);
        i += laenge;
    }
    return ansi;
}

template <char8_t... Utf8> inline constexpr auto AnsiSpeicher = AlsAnsi<Utf8...>();

} // namespace ansi_detail

// An operator's text in Windows-1252, made from a literal of this source by u8"..."_ansi:
// bytes that live as long as the program. It becomes a std::string or a std::string_view by
// itself and joins with either, or with another such text, always as text; there is no way to
// add a number or a char to it, which with a plain literal would move the pointer. c_str()
// is for the few interfaces that take a C string.
class TAnsi {
public:
    constexpr TAnsi(const char* Text, std::size_t Laenge) : m_text(Text), m_laenge(Laenge) {}
    constexpr operator std::string_view() const { return {m_text, m_laenge}; }
    operator std::string() const { return {m_text, m_laenge}; }
    constexpr std::string_view Sicht() const { return {m_text, m_laenge}; }
    constexpr const char* c_str() const { return m_text; }
    constexpr std::size_t size() const { return m_laenge; }
    constexpr char operator[](std::size_t Stelle) const { return m_text[Stelle]; }

    friend std::string operator+(TAnsi A, std::string_view B) { return Verbunden(A.Sicht(), B); }
    friend std::string operator+(std::string_view A, TAnsi B) { return Verbunden(A, B.Sicht()); }
    friend std::string operator+(TAnsi A, TAnsi B) { return Verbunden(A.Sicht(), B.Sicht()); }
    friend std::string operator+(TAnsi A, const std::string& B) { return Verbunden(A.Sicht(), B); }
    friend std::string operator+(const std::string& A, TAnsi B) { return Verbunden(A, B.Sicht()); }
    friend std::string operator+(std::string&& A, TAnsi B)
    {
        return std::move(A.append(B.Sicht()));
    }
    friend std::string operator+(TAnsi A, const char* B) { return Verbunden(A.Sicht(), B); }
    friend std::string operator+(const char* A, TAnsi B) { return Verbunden(A, B.Sicht()); }
    friend constexpr bool operator==(TAnsi A, std::string_view B) { return A.Sicht() == B; }
    friend bool operator==(TAnsi A, const std::string& B) { return A.Sicht() == B; }

    // Would take the pointer's arithmetic, and say so at the line that tries.
    template <typename Zahl>
    requires std::is_arithmetic_v<Zahl>
    friend void operator+(TAnsi, Zahl) = delete;
    template <typename Zahl>
    requires std::is_arithmetic_v<Zahl>
    friend void operator+(Zahl, TAnsi) = delete;

private:
    static std::string Verbunden(std::string_view A, std::string_view B)
    {
        std::string text;
        text.reserve(A.size() + B.size());
        return text.append(A).append(B);
    }
    const char* m_text;
    std::size_t m_laenge;
};

// An operator's text stands in this source as a UTF-8 literal, u8"kann nicht geöffnet"_ansi,
// and becomes Windows-1252 when the program is built. A character Windows-1252 lacks stops the
// build at that literal. Texts for Qt, the terminal and the network are UTF-8 and stay plain
// literals; one that becomes a widget's text is QString::fromUtf8("Vergrößern") (a plain
// ASCII literal that Qt takes as it is reads the same), never a detour through _ansi.
//
// The literal's bytes come as a pack of characters (an extension GCC and Clang share): with a
// literal class as the template's parameter, clang 14 crashes on a literal inside a braced
// initialiser.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename Zeichen, Zeichen... Utf8>
requires std::is_same_v<Zeichen, char8_t>
constexpr TAnsi operator""_ansi()
{
    return {ansi_detail::AnsiSpeicher<Utf8...>.Text.data(),
            ansi_detail::AnsiSpeicher<Utf8...>.Laenge};
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// One line for the terminal (standard error, which the service's journal keeps), written in
// one piece with its line end: a Windows-1252 text as UTF-8, or one that is UTF-8 already.
void KonsolenZeile(std::string_view Ansi);
void KonsolenZeileUtf8(std::string_view Utf8);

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

// Two texts equal but for case, by two rules. Ascii: only A to Z meet a to z (keywords,
// names in HTTP and URLs). Ansi: the letters of Windows-1252 with accents too, "Ä" meets "ä",
// as Windows compares the names in a profile file.
bool GleichOhneAsciiFall(std::string_view A, std::string_view B);
bool GleichOhneAnsiFall(std::string_view A, std::string_view B);

// Blanks and control characters (codes 0 to 32) removed at both ends.
std::string Trim(std::string_view Text);

// How a URL query writes a blank: "%20" as RFC 3986 has it, or "+" as an HTML form sends it.
// ProzentFrei: the bytes besides letters and digits that RFC 3986 leaves unreserved.
enum class TLeerzeichen { Prozent, Plus };
inline constexpr std::string_view ProzentFrei = "-._~";
// Bytes for a URL: ASCII letters and digits and the bytes of Frei as they are, a blank as
// Leerzeichen says, every other byte as "%" and two upper-case hex digits.
std::string ProzentKodiert(std::string_view Bytes, std::string_view Frei, TLeerzeichen Leerzeichen);
