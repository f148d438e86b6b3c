#pragma once
// The program's event log "FehlerLog.txt": every evaluated dispatch and every report to the
// operator, appended with a time stamp. The file is opened and closed for each entry, so
// other programs may read, copy or delete it in between. Bounded on disk by size: a full file
// is moved aside as "FehlerLog.1.txt" and so on (log/logrotation.h). Keeps the last text with
// a short time suffix for the status line.

#include "common/zeit.h"
#include "log/logrotation.h"

#include <cstddef>
#include <filesystem>
#include <string>

class TFehlerLog {
public:
    // Does not touch the file.
    explicit TFehlerLog(std::filesystem::path Dateiname, TLogGrenze Grenze = {});

    // Appends "yyyy-mm-ddThh:nn:ss Text" and CR LF, holding the file exclusively meanwhile,
    // then sets LetzteMeldung (Text as it is). Control characters in Text stand in the file
    // visibly (LogZeilenText), so that each line of the file is one entry: a telegram with
    // CR LF inside cannot forge a line of its own. A file that cannot be opened, created or
    // written raises (EFOpenError, EFCreateError, EInOutError) the first time; LetzteMeldung
    // then stays as it was. While it stays so, each later entry goes to standard error (the
    // journal) with the reason and raises nothing, so that one fault (a full disk) is reported
    // once and not with every entry; the first entry written again is preceded by a line that
    // counts the entries only the journal has.
    void Eintragen(const std::string& Text);

    const std::filesystem::path Dateiname;
    const TLogGrenze Grenze;
    std::string LetzteMeldung;

private:
    // The line appended, the file moved aside first when it is full; raises as Eintragen.
    void Schreiben(const std::string& Zeile);

    std::size_t m_nichtGeschrieben = 0; // entries lost to the file since the first failure
    TDateTime m_nichtSeit = 0;
    bool m_rotationGestoert = false;
};

// Text with every control character (codes 0 to 31 and 127) written out: "<CR>", "<LF>",
// "<TAB>", "<NUL>", "<ESC>", "<DEL>", the others as "<1F>".
std::string LogZeilenText(const std::string& Text);

// " [09:07 - 5.3]": the suffix of the status text.
std::string LogSuffix(TDateTime Zeit);
