#include "text.h"

#include <QFile>
#include <array>

namespace {

// Unicode of the bytes 0x80 to 0x9F; the five bytes Windows-1252 leaves free map to the C1
// control of the same value, as Windows itself does, so every byte survives a round trip.
constexpr std::array<char16_t, 32> Cp1252Hoch = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ZuUnicode(unsigned char Byte)
{
    return Byte >= 0x80 && Byte <= 0x9F ? Cp1252Hoch[Byte - 0x80] : char16_t(Byte);
}

char ZuAnsi(char32_t Zeichen)
{
    if (Zeichen < 0x80 || (Zeichen >= 0xA0 && Zeichen <= 0xFF))
        return char(Zeichen);
    for (std::size_t i = 0; i < Cp1252Hoch.size(); ++i)
        if (Cp1252Hoch[i] == Zeichen)
            return char(0x80 + i);
    return '?';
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
    for (const uint zeichen : Text.toUcs4())
        ansi.push_back(ZuAnsi(zeichen));
    return ansi;
}

std::string Utf8ZuAnsi(std::string_view Utf8)
{
    return QStringZuAnsi(QString::fromUtf8(Utf8.data(), qsizetype(Utf8.size())));
}

std::string AnsiZuUtf8(std::string_view Ansi)
{
    return AnsiZuQString(Ansi).toStdString();
}

QString PfadZuQString(std::string_view Pfad)
{
    return QFile::decodeName(QByteArray(Pfad.data(), qsizetype(Pfad.size())));
}

std::string QStringZuPfad(const QString& Pfad)
{
    return QFile::encodeName(Pfad).toStdString();
}

std::string PfadText(std::string_view Pfad)
{
    return QStringZuAnsi(PfadZuQString(Pfad));
}

std::string Trim(std::string_view Text)
{
    auto istRand = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t anfang = 0, ende = Text.size();
    while (anfang < ende && istRand(Text[anfang]))
        ++anfang;
    while (ende > anfang && istRand(Text[ende - 1]))
        --ende;
    return std::string(Text.substr(anfang, ende - anfang));
}
