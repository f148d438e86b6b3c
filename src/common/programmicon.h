#pragma once
// The program's icon "MAINICON", drawn for Melvorad in 48, 32 and 16 pixels and compiled in as
// a Qt resource: the page header's logo, the window icon, the about box.

#include <QIcon>
#include <QImage>

// Made at the first call, the same icon after it; only on the UI thread.
const QIcon& ProgrammIcon();
// The image of one size (48, 32 or 16), decoded once; a null image for any other. Any thread.
QImage ProgrammIconBild(int Groesse);
