#include "tleitungen.h"

#include "common/fehler.h"
#include "common/text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file descriptor that is closed also when an exception passes.
class TDatei {
public:
    explicit TDatei(int Fd) : m_fd(Fd) {}
    ~TDatei()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TDatei(const TDatei&) = delete;
    TDatei& operator=(const TDatei&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

bool Vorhanden(const std::string& Pfad)
{
    struct stat info {};
    return ::stat(Pfad.c_str(), &info) == 0;
}

// Opened for this process alone (among those that ask), as a second writer would
// interleave its dumps with ours.
template <typename TFehler> int Oeffnen(const std::string& Pfad, int Modus, const char* Was)
{
    const int fd = ::open(Pfad.c_str(), Modus | O_CLOEXEC, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int fehler = errno;
        if (fd >= 0)
            ::close(fd);
        throw TFehler("Datei \"" + Pfad + "\" kann nicht " + Was +
                      " werden: " + SystemGrund(fehler));
    }
    return fd;
}

void Schreiben(int Fd, const char* Daten, std::size_t Anzahl, const std::string& Pfad)
{
    while (Anzahl > 0) {
        const ssize_t n = ::write(Fd, Daten, Anzahl);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EInOutError("Schreibfehler in Datei \"" + Pfad + "\": " + SystemGrund(errno));
        Daten += n;
        Anzahl -= std::size_t(n);
    }
}

} // namespace

std::string AusgangBefehl(const std::string& Code)
{
    return "@0100" + Code + "\r";
}

void DumpAnhaengen(const std::string& DumpDatei, const std::string& Sammlung)
{
    if (!Vorhanden(DumpDatei))
        return;
    const bool vorhanden = Vorhanden(Sammlung);
    const TDatei ziel(
        vorhanden ? Oeffnen<EFOpenError>(Sammlung, O_WRONLY | O_APPEND,
                                         "ge\xF6"
                                         "ffnet")
                  : Oeffnen<EFCreateError>(Sammlung, O_WRONLY | O_APPEND | O_CREAT, "erstellt"));
    const TDatei quelle(Oeffnen<EFOpenError>(DumpDatei, O_RDONLY,
                                             "ge\xF6"
                                             "ffnet"));
    if (vorhanden)
        Schreiben(ziel.Fd(), "\r\n", 2, Sammlung);
    char puffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(quelle.Fd(), puffer, sizeof puffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EInOutError("Lesefehler in Datei \"" + DumpDatei + "\": " + SystemGrund(errno));
        if (n == 0)
            break;
        Schreiben(ziel.Fd(), puffer, std::size_t(n), Sammlung);
    }
    if (::unlink(DumpDatei.c_str()) != 0)
        throw EInOutError("Datei \"" + DumpDatei +
                          "\" kann nicht gel\xF6"
                          "scht werden: " +
                          SystemGrund(errno));
}

namespace {
const std::string EingangAusgefallen = "Eingang ausgefallen";
}

TLeitungen::TLeitungen(const TEinstellungen& Einstellungen, TMelder& Melder,
                       TAktDepesche AktDepesche)
    : m_einstellungen(Einstellungen), m_melder(Melder), m_aktDepesche(std::move(AktDepesche))
{
    m_pause.setSingleShot(true);
    QObject::connect(&m_pause, &QTimer::timeout, &m_pause, [this] { PauseAbgelaufen(); });
    // Whatever was still waiting when the line went belongs to no telegram after it.
    m_eingangWieder.OnVerbunden = [this] { UnfertigesAbschliessen(EingangAusgefallen); };
}

TLeitungen::~TLeitungen()
{
    m_eingangWieder.Anhalten();
    m_ausgangWieder.Anhalten();
    EingangPort.reset();
    AusgangPort.reset();
}

void TLeitungen::PortEinstellen(TComPort& Port, const TComEinstellung& Einstellung)
{
    Port.Baud = Einstellung.Baud;
    Port.DataBits = Einstellung.DataBits;
    Port.Parity = Einstellung.Parity;
    Port.StopBits = Einstellung.StopBits;
    Port.HWFlowOptions = Einstellung.HWFlowOptions;
    Port.SWFlowOptions = Einstellung.SWFlowOptions;
    Port.ComNumber = Einstellung.ComNumber;
    Port.Geraet = Einstellung.Geraet;
}

void TLeitungen::EingangStarten()
{
    try {
        EingangPort = std::make_unique<TComPort>();
        EingangPort->OnTriggerAvail = [this](TComPort& Sender, std::uint16_t Count) {
            ComPortTriggerAvail(Sender, Count);
        };
        EingangPort->OnLeitungsFehler = [this](TComPort& Port, const std::string& Grund) {
            Ausgefallen(Port, Grund, m_eingangWieder, "Eingang");
            UnfertigesAbschliessen(EingangAusgefallen);
        };
        EingangPort->OnAusnahme = [this](const std::exception& E) { m_melder.FehlerMelden(E); };
        EingangPort->SetLogSize(EingangLogSize);
        EingangPort->SetLogging(tlOn);
        EingangPort->LogName = m_einstellungen.DebugLogTmpDatei;
        PortEinstellen(*EingangPort, m_einstellungen.Eingang);
        EingangPort->SetOpen(true);
    } catch (const std::exception& E) {
        if (EingangPort)
            m_eingangWieder.Planen(*EingangPort, Wiederverbinden);
        m_melder.FehlerMelden(E);
    }
}

void TLeitungen::AusgangStarten()
{
    AusgangPort = std::make_unique<TComPort>();
    AusgangPort->OnLeitungsFehler = [this](TComPort& Port, const std::string& Grund) {
        Ausgefallen(Port, Grund, m_ausgangWieder, "Ausgang");
    };
    AusgangPort->OnAusnahme = [this](const std::exception& E) { m_melder.FehlerMelden(E); };
    PortEinstellen(*AusgangPort, m_einstellungen.Ausgang);
    try {
        AusgangPort->SetOpen(true);
    } catch (...) {
        // An output device plugged in after the start is found by the next attempt; the
        // error still leaves for the start-up's report.
        m_ausgangWieder.Planen(*AusgangPort, Wiederverbinden);
        throw;
    }
}

void TLeitungen::ComPortTriggerAvail(TComPort& Sender, std::uint16_t Count)
{
    DebugLogGemeldet();
    for (std::uint16_t i = 0; i < Count; ++i) {
        const char zeichen = Sender.GetChar();
        // A telegram that fails to parse (or whose evaluation fails) is reported like any
        // error; the bytes after it in this burst are the next telegram and still count.
        try {
            ComRein(zeichen);
        } catch (const std::exception& E) {
            m_melder.FehlerMelden(E);
        }
    }
    PauseStellen();
}

void TLeitungen::ComRein(char Zeichen)
{
    if (TDepesche* depesche = m_aktDepesche())
        depesche->ZeichenRein(Zeichen);
}

void TLeitungen::ComRaus(const std::string& Text)
{
    if (!AusgangPort)
        throw ECommNotOpen("Ausgang ist nicht ge\xF6"
                           "ffnet");
    AusgangPort->PutString(Text);
}

void TLeitungen::DebugLog()
{
    const std::string& dump = m_einstellungen.DebugLogTmpDatei;
    const std::string& sammlung = m_einstellungen.DebugLogDatei;
    // A dump that could not be appended before goes first; the next dump would replace it.
    DumpAnhaengen(dump, sammlung);
    if (EingangPort) {
        EingangPort->SetLogging(tlDump);
        EingangPort->SetLogging(tlOn);
    }
    DumpAnhaengen(dump, sammlung);
}

bool TLeitungen::DebugLogGemeldet()
{
    try {
        DebugLog();
        m_debugLogGestoert = false;
        return true;
    } catch (const std::exception& E) {
        if (!m_debugLogGestoert) {
            m_debugLogGestoert = true;
            m_melder.FehlerMelden(E);
        }
        return false;
    }
}

void TLeitungen::Schliessen()
{
    m_pause.stop();
    m_eingangWieder.Anhalten();
    m_ausgangWieder.Anhalten();
    DebugLogGemeldet();
    if (EingangPort)
        EingangPort->SetOpen(false);
    if (AusgangPort)
        AusgangPort->SetOpen(false);
}

void TLeitungen::Ausgefallen(TComPort& Port, const std::string& Grund, TWiederverbinder& Verbinder,
                             const std::string& Name)
{
    Verbinder.Planen(Port, Wiederverbinden);
    m_melder.FehlerMelden(EComPortFehler(Name + " " + Port.Geraetepfad() +
                                         " ausgefallen: " + Grund + "; neuer Versuch alle " +
                                         AbstandText(Wiederverbinden)));
}

// A telegram cut off is evaluated as far as it came whole: its rest is lost, and kept in
// the buffer it would spoil the next telegram. An overlong one being dropped ends too.
void TLeitungen::UnfertigesAbschliessen(const std::string& Grund)
{
    m_pause.stop();
    TDepesche* depesche = m_aktDepesche();
    if (!depesche)
        return;
    try {
        // The record may be gone once this returns; the report is a copy.
        if (const auto bericht = depesche->Abschneiden(Grund))
            m_melder.FehlerMelden(*bericht);
    } catch (const std::exception& E) {
        m_melder.FehlerMelden(E);
    }
}

void TLeitungen::PauseStellen()
{
    const TDepesche* depesche = m_aktDepesche();
    if (m_einstellungen.TelegrammPause > 0 && depesche && depesche->Wartet())
        m_pause.start(m_einstellungen.TelegrammPause);
    else
        m_pause.stop();
}

void TLeitungen::PauseAbgelaufen()
{
    // Bytes still unread mean that this thread was busy (an evaluation, a print job), not
    // that the line paused: they are read first and restart the pause.
    if (EingangPort && EingangPort->Wartend() > 0) {
        m_pause.start();
        return;
    }
    try {
        UnfertigesAbschliessen("seit " + std::to_string(m_pause.interval()) + " ms kein Zeichen");
    } catch (const std::exception& E) {
        // Nothing may leave the timer's handler.
        std::fprintf(stderr, "%s\n", AnsiZuUtf8(FehlerText(E)).c_str());
    }
}
