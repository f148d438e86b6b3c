#include "tleitungen.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"
#include "common/zeit.h"
#include "mitschnittgrenze.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FristText(std::int32_t Sekunden)
{
    return std::to_string(Sekunden) + (Sekunden == 1 ? " Sekunde" : " Sekunden");
}

} // namespace

std::string AusgangBefehl(const std::string& Code)
{
    return "@0100" + Code + "\r";
}

std::string BefehlText(const std::string& Befehl)
{
    std::string text;
    for (const char zeichen : Befehl) {
        const auto byte = static_cast<unsigned char>(zeichen);
        if (zeichen == '\r')
            text += "<CR>";
        else if (zeichen == '\n')
            text += "<LF>";
        else if (byte < 0x20 || byte == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "<%02X>", unsigned(byte));
            text += hex;
        } else
            text += zeichen;
    }
    return text;
}

bool DumpAnhaengen(const std::filesystem::path& DumpDatei, const std::filesystem::path& Sammlung,
                   bool Absetzen)
{
    if (!Vorhanden(DumpDatei))
        return false;
    std::string dump;
    {
        const TDeskriptor quelle = DateiOeffnen(DumpDatei, O_RDONLY);
        if (const std::error_code fehler = quelle.Sperren())
            throw DateiOeffnenFehler(DumpDatei, fehler.value());
        if (const std::error_code fehler = quelle.LesenBisEnde(dump))
            throw DateiEAFehler(DumpDatei, "gelesen", fehler.value());
    }
    TextAnhaengen(dump, Sammlung, Absetzen);
    return true;
}

// Held exclusively meanwhile, as a second writer would interleave its dumps with ours.
void TextAnhaengen(const std::string& Text, const std::filesystem::path& Sammlung, bool Absetzen)
{
    if (Absetzen && !Text.empty() && Vorhanden(Sammlung))
        DateiAnhaengen(Sammlung, "\r\n" + Text, 0644);
    else
        DateiAnhaengen(Sammlung, Text, 0644);
}

namespace {
const std::string EingangAusgefallen = "Eingang ausgefallen";

// The file is there and just as Stand saw it.
bool Unveraendert(const TDateiStand& Stand, const std::filesystem::path& Pfad)
{
    return Stand.Da && Stand == TDateiStand::Von(Pfad);
}
} // namespace

TLeitungen::TLeitungen(const TEinstellungen& Einstellungen, TMelder& Melder,
                       TAktDepesche AktDepesche)
    : m_einstellungen(Einstellungen), m_melder(Melder), m_aktDepesche(std::move(AktDepesche))
{
    m_pause.setSingleShot(true);
    QObject::connect(&m_pause, &QTimer::timeout, &m_pause, [this] { PauseAbgelaufen(); });
    m_frist.setSingleShot(true);
    QObject::connect(&m_frist, &QTimer::timeout, &m_frist, [this] {
        Verfallen(m_melder);
        FristStellen();
    });
    // Whatever was still waiting when the line went belongs to no telegram after it.
    m_eingangWieder.OnVerbunden = [this] { UnfertigesAbschliessen(EingangAusgefallen); };
    // The waiting commands go out the moment the line is back; what they report follows the
    // line's own report, so that the log reads in order.
    m_ausgangWieder.OnVerbunden = [this] { Nachsenden(m_wiederMeldungen); };
    m_ausgangWieder.OnGemeldet = [this] {
        TMeldungsPuffer meldungen;
        std::swap(meldungen, m_wiederMeldungen);
        meldungen.Weitergeben(m_melder);
    };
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
    Port.Leitung = Einstellung; // all but AbfrageBaud, which no port applies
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
        m_ausgangWieder.Planen(*AusgangPort, AusgangAbstand());
        throw;
    }
    Nachsenden(m_melder);
}

void TLeitungen::EingangNeu()
{
    m_eingangWieder.Anhalten();
    DebugLogGemeldet();
    EingangPort.reset();
    EingangStarten();
}

void TLeitungen::AusgangNeu()
{
    m_ausgangWieder.Anhalten();
    AusgangPort.reset();
    AusgangStarten();
}

