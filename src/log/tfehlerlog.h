#pragma once
// The program's event log "FehlerLog.txt": every evaluated dispatch and every report to the
// operator, appended with a time stamp. The file is opened and closed for each entry, so
// other programs may read, copy or delete it in between. Keeps the last text with a short
// time suffix for the status line.

#include "common/zeit.h"

#include <filesystem>
#include <string>

class TFehlerLog {
public:
    // Does not touch the file.
    explicit TFehlerLog(std::filesystem::path Dateiname);

    // Appends "yyyy-mm-ddThh:nn:ss Text" and CR LF, holding the file exclusively meanwhile,
    // then sets LetzteMeldung. A file that cannot be opened, created or written raises
    // (EFOpenError, EFCreateError, EInOutError); LetzteMeldung then stays as it was.
    void Eintragen(const std::string& Text);

    const std::filesystem::path Dateiname;
    std::string LetzteMeldung;
};

// " [09:07 - 5.3]": the suffix of the status text.
std::string LogSuffix(TDateTime Zeit);
