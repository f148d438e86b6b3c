#pragma once
// The real program as a station runs it, started by the test: its own program directory,
// the environment the test gives it, its console output in a file. Ready once it holds
// the serial lines open; stopped by a signal as a service manager stops it. A program that
// is still running when the object goes is killed.

#include "prozess.h"
#include "testhilfe.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TMelvorad {
public:
    struct TStart {
        std::string Verzeichnis;                 // MELVORAD_DIR, with a trailing "/"
        std::vector<std::string> Umgebung;       // "NAME=wert", over the test's environment
        std::vector<std::string> Argumente = {}; // after the program name
        std::string Programm = {};               // the executable; empty for melvorad
    };

    explicit TMelvorad(const TStart& Start);
    ~TMelvorad() = default;
    TMelvorad(const TMelvorad&) = delete;
    TMelvorad& operator=(const TMelvorad&) = delete;

    pid_t Pid() const { return m_kind->Pid(); }
    // Whether the program holds every one of the files (ptys) open; a link counts as the
    // file it points at.
    bool HaeltOffen(const std::vector<std::string>& Pfade) const;
    // Waits until it holds them open; false when it ended or the time ran out.
    bool WarteAufBereit(const std::vector<std::string>& Pfade,
                        std::chrono::milliseconds Frist = std::chrono::seconds(15));
    bool Laeuft() { return m_kind->Laeuft(); }
    void Signal(int Nummer) const { m_kind->Signal(Nummer); }
    // The exit code once it ended within the time; -1 for an end by a signal.
    std::optional<int> WarteAufEnde(std::chrono::milliseconds Frist = std::chrono::seconds(10))
    {
        return m_kind->WarteAufEnde(Frist);
    }
    // Its resident memory (VmRSS) in kB; -1 when it is not running.
    long SpeicherKb() const { return m_kind->SpeicherKb(); }
    // What it wrote to standard output and standard error.
    std::string Konsole() const { return m_kind->Ausgabe(); }
    // The moments its view showed a new page (steady clock), as a program started with
    // MELVORAD_MESSEN=1 writes them to its console; for the benchmarks.
    std::vector<std::chrono::steady_clock::time_point> Seitenzeiten() const;

private:
    std::unique_ptr<TKind> m_kind;
};
