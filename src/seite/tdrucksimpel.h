#pragma once
// A page of free text lines under the header: the welcome page, and the call-back page for a
// dispatch to another unit. A line of one blank leaves an empty line.

#include "tdruck.h"

#include <string>
#include <vector>

class TDruckSimpel : public TDruck {
public:
    explicit TDruckSimpel(std::int32_t BildDPI) : TDruck(BildDPI) {}

    std::vector<std::string> Zeilen; // Windows-1252, drawn in this order

    std::unique_ptr<TDruck> Kopie() const override;

protected:
    void Zeichnen() override;
};
