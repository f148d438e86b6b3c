#pragma once
// The keyword table: what the station has written down for each dispatch keyword of the
// control centre (message, turn-out order, output code), read once from
// "StichwortInfo.txt".

#include <string>

// One row of the keyword table.
struct TStichwortElement {
    std::string Stichwort;
    std::string AusgangCode;
    std::string Ausrueckeordnung;
    std::string Meldung;
};
