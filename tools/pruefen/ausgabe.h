#pragma once
// Output shared by the verbs: a dispatch record for a person or as JSON, terminal text.

#include "intake/tdepesche.h"

#include <string>

// A Windows-1252 text to standard output / standard error in the terminal's encoding.
void Ausgeben(const std::string& Ansi);
void FehlerAusgeben(const std::string& Ansi);

std::string IsoZeit(TDateTime Zeit);
// The record's fields, one German line each, or one JSON object. Calls AlsText.
std::string DepescheText(TDepesche& Depesche, bool Json);
