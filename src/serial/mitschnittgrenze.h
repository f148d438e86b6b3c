#pragma once
// The bound of the trace's collection "DebugLog.txt" on disk: a faulty device or line noise
// sends without a pause, and the trace writes some 88 bytes per byte received.

#include "log/logrotation.h"

#include <exception>
#include <filesystem>

// Moves Sammlung aside ("DebugLog.1.txt", ...) once it has reached the bound, so that the next
// dump starts a new collection with its header; a rename that fails is kept in Fehler (when
// it holds none yet) and the collection grows on.
void MitschnittBegrenzen(const std::filesystem::path& Sammlung, const TLogGrenze& Grenze,
                         std::exception_ptr& Fehler);
