/*
 * Runs a serial line on QSerialPort: the port's readyRead signal moves received bytes into the
 * queue m_eingang, and the owner's handler is told a count and takes them out with GetChar.
 * Opening checks the settings, opens the device and then applies them, and it closes the port
 * again when one is refused. A failure signal closes the line at once, but the owner hears of it
 * only after the queue was offered to the handler; m_imHandler and m_ausfallOffen keep that order
 * when a failure strikes while the handler runs. The trace records only while the port is open, so
 * entries about closing are written before the close.
 */
#include "tcomport.h"

#include "common/datei.h"
#include "common/text.h"
#include "common/version.h"
#include "leitungshalter.h"

#include <QSysInfo>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The handler's count has 16 bits, so a longer queue is announced in parts: with 70000 bytes
// waiting, the handler is told 65535 first and, once it has read those, 4465.
constexpr std::uint16_t GroessteZahl = 0xFFFF;

std::string Zahl(long long Wert)
{
    return std::to_string(Wert);
}

std::string Compiler()
{
#if defined(__clang__)
    return "Clang " __clang_version__;
#elif defined(__GNUC__)
    return "GCC " __VERSION__;
#else
    return "unbekannt";
#endif
}

// Why a line cannot be had: no right to it, or who holds it when the system tells.
std::string BelegtGrund(const std::string& Pfad)
{
    // Only EACCES is answered here; when access fails for another reason, the search for a holder
    // still runs.
    if (::access(Pfad.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        return "kein Zugriff (" + SystemGrund(EACCES) + ")";
    const std::string halter = LeitungsHalter(Pfad);
    return halter.empty() ? "belegt oder kein Zugriff" : "belegt von " + halter;
}

// Why opening failed, as the operator reads it.
std::string OeffnenGrund(QSerialPort::SerialPortError Fehler, const QString& QtText,
                         const std::string& Pfad)
{
    switch (Fehler) {
    case QSerialPort::DeviceNotFoundError:
        return u8"Gerät nicht vorhanden"_ansi;
    case QSerialPort::PermissionError:
        return BelegtGrund(Pfad);
    case QSerialPort::OpenError:
        return u8"bereits geöffnet"_ansi;
    default:
        return QStringZuAnsi(QtText);
    }
}

// Oeffnen has turned away values above pSpace before this runs, so the return after the switch
// serves pNone.
QSerialPort::Parity QtParitaet(TParity Parity)
{
    switch (Parity) {
    case pOdd:
        return QSerialPort::OddParity;
    case pEven:
        return QSerialPort::EvenParity;
    case pMark:
        return QSerialPort::MarkParity;
    case pSpace:
        return QSerialPort::SpaceParity;
    case pNone:
        break;
    }
    return QSerialPort::NoParity;
}

} // namespace

TComPort::TComPort()
{
    m_protokoll.SetzeGrenze(GroessteLogSize);
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] { Einlesen(); });
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port,
                     [this](QSerialPort::SerialPortError F) { Fehler(F); });
}

TComPort::~TComPort()
{
    // Disconnected before the close, so that no signal raised while closing calls into an object
    // that is being destroyed.
    QObject::disconnect(&m_port, nullptr, nullptr, nullptr);
    m_port.close();
}

void TComPort::SetOpen(bool Wert)
{
    if (Wert == Open())
        return;
    if (Wert)
        Oeffnen();
    else
        Schliessen();
}

void TComPort::SetLogSize(std::size_t Bytes)
{
    // Checked before anything is set: a refused size leaves the bound in force as it was.
    if (Bytes > GroessteLogSize)
        throw ERangeError();
    m_protokoll.SetzeGrenze(Bytes);
}

void TComPort::SetLogging(TTraceLogState Wert)
{
    switch (Wert) {
    case tlOff:
        m_verfolgen = false;
        break;
    case tlOn:
        // Switching on a trace that already runs keeps what it has recorded; only the step from
        // off to on empties it.
        if (!m_verfolgen)
            m_protokoll.Leeren();
        m_verfolgen = true;
        break;
    case tlDump:
        Dumpen();
        break;
    }
}

std::size_t TComPort::Wartend() const
{
    // Received bytes can wait in three places: this queue, Qt's read buffer and the driver, which
    // FIONREAD asks. With 3, 10 and 5 bytes there the result is 18. A driver that does not answer
    // adds nothing.
    std::size_t wartend =
        m_eingang.size() + std::size_t(std::max<qint64>(0, m_port.bytesAvailable()));
    int imGeraet = 0;
    if (Open() && ::ioctl(int(m_port.handle()), FIONREAD, &imGeraet) == 0 && imGeraet > 0)
        wartend += std::size_t(imGeraet);
    return wartend;
}

