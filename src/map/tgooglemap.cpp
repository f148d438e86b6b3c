/*
 * Fetches a map and turns the answer into the one image held in Bitmap. Abrufen runs KarteHolen
 * and hands its result to Uebernehmen, which reports the collected errors and then takes either
 * the composed image or the GIF bytes. GifLesen checks signature and size before it lets Qt
 * decode. The TMelder is held by reference and must outlive the object.
 */
#include "tgooglemap.h"

#include "common/melder.h"
#include "common/text.h"
#include "settings/teinstellungen.h"

#include <QBuffer>
#include <QImageReader>

TGoogleMap::TGoogleMap(const TEinstellungen& Einstellungen, TMelder& Melder)
    : TGoogleMap(KartenDienst(Einstellungen), Melder)
{
}

TGoogleMap::TGoogleMap(TKartenDienst Dienst, TMelder& Melder)
    : m_dienst(std::move(Dienst)), m_melder(Melder)
{
}

TGoogleMap::~TGoogleMap() = default;

void TGoogleMap::SetZoomstufe(int Wert)
{
    // Values out of range are not clamped to the nearest end: 12 gives 1, not 9.
    m_zoomstufe = Wert >= 0 && Wert <= 9 ? Wert : 1;
}

void TGoogleMap::Abrufen(const std::string& Adresse)
{
    // Freed before the fetch, so that an exception from KarteHolen does not leave the map of an
    // earlier address behind.
    Bitmap.reset();
    Uebernehmen(KarteHolen(m_dienst, Adresse, m_zoomstufe));
}

void TGoogleMap::Uebernehmen(TKartenAntwort Antwort)
{
    Bitmap.reset();
    // The failure goes last, so it is reported after the notes. It may be null, which the loop
    // skips.
    Antwort.Hinweise.push_back(Antwort.Fehler);
    for (const std::exception_ptr& fehler : Antwort.Hinweise) {
        if (!fehler)
            continue;
        try {
            std::rethrow_exception(fehler);
        } catch (const std::exception& E) {
            m_melder.FehlerMelden(E);
        }
    }
    // A composed image wins over GIF bytes. With neither, Bitmap stays empty; if GifLesen raises,
    // nothing has been assigned yet.
    if (!Antwort.Karte.isNull())
        Bitmap = std::make_unique<QImage>(std::move(Antwort.Karte));
    else if (!Antwort.Bild.empty())
        Bitmap = std::make_unique<QImage>(GifLesen(Antwort.Bild));
}

namespace {

// Qt's decoder does not look at the signature: it takes any bytes with the screen size
// where a GIF has it, so bytes that are no GIF must not reach it.
bool IstGif(const std::string& Bytes)
{
    return Bytes.starts_with("GIF87a") || Bytes.starts_with("GIF89a");
}

// The logical screen of a GIF, which Qt's decoder allocates whatever the frames claim.
QSize GifSchirm(const std::string& Bytes)
{
    static constexpr std::size_t KopfLaenge = 10;
    if (Bytes.size() < KopfLaenge)
        return {};
    const auto wort = [&](std::size_t Stelle) {
        // Low byte first: the bytes 0x40 0x01 give 64 + 256 = 320. Without the unsigned cast, a
        // byte from 0x80 up could turn negative and spoil the sum.
        return static_cast<unsigned char>(Bytes[Stelle]) |
               static_cast<unsigned char>(Bytes[Stelle + 1]) << 8;
    };
    return {wort(6), wort(8)};
}

bool ZuGross(QSize Groesse)
{
    return Groesse.width() > MaxBildSeite || Groesse.height() > MaxBildSeite;
}

[[noreturn]] void KeinGif(const std::string& Bytes)
{
    throw EBildKorrupt("Das Kartenbild ist kein lesbares GIF-Bild (" +
                       std::to_string(Bytes.size()) + " Bytes).");
}

} // namespace

QImage GifLesen(const std::string& Bytes)
{
    if (!IstGif(Bytes))
        KeinGif(Bytes);
    // fromRawData does not copy, so Bytes must stay alive and unchanged while the reader works.
    QByteArray daten = QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    QBuffer puffer(&daten);
    puffer.open(QIODevice::ReadOnly);
    QImageReader leser(&puffer, "gif");
    leser.setAutoDetectImageFormat(false);
    QSize groesse = GifSchirm(Bytes);
    // The reader is only asked for its own size once the screen size has passed; that second size
    // is then held to the same limit. An invalid size passes both tests and is left to read() to
    // refuse.
    if (!ZuGross(groesse))
        groesse = leser.size();
    if (ZuGross(groesse))
        throw EBildKorrupt(u8"Das Kartenbild ist zu groß ("_ansi + std::to_string(groesse.width()) +
                           " x " + std::to_string(groesse.height()) + " Pixel).");
    QImage bild = leser.read();
    if (bild.isNull())
        KeinGif(Bytes);
    return bild;
}
