/*
 * Carries text between Windows-1252 bytes, Unicode and UTF-8, with helpers for trimming, URL
 * escaping, console lines and comparison without case. Conversions between the two byte encodings
 * pass through QString, one character at a time by the table in ansi_detail. Files take another
 * path: KodierungVon judges the bytes as a whole, then DateiText decodes them itself, because it
 * has to note the line and column of each character it replaces. That second pass relies on the
 * verdict of the first. No function here keeps state between calls.
 */
#include "text.h"

#include <QFile>
#include <cstdio>

namespace {

char16_t ZuUnicode(unsigned char Byte)
{
    // Outside 0x80 to 0x9F the byte is the code point: 0xE4 becomes U+00E4, while 0x80 becomes
    // U+20AC by the table.
    return Byte >= 0x80 && Byte <= 0x9F ? ansi_detail::Cp1252Hoch[Byte - 0x80] : char16_t(Byte);
}

char ZuAnsi(char32_t Zeichen)
{
    const int byte = ansi_detail::AnsiByte(Zeichen);
    // The test needs the int: as a signed char, a valid 0xE4 would be negative as well.
    return byte < 0 ? '?' : char(byte);
}

} // namespace

QString AnsiZuQString(std::string_view Ansi)
{
    QString text;
    text.reserve(qsizetype(Ansi.size()));
    for (char c : Ansi)
        text.append(QChar(ZuUnicode(static_cast<unsigned char>(c))));
    return text;
}

std::string QStringZuAnsi(const QString& Text)
{
    std::string ansi;
    ansi.reserve(std::size_t(Text.size()));
    // toUcs4 joins surrogate pairs, so a character beyond U+FFFF gives one "?" and not two.
    for (const uint zeichen : Text.toUcs4())
        ansi.push_back(ZuAnsi(zeichen));
    return ansi;
}

std::string Utf8ZuAnsi(std::string_view Utf8)
{
    // Malformed UTF-8 does not fail: fromUtf8 puts U+FFFD in its place, which then becomes "?".
    return QStringZuAnsi(QString::fromUtf8(Utf8.data(), qsizetype(Utf8.size())));
}

std::string Utf8ZuAnsi(std::u8string_view Utf8)
{
    return Utf8ZuAnsi(std::string_view(reinterpret_cast<const char*>(Utf8.data()), Utf8.size()));
}

std::string AnsiZuUtf8(std::string_view Ansi)
{
    return AnsiZuQString(Ansi).toStdString();
}

QString PfadZuQString(const std::filesystem::path& Pfad)
{
    const std::string& bytes = Pfad.native();
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::filesystem::path QStringZuPfad(const QString& Pfad)
{
    return QFile::encodeName(Pfad).toStdString();
}

std::string PfadText(const std::filesystem::path& Pfad)
{
    // For messages only: once a character has become "?", the text no longer leads back to the
    // file.
    return QStringZuAnsi(PfadZuQString(Pfad));
}

std::string Trim(std::string_view Text)
{
    // Without the cast a signed 0xE4 would be negative, count as below 32 and be cut off the ends.
    auto istRand = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t anfang = 0, ende = Text.size();
    while (anfang < ende && istRand(Text[anfang]))
        ++anfang;
    while (ende > anfang && istRand(Text[ende - 1]))
        --ende;
    return std::string(Text.substr(anfang, ende - anfang));
}

std::string ProzentKodiert(std::string_view Bytes, std::string_view Frei, TLeerzeichen Leerzeichen)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string kodiert;
    kodiert.reserve(Bytes.size() * 3);
    for (const char c : Bytes) {
        const auto zeichen = static_cast<unsigned char>(c);
        const bool frei =
            (zeichen >= '0' && zeichen <= '9') || (zeichen >= 'A' && zeichen <= 'Z') ||
            (zeichen >= 'a' && zeichen <= 'z') || Frei.find(c) != std::string_view::npos;
        // Frei is asked first, so a blank listed there stays a blank even with Plus. A "+" not
        // listed becomes "%2B" and so stays distinct from an encoded blank.
        if (frei) {
            kodiert += c;
        } else if (zeichen == ' ' && Leerzeichen == TLeerzeichen::Plus) {
            kodiert += '+';
        } else {
            kodiert += '%';
            // 0xE4 gives Hex[14] and Hex[4], "%E4"; a negative char would index outside the table.
            kodiert += Hex[zeichen >> 4];
            kodiert += Hex[zeichen & 0x0F];
        }
    }
    return kodiert;
}

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence at Position; 0 where the bytes are no UTF-8 (overlong
// forms, surrogates and code points beyond U+10FFFF included).
std::size_t Utf8Laenge(std::string_view Text, std::size_t Position)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(Text[Position + i]); };
    // Position must lie inside the text, as this byte is read before any length is checked.
    const unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
    // Must come before the loop below, which would otherwise read past the end of a sequence cut
    // short.
    if (n == 0 || Position + n > Text.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    // The second byte decides the rest: after E0 below A0 and after F0 below 90 the form is
    // overlong, after ED above 9F it is a surrogate, after F4 above 8F it lies beyond U+10FFFF.
    if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F) || (c == 0xF0 && b(1) < 0x90) ||
        (c == 0xF4 && b(1) > 0x8F))
        return 0;
    return n;
}

