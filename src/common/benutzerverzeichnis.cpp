#include "benutzerverzeichnis.h"

#include "programmverzeichnis.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* Tabellen[] = {"StichwortInfo.txt", "OrtInfo.txt"};

// Copied under a temporary name first, so that a full disk leaves no half table that the
// next start would keep as the station's own.
void TabelleKopieren(const fs::path& Quelle, const fs::path& Ziel, std::vector<std::string>& Fehler)
{
    // Lies beside the target, as "OrtInfo.txt.neu", so the rename stays within one directory and
    // puts the finished table in place in one step. A leftover from an interrupted start is
    // overwritten.
    const fs::path zwischen = Ziel.string() + ".neu";
    std::error_code fehler;
    fs::copy_file(Quelle, zwischen, fs::copy_options::overwrite_existing, fehler);
    if (!fehler)
        fs::rename(zwischen, Ziel, fehler);
    if (fehler) {
        fs::remove(zwischen, fehler);
        Fehler.push_back("Die Beispieltabelle " + Quelle.string() + " lässt sich nicht nach " +
                         Ziel.string() + " kopieren: " + fehler.message());
    }
}

} // namespace

std::vector<std::string> VerzeichnisEinrichten(const fs::path& Verzeichnis,
                                               const fs::path& Beispiele)
{
    std::vector<std::string> meldungen;
    std::error_code fehler;
    const bool neu = fs::create_directories(Verzeichnis, fehler);
    if (fehler) {
        meldungen.push_back("Das Programmverzeichnis " + Verzeichnis.string() +
                            " lässt sich nicht anlegen: " + fehler.message());
        return meldungen;
    }
    // Dispatches and the monitor's token live here: the user's alone when new; an older one
    // keeps what its group may, and loses what everyone may.
    fs::permissions(Verzeichnis, neu ? fs::perms::owner_all : fs::perms::others_all,
                    neu ? fs::perm_options::replace : fs::perm_options::remove, fehler);
    if (fehler)
        meldungen.push_back("Die Rechte des Programmverzeichnisses " + Verzeichnis.string() +
                            " lassen sich nicht setzen: " + fehler.message());
    for (const char* tabelle : Tabellen) {
        const fs::path ziel = Verzeichnis / tabelle;
        if (fs::exists(fs::symlink_status(ziel, fehler)))
            continue;
        TabelleKopieren(Beispiele / tabelle, ziel, meldungen);
    }
    return meldungen;
}

std::vector<std::string> BenutzerVerzeichnisEinrichten()
{
    // A directory chosen through the environment is left alone; an empty value counts as not set.
    if (const char* env = std::getenv("MELVORAD_DIR"); env && *env)
        return {};
    const fs::path ordner = LaufendesProgramm().parent_path();
    if (!PaketOrdner(ordner))
        return {};
    // From a program in /usr/bin this leads to /usr/share/melvorad/beispiel.
    return VerzeichnisEinrichten(BenutzerVerzeichnis(),
                                 ordner.parent_path() / "share" / "melvorad" / "beispiel");
}
