#include "programmverzeichnis.h"

#include <cstdlib>
#include <filesystem>

std::string ProgrammVerzeichnis()
{
    std::string verzeichnis;
    if (const char* env = std::getenv("MELVORAD_DIR"); env && *env) {
        verzeichnis = env;
    } else {
        std::error_code fehler;
        const auto programm = std::filesystem::read_symlink("/proc/self/exe", fehler);
        verzeichnis =
            fehler ? std::filesystem::current_path().string() : programm.parent_path().string();
    }
    if (verzeichnis.empty() || verzeichnis.back() != '/')
        verzeichnis += '/';
    return verzeichnis;
}
