// pruefen senden CODE: sends the output command for a code on the configured output link,
// exactly as an evaluation does, to try the output device. A line it cannot open ends it at
// once; with --warten it tries again as the program does until the line is free. A line that
// fails on the write ends it with the report; nothing is sent later.

#include "ausgabe.h"
#include "common/melder.h"
#include "common/text.h"
#include "pruefen.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"
#include "warten.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

constexpr int SendeFrist = 5000; // milliseconds until the bytes must have left the port
constexpr int OffenBlick = 50;   // milliseconds between looks whether the line came

// Runs until the link's own attempts have opened it (Ctrl-C ends the tool meanwhile).
void WartenBisOffen(TComPort& Port)
{
    QTimer blick;
    QObject::connect(&blick, &QTimer::timeout, [&] {
        if (Port.Open())
            QCoreApplication::quit();
    });
    blick.start(OffenBlick);
    QCoreApplication::exec();
}

} // namespace

int VerbSenden(const TAufruf& Aufruf)
{
    std::vector<std::string> argumente = Aufruf.Argumente;
    const bool warten = WartenAbnehmen(argumente);
    if (argumente.size() != 1) {
        FehlerAusgeben("Aufruf: melvorad-pruefen senden CODE [--warten]\n");
        return 2;
    }
    const std::string code = argumente[0];
    int argc = 1;
    char name[] = "melvorad-pruefen";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    try {
        const TEinstellungen einstellungen;
        TTerminalMelder melder;
        TLeitungen leitungen(einstellungen, melder, [] { return nullptr; });
        try {
            leitungen.AusgangStarten();
        } catch (const std::exception& E) {
            FehlerAusgeben(FehlerText(E) + "\n");
            if (!warten) {
                FehlerAusgeben(OhneWarten(leitungen));
                return 2;
            }
            FehlerAusgeben("Neuer Versuch alle " + AbstandText(leitungen.Wiederverbinden) +
                           " (Ende mit Strg-C)\n");
            WartenBisOffen(*leitungen.AusgangPort);
        }
        leitungen.ComRaus(AusgangBefehl(code));
        // The line failed on the write (reported already): a one-shot tool sends nothing
        // late, so that a gong never sounds minutes after the try.
        if (leitungen.WartendeBefehle() > 0) {
            FehlerAusgeben("Der Befehl wurde nicht gesendet.\n");
            return 2;
        }
        const std::string geraet = leitungen.AusgangPort->Geraetepfad();
        if (!leitungen.AusgangPort->Ausgesendet(SendeFrist)) {
            FehlerAusgeben(u8"Der Befehl ist nicht vollständig hinausgegangen: "_ansi + geraet +
                           "\n");
            return 2;
        }
        Ausgeben("Gesendet auf " + geraet + ": @0100" + code + " und CR\n");
        return 0;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
