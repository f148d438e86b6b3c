#pragma once
// A line below the settings dialog's own design that names the program directory, so that the
// administrator knows where "Einstellungen.ini" and the tables live (for a packaged install it
// is a directory of the user's own, not the program's).

#include <filesystem>
#include <string>

class QDialog;
class QLabel;

inline constexpr const char* VerzeichnisLabelName = "VerzeichnisLabel";

// Grows the fixed dialog by the line and returns the label (owned by the dialog).
QLabel* VerzeichnisZeigen(QDialog& Dialog, const std::filesystem::path& Verzeichnis);

inline constexpr const char* GeraeteLabelName = "GeraeteLabel";

// The device paths ("Geraet", Windows-1252) in force instead of the COM numbers the dialog
// shows, one line per line that has one, the same way; none and no line when neither has.
QLabel* GeraeteZeigen(QDialog& Dialog, const std::string& Eingang, const std::string& Ausgang);
