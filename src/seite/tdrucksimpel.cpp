#include "tdrucksimpel.h"

std::unique_ptr<TDruck> TDruckSimpel::Kopie() const
{
    auto kopie = std::make_unique<TDruckSimpel>(BildDPI);
    KopieFuellen(*kopie);
    kopie->Zeilen = Zeilen;
    return kopie;
}

void TDruckSimpel::Zeichnen()
{
    TDruck::Zeichnen();
    SetzeSchrift("Courier New", 16, false);
    // No bottom margin and no second page: lines below the sheet are lost.
    double y = 30;
    for (const std::string& zeile : Zeilen)
        y += TextAusgeben(zeile, links, 15, 195, y);
}
