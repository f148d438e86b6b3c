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
    // then sets LetzteMeldung (Text as it is). Control characters in Text stand in the file
    // visibly (LogZeilenText), so that each line of the file is one entry: a telegram with
    // CR LF inside cannot forge a line of its own. A file that cannot be opened, created or written
    // raises (EFOpenError, EFCreateError, EInOutError); LetzteMeldung then stays as it was.
    void Eintragen(const std::string& Text);

    const std::filesystem::path Dateiname;
    std::string LetzteMeldung;
};

// Text with every control character (codes 0 to 31 and 127) written out: "<CR>", "<LF>",
// "<TAB>", "<NUL>", "<ESC>", "<DEL>", the others as "<1F>".
std::string LogZeilenText(const std::string& Text);

// " [09:07 - 5.3]": the suffix of the status text.
std::string LogSuffix(TDateTime Zeit);
