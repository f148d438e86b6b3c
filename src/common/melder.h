#pragma once
// The operator report as the parts below the main window see it: a text, or an exception
// formatted as "%s: \"%s\"". The main window implements it (event log, beep, status line);
// tests use a recording one.

#include "fehler.h"

#include <string>
#include <vector>

class TMelder {
public:
    virtual ~TMelder() = default;
    virtual void Melden(const std::string& Text) = 0;
    void FehlerMelden(const std::exception& E) { Melden(FehlerText(E)); }
};

// Reports kept to be given later, in their order: for work done on another thread or ahead of
// the moment its reports belong to.
class TMeldungsPuffer : public TMelder {
public:
    std::vector<std::string> Texte;
    void Melden(const std::string& Text) override { Texte.push_back(Text); }
    void Weitergeben(TMelder& Ziel) const
    {
        for (const std::string& text : Texte)
            Ziel.Melden(text);
    }
};
