// pruefen senden CODE: sends the output command for a code on the configured output link,
// exactly as an evaluation does, to try the output device.

#include "ausgabe.h"
#include "common/melder.h"
#include "intake/tleitungen.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <QCoreApplication>

namespace {

constexpr int SendeFrist = 5000; // milliseconds until the bytes must have left the port

} // namespace

int VerbSenden(const TAufruf& Aufruf)
{
    if (Aufruf.Argumente.size() != 1) {
        FehlerAusgeben("Aufruf: melvorad-pruefen senden CODE\n");
        return 2;
    }
    int argc = 1;
    char name[] = "melvorad-pruefen";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    try {
        const TEinstellungen einstellungen;
        TTerminalMelder melder;
        TLeitungen leitungen(einstellungen, melder, [] { return nullptr; });
        leitungen.AusgangStarten();
        leitungen.ComRaus(AusgangBefehl(Aufruf.Argumente[0]));
        const std::string geraet = leitungen.AusgangPort->Geraetepfad();
        if (!leitungen.AusgangPort->Ausgesendet(SendeFrist)) {
            FehlerAusgeben("Der Befehl ist nicht vollst\xE4ndig hinausgegangen: " + geraet + "\n");
            return 2;
        }
        Ausgeben("Gesendet auf " + geraet + ": @0100" + Aufruf.Argumente[0] + " und CR\n");
        return 0;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
