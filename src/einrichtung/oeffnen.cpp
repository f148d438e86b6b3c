/*
 * Decides whether the set-up assistant opens and gathers what it starts from. AssistentBeimStart
 * gives the yes or no at a start; AssistentTeile copies settings, towns and test code into a value
 * that AssistentOeffnen moves into the new window. The locks are checked before the window is
 * made, so a refusal leaves nothing behind.
 */
#include "oeffnen.h"

#include "common/text.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"

#include <cstdlib>
#include <cstring>

bool AssistentBeimStart(const TEinstellungen& Einstellungen)
{
    const char* aus = std::getenv(OhneAssistentVariable);
    std::error_code fehler;
    // exists() sets fehler before it is read here: if the path cannot be examined, the assistant
    // stays closed. Only the exact value "1" suppresses it.
    return !(aus && std::strcmp(aus, "1") == 0) &&
           !std::filesystem::exists(Einstellungen.IniDatei, fehler) && !fehler;
}

TAssistentTeile AssistentTeile(const TEinstellungen& Einstellungen,
                               const TStichwortInfo* StichwortInfo, const TOrtInfo* OrtInfo)
{
    TAssistentTeile teile;
    teile.IniDatei = Einstellungen.IniDatei;
    teile.LaufendeEinheit = Einstellungen.EigeneEinheit;
    teile.Protokoll = Einstellungen.FehlerLogDatei;
    teile.LaufenderMonitor = Einstellungen.Monitor.Port;
    // Either table may be null; its part then keeps its default.
    if (OrtInfo)
        teile.Orte = OrtInfo->OrtNamen;
    if (StichwortInfo)
        if (const TStichwortElement* probe = StichwortInfo->Finde(ProbeStichwort))
            teile.ProbeCode = probe->AusgangCode;
    return teile;
}

TAssistent* AssistentOeffnen(const TEinstellungen& Einstellungen, TAssistentTeile Teile,
                             QWidget* Eltern)
{
    std::error_code fehler;
    // Both refusals need an existing file, so a new station gets in without /setup.
    if (std::filesystem::exists(Einstellungen.IniDatei, fehler)) {
        if (!Einstellungen.Ladefehler().empty())
            throw EEinrichtungGesperrt(
                PfadText(Einstellungen.IniDatei) +
                u8" wurde beim Start nicht vollständig gelesen; der Einrichtungsassistent "
                u8"öffnet erst, wenn die Datei berichtigt und Melvorad neu gestartet ist"_ansi);
        if (Einstellungen.Gesperrt)
            throw EEinrichtungGesperrt(
                u8"Der Einrichtungsassistent ist gesperrt: Melvorad mit /setup starten "
                u8"(Menüeintrag „Melvorad einrichten“)"_ansi);
    }
    auto* assistent = new TAssistent(std::move(Teile), Eltern);
    assistent->setAttribute(Qt::WA_DeleteOnClose);
    assistent->open();
    return assistent;
}