char TComPort::GetChar()
{
    if (m_eingang.empty())
        throw EComPortFehler("Kein empfangenes Zeichen mehr auf " + PfadText(Geraetepfad()));
    const char zeichen = m_eingang.front();
    m_eingang.pop_front();
    return zeichen;
}

void TComPort::PutString(const std::string& Text)
{
    if (!Open())
        throw ECommNotOpen("Schnittstelle " + PfadText(Geraetepfad()) +
                           u8" ist nicht geöffnet"_ansi);
    // The write puts the bytes into Qt's buffer; a count short of the whole text is treated as a
    // failure, and nothing is traced then.
    if (m_port.write(Text.data(), qint64(Text.size())) != qint64(Text.size()))
        throw EComPortFehler("Senden auf " + PfadText(Geraetepfad()) +
                             " fehlgeschlagen: " + QStringZuAnsi(m_port.errorString()));
    // Traced before the flush, because a failing flush can close the port through Fehler, and
    // Verfolgen records nothing on a closed port.
    Verfolgen(TComProtokoll::TArt::Gesendet, Text);
    // Out now rather than at the next turn of the event loop: the output device must not wait
    // for whatever else that turn brings (the rest of a burst, a page being drawn).
    m_port.flush();
    // A device that went while the port looked open (a removed pty, a pulled adapter) fails
    // the write: the line has been closed and handed to the owner, the bytes did not go.
    if (!Open())
        throw EComPortFehler("Senden auf " + PfadText(Geraetepfad()) +
                             " fehlgeschlagen: " + m_ausfallGrund);
}

bool TComPort::Ausgesendet(int Millisekunden)
{
    while (Open() && m_port.bytesToWrite() > 0)
        if (!m_port.waitForBytesWritten(Millisekunden))
            return false;
    // An empty Qt buffer only means that the driver has the bytes; tcdrain waits until the driver
    // has sent them.
    return !Open() || ::tcdrain(int(m_port.handle())) == 0;
}

void TComPort::Oeffnen()
{
    const TLeitungsEinstellung& l = Leitung;
    const std::string pfad = Geraetepfad();
    const std::string name = PfadText(pfad); // the path as messages show it
    if (pfad.empty())
        throw EComPortFehler("Keine Schnittstelle eingestellt (COM0)");
    if (l.DataBits < 5 || l.DataBits > 8)
        throw EComPortFehler("Datenbits " + Zahl(l.DataBits) + u8" für "_ansi + name +
                             u8" ungültig (5 bis 8)"_ansi);
    if (l.Parity > pSpace)
        throw EComPortFehler(u8"Parität "_ansi + Zahl(l.Parity) + u8" für "_ansi + name +
                             u8" ungültig (0 bis 4)"_ansi);
    if (l.StopBits != 1 && l.StopBits != 2)
        throw EComPortFehler("Stoppbits " + Zahl(l.StopBits) + u8" für "_ansi + name +
                             u8" ungültig (1 oder 2)"_ansi);
    m_port.setPortName(PfadZuQString(pfad));
    // A failure of the previous line that is still waiting to be reported, as when a handler
    // closes and reopens the port, must not be reported against the new one.
    m_ausfallOffen = false;
    if (!m_port.open(QIODevice::ReadWrite))
        throw EComPortFehler("Schnittstelle " + name + u8" kann nicht geöffnet werden: "_ansi +
                             OeffnenGrund(m_port.error(), m_port.errorString(), pfad));
    try {
        // The settings go to the open port, so a refusal by the device shows here. The port is
        // then closed again, or Open() would report a line with half its settings applied.
        Anwenden();
    } catch (...) {
        m_port.close();
        throw;
    }
    Ereignis(u8"Geöffnet: "_ansi + name + ", " + Zahl(l.Baud) + " Baud, " + Zahl(l.DataBits) +
             u8" Datenbits, Parität "_ansi + Zahl(l.Parity) + ", " + Zahl(l.StopBits) +
             " Stoppbits");
}

