/*
 * Turns the set-up assistant's choices into edits of the settings file and shows beforehand which
 * lines they touch. The preview runs the same Anwenden on a temporary copy, reads the result back
 * and compares it with the original, so both paths follow one set of rules. The password takes a
 * separate route into a file of its own.
 */
#include "einrichtungsdatei.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"
#include "settings/tdruckereintrag.h"
#include "settings/tprofildatei.h"

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* AbschnittDrucker = "Drucker";
constexpr const char* AbschnittDruckerNamen = "DruckerNamen";

// Entry i and name i belong to the same key i of their two sections. Equality covers both, so a
// queue that kept its index but got another name makes the list a changed one.
struct TListe {
    std::vector<std::string> Eintraege;
    std::vector<std::string> Namen;
    bool operator==(const TListe&) const = default;
};

// The list as the file holds it, up to its first gap, as loading reads it.
TListe ListeDerDatei(const TProfilDatei& Ini)
{
    TListe liste;
    // Keys 0, 1 and 3 give a list of two, as the missing 2 ends it. A missing name is kept as
    // empty instead, so both vectors stay equally long.
    for (int i = 0;; ++i) {
        std::string eintrag = Ini.LiesText(AbschnittDrucker, std::to_string(i), "");
        if (eintrag.empty())
            break;
        liste.Eintraege.push_back(std::move(eintrag));
        liste.Namen.push_back(Ini.LiesText(AbschnittDruckerNamen, std::to_string(i), ""));
    }
    return liste;
}

TListe GewaehlteListe(const std::vector<TEinrichtung::TDrucker>& Drucker)
{
    TListe liste;
    for (const auto& d : Drucker) {
        liste.Eintraege.push_back(TDruckerEintrag(d.Index, d.Kopien).Text());
        liste.Namen.push_back(d.Name);
    }
    return liste;
}

void DruckerAnwenden(TProfilDatei& Ini, const std::vector<TEinrichtung::TDrucker>& Drucker)
{
    const TListe gewaehlt = GewaehlteListe(Drucker);
    if (ListeDerDatei(Ini) == gewaehlt)
        return;
    // Both sections go first: a list cut from three printers to one would otherwise leave keys 1
    // and 2 behind, and loading would read on into them.
    Ini.LoescheAbschnitt(AbschnittDrucker);
    Ini.LoescheAbschnitt(AbschnittDruckerNamen);
    for (std::size_t i = 0; i < gewaehlt.Eintraege.size(); ++i)
        Ini.SchreibeText(AbschnittDrucker, std::to_string(i), gewaehlt.Eintraege[i]);
    for (std::size_t i = 0; i < gewaehlt.Namen.size(); ++i)
        Ini.SchreibeText(AbschnittDruckerNamen, std::to_string(i), gewaehlt.Namen[i]);
}

// "a\r\n\nb\n" gives "a", "" and "b": blank lines count, the final line break adds none.
std::vector<std::string> Zeilen(const std::string& Text)
{
    std::vector<std::string> zeilen;
    std::size_t anfang = 0;
    while (anfang < Text.size()) {
        std::size_t ende = Text.find('\n', anfang);
        if (ende == std::string::npos)
            ende = Text.size();
        std::string zeile = Text.substr(anfang, ende - anfang);
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.pop_back();
        zeilen.push_back(std::move(zeile));
        anfang = ende + 1;
    }
    return zeilen;
}

std::vector<std::string> DateiZeilen(const std::filesystem::path& Pfad)
{
    std::error_code fehler;
    const std::string bytes = DateiLesen(Pfad, fehler);
    return fehler ? std::vector<std::string>{} : Zeilen(DateiText(bytes).Text);
}

} // namespace

void TEinrichtung::Setze(std::string Abschnitt, std::string Schluessel, std::string Wert)
{
    Werte.push_back({std::move(Abschnitt), std::move(Schluessel), std::move(Wert)});
}

void Anwenden(TProfilDatei& Ini, const TEinrichtung& Einrichtung)
{
    // A missing key reads as empty, so an empty value adds no line.
    for (const auto& w : Einrichtung.Werte)
        if (Ini.Wert(w.Abschnitt, w.Schluessel).value_or("") != w.Wert)
            Ini.SchreibeText(w.Abschnitt, w.Schluessel, w.Wert);
    if (Einrichtung.Drucker)
        DruckerAnwenden(Ini, *Einrichtung.Drucker);
}

std::vector<bool> GeaenderteZeilen(const std::vector<std::string>& Alt,
                                   const std::vector<std::string>& Neu)
{
    // A longest common subsequence over a settings file of a few hundred lines.
    const std::size_t n = Alt.size(), m = Neu.size();
    // l[i][j] is the length of the longest run common to Alt from i and Neu from j. The extra row
    // and column of zeros stand for an exhausted side.
    std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            l[i][j] = Alt[i] == Neu[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    std::vector<bool> geaendert(m, true);
    // Alt a, b, c and Neu a, x, c: a matches, b is skipped on a tie (1 against 1), x is passed
    // over still marked, c matches, giving false, true, false. Lines of Neu left when Alt runs out
    // stay marked.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (Alt[i] == Neu[j]) {
            geaendert[j] = false;
            ++i, ++j;
        } else if (l[i + 1][j] >= l[i][j + 1])
            ++i;
        else
            ++j;
    }
    return geaendert;
}

TVorschau Vorschau(const std::filesystem::path& IniDatei, const TEinrichtung& Einrichtung)
{
    TVorschau vorschau;
    vorschau.Neuanlage = !std::filesystem::exists(IniDatei);
    vorschau.Alt = DateiZeilen(IniDatei);
    // Declared before ini, so the directory with the copy is removed only after ini is gone.
    QTemporaryDir ort;
    if (!ort.isValid())
        throw EFCreateError(u8"Für die Vorschau lässt sich kein Verzeichnis anlegen"_ansi);
    const std::filesystem::path kopie = QStringZuPfad(ort.path()) / "Einstellungen.ini";
    if (!vorschau.Neuanlage)
        std::filesystem::copy_file(IniDatei, kopie);
    TProfilDatei ini(kopie);
    Anwenden(ini, Einrichtung);
    vorschau.Kodierung = KodierungsName(ini.Kodierung());
    vorschau.Neu = DateiZeilen(kopie);
    vorschau.Geaendert = GeaenderteZeilen(vorschau.Alt, vorschau.Neu);
    return vorschau;
}

void PasswortDateiSchreiben(const std::filesystem::path& Pfad, const std::string& Passwort)
{
    // The mode given to open counts only for a new file, so fchmod narrows an existing one before
    // the first byte is written.
    const int fd = ::open(Pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool gut = fd >= 0 && ::fchmod(fd, 0600) == 0;
    for (std::size_t geschrieben = 0; gut && geschrieben < Passwort.size();) {
        const ssize_t n = ::write(fd, Passwort.data() + geschrieben, Passwort.size() - geschrieben);
        if (n < 0 && errno == EINTR)
            continue;
        gut = n > 0;
        geschrieben += gut ? std::size_t(n) : 0;
    }
    // Taken before close, which may overwrite errno.
    const int fehler = gut ? 0 : errno;
    if (fd >= 0 && ::close(fd) != 0 && gut)
        gut = false;
    if (!gut)
        throw EFCreateError("Die Passwortdatei " + PfadText(Pfad) +
                            " kann nicht geschrieben werden: " + std::strerror(fehler));
}
