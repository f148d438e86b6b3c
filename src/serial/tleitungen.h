#pragma once
// The program's two serial links, owned by the main window: the input link, whose every
// byte goes to the current receiving record and whose trace is collected in
// "DebugLog.txt", and the output link, which carries the command to the output device.
// An input link that fails, at start-up or later, and an output link that fails are reopened
// every few seconds. A command the output link cannot take is kept and sent late, in order,
// once the link is back, unless it has grown older than the setting Nachsendefrist; while
// one waits, the link is tried every KurzWiederverbinden. A telegram that the failure cuts
// off, or after whose last byte the line stays quiet for the setting TelegrammPause, is ended
// there, so that the next telegram is received on its own.

#include "common/dateistand.h"
#include "common/melder.h"
#include "intake/tdepesche.h"
#include "settings/teinstellungen.h"
#include "tcomport.h"
#include "twiederverbinder.h"

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

class TLeitungen {
public:
    // The receiving record at this moment; asked anew for every byte, because the
    // completion handler replaces the record in the middle of a burst.
    using TAktDepesche = std::function<TDepesche*()>;

    static constexpr std::size_t EingangLogSize = 16000000;
    static constexpr std::chrono::milliseconds StandardWiederverbinden{5000};
    static constexpr std::chrono::milliseconds KurzWiederverbinden{250};

    // Settings and report are not owned and must outlive the links.
    TLeitungen(const TEinstellungen& Einstellungen, TMelder& Melder, TAktDepesche AktDepesche);
    ~TLeitungen();
    TLeitungen(const TLeitungen&) = delete;
    TLeitungen& operator=(const TLeitungen&) = delete;

    std::unique_ptr<TComPort> EingangPort;
    std::unique_ptr<TComPort> AusgangPort;
    // How long a failed link waits before the next attempt to open it.
    std::chrono::milliseconds Wiederverbinden = StandardWiederverbinden;
    // When the last bytes arrived on the input line; none before the first.
    std::optional<std::chrono::system_clock::time_point> LetzteDaten;

    static void PortEinstellen(TComPort& Port, const TComEinstellung& Einstellung);

    // Creates and opens the input link; a failure is reported, and the link is retried.
    void EingangStarten();
    // Creates and opens the output link; a failure leaves as an exception, and the link is
    // retried.
    void AusgangStarten();
    // A link made anew with the settings as they are now, once they were changed while the
    // program runs: the old port closed (the input trace collected first), the retries for it
    // stopped. Only between telegrams, or the one under way is cut off. The output's waiting
    // commands go out on the new link; its failure leaves as AusgangStarten's does.
    void EingangNeu();
    void AusgangNeu();

    // Feeds the burst to the receiving record; after each NUL the trace is dumped, so that
    // "DebugLog.txt" holds a telegram by the time it is evaluated.
    void ComPortTriggerAvail(TComPort& Sender, std::uint16_t Count);
    void ComRein(char Zeichen);
    // Writes the command to the output link, behind any that still wait. One that cannot be
    // written (link not open, device gone, write failed) is reported at once and kept; it
    // does not raise.
    void ComRaus(const std::string& Text);
    // Commands given and not written yet.
    std::size_t WartendeBefehle() const { return m_wartend.size(); }

    // Dumps the input trace and appends it to "DebugLog.txt"; raises on file errors. The
    // trace reaches "DebugLog.txt" also when "DebugLog.tmp" cannot be written or deleted;
    // that is raised afterwards.
    void DebugLog();
    // DebugLog whose failure is reported instead of raised, once until it works again,
    // so that a held "DebugLog.txt" never keeps telegrams from being read or evaluated.
    bool DebugLogGemeldet();

    // The close handler's part: trace dump, input port closed, output port closed; commands
    // still waiting are reported as not sent.
    void Schliessen();

private:
    struct TWartend {
        std::string Text;
        std::chrono::steady_clock::time_point Seit; // when it was given
        bool Gemeldet = false;                      // its failure is in the report
    };

    void Nachsenden(TMelder& Melder);
    void Behalten(const std::exception& Grund, TMelder& Melder);
    void Verfallen(TMelder& Melder);
    void FristStellen();
    std::chrono::milliseconds AusgangAbstand() const;
    void Wegraeumen(const std::filesystem::path& Dump, std::exception_ptr& Fehler);
    void Ausgefallen(TComPort& Port, const std::string& Grund, TWiederverbinder& Verbinder,
                     const std::string& Name);
    void UnfertigesAbschliessen(const std::string& Grund);
    void PauseStellen();
    void PauseAbgelaufen();

    const TEinstellungen& m_einstellungen;
    TMelder& m_melder;
    TAktDepesche m_aktDepesche;
    TWiederverbinder m_eingangWieder{"Eingang", m_melder};
    TWiederverbinder m_ausgangWieder{"Ausgang", m_melder};
    bool m_debugLogGestoert = false;
    // The dump file as it was left, appended already; never appended again while so.
    TDateiStand m_bleibt; // the dump file appended that could be neither deleted nor emptied
    QTimer m_pause;       // runs while a telegram has begun, restarted by each of its bytes
    std::deque<TWartend> m_wartend; // commands not written yet, oldest first (UI thread)
    QTimer m_frist;                 // runs until the oldest waiting command is too old to send
    // Reports of the commands sent as the link came back, given after its own report.
    TMeldungsPuffer m_wiederMeldungen;
};

// A command as the report shows it: control characters as "<CR>" or "<1B>".
std::string BefehlText(const std::string& Befehl);

// The command an evaluation sends to the output device for a keyword's output code:
// "@0100", the code and a carriage return.
std::string AusgangBefehl(const std::string& Code);

// Appends the dump file to the collection, after CR LF when the collection existed and
// Absetzen holds (an empty dump adds nothing); false when there is no dump file. The dump
// file stays: deleting it is the caller's part.
bool DumpAnhaengen(const std::filesystem::path& DumpDatei, const std::filesystem::path& Sammlung,
                   bool Absetzen = true);
// Appends a dump's text to the collection by the same rules.
void TextAnhaengen(const std::string& Text, const std::filesystem::path& Sammlung, bool Absetzen);