void TComPort::Anwenden()
{
    const TLeitungsEinstellung& l = Leitung;
    const std::string pfad = PfadText(Geraetepfad());
    const auto nimmtNicht = [&](const std::string& Einstellung) {
        return EComPortFehler(Einstellung + " wird von " + pfad +
                              " nicht angenommen: " + QStringZuAnsi(m_port.errorString()));
    };
    if (l.Baud <= 0 || !m_port.setBaudRate(l.Baud))
        throw nimmtNicht("Baudrate " + Zahl(l.Baud));
    if (!m_port.setDataBits(QSerialPort::DataBits(l.DataBits)))
        throw nimmtNicht("Datenbits " + Zahl(l.DataBits));
    if (!m_port.setParity(QtParitaet(l.Parity)))
        throw nimmtNicht(u8"Parität "_ansi + Zahl(l.Parity));
    if (!m_port.setStopBits(l.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop))
        throw nimmtNicht("Stoppbits " + Zahl(l.StopBits));
    // Either hardware option selects RTS/CTS for both directions, and it wins over software flow
    // control when both are set.
    const bool rtsCts = l.HWFlowOptions.Hat(hwfUseRTS) || l.HWFlowOptions.Hat(hwfRequireCTS);
    const auto fluss = rtsCts                       ? QSerialPort::HardwareControl
                       : l.SWFlowOptions != swfNone ? QSerialPort::SoftwareControl
                                                    : QSerialPort::NoFlowControl;
    if (!m_port.setFlowControl(fluss))
        throw nimmtNicht("Flusssteuerung");
    // DTR and RTS raised as a modem line expects; a pty or an adapter without these lines
    // refuses them, which does not hinder the data.
    m_port.setDataTerminalReady(true);
    // Under hardware flow control the driver moves RTS itself, so it is raised by hand only
    // without it.
    if (!rtsCts)
        m_port.setRequestToSend(true);
    // Forgets the error that a refused DTR or RTS may have left in the port.
    m_port.clearError();
}

void TComPort::Schliessen()
{
    // Recorded before the close, since Ereignis drops entries once the port is closed.
    Ereignis("Geschlossen: " + PfadText(Geraetepfad()));
    m_port.close();
    m_eingang.clear();
    m_ausfallOffen = false;
}

void TComPort::Einlesen()
{
    const QByteArray daten = m_port.readAll();
    if (daten.isEmpty())
        return;
    const std::string bytes(daten.constData(), std::size_t(daten.size()));
    Verfolgen(TComProtokoll::TArt::Empfangen, bytes);
    // Without a handler the bytes still reach the trace but not the queue, so a handler set later
    // does not receive old data.
    if (!OnTriggerAvail)
        return;
    m_eingang.insert(m_eingang.end(), bytes.begin(), bytes.end());
    Ausloesen();
}

// One event at a time: bytes that arrive while the handler runs (it may let messages be
// handled) wait and come with the next event, so a handler never finds fewer bytes than
// it was told.
void TComPort::Ausloesen()
{
    if (m_imHandler)
        return;
    m_imHandler = true;
    while (!m_eingang.empty() && OnTriggerAvail) {
        const std::size_t vorher = m_eingang.size();
        const auto anzahl = std::uint16_t(std::min<std::size_t>(vorher, GroessteZahl));
        try {
            // The handler is copied because it may replace or clear OnTriggerAvail while it runs,
            // which would destroy the function being executed.
            const TTriggerAvail handler = OnTriggerAvail;
            handler(*this, anzahl);
        } catch (const std::exception& E) {
            Melden(E);
        } catch (...) {
            Melden(Exception("Unbekannter Fehler beim Empfang auf " + PfadText(Geraetepfad())));
        }
        // A handler that left the queue no shorter, for instance because it raised before reading,
        // would be called forever; what remains waits for the next event.
        if (m_eingang.size() >= vorher)
            break;
    }
    m_imHandler = false;
    // A failure that came while the handler ran was only noted by Fehler and is reported here,
    // once the handler has returned.
    if (m_ausfallOffen)
        Ausfall();
}

