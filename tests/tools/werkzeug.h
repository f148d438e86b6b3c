#pragma once
// Runs melvorad-pruefen with arguments and standard input, and collects what it prints.

#include <string>
#include <vector>

struct TLauf {
    int Status = -1;
    std::string Ausgabe; // standard output
    std::string Fehler;  // standard error
};

TLauf Pruefen(const std::vector<std::string>& Argumente, const std::string& Eingabe = {});
