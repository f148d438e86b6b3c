#include "tarchiv.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"
#include "drucker/tqtdrucksystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// More alarms with one name in one second than any station sees; beyond it something is
// wrong with the directory.
constexpr int GroessterZaehler = 1000;

class TArchivMelder : public TMelder {
public:
    std::string Fehler;
    void Melden(const std::string& Text) override { Fehler = Text; }
};

std::string DateiName(const TDepesche& D, bool Erneut, TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char name[80];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d_Nr%u%s%s", t.Jahr, t.Monat,
                  t.Tag, t.Stunde, t.Minute, t.Sekunde, unsigned(D.Nummer),
                  D.VonHand ? "_hand" : "", Erneut ? "_erneut" : "");
    return name;
}

// The path with Anhang put at the end of its name: "-2", ".pdf".
fs::path Mit(fs::path Pfad, const std::string& Anhang)
{
    Pfad += Anhang;
    return Pfad;
}

// A name's text file made new, never one that is there: the name is this alarm's alone.
// Returns the path without extension and the open file.
std::pair<fs::path, TDeskriptor> NameBelegen(const fs::path& Basis)
{
    for (int zaehler = 1; zaehler <= GroessterZaehler; ++zaehler) {
        const fs::path name = zaehler == 1 ? Basis : Mit(Basis, "-" + std::to_string(zaehler));
        std::error_code fehler;
        if (fs::exists(Mit(name, ".pdf"), fehler))
            continue;
        TDeskriptor datei =
            DateiOeffnen(Mit(name, ".txt"), O_WRONLY | O_CREAT | O_EXCL, fehler, 0644);
        if (!fehler)
            return {name, std::move(datei)};
        if (fehler.value() != EEXIST)
            throw DateiErstellenFehler(Mit(name, ".txt"), fehler.value());
    }
    throw DateiErstellenFehler(Mit(Basis, ".txt"), "Mehr als " + std::to_string(GroessterZaehler) +
                                                       " Alarme mit diesem Namen");
}

// A telegram's file written only in part (a full disk) goes again: a record that is there is
// whole.
void TelegrammSchreiben(TDeskriptor Datei, const std::string& Telegramm, const fs::path& Pfad)
{
    if (const std::error_code fehler = Datei.SchreibenUndSchliessen(Telegramm)) {
        ::unlink(Pfad.c_str());
        throw DateiErstellenFehler(Pfad, fehler.value());
    }
}

// The directories whose archive failed at its last alarm. The archive is written beside the
// printers, so under a lock.
class TStoerungen {
public:
    // Records the outcome; returns whether the directory had failed already.
    bool Setzen(const fs::path& Verzeichnis, bool Gestoert)
    {
        const std::lock_guard<std::mutex> sperre(m_sperre);
        const bool vorher = m_gestoert.count(Verzeichnis.native()) > 0;
        if (Gestoert)
            m_gestoert.insert(Verzeichnis.native());
        else
            m_gestoert.erase(Verzeichnis.native());
        return vorher;
    }

private:
    std::mutex m_sperre;
    std::set<std::string> m_gestoert;
};

TStoerungen& Stoerungen()
{
    static TStoerungen stoerungen;
    return stoerungen;
}

// Whether the file is a PDF written to its end: its last bytes hold "%%EOF".
bool PdfGanz(const fs::path& Datei)
{
    std::error_code fehler;
    const std::string inhalt = DateiLesen(Datei, fehler);
    if (fehler || inhalt.rfind("%PDF", 0) != 0)
        return false;
    return inhalt.find("%%EOF", inhalt.size() > 32 ? inhalt.size() - 32 : 0) != std::string::npos;
}

std::string Schreiben(TDruck& Seite, const TDepesche& D, bool Erneut, TDateTime Zeit,
                      const fs::path& Verzeichnis)
{
    std::error_code fehler;
    fs::create_directories(Verzeichnis, fehler);
    auto [basis, datei] = NameBelegen(Verzeichnis / DateiName(D, Erneut, Zeit));
    TelegrammSchreiben(std::move(datei), D.Telegramm, Mit(basis, ".txt"));
    // The archive's page is one PDF job; without the file its last report says why.
    const fs::path seite = Mit(basis, ".pdf");
    TQtDrucksystem pdf(seite);
    TArchivMelder melder;
    Seite.Drucken({"0=1"}, pdf, melder);
    // A page cut short (a disk that ran full while Qt wrote it) is no record either.
    if (!PdfGanz(seite)) {
        fs::remove(seite, fehler);
        throw DateiErstellenFehler(seite, melder.Fehler.empty()
                                              ? std::string(u8"Die Seite ist unvollständig"_ansi)
                                              : melder.Fehler);
    }
    return seite.filename().string();
}

