#pragma once
// Replacing a file's content so that a crash or a power cut in the middle leaves either the
// old or the new content, never a mix: a temporary file beside it, flushed to the disk, then
// renamed over it. The file keeps its permissions and owner.

#include <string>
#include <string_view>

// The errno of the first step that failed, or 0. A file that exists without any write
// permission counts as read-only, also for root, as the read-only attribute does elsewhere.
int DateiErsetzen(const std::string& Pfad, std::string_view Inhalt);
