#pragma once
// The station administrator's check tool: each verb looks at one part of the station's set-up
// with the program's own code, without sending or printing unless that is its job.

#include <memory>
#include <string>
#include <vector>

class QGuiApplication;

struct TAufruf {
    std::vector<std::string> Argumente; // after the verb, options removed, Windows-1252
    // The same arguments as the system gave them: a path stays a path, byte for byte.
    std::vector<std::string> Roh;
    bool Json = false;
};

// Each verb returns the exit code: 0 all well, 1 a finding, 2 an error.
int VerbTelegramm(const TAufruf& Aufruf);
int VerbKarte(const TAufruf& Aufruf);
int VerbKartenvorrat(const TAufruf& Aufruf);
int VerbEmpfangen(const TAufruf& Aufruf);
int VerbSenden(const TAufruf& Aufruf);
int VerbSeite(const TAufruf& Aufruf);
int VerbTestdruck(const TAufruf& Aufruf);
int VerbStichwort(const TAufruf& Aufruf);
int VerbOrt(const TAufruf& Aufruf);
int VerbDateien(const TAufruf& Aufruf);
int VerbArchiv(const TAufruf& Aufruf);
int VerbBericht(const TAufruf& Aufruf);
int VerbMqtt(const TAufruf& Aufruf);
int VerbOsmEinlesen(const TAufruf& Aufruf);

// The Qt application the drawing verbs need (offscreen when there is no display).
std::unique_ptr<QGuiApplication> GuiStarten();
