#pragma once
// The program's icon "MAINICON", drawn for Melvorad in 48, 32 and 16 pixels and compiled in as
// a Qt resource: the page header's logo, the window icon, the about box.

#include <QIcon>
#include <QImage>

QIcon ProgrammIcon();
// The image of one size (48, 32 or 16); a null image for any other.
QImage ProgrammIconBild(int Groesse);
