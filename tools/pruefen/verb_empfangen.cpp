// pruefen empfangen: opens the configured input link as the program does and prints every
// telegram as it completes, with the line's trace collected in "DebugLog.txt" by the
// program's rules. Ends on Ctrl-C or SIGTERM.

#include "ausgabe.h"
#include "common/melder.h"
#include "intake/tleitungen.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

namespace {

// The receiving record and its completion handler, as the main window keeps them.
class TEmpfang {
public:
    TEmpfang(const TEinstellungen& Einstellungen, TMelder& Melder, bool Json)
        : Leitungen(Einstellungen, Melder, [this] { return m_akt.get(); }), m_json(Json)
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
        Ausgeben(DepescheText(Sender, m_json) + (m_json ? "" : "\n"));
        Erneuern(); // frees Sender; ZeichenRein touches it no more
    }

    std::unique_ptr<TDepesche> m_akt;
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
    if (!Aufruf.Argumente.empty()) {
        FehlerAusgeben("Aufruf: melvorad-pruefen empfangen [--json]\n");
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
        empfang.Leitungen.EingangStarten();
        FehlerAusgeben("Warte auf Telegramme auf " + empfang.Leitungen.EingangPort->Geraetepfad() +
                       " (Ende mit Strg-C)\n");
        QCoreApplication::exec();
        empfang.Leitungen.Schliessen();
        return 0;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}
