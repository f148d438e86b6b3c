#include "tarchiv.h"

#include "common/datei.h"
#include "drucker/tqtdrucksystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <tuple>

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

void TelegrammSchreiben(TDeskriptor Datei, const std::string& Telegramm, const fs::path& Pfad)
{
    if (const std::error_code fehler = Datei.SchreibenUndSchliessen(Telegramm))
        throw DateiErstellenFehler(Pfad, fehler.value());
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
    std::error_code fehler;
    fs::create_directories(Verzeichnis, fehler);
    auto [basis, datei] = NameBelegen(Verzeichnis / DateiName(D, Erneut, Zeit));
    TelegrammSchreiben(std::move(datei), D.Telegramm, Mit(basis, ".txt"));
    // The archive's page is one PDF job; without the file its last report says why.
    const fs::path seite = Mit(basis, ".pdf");
    TQtDrucksystem pdf(seite);
    TArchivMelder melder;
    Seite.Drucken({"0=1"}, pdf, melder);
    if (fs::file_size(seite, fehler) == 0 || fehler)
        throw DateiErstellenFehler(seite, melder.Fehler);
    return seite.filename().string();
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
