// The settings file: TProfilDatei reading it and TEinstellungen::Laden taking the values.
// A file that loads must survive Speichern: loaded again, it gives the same settings, up to
// the CR that a written value cannot hold.

#include "common/fehler.h"
#include "fuzzhilfe.h"
#include "settings/teinstellungen.h"
#include "settings/tprofildatei.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

constexpr const char* IniName = "Einstellungen.ini";

std::string OhneCr(std::string Text)
{
    std::replace(Text.begin(), Text.end(), '\r', ' ');
    return Text;
}

// Loading raises only errors of ours; anything else escapes and stops the fuzzer.
bool Geladen(const std::exception_ptr& Fehler)
{
    if (!Fehler)
        return true;
    try {
        std::rethrow_exception(Fehler);
    } catch (const Exception&) {
        return false;
    }
}

void GleichGeladen(const TEinstellungen& A, const TEinstellungen& B)
{
    Sicher(OhneCr(A.Feuerwehr) == B.Feuerwehr, "Feuerwehr bleibt");
    Sicher(A.BildDPI == B.BildDPI && A.ReadTimeout == B.ReadTimeout &&
               A.ConnectTimeout == B.ConnectTimeout && A.KarteAn == B.KarteAn &&
               A.NichtWendborgZoom == B.NichtWendborgZoom,
           "Zahlen bleiben");
    Sicher(A.Eingang == B.Eingang && A.Ausgang == B.Ausgang, "Leitungen bleiben");
    Sicher(A.KarteSuchHost == B.KarteSuchHost && A.KarteBildHost == B.KarteBildHost,
           "Kartenhosts bleiben");
    Sicher(A.Drucker.size() == B.Drucker.size(), "Druckerliste bleibt");
    for (std::size_t i = 0; i < A.Drucker.size(); ++i)
        Sicher(OhneCr(A.Drucker[i]) == B.Drucker[i], "Drucker bleibt");
}

// Lookups of names taken from the file itself: each line as section, key and both halves.
void Nachschlagen(const std::string& Inhalt, const std::string& Pfad)
{
    const TProfilDatei ini(Pfad);
    std::size_t anfang = 0;
    for (int n = 0; anfang < Inhalt.size() && n < 64; ++n) {
        const std::size_t ende = std::min(Inhalt.find('\n', anfang), Inhalt.size());
        const std::string zeile = Inhalt.substr(anfang, ende - anfang);
        const std::size_t gleich = zeile.find('=');
        const std::string links = zeile.substr(0, gleich);
        const std::string rechts = gleich == std::string::npos ? "" : zeile.substr(gleich + 1);
        (void)ini.LiesText(links, rechts, "");
        (void)ini.LiesZahl("QMX", links, 0);
        (void)ini.LiesSchalter(rechts, links, false);
        anfang = ende + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    const TFuzzVerzeichnis& verzeichnis = TFuzzVerzeichnis::Eines();
    const std::string inhalt(reinterpret_cast<const char*>(Daten), Groesse);
    verzeichnis.Schreiben(IniName, inhalt);
    Nachschlagen(inhalt, verzeichnis.Datei(IniName));

    std::exception_ptr fehler;
    TEinstellungen einstellungen(verzeichnis.Pfad(), fehler);
    if (!Geladen(fehler))
        return 0;
    einstellungen.Speichern();
    std::exception_ptr nochmal;
    const TEinstellungen wieder(verzeichnis.Pfad(), nochmal);
    Sicher(!nochmal, "gespeicherte Einstellungen laden wieder");
    GleichGeladen(einstellungen, wieder);
    return 0;
}