void TLeitungen::ComPortTriggerAvail(TComPort& Sender, std::uint16_t Count)
{
    DebugLogGemeldet();
    LetzteDaten = std::chrono::system_clock::now();
    for (std::uint16_t i = 0; i < Count; ++i) {
        const char zeichen = Sender.GetChar();
        // A telegram that fails to parse (or whose evaluation fails) is reported like any
        // error; the bytes after it in this burst are the next telegram and still count.
        try {
            ComRein(zeichen);
        } catch (const std::exception& E) {
            m_melder.FehlerMelden(E);
        }
        if (zeichen == '\0')
            DebugLogGemeldet();
    }
    PauseStellen();
}

void TLeitungen::ComRein(char Zeichen)
{
    TDepesche* depesche = m_aktDepesche();
    if (!depesche)
        return;
    depesche->ZeichenRein(Zeichen);
}

void TLeitungen::ComRaus(const std::string& Text)
{
    m_wartend.push_back({Text, std::chrono::steady_clock::now()});
    Nachsenden(m_melder);
}

// Writes the waiting commands in order until the line refuses one; that one and those behind
// it wait for the next attempt. The reports follow the last command, which waits for none.
void TLeitungen::Nachsenden(TMelder& Melder)
{
    TMeldungsPuffer meldungen;
    Verfallen(meldungen);
    while (!m_wartend.empty()) {
        try {
            if (!AusgangPort)
                throw ECommNotOpen(u8"Ausgang ist nicht geöffnet"_ansi);
            AusgangPort->PutString(m_wartend.front().Text);
        } catch (const std::exception& E) {
            Behalten(E, meldungen);
            break;
        }
        const TWartend befehl = std::move(m_wartend.front());
        m_wartend.pop_front();
        if (befehl.Gemeldet)
            meldungen.Melden("Ausgangsbefehl " + BefehlText(befehl.Text) +
                             u8" verspätet gesendet (nach "_ansi +
                             SekundenText(std::chrono::steady_clock::now() - befehl.Seit) + ")");
    }
    FristStellen();
    meldungen.Weitergeben(Melder);
}

// Each command is reported once, by the error that first kept it; the line is tried often
// while any waits.
void TLeitungen::Behalten(const std::exception& Grund, TMelder& Melder)
{
    for (TWartend& befehl : m_wartend)
        if (!befehl.Gemeldet) {
            befehl.Gemeldet = true;
            Melder.FehlerMelden(Grund);
        }
    if (m_einstellungen.Nachsendefrist <= 0)
        m_wartend.clear();
}

// Commands older than the bound are no longer sent: a gong long after the alarm misleads.
void TLeitungen::Verfallen(TMelder& Melder)
{
    const auto frist = std::chrono::seconds(m_einstellungen.Nachsendefrist);
    const auto jetzt = std::chrono::steady_clock::now();
    // One not tried yet is never too old: it has just been given.
    while (!m_wartend.empty() && m_wartend.front().Gemeldet &&
           jetzt - m_wartend.front().Seit >= frist) {
        const TWartend befehl = std::move(m_wartend.front());
        m_wartend.pop_front();
        Melder.Melden("Ausgangsbefehl " + BefehlText(befehl.Text) + " nicht gesendet: nach " +
                      SekundenText(jetzt - befehl.Seit) + " ist die Nachsendefrist von " +
                      FristText(m_einstellungen.Nachsendefrist) + " abgelaufen");
    }
}

// The bound's timer for the oldest waiting command, and the interval of the line's attempts.
void TLeitungen::FristStellen()
{
    m_ausgangWieder.AbstandSetzen(AusgangAbstand());
    if (m_wartend.empty()) {
        m_frist.stop();
        return;
    }
    const auto ablauf =
        m_wartend.front().Seit + std::chrono::seconds(m_einstellungen.Nachsendefrist);
    const auto rest =
        std::chrono::ceil<std::chrono::milliseconds>(ablauf - std::chrono::steady_clock::now());
    // A day at most: a timer takes no longer interval; on expiry it is set anew.
    m_frist.start(
        std::clamp(rest, std::chrono::milliseconds(0), std::chrono::milliseconds(86400000)));
}

