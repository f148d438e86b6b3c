// melvorad: the alarm receiver of the station.

#include "print/tqtdrucksystem.h"
#include "tapplication.h"
#include "tmainform.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    SignaleAbfangen();
    TQtDrucksystem drucksystem;
    TMainForm fenster(drucksystem);
    fenster.show();
    fenster.FormCreate(argc, argv);
    return app.exec();
}
