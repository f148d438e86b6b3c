#pragma once
// Text inside the system is Windows-1252 bytes in std::string. These functions are the one
// way across to Unicode: QString where Qt draws or edits, UTF-8 for the terminal and for
// literals written in this source. A character Windows-1252 lacks becomes "?".

#include <QList>
#include <QString>
#include <string>
#include <string_view>

QString AnsiZuQString(std::string_view Ansi);
std::string QStringZuAnsi(const QString& Text);

std::string Utf8ZuAnsi(std::string_view Utf8);
std::string AnsiZuUtf8(std::string_view Ansi);

// Paths are bytes as the system gives them (UTF-8), never Windows-1252: a path goes unchanged
// from the program directory to every open. These are its only ways across, to Qt and back,
// and into a message, where a character Windows-1252 lacks becomes "?".
QString PfadZuQString(std::string_view Pfad);
std::string QStringZuPfad(const QString& Pfad);
std::string PfadText(std::string_view Pfad);

// Blanks and control characters (codes 0 to 32) removed at both ends.
std::string Trim(std::string_view Text);
