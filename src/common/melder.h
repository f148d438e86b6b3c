#pragma once
// The operator report as the parts below the main window see it: a text, or an exception
// formatted as "%s: \"%s\"". The main window implements it (event log, beep, status line);
// tests use a recording one.

#include "fehler.h"

#include <string>

class TMelder {
public:
    virtual ~TMelder() = default;
    virtual void Melden(const std::string& Text) = 0;
    void FehlerMelden(const std::exception& E) { Melden(FehlerText(E)); }
};
