// melvorad-leitstelle: the control centre's alerting equipment on the far end of the input
// line, for trying a station without the real one.

#include "aufruf.h"
#include "common/fehler.h"
#include "common/text.h"
#include "ttaktleitung.h"

#include <iostream>
#include <memory>

namespace {

// Used for wrong calls and for failures while sending alike; success and --help give 0.
constexpr int Fehlerstatus = 2;

void Senden(const TAuftrag& Auftrag, const std::vector<TSendung>& Sendungen)
{
    std::unique_ptr<TTaktLeitung> leitung;
    // The pointer stays null with --anzeigen, and the checks on it below separate showing from
    // sending.
    if (!Auftrag.Anzeigen)
        leitung = std::make_unique<TTaktLeitung>(Auftrag.Geraet, Auftrag.Baud);
    std::uint32_t nummer = Auftrag.Nummer.value_or(StartNummer());
    for (std::size_t i = 0; i < Sendungen.size(); ++i) {
        const std::string text = Telegramm(Auftrag, Sendungen[i], nummer);
        if (leitung) {
            // The gap lies between telegrams, so there is none before the first.
            if (i > 0)
                leitung->Pause(Auftrag.Abstand);
            // Appends a real NUL byte, which ends the telegram on the line.
            leitung->Senden(text + '\0');
        }
        std::cout << (leitung ? "Gesendet: " : "") << AnsiZuUtf8(text) << std::endl;
    }
    if (leitung)
        leitung->Abwarten();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const TAuftrag auftrag = AufrufLesen(argc, argv);
        if (auftrag.Hilfe) {
            std::cout << HilfeText();
            return 0;
        }
        // The telegrams are collected before Senden opens the device, so an unreadable file is
        // reported without touching the line.
        Senden(auftrag, Sendungen(auftrag));
        return 0;
    } catch (const EAufrufFehler& E) {
        std::cerr << AnsiZuUtf8(E.Message()) << "\nmelvorad-leitstelle --help zeigt alle Optionen."
                  << std::endl;
    } catch (const std::exception& E) {
        std::cerr << AnsiZuUtf8(FehlerText(E)) << std::endl;
    }
    return Fehlerstatus;
}
