// The map image's GIF decoding, as the map uses it (Qt's decoder behind our size check).

#include "fuzzhilfe.h"
#include "map/tgooglemap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    try {
        const QImage bild = GifLesen(std::string(reinterpret_cast<const char*>(Daten), Groesse));
        Sicher(!bild.isNull(), "ein gelesenes Bild ist ein Bild");
        Sicher(bild.width() <= MaxBildSeite && bild.height() <= MaxBildSeite,
               "nie groesser als die Grenze");
    } catch (const EBildKorrupt&) {
    }
    return 0;
}
