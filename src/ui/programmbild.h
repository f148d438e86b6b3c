#pragma once
// The program's icon and version text as the wait window and the about box show them.

#include <QIcon>
#include <string>

// The icon of the program ("MAINICON").
QIcon ProgrammIcon();
// "Version a.b.c    built d".
std::string ProgrammVersion();
