#pragma once
// A cupsd of the test's own: configuration, spool and socket in a temporary directory, file
// devices allowed, so queues write what they print into files there. While it runs,
// CUPS_SERVER points at its socket, so libcups and Qt in this process talk to it only.

#include "prozess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class TPrivaterCupsd {
public:
    struct TAuftrag {
        int Id = 0;
        std::string Drucker;
        std::string Name;    // job-name, UTF-8
        int Kopien = 1;      // CUPS' default when the job names no count
        std::string Zustand; // job-state: "completed", "pending", ...
    };

    // Starts cupsd; Laeuft() tells whether that worked, Grund() why not.
    TPrivaterCupsd();
    ~TPrivaterCupsd();
    TPrivaterCupsd(const TPrivaterCupsd&) = delete;
    TPrivaterCupsd& operator=(const TPrivaterCupsd&) = delete;

    bool Laeuft() const { return m_cupsd != nullptr; }
    const std::string& Grund() const { return m_grund; }
    const std::string& Socket() const { return m_socket; }

    // An enabled queue that writes each job's PDF to Ausgabe(Name); its paper is A4 with the
    // given unprintable margins in points. Raises std::runtime_error when lpadmin fails.
    void QueueAnlegen(const std::string& Name, int RandLinks = 0, int RandOben = 0);
    void Ablehnen(const std::string& Name); // the queue refuses new jobs
    void Annehmen(const std::string& Name); // and takes them again
    // Stops cupsd where it stands (SIGSTOP), as a hung printing system does, and lets it go on.
    void Einfrieren();
    void Auftauen();
    // Stops cupsd as a crash or an update would, and starts it again on the same
    // directory (queues and jobs kept); Laeuft() tells whether it came back.
    void Anhalten();
    void Wiederstarten();
    std::string Ausgabe(const std::string& Name) const;
    // The document CUPS spooled for a job, as the queue received it.
    std::string Dokument(int AuftragId) const;

    // Every job of every queue, in the order of their ids.
    std::vector<TAuftrag> Auftraege() const;
    // Waits until Anzahl jobs are completed; false on time-out.
    bool WarteAufErledigt(std::size_t Anzahl,
                          std::chrono::milliseconds Frist = std::chrono::seconds(30)) const;

private:
    void Starten();
    void ConfigSchreiben() const;

    std::string m_verzeichnis;
    std::string m_socket;
    std::string m_grund;
    std::vector<std::string> m_queues;
    std::unique_ptr<TKind> m_cupsd;
};
