#pragma once
// A virtual serial line: two ptys joined by socat, each reached through a link of its own.
// One end for the control-centre simulator, the other for the program's input link. The
// simulator's end is held open here, so that socat goes on when a simulator run ends.

#include "prozess.h"

#include <memory>
#include <string>

class TSocatPaar {
public:
    // The links are made in Verzeichnis (with its trailing "/") as "leitstelle" and
    // "programm".
    explicit TSocatPaar(const std::string& Verzeichnis);
    ~TSocatPaar();
    TSocatPaar(const TSocatPaar&) = delete;
    TSocatPaar& operator=(const TSocatPaar&) = delete;

    const std::string& Leitstelle() const { return m_leitstelle; }
    const std::string& Programm() const { return m_programm; }
    // Why the line could not be made (socat missing, no links), UTF-8; empty when it stands.
    const std::string& Mangel() const { return m_mangel; }

private:
    std::string m_leitstelle;
    std::string m_programm;
    std::string m_mangel;
    std::unique_ptr<TKind> m_socat;
    int m_gehalten = -1;
};
