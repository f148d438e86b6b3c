// pruefen empfangen: opens the configured input link as the program does and prints every
// telegram as it completes, with the line's trace collected in "DebugLog.txt" by the
// program's rules. Ends on Ctrl-C or SIGTERM. A line it cannot open, or that fails, ends it
// at once, so that a forgotten tool never takes the line from the program; with --warten it
// tries again as the program does.

#include "ausgabe.h"
#include "common/melder.h"
#include "pruefen.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"
#include "warten.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

namespace {

// The receiving record and its completion handler, as the main window keeps them.
class TEmpfang {
public:
    TEmpfang(const TEinstellungen& Einstellungen, TMelder& Melder, bool Json)
        : Leitungen(Einstellungen, Melder, [this] { return m_akt.get(); }),
          m_einstellungen(Einstellungen), m_json(Json)
    {
        Erneuern();
    }
    TLeitungen Leitungen;

private:
    void Erneuern()
    {
        m_akt = std::make_unique<TDepesche>();
        m_akt->OnDepescheKomplett = [this](TDepesche& Sender) { Komplett(Sender); };
    }
    void Komplett(TDepesche& Sender)
    {
        Leitungen.DebugLogGemeldet();
        Sender.OnDepescheKomplett = nullptr;
        DepescheAusgeben(Sender, m_einstellungen, m_json);
        if (!m_json)
            Ausgeben("\n"); // a blank line between two records
        Erneuern();         // frees Sender; ZeichenRein touches it no more
    }

    std::unique_ptr<TDepesche> m_akt;
    const TEinstellungen& m_einstellungen;
    bool m_json = false;
};

// A signal only writes a byte; the event loop notices it and ends.
int Weckrohr[2] = {-1, -1};

void SignalEmpfangen(int)
{
    const char zeichen = 1;
    [[maybe_unused]] const ssize_t n = ::write(Weckrohr[1], &zeichen, 1);
}

} // namespace

int VerbEmpfangen(const TAufruf& Aufruf)
{
    std::vector<std::string> argumente = Aufruf.Argumente;
    const bool warten = WartenAbnehmen(argumente);
    if (!argumente.empty()) {
        FehlerAusgeben("Aufruf: melvorad-pruefen empfangen [--json] [--warten]\n");
        return 2;
    }
    int argc = 1;
    char name[] = "melvorad-pruefen";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    if (::pipe(Weckrohr) != 0) {
        FehlerAusgeben("Interner Fehler: kein Signalrohr\n");
        return 2;
    }
    QSocketNotifier wecker(Weckrohr[0], QSocketNotifier::Read);
    QObject::connect(&wecker, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SignalEmpfangen);
    try {
        const TEinstellungen einstellungen;
        TTerminalMelder melder;
        TEmpfang empfang(einstellungen, melder, Aufruf.Json);
        TLeitungen& leitungen = empfang.Leitungen;
        leitungen.EingangStarten();
        TComPort& port = *leitungen.EingangPort;
        if (!port.Open() && !warten) {
            leitungen.Schliessen();
            FehlerAusgeben(OhneWarten(leitungen));
            return 2;
        }
        int ergebnis = 0;
        if (!warten) {
            port.OnLeitungsFehler = [&, alt = port.OnLeitungsFehler](TComPort& Port,
                                                                     const std::string& Grund) {
                alt(Port, Grund);
                FehlerAusgeben(OhneWarten(leitungen));
                ergebnis = 2;
                QCoreApplication::quit();
            };
        }
        FehlerAusgeben("Warte auf Telegramme auf " + port.Geraetepfad() + " (Ende mit Strg-C)\n");
        QCoreApplication::exec();
        leitungen.Schliessen();
        return ergebnis;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
