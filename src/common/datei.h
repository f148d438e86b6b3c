#pragma once
// The one file layer under every part: a descriptor closed by its owner, every open with
// close-on-exec, interrupted calls repeated here alone, and whole files read, written,
// appended to and replaced. A call that raises does so with the system's exception classes in
// the words the program uses for files; a caller with words of its own takes the form with
// std::error_code, which raises nothing.

#include "common/fehler.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

// An open file descriptor, closed when its owner goes.
class TDeskriptor {
public:
    TDeskriptor() noexcept = default;
    explicit TDeskriptor(int Fd) noexcept : m_fd(Fd) {}
    TDeskriptor(TDeskriptor&& Anderer) noexcept;
    TDeskriptor& operator=(TDeskriptor&& Anderer) noexcept;
    TDeskriptor(const TDeskriptor&) = delete;
    TDeskriptor& operator=(const TDeskriptor&) = delete;
    ~TDeskriptor();

    int Fd() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }

    // An exclusive lock without waiting; EBUSY when another holds it, as an open without
    // sharing reports it.
    std::error_code Sperren() const noexcept;
    // Every byte of Daten; EIO for a write that takes nothing.
    std::error_code Schreiben(std::string_view Daten) const noexcept;
    // Everything up to the end, appended to Inhalt.
    std::error_code LesenBisEnde(std::string& Inhalt) const noexcept;
    // Closes now, for the error a file just written may report only here.
    std::error_code Schliessen() noexcept;
    // Schreiben, then Schliessen: the first error of the two.
    std::error_code SchreibenUndSchliessen(std::string_view Daten) noexcept;

private:
    int m_fd = -1;
};

// "Datei %s kann nicht geöffnet werden. %s"
EFOpenError DateiOeffnenFehler(const std::filesystem::path& Pfad, int Fehler);
// "Datei "%s" kann nicht erstellt werden. %s", with the system's reason or another one.
EFCreateError DateiErstellenFehler(const std::filesystem::path& Pfad, int Fehler);
EFCreateError DateiErstellenFehler(const std::filesystem::path& Pfad, const std::string& Grund);
// "Datei %s kann nicht <Was> werden. %s" for reading, writing and deleting.
EInOutError DateiEAFehler(const std::filesystem::path& Pfad, std::string_view Was, int Fehler);

// Flags as for open(2). Raises EFCreateError when Flags hold O_CREAT, else EFOpenError.
TDeskriptor DateiOeffnen(const std::filesystem::path& Pfad, int Flags, mode_t Modus = 0666);
TDeskriptor DateiOeffnen(const std::filesystem::path& Pfad, int Flags, std::error_code& Fehler,
                         mode_t Modus = 0666) noexcept;

// The file's bytes as they are. Raises EInOutError "Die Datei "%s" kann nicht gelesen werden:
// %s", the words of the reference tables.
std::string DateiLesen(const std::filesystem::path& Pfad);
std::string DateiLesen(const std::filesystem::path& Pfad, std::error_code& Fehler);

// The file created or emptied, then Inhalt written. Raises EFCreateError when it cannot be
// opened, EInOutError when it cannot be written.
void DateiSchreiben(const std::filesystem::path& Pfad, std::string_view Inhalt);
void DateiSchreiben(const std::filesystem::path& Pfad, std::string_view Inhalt,
                    std::error_code& Fehler) noexcept;

// Inhalt appended at the end, the file held exclusively meanwhile. A missing file is created
// with Modus, also the target of a link whose target is gone (a log rotated away). A write that
// fails (a full disk) takes back what it wrote, so the next entry starts on a line of its own.
// Raises EFOpenError (also when another program holds the file), EFCreateError or EInOutError.
void DateiAnhaengen(const std::filesystem::path& Pfad, std::string_view Inhalt,
                    mode_t Modus = 0666);

// The content replaced so that a crash or a power cut in the middle leaves either the old or
// the new content, never a mix: a temporary file beside it, flushed to the disk, then renamed
// over it. The file keeps its permissions and owner; a symbolic link stays and its target gets
// the new content. A file that exists without any write permission counts as read-only, also
// for root, as the read-only attribute does elsewhere. Fehler is the first step that failed.
void DateiErsetzen(const std::filesystem::path& Pfad, std::string_view Inhalt,
                   std::error_code& Fehler);

// Whether anything stands at Pfad (a file, a directory, a device), a link followed.
bool Vorhanden(const std::filesystem::path& Pfad);

// A symbolic link followed to its target; the path itself for anything else (or when the
// link cannot be followed).
std::filesystem::path LinkZiel(const std::filesystem::path& Pfad);
