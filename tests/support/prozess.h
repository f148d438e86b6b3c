#pragma once
// Programs a test starts beside itself, never through a shell: a command run to its end for
// its output, a child that runs while the test goes on, and a free port on 127.0.0.1 for a
// server that one of them opens.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// What posix_spawn wants: a pointer to each text, then a null one; valid while Texte stays.
std::vector<char*> ArgvZeiger(std::vector<std::string>& Texte);

// Runs a program with arguments (no shell) to its end; its exit code (-1 when it could not
// run or a signal ended it) and its standard output and error together.
struct TBefehlErgebnis {
    int Code = -1;
    std::string Ausgabe;
};
TBefehlErgebnis Befehl(const std::vector<std::string>& Argumente);

// A child process: standard input from /dev/null, standard output and error appended to the
// file Ausgabe. Killed when the object goes while it still runs.
class TKind {
public:
    // Argumente[0] is looked up on PATH unless it names a path. Umgebung: "NAME=wert"
    // entries put over the test's environment.
    explicit TKind(const std::vector<std::string>& Argumente,
                   const std::string& Ausgabe = "/dev/null",
                   const std::vector<std::string>& Umgebung = {});
    ~TKind();
    TKind(const TKind&) = delete;
    TKind& operator=(const TKind&) = delete;

    // Zero when it started, else the error posix_spawn gave.
    int Startfehler() const { return m_startfehler; }
    pid_t Pid() const { return m_pid; }
    bool Laeuft();
    // Only to a child not yet reaped, so that a signal never reaches a stranger's process.
    void Signal(int Nummer) const;
    // The exit code once it ended within the time; -1 for an end by a signal.
    std::optional<int> WarteAufEnde(std::chrono::milliseconds Frist);
    // Waits for the end however long it takes; the exit code, -1 for a signal or no start.
    int Warten();
    // SIGTERM, then waits for the end.
    void Beenden();
    // Its resident memory (VmRSS) in kB; -1 when it is not running.
    long SpeicherKb() const;
    // What it wrote to the file so far.
    std::string Ausgabe() const;

private:
    void Geerntet(int Status);

    pid_t m_pid = -1;
    int m_startfehler = 0;
    std::optional<int> m_ende;
    std::string m_ausgabe;
};

// A port of 127.0.0.1 that was free a moment ago.
int FreierPort();
