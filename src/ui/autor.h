#pragma once
// Where the program's author and the tool it was made with can be reached: shown and
// opened by the about box, printed on the welcome page.

inline constexpr const char* AutorWebAdresse = "https://melvorad.example.org/";
inline constexpr const char* AutorMailAdresse = "melvorad@example.org";
inline constexpr const char* WerkzeugWebAdresse = "https://werkzeug.example.org/";
