#pragma once
// Where the program's author can be reached, as the build was configured (the CMake cache
// variables MELVORAD_WEB and MELVORAD_MAIL, both empty unless given), and the tool it was
// made with. An address left empty is not shown: the about box and the welcome page leave
// its line out.

#include <string>

struct TAutor {
    std::string WebAdresse;  // Windows-1252, as shown
    std::string MailAdresse; // without "mailto:"
};

// The addresses of this build.
TAutor AutorAdressen();

// The logo in the about box reads "gebaut mit C++ | Qt".
inline constexpr const char* WerkzeugWebAdresse = "https://www.qt.io/";