char32_t Utf8Zeichen(std::string_view Folge)
{
    const auto erstes = static_cast<unsigned char>(Folge[0]);
    // Expects one whole, valid sequence. The mask strips the length bits: E2 89 A5 starts with 2,
    // then gives 0x89, then 0x2265. A single byte needs its own case, since the mask 0x3F would
    // turn "A" (0x41) into 1.
    char32_t zeichen = Folge.size() == 1 ? erstes : erstes & (0x7F >> Folge.size());
    for (std::size_t k = 1; k < Folge.size(); ++k)
        zeichen = (zeichen << 6) | (char32_t(static_cast<unsigned char>(Folge[k])) & 0x3F);
    return zeichen;
}

} // namespace

const char* KodierungsName(TKodierung Kodierung)
{
    switch (Kodierung) {
    case TKodierung::Utf8:
        return "UTF-8";
    case TKodierung::Utf8MitBom:
        return "UTF-8 mit Byte-Order-Mark";
    case TKodierung::Windows1252:
        break;
    }
    return "Windows-1252";
}

TKodierung KodierungVon(std::string_view Bytes)
{
    bool mehrbytig = false;
    for (std::size_t i = 0; i < Bytes.size();) {
        const std::size_t n = Utf8Laenge(Bytes, i);
        if (n == 0)
            return TKodierung::Windows1252;
        mehrbytig = mehrbytig || n > 1;
        i += n;
    }
    // Pure ASCII, and an empty file, read the same either way. A byte-order mark is itself a
    // three-byte sequence, so a marked file with nothing but ASCII after it still gets past this
    // test.
    if (!mehrbytig)
        return TKodierung::Windows1252;
    return Bytes.starts_with(Bom) ? TKodierung::Utf8MitBom : TKodierung::Utf8;
}

TDateiText DateiText(std::string_view Bytes)
{
    TDateiText text;
    text.Kodierung = KodierungVon(Bytes);
    if (text.Kodierung == TKodierung::Windows1252) {
        text.Text = Bytes;
        return text;
    }
    // Removed before counting starts, so the first real character stands in column 1.
    if (text.Kodierung == TKodierung::Utf8MitBom)
        Bytes.remove_prefix(Bom.size());
    text.Text.reserve(Bytes.size());
    int zeile = 1, spalte = 0;
    for (std::size_t i = 0; i < Bytes.size();) {
        // At least 1 here, since KodierungVon has walked the same sequences and the mark removed
        // was a whole one; a 0 would keep this loop from ever ending.
        const std::size_t n = Utf8Laenge(Bytes, i);
        const std::string_view folge = Bytes.substr(i, n);
        i += n;
        ++spalte;
        const int byte = ansi_detail::AnsiByte(Utf8Zeichen(folge));
        if (byte < 0)
            text.Fehlzeichen.push_back({zeile, spalte, std::string(folge)});
        text.Text.push_back(byte < 0 ? '?' : char(byte));
        if (folge == "\n") {
            ++zeile;
            spalte = 0;
        }
    }
    return text;
}

std::string DateiBytes(std::string_view Ansi, TKodierung Kodierung)
{
    if (Kodierung == TKodierung::Windows1252)
        return std::string(Ansi);
    // What DateiText replaced is written as "?"; the character itself survives only in
    // Fehlzeichen.
    return (Kodierung == TKodierung::Utf8MitBom ? std::string(Bom) : std::string()) +
           AnsiZuUtf8(Ansi);
}

std::string FehlzeichenSatz(const TFehlzeichen& Zeichen)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(Utf8Zeichen(Zeichen.Utf8)));
    return "An Zeichen " + std::to_string(Zeichen.Spalte) + " steht " + code +
           u8", das Windows-1252 nicht kennt; das Programm liest dort \"?\"."_ansi;
}

std::string FehlzeichenText(const std::string& Datei, const TFehlzeichen& Zeichen)
{
    return Datei + ", Zeile " + std::to_string(Zeichen.Zeile) + ": " + FehlzeichenSatz(Zeichen);
}

void KonsolenZeileUtf8(std::string_view Utf8)
{
    std::string zeile(Utf8);
    zeile.push_back('\n');
    std::fwrite(zeile.data(), 1, zeile.size(), stderr);
}

void KonsolenZeile(std::string_view Ansi)
{
    KonsolenZeileUtf8(AnsiZuUtf8(Ansi));
}

namespace {

template <typename TKlein> bool GleichNach(std::string_view A, std::string_view B, TKlein Klein)
{
    // Both rules map one byte to one byte, so texts of different length can't be equal.
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (Klein(static_cast<unsigned char>(A[i])) != Klein(static_cast<unsigned char>(B[i])))
            return false;
    return true;
}

} // namespace

bool GleichOhneAsciiFall(std::string_view A, std::string_view B)
{
    return GleichNach(A, B, [](unsigned char C) { return C >= 'A' && C <= 'Z' ? C + 0x20 : C; });
}

// The capitals of Windows-1252 beyond ASCII are 0xC0 to 0xDE but the sign 0xD7; their small
// letters lie 0x20 above them.
bool GleichOhneAnsiFall(std::string_view A, std::string_view B)
{
    return GleichNach(A, B, [](unsigned char C) {
        // 0xC4 + 0x20 is 0xE4, so "Ä" meets "ä". Without the exception the multiplication sign
        // 0xD7 would equal the division sign 0xF7.
        return (C >= 'A' && C <= 'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7) ? C + 0x20 : C;
    });
}
