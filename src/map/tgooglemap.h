#pragma once
// The street map of an incident address, fetched from the map service the settings chose
// and held as a bitmap for the dispatch page. One object per dispatch; Abrufen blocks until
// the requests have finished or failed.

#include "common/fehler.h"
#include "kartendienst.h"

#include <QImage>
#include <memory>
#include <string>

class TEinstellungen;
class TMelder;

// Image bytes that are no readable GIF, or a GIF too large to decode safely.
MELVORAD_EXCEPTION(EBildKorrupt, Exception);

class TGoogleMap {
public:
    // Hosts and time-out are taken from the settings now; failed requests go to Melder.
    TGoogleMap(const TEinstellungen& Einstellungen, TMelder& Melder);
    TGoogleMap(TKartenDienst Dienst, TMelder& Melder);
    virtual ~TGoogleMap();

    // The last fetched map; none until a fetch succeeds.
    std::unique_ptr<QImage> Bitmap;

    int Zoomstufe() const { return m_zoomstufe; }
    // 0 to 9 are taken; any other value stores 1.
    void SetZoomstufe(int Wert);

    // Fetches the map of the address into Bitmap. Failed requests are reported and
    // swallowed; image bytes that do not decode raise EBildKorrupt, Bitmap stays none.
    void Abrufen(const std::string& Adresse);

    // The second half of Abrufen, for a caller that ran KarteHolen(Dienst(), ...) on a
    // worker thread: frees the old map, reports the notes and the failure, decodes the image
    // (or takes the composed one).
    void Uebernehmen(TKartenAntwort Antwort);
    const TKartenDienst& Dienst() const { return m_dienst; }
    // A flag that ends a running fetch at once, for a program that is being stopped; not
    // owned. Setting the flag is safe from a signal handler.
    void SetzeAbbruch(const std::atomic<bool>* Abbruch) { m_dienst.Grenzen.Abbruch = Abbruch; }

private:
    TKartenDienst m_dienst;
    TMelder& m_melder;
    int m_zoomstufe = 1;
};

// The largest map the decoder accepts, per side in pixels; a map page needs far less.
inline constexpr int MaxBildSeite = 4096;

// GIF bytes decoded; raises EBildKorrupt for anything else.
QImage GifLesen(const std::string& Bytes);
