/*
 * Stores each evaluated dispatch as a pair of files with a common base name, the raw telegram as
 * .txt and its page as .pdf, and reads such a directory back as a list. The .txt file is what
 * makes an entry; the page is optional when reading. The zero-padded time leading the name lets a
 * plain sort by name give order by time.
 */
#include "tarchiv.h"

#include "common/fehler.h"
#include "common/text.h"
#include "print/tqtdrucksystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class TArchivMelder : public TMelder {
public:
    std::string Fehler;
    void Melden(const std::string& Text) override { Fehler = Text; }
};

// Number 12 repeated on 5 March 2024 at 07:08:09 gives "2024-03-05_07-08-09_Nr12_erneut".
std::string DateiName(const TDepesche& D, bool Erneut, TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char name[64];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d_Nr%u%s", t.Jahr, t.Monat, t.Tag,
                  t.Stunde, t.Minute, t.Sekunde, unsigned(D.Nummer), Erneut ? "_erneut" : "");
    return name;
}

} // namespace

void Archivieren(TDruck& Seite, const TDepesche& D, bool Erneut, TDateTime Zeit,
                 const std::string& Verzeichnis)
{
    std::error_code fehler;
    // The error is not checked here: without the directory, opening the text file fails below and
    // raises.
    fs::create_directories(Verzeichnis, fehler);
    const std::string basis = Verzeichnis + DateiName(D, Erneut, Zeit);
    {
        // Written before the page, so the telegram is kept even when the PDF fails.
        std::ofstream text(basis + ".txt", std::ios::binary | std::ios::trunc);
        text << D.Telegramm;
        if (!text.flush())
            throw EFCreateError("Datei \"" + basis + ".txt\" kann nicht erstellt werden. " +
                                SystemGrund(errno));
    }
    // The archive's page is one PDF job; without the file its last report says why.
    TQtDrucksystem pdf(basis + ".pdf");
    TArchivMelder melder;
    Seite.Drucken({"0=1"}, pdf, melder);
    // On failure file_size returns the largest value, not 0, so the error code is tested as well.
    if (fs::file_size(basis + ".pdf", fehler) == 0 || fehler)
        throw EFCreateError("Datei \"" + basis + ".pdf\" kann nicht erstellt werden. " +
                            melder.Fehler);
}

std::vector<TArchivEintrag> ArchivLesen(const std::string& Verzeichnis)
{
    std::vector<TArchivEintrag> eintraege;
    std::error_code fehler;
    // A directory that cannot be opened yields an empty list, not an exception.
    for (const auto& datei : fs::directory_iterator(Verzeichnis, fehler)) {
        if (datei.path().extension() != ".txt")
            continue;
        std::ifstream text(datei.path(), std::ios::binary);
        TArchivEintrag e;
        e.Name = datei.path().stem().string();
        e.Telegramm.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
        e.HatSeite = fs::exists(fs::path(datei.path()).replace_extension(".pdf"));
        eintraege.push_back(std::move(e));
    }
    std::sort(eintraege.begin(), eintraege.end(),
              [](const auto& A, const auto& B) { return A.Name < B.Name; });
    return eintraege;
}
