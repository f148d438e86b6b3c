// Must not build: "≥" is no character of Windows-1252.
#include "common/text.h"

const std::string_view Text = u8"a ≥ b"_ansi;
