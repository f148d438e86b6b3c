#pragma once
// Reading the station's reference files line by line, as the program reads them: lines end
// in CR LF or a lone LF, a last line without line end counts, and the text is Windows-1252,
// from a file in Windows-1252 or UTF-8 (see DateiText).

#include <filesystem>
#include <string>
#include <vector>

class TMelder;

// Every line of the file, without its line end. A missing or unreadable file raises
// EInOutError naming the file and the system's reason. Each character Windows-1252 lacks is
// reported to Melder, when given, with its line and column.
std::vector<std::string> TextZeilenLesen(const std::filesystem::path& Datei,
                                         TMelder* Melder = nullptr);

// The split of TextZeilenLesen for a text already in memory.
std::vector<std::string> InZeilen(const std::string& Inhalt);
