#pragma once
// One serial line on Qt SerialPort, with what the program relies on from a serial port
// component: line settings taken at opening, a data-available event on the user-interface
// thread, reading one byte, writing a string, and a trace of the line that can be dumped
// to a file. A line that fails while open (a USB adapter pulled, a read or write error) is
// closed and handed to the owner, after the bytes received before the failure were delivered.

#include "common/fehler.h"
#include "settings/teinstellungen.h"
#include "tcomprotokoll.h"

#include <QSerialPort>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Opening, setting or reading a port failed; the message names the device.
MELVORAD_EXCEPTION(EComPortFehler, Exception);

enum TTraceLogState : std::uint8_t { tlOff, tlOn, tlDump };

class TComPort {
public:
    using TTriggerAvail = std::function<void(TComPort& Sender, std::uint16_t Count)>;
    using TLeitungsFehler = std::function<void(TComPort& Sender, const std::string& Grund)>;
    using TAusnahme = std::function<void(const std::exception& E)>;
    // Takes the text of a dump; SchliesstAn as DumpSchliesstAn says it.
    using TDumpZiel = std::function<void(const std::string& Text, bool SchliesstAn)>;

    static constexpr std::size_t GroessteLogSize = 16000000;

    TComPort();
    ~TComPort();
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    // Line settings and device; they take effect when the port opens.
    TLeitungsEinstellung Leitung;
    // The file a dump of the trace replaces.
    std::filesystem::path LogName;

    // Called with the number of received bytes not yet read; the handler reads exactly that
    // many. Without a handler received bytes are dropped. Never called again while running.
    TTriggerAvail OnTriggerAvail;
    // The line failed while open; the port is closed by then.
    TLeitungsFehler OnLeitungsFehler;
    // Where an exception that left one of the handlers is reported.
    TAusnahme OnAusnahme;

    // Leitung.Geraetepfad(): Geraet, or "/dev/ttyS" and ComNumber - 1; empty for COM0.
    std::string Geraetepfad() const { return Leitung.Geraetepfad(); }

    bool Open() const { return m_port.isOpen(); }
    // Opening raises EComPortFehler when the device is missing, in use or refuses a setting.
    void SetOpen(bool Wert);

    std::size_t LogSize() const { return m_protokoll.Grenze(); }
    void SetLogSize(std::size_t Bytes);
    TTraceLogState Logging() const { return m_verfolgen ? tlOn : tlOff; }
    // tlOn starts tracing into an empty trace (before opening it waits for the port);
    // tlDump writes the trace to LogName, replacing the file, and stops tracing. Nothing
    // traced: no file. Port closed: nothing happens, the trace stays. A dump that cannot be
    // written raises and keeps the trace.
    void SetLogging(TTraceLogState Wert);
    // tlDump with the text handed to Ziel in place of the file; the trace stays when Ziel
    // raises.
    void DumpNach(const TDumpZiel& Ziel);
    // A dump begins with the header only when it is the first of this port's life or of a
    // new day, or after KopfErneuern (the dumps go to a new collection). Without a header,
    // a dump whose first entry is within TComProtokoll::BlockAbstand of the last entry of
    // the dump before continues that block of lines: DumpSchliesstAn tells of the last dump.
    void KopfErneuern() { m_kopfTag.reset(); }
    bool DumpSchliesstAn() const { return m_schliesstAn; }

    std::size_t InBuffUsed() const { return m_eingang.size(); }
    // Every byte received and not yet handed to the handler, those the device still holds
    // included.
    std::size_t Wartend() const;
    // The next received byte; raises when none is waiting.
    char GetChar();
    // Hands the bytes to the line without waiting for them to go out; ECommNotOpen when the
    // port is closed, EComPortFehler when the write fails (the line has failed then).
    void PutString(const std::string& Text);
    // Waits up to the given time until every byte handed over has left the port.
    bool Ausgesendet(int Millisekunden);

private:
    void Oeffnen();
    void Schliessen();
    void Anwenden();
    void Einlesen();
    void Ausloesen();
    void Fehler(QSerialPort::SerialPortError Fehler);
    void Ausfall();
    void Verfolgen(TComProtokoll::TArt Art, const std::string& Daten);
    void Ereignis(const std::string& Text);
    void Melden(const std::exception& E);
    void Dumpen();
    std::string Kopf(TDateTime Zeit) const;

    QSerialPort m_port;
    std::deque<char> m_eingang;
    TComProtokoll m_protokoll;
    bool m_verfolgen = false;
    bool m_imHandler = false;
    bool m_ausfallOffen = false;
    std::string m_ausfallGrund;
    std::optional<int> m_kopfTag; // the day of the last header, in days as TDateTime counts
    std::optional<TDateTime> m_letzteGedumpt;
    bool m_schliesstAn = false;
};
