// melvorad: the alarm receiver of the station.

#include "common/benutzerverzeichnis.h"
#include "print/tqtdrucksystem.h"
#include "startpruefung.h"
#include "tapplication.h"
#include "tmainform.h"
#include "twachhund.h"

#include <cstdio>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    SignaleAbfangen();
    for (const std::string& fehler : BenutzerVerzeichnisEinrichten())
        std::fprintf(stderr, "%s\n", fehler.c_str());
    TQtDrucksystem drucksystem;
    TMainForm fenster(drucksystem);
    fenster.show();
    fenster.FormCreate(argc, argv);
    StartPruefungMelden(fenster.Einstellungen.get(), fenster);
    TWachhund wachhund;
    return app.exec();
}