void TComPort::Fehler(QSerialPort::SerialPortError Fehler)
{
    // Other codes, such as a timeout while waiting, leave the line open; errors while opening are
    // reported by Oeffnen instead.
    if (!Open() || (Fehler != QSerialPort::ResourceError && Fehler != QSerialPort::ReadError &&
                    Fehler != QSerialPort::WriteError))
        return;
    // Built before the port is read out and closed, while its error text still belongs to this
    // failure.
    m_ausfallGrund =
        std::string(Fehler == QSerialPort::ResourceError ? u8"Gerät nicht mehr verfügbar"_ansi
                    : Fehler == QSerialPort::ReadError   ? u8"Lesefehler"_ansi
                                                         : u8"Schreibfehler"_ansi) +
        " (" + QStringZuAnsi(m_port.errorString()) + ")";
    Ereignis("Fehler: " + m_ausfallGrund);
    // What the port still holds belongs to the line's last telegram.
    const QByteArray rest = m_port.readAll();
    if (!rest.isEmpty()) {
        const std::string bytes(rest.constData(), std::size_t(rest.size()));
        Verfolgen(TComProtokoll::TArt::Empfangen, bytes);
        if (OnTriggerAvail)
            m_eingang.insert(m_eingang.end(), bytes.begin(), bytes.end());
    }
    // Closed at once, or the dead line keeps waking the event loop.
    Ereignis("Geschlossen: " + PfadText(Geraetepfad()));
    m_port.close();
    m_ausfallOffen = true;
    if (!m_imHandler)
        Ausfall();
}

// The bytes received before the failure go out first, then the owner hears of it.
void TComPort::Ausfall()
{
    // Cleared first, because Ausloesen calls back into Ausfall at its end while the flag is set,
    // and the two would call each other without end.
    m_ausfallOffen = false;
    Ausloesen();
    if (!OnLeitungsFehler)
        return;
    try {
        const TLeitungsFehler handler = OnLeitungsFehler;
        handler(*this, m_ausfallGrund);
    } catch (const std::exception& E) {
        Melden(E);
    } catch (...) {
        Melden(Exception("Unbekannter Fehler nach dem Ausfall von " + PfadText(Geraetepfad())));
    }
}

void TComPort::Verfolgen(TComProtokoll::TArt Art, const std::string& Daten)
{
    if (m_verfolgen && Open())
        m_protokoll.Bytes(Art, Daten, Jetzt());
}

void TComPort::Ereignis(const std::string& Text)
{
    if (m_verfolgen && Open())
        m_protokoll.Ereignis(Text, Jetzt());
}

// Nothing may leave a Qt event handler; a report that fails itself goes to the console.
void TComPort::Melden(const std::exception& E)
{
    try {
        if (OnAusnahme) {
            // A report that goes through ends here. If OnAusnahme raises, its own exception is
            // printed when it has a text, and the original one after it in either case.
            OnAusnahme(E);
            return;
        }
    } catch (const std::exception& Weitere) {
        KonsolenZeile(FehlerText(Weitere));
    } catch (...) {
    }
    KonsolenZeile(FehlerText(E));
}

void TComPort::Dumpen()
{
    DumpNach([this](const std::string& Text, bool) { DateiSchreiben(LogName, Text); });
}

void TComPort::DumpNach(const TDumpZiel& Ziel)
{
    // Reset before the check for an open port, so a dump that writes nothing never counts as
    // continuing a block.
    m_schliesstAn = false;
    if (!Open())
        return;
    if (!m_protokoll.Leer()) {
        const TDateTime jetzt = Jetzt();
        // The whole part of a TDateTime is the day and the fraction the time: 45000.75 gives
        // 45000, so a header is due once the whole part changes.
        const int tag = int(std::floor(jetzt));
        const bool kopf = m_kopfTag != tag;
        const bool schliesstAn =
            !kopf && m_letzteGedumpt &&
            m_protokoll.ErsteZeit() - *m_letzteGedumpt <= TComProtokoll::BlockAbstand;
        // Ziel may raise. The day of the header, the last entry's time and the trace change only
        // afterwards, so a repeated dump still has all its entries and its header.
        Ziel(m_protokoll.Text(kopf ? Kopf(jetzt) : std::string()), schliesstAn);
        m_kopfTag = tag;
        // Must be read before the trace is emptied two steps on; the next dump measures its
        // distance from this entry.
        m_letzteGedumpt = m_protokoll.LetzteZeit();
        m_schliesstAn = schliesstAn;
        m_protokoll.Leeren();
    }
    // Reached with an empty trace too: Ziel is not called then, but tracing still stops.
    m_verfolgen = false;
}

std::string TComPort::Kopf(TDateTime Zeit) const
{
    return std::string("Melvorad ") + VersionText + " - Protokoll der seriellen Leitung\r\n" +
           "Compiler: " + Compiler() + "\r\n" +
           "Betriebssystem: " + QStringZuAnsi(QSysInfo::prettyProductName()) + ", Kernel " +
           QStringZuAnsi(QSysInfo::kernelVersion()) + "\r\n" + u8"Gerät: "_ansi +
           PfadText(Geraetepfad()) + "\r\n" + "Datum: " + ProtokollZeit(Zeit) + "\r\n\r\n";
}
