#pragma once
// Where the program's files live, always with a trailing "/": the directory the environment
// variable MELVORAD_DIR names; else, for a packaged program in /usr/bin, a directory of the
// user's own (/usr/bin is no station's directory and takes no files); else the directory of
// the running executable, as an install into a prefix of its own has it.

#include <filesystem>

std::filesystem::path ProgrammVerzeichnis();

// The rule for a given executable, so that it can be checked for /usr/bin without
// installing there.
std::filesystem::path ProgrammVerzeichnisZu(const std::filesystem::path& Programm);

// Whether an executable in this directory belongs to a packaged install: a "bin" directly in
// a "usr" (/usr/bin, or a package unpacked below another root).
bool PaketOrdner(const std::filesystem::path& Ordner);

// The user's directory of a packaged install: $XDG_DATA_HOME/melvorad/, by default
// ~/.local/share/melvorad/.
std::filesystem::path BenutzerVerzeichnis();

// The path of the running executable (/proc/self/exe).
std::filesystem::path LaufendesProgramm();