std::chrono::milliseconds TLeitungen::AusgangAbstand() const
{
    return m_wartend.empty() ? Wiederverbinden : std::min(Wiederverbinden, KurzWiederverbinden);
}

void TLeitungen::DebugLog()
{
    const std::filesystem::path& dump = m_einstellungen.DebugLogTmpDatei;
    const std::filesystem::path& sammlung = m_einstellungen.DebugLogDatei;
    // Errors after which the trace still reached the collection (a dump file that cannot be
    // deleted or written) are raised at the end, once the live trace is in.
    std::exception_ptr spaeter;
    MitschnittBegrenzen(
        sammlung, LogGrenze(m_einstellungen.DebugLogMB, m_einstellungen.DebugLogDateien), spaeter);
    // A dump that could not be appended before goes first, as the next dump would replace
    // it; one that was appended already is only cleared away.
    if (Unveraendert(m_bleibt, dump) || DumpAnhaengen(dump, sammlung))
        Wegraeumen(dump, spaeter);
    if (EingangPort) {
        if (!Vorhanden(sammlung))
            EingangPort->KopfErneuern();
        try {
            EingangPort->SetLogging(tlDump);
        } catch (const EFCreateError&) {
            // No dump file can be written (a program directory without write access): the
            // trace goes into the collection directly.
            if (!spaeter)
                spaeter = std::current_exception();
            EingangPort->DumpNach([&](const std::string& Text, bool SchliesstAn) {
                TextAnhaengen(Text, sammlung, !SchliesstAn);
            });
        }
        EingangPort->SetLogging(tlOn);
        if (!Unveraendert(m_bleibt, dump) &&
            DumpAnhaengen(dump, sammlung, !EingangPort->DumpSchliesstAn()))
            Wegraeumen(dump, spaeter);
    }
    if (spaeter)
        std::rethrow_exception(spaeter);
}

// A dump file that cannot be deleted after appending (a program directory without write
// access) is emptied instead, or else remembered as it is, so that no dump is appended twice.
void TLeitungen::Wegraeumen(const std::filesystem::path& Dump, std::exception_ptr& Fehler)
{
    if (::unlink(Dump.c_str()) == 0 || errno == ENOENT) {
        m_bleibt = {};
        return;
    }
    const int grund = errno;
    m_bleibt = ::truncate(Dump.c_str(), 0) == 0 ? TDateiStand{} : TDateiStand::Von(Dump);
    if (!Fehler)
        Fehler = std::make_exception_ptr(DateiEAFehler(Dump, u8"gelöscht"_ansi, grund));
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
    m_frist.stop();
    m_eingangWieder.Anhalten();
    m_ausgangWieder.Anhalten();
    const auto jetzt = std::chrono::steady_clock::now();
    for (const TWartend& befehl : m_wartend)
        m_melder.Melden("Ausgangsbefehl " + BefehlText(befehl.Text) +
                        " nicht gesendet: Programmende nach " + SekundenText(jetzt - befehl.Seit));
    m_wartend.clear();
    DebugLogGemeldet();
    if (EingangPort)
        EingangPort->SetOpen(false);
    if (AusgangPort)
        AusgangPort->SetOpen(false);
}

void TLeitungen::Ausgefallen(TComPort& Port, const std::string& Grund, TWiederverbinder& Verbinder,
                             const std::string& Name)
{
    const auto abstand = &Verbinder == &m_ausgangWieder ? AusgangAbstand() : Wiederverbinden;
    Verbinder.Planen(Port, abstand);
    m_melder.FehlerMelden(EComPortFehler(Name + " " + PfadText(Port.Geraetepfad()) +
                                         " ausgefallen: " + Grund + "; neuer Versuch alle " +
                                         AbstandText(abstand)));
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
    // Bytes still unread mean that this thread was busy with other work, not that the line
    // paused: they are read first and restart the pause.
    if (EingangPort && EingangPort->Wartend() > 0) {
        m_pause.start();
        return;
    }
    try {
        UnfertigesAbschliessen("seit " + std::to_string(m_pause.interval()) + " ms kein Zeichen");
    } catch (const std::exception& E) {
        // Nothing may leave the timer's handler.
        KonsolenZeile(FehlerText(E));
    }
}