// The time in an archive name "yyyy-mm-dd_hh-nn-ss_Nr..."; none for any other name.
std::optional<TDateTime> NamensZeit(const std::string& Name)
{
    TZeitTeile t{};
    char rest = 0;
    if (std::sscanf(Name.c_str(), "%4d-%2d-%2d_%2d-%2d-%2d_N%c", &t.Jahr, &t.Monat, &t.Tag,
                    &t.Stunde, &t.Minute, &t.Sekunde, &rest) != 7 ||
        rest != 'r')
        return std::nullopt;
    return KodiereZeit(t);
}

// Oldest first: by name, and "-10" after "-9" among the names of one second.
std::tuple<std::string, long> Reihenfolge(const std::string& Name)
{
    const std::size_t strich = Name.rfind('-');
    if (strich == std::string::npos || strich + 1 == Name.size() ||
        Name.find_first_not_of("0123456789", strich + 1) != std::string::npos)
        return {Name, 1};
    return {Name.substr(0, strich), std::stol(Name.substr(strich + 1))};
}

} // namespace

std::string Archivieren(TDruck& Seite, const TDepesche& D, bool Erneut, TDateTime Zeit,
                        const fs::path& Verzeichnis)
{
    std::string name;
    try {
        name = Schreiben(Seite, D, Erneut, Zeit, Verzeichnis);
    } catch (const std::exception& E) {
        if (!Stoerungen().Setzen(Verzeichnis, true))
            throw;
        std::fprintf(stderr, "Nicht archiviert: %s\n", AnsiZuUtf8(FehlerText(E)).c_str());
        return {};
    }
    Stoerungen().Setzen(Verzeichnis, false);
    return name;
}

std::size_t ArchivBegrenzen(const fs::path& Verzeichnis, const TArchivGrenzen& Grenzen,
                            TDateTime Jetzt)
{
    if (Grenzen.Aus())
        return 0;
    struct TAlarmDateien {
        std::string Name;
        TDateTime Zeit = 0;
        std::uint64_t Bytes = 0;
        std::vector<fs::path> Dateien;
    };
    std::map<std::tuple<std::string, long>, TAlarmDateien> alarme; // oldest first
    std::uint64_t gesamt = 0;
    std::error_code fehler;
    for (const auto& datei : fs::directory_iterator(Verzeichnis, fehler)) {
        const std::string endung = datei.path().extension().string();
        if (endung != ".txt" && endung != ".pdf")
            continue;
        const std::string name = datei.path().stem().string();
        const auto zeit = NamensZeit(name);
        if (!zeit)
            continue;
        std::error_code ohneGroesse;
        const std::uint64_t bytes = datei.file_size(ohneGroesse);
        TAlarmDateien& a = alarme[Reihenfolge(name)];
        a.Name = name;
        a.Zeit = *zeit;
        a.Bytes += ohneGroesse ? 0 : bytes;
        a.Dateien.push_back(datei.path());
        gesamt += ohneGroesse ? 0 : bytes;
    }
    const TDateTime grenze = Grenzen.Tage > 0 ? Jetzt - Grenzen.Tage : -1e9;
    std::size_t geloescht = 0;
    std::exception_ptr erster;
    for (auto a = alarme.begin(); a != alarme.end() && std::next(a) != alarme.end(); ++a) {
        const bool zuAlt = a->second.Zeit < grenze;
        const bool zuViel = Grenzen.Bytes > 0 && gesamt > Grenzen.Bytes;
        if (!zuAlt && !zuViel)
            break;
        for (const fs::path& datei : a->second.Dateien)
            if (::unlink(datei.c_str()) != 0 && errno != ENOENT && !erster)
                erster = std::make_exception_ptr(DateiEAFehler(datei, u8"gelöscht"_ansi, errno));
        gesamt -= a->second.Bytes;
        ++geloescht;
    }
    if (erster)
        std::rethrow_exception(erster);
    return geloescht;
}

std::vector<TArchivEintrag> ArchivLesen(const fs::path& Verzeichnis)
{
    std::vector<TArchivEintrag> eintraege;
    std::error_code fehler;
    for (const auto& datei : fs::directory_iterator(Verzeichnis, fehler)) {
        if (datei.path().extension() != ".txt")
            continue;
        TArchivEintrag e;
        e.Name = datei.path().stem().string();
        std::error_code unlesbar; // such a file shows as an empty telegram
        e.Telegramm = DateiLesen(datei.path(), unlesbar);
        e.HatSeite = fs::exists(fs::path(datei.path()).replace_extension(".pdf"));
        eintraege.push_back(std::move(e));
    }
    std::sort(eintraege.begin(), eintraege.end(), [](const auto& A, const auto& B) {
        return Reihenfolge(A.Name) < Reihenfolge(B.Name);
    });
    return eintraege;
}
