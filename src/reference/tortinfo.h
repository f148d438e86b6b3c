#pragma once
// The place table: hints, approach and hydrants for the streets of the station's towns,
// read once from "OrtInfo.txt", with spelling-tolerant names and house-number ranges.

#include <string>

// The three texts of a place lookup; empty when nothing matches.
struct TOrtErgebnis {
    std::string Hinweise;
    std::string Anfahrt;
    std::string Hydranten;
};
