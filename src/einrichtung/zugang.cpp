/*
 * Makes random access tokens and draws texts as QR images; the two functions share no state.
 */
#include "zugang.h"

#include "common/fehler.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <qrencode.h>
#include <sys/random.h>

namespace {
constexpr std::string_view Zeichen =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t MindestLaenge = 24;
constexpr int Ruhezone = 4;
} // namespace

std::string ZugangErzeugen(std::size_t Laenge)
{
    Laenge = std::max(Laenge, MindestLaenge);
    std::string zugang;
    // Bytes at or above the largest multiple of the alphabet's size are dropped, so that every
    // character is equally likely.
    constexpr unsigned grenze = 256 - 256 % Zeichen.size();
    // With 62 characters grenze is 248: byte 247 gives index 61, the "9", while 248 to 255 would
    // favour the first eight characters and are skipped. A read can therefore yield too few, and
    // the loop reads again.
    while (zugang.size() < Laenge) {
        unsigned char puffer[64];
        const ssize_t n = ::getrandom(puffer, sizeof puffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EInOutError("Die Zufallsquelle des Systems gibt nichts her");
        for (ssize_t i = 0; i < n && zugang.size() < Laenge; ++i)
            if (puffer[i] < grenze)
                zugang += Zeichen[puffer[i] % Zeichen.size()];
    }
    return zugang;
}

QImage QrBild(const QString& Text, int Punkt)
{
    const QByteArray utf8 = Text.toUtf8();
    const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), QRcode_free);
    if (!code)
        return {};
    // The quiet zone counts on both sides: 21 modules become 29, which at Punkt 6 makes 174
    // pixels.
    const int breite = code->width + 2 * Ruhezone;
    QImage bild(breite * Punkt, breite * Punkt, QImage::Format_RGB32);
    bild.fill(Qt::white);
    // Only bit 0 of a module's byte is its colour; libqrencode uses the other bits for its own
    // marks.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < Punkt; ++dy)
                    for (int dx = 0; dx < Punkt; ++dx)
                        bild.setPixel((x + Ruhezone) * Punkt + dx, (y + Ruhezone) * Punkt + dy,
                                      qRgb(0, 0, 0));
    return bild;
}
