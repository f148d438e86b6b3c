#pragma once
// When and how the program opens the set-up assistant: by itself at a start whose program
// directory has no "Einstellungen.ini" (unless MELVORAD_OHNE_ASSISTENT=1 says otherwise, as the
// tests and the demonstration do), and from the menu under the settings dialog's unlock once a
// file exists.

#include "common/fehler.h"
#include "tassistent.h"

class TEinstellungen;
class TOrtInfo;
class TStichwortInfo;

// Why the assistant does not open: the file exists and the program was started without
// "/setup", or the file was not read completely.
MELVORAD_EXCEPTION(EEinrichtungGesperrt, Exception);

// The environment variable that keeps the assistant closed at a start without settings.
inline constexpr const char* OhneAssistentVariable = "MELVORAD_OHNE_ASSISTENT";

bool AssistentBeimStart(const TEinstellungen& Einstellungen);

// The parts the settings and the tables give: file, towns, the test keyword's code, the unit.
TAssistentTeile AssistentTeile(const TEinstellungen& Einstellungen,
                               const TStichwortInfo* StichwortInfo, const TOrtInfo* OrtInfo);

// Shows the assistant window-modal without waiting for it (it deletes itself when closed) and
// hands it back; raises EEinrichtungGesperrt as said above.
TAssistent* AssistentOeffnen(const TEinstellungen& Einstellungen, TAssistentTeile Teile,
                             QWidget* Eltern);
