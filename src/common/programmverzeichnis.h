#pragma once
// Where the program's files live: the directory of the running executable, or the one the
// environment variable MELVORAD_DIR names. Always with a trailing "/".

#include <string>

std::string ProgrammVerzeichnis();
