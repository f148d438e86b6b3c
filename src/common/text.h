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

// Blanks and control characters (codes 0 to 32) removed at both ends.
std::string Trim(std::string_view Text);
