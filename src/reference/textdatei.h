#pragma once
// Reading the station's reference files line by line, as the program reads them: lines end
// in CR LF or a lone LF, a last line without line end counts, and the bytes stay as they are
// (Windows-1252).

#include <filesystem>
#include <string>
#include <vector>

// Every line of the file, without its line end. A missing or unreadable file raises
// EInOutError naming the file and the system's reason.
std::vector<std::string> TextZeilenLesen(const std::filesystem::path& Datei);

// The split of TextZeilenLesen for bytes already in memory.
std::vector<std::string> InZeilen(const std::string& Inhalt);
