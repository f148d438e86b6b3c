/*
 * Converts between Windows-1252 bytes, QString and UTF-8, with QString as the hub: the UTF-8
 * functions go through it and paths reach a message through it. Both directions share the table
 * Cp1252Hoch. Trim and ProzentKodiert work on the bytes directly.
 */
#include "text.h"

#include <QFile>

namespace {

char16_t ZuUnicode(unsigned char Byte)
{
    // Only 0x80 to 0x9F differ from Unicode: byte 0x80 takes entry 0, U+20AC, while 0xE4 stays
    // U+00E4.
    return Byte >= 0x80 && Byte <= 0x9F ? ansi_detail::Cp1252Hoch[Byte - 0x80] : char16_t(Byte);
}

char ZuAnsi(char32_t Zeichen)
{
    const int byte = ansi_detail::AnsiByte(Zeichen);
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
    // toUcs4 joins surrogate pairs, so a character beyond U+FFFF becomes one "?" and not two.
    for (const uint zeichen : Text.toUcs4())
        ansi.push_back(ZuAnsi(zeichen));
    return ansi;
}

std::string Utf8ZuAnsi(std::string_view Utf8)
{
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
    return QStringZuAnsi(PfadZuQString(Pfad));
}

std::string Trim(std::string_view Text)
{
    // The cast matters where char is signed: 0xE4 would be negative there and be trimmed as a
    // blank.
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
    // Room for the longest case, three characters for each byte.
    kodiert.reserve(Bytes.size() * 3);
    for (const char c : Bytes) {
        const auto zeichen = static_cast<unsigned char>(c);
        // Compared by range and not with isalnum, so the locale cannot let further bytes through.
        const bool frei =
            (zeichen >= '0' && zeichen <= '9') || (zeichen >= 'A' && zeichen <= 'Z') ||
            (zeichen >= 'a' && zeichen <= 'z') || Frei.find(c) != std::string_view::npos;
        if (frei) {
            kodiert += c;
        } else if (zeichen == ' ' && Leerzeichen == TLeerzeichen::Plus) {
            kodiert += '+';
        } else {
            // The high half of the byte comes first: 0xE4 gives 14 and 4, written "%E4". A "+" in
            // the input also lands here unless Frei holds it, so it stays distinct from a blank.
            kodiert += '%';
            kodiert += Hex[zeichen >> 4];
            kodiert += Hex[zeichen & 0x0F];
        }
    }
    return kodiert;
}
