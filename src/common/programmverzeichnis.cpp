/*
 * Settles the program's directory by rule: ProgrammVerzeichnis finds the running executable and
 * hands its path to ProgrammVerzeichnisZu, which tries the environment, then the packaged case,
 * then the executable's own directory. Umgebung returns an unset variable as empty, so an empty
 * MELVORAD_DIR counts as not set.
 */
#include "programmverzeichnis.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path MitSchraegstrich(fs::path Verzeichnis)
{
    if (!Verzeichnis.native().ends_with('/'))
        Verzeichnis += "/";
    return Verzeichnis;
}

std::string Umgebung(const char* Name)
{
    const char* wert = std::getenv(Name);
    return wert ? wert : "";
}

} // namespace

bool PaketOrdner(const std::filesystem::path& Ordner)
{
    // "/usr/bin" and "/opt/usr/bin" match, "/usr/local/bin" does not. A trailing slash would make
    // filename() empty and the test fail.
    return Ordner.filename() == "bin" && Ordner.parent_path().filename() == "usr";
}

fs::path BenutzerVerzeichnis()
{
    fs::path daten = Umgebung("XDG_DATA_HOME");
    // An unset, empty or relative XDG_DATA_HOME falls back to the home directory, taken from the
    // password database when HOME is empty.
    if (!daten.is_absolute()) {
        std::string heim = Umgebung("HOME");
        if (heim.empty())
            if (const passwd* benutzer = ::getpwuid(::getuid()); benutzer && benutzer->pw_dir)
                heim = benutzer->pw_dir;
        daten = MitSchraegstrich(heim) / ".local/share";
    }
    return MitSchraegstrich(daten) / "melvorad/";
}

fs::path ProgrammVerzeichnisZu(const fs::path& Programm)
{
    if (const std::string env = Umgebung("MELVORAD_DIR"); !env.empty())
        return MitSchraegstrich(env);
    const fs::path ordner = Programm.parent_path();
    if (PaketOrdner(ordner))
        return BenutzerVerzeichnis();
    return MitSchraegstrich(ordner);
}

std::filesystem::path LaufendesProgramm()
{
    std::error_code fehler;
    const fs::path programm = fs::read_symlink("/proc/self/exe", fehler);
    // Without /proc the working directory stands in for the program's own.
    return fehler ? fs::current_path() / "melvorad" : programm;
}

fs::path ProgrammVerzeichnis()
{
    return ProgrammVerzeichnisZu(LaufendesProgramm());
}
