#pragma once
// A line below the settings dialog's own design that names the program directory, so that the
// administrator knows where "Einstellungen.ini" and the tables live (for a packaged install it
// is a directory of the user's own, not the program's).

#include <filesystem>

class QDialog;
class QLabel;

inline constexpr const char* VerzeichnisLabelName = "VerzeichnisLabel";

// Grows the fixed dialog by the line and returns the label (owned by the dialog).
QLabel* VerzeichnisZeigen(QDialog& Dialog, const std::filesystem::path& Verzeichnis);
