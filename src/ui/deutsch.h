#pragma once
// Qt's own texts in German: the edit fields' context menus, the standard buttons of message
// boxes ("&Ja", "&Nein", "&Abbrechen"), whatever the desktop's language is.

class QApplication;
class QString;

// Loads Qt's German translations ("qtbase_de" from Qt's translations directory, Debian's
// qt6-translations-l10n) into App, which owns them. Without the files nothing changes, Qt
// keeps its English texts and the program runs as before; the result says whether they
// were found.
bool DeutscheTexteLaden(QApplication& App);
// The same from another directory.
bool DeutscheTexteLaden(QApplication& App, const QString& Verzeichnis);
