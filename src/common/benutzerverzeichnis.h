#pragma once
// The first start of a packaged program: the user's directory is made and receives the
// sample tables that the package installs in /usr/share/melvorad/beispiel/. A table already
// there is never touched, so the station's edits survive every start and every upgrade.

#include <filesystem>
#include <string>
#include <vector>

// Sets up ProgrammVerzeichnis() when it is the user's directory of a packaged install and
// does nothing otherwise. Returns one German message (UTF-8) for each thing that failed.
std::vector<std::string> BenutzerVerzeichnisEinrichten();

// The same for a given executable and directory; Beispiele is the samples' directory.
std::vector<std::string> VerzeichnisEinrichten(const std::filesystem::path& Verzeichnis,
                                               const std::filesystem::path& Beispiele);
