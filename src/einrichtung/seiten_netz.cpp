/*
 * Builds the wizard pages for the map, the alarm monitor and the MQTT broker. Laden turns the
 * file's entries into the state of the controls, and Eintragen turns that state back into entries,
 * leaving out those that the chosen option does not need. Slow work stays off the window's loop:
 * the map import is a process whose signals report its end, and the broker test runs through
 * Nebenbei. The MQTT password goes a separate way, through PasswortSchreiben into its own file,
 * and the settings get just that file's path.
 */
#include "common/text.h"
#include "nebenbei.h"
#include "seiten.h"
#include "settings/tprofildatei.h"
#include "zugang.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int VorgabeMonitorPort = 8080;
constexpr int VorgabeMqttPort = 1883;
constexpr int VorgabeMqttTlsPort = 8883;

// Settings texts are Windows-1252, so each one passes through here before a widget shows it.
QString Q(const std::string& Ansi)
{
    return AnsiZuQString(Ansi);
}

// The first IPv4 address of an interface that is up and not the loopback, by which the hall
// screen and a tablet reach this PC; the host name when there is none.
std::string EigeneAdresse()
{
    std::string adresse;
    ifaddrs* liste = nullptr;
    if (::getifaddrs(&liste) == 0) {
        // The loop ends with the first address found. An interface can come without any address,
        // so ifa_addr is tested before its family is read.
        for (const ifaddrs* a = liste; a && adresse.empty(); a = a->ifa_next)
            if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && (a->ifa_flags & IFF_UP) &&
                !(a->ifa_flags & IFF_LOOPBACK)) {
                char text[INET_ADDRSTRLEN] = {};
                const auto* ip = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
                if (::inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text))
                    adresse = text;
            }
        ::freeifaddrs(liste);
    }
    if (adresse.empty()) {
        // One byte less than the buffer is offered, so even a name cut short still ends in a zero.
        char name[256] = {};
        adresse = ::gethostname(name, sizeof name - 1) == 0 ? name : "localhost";
    }
    return adresse;
}

// Whether the monitor could listen on the port, as a bind that is closed at once tells without
// waiting (with the address reuse the monitor's server has, so a port just left counts free).
// Laufend: the port the program's own monitor has, taken by it and so no obstacle.
QString PortFrei(int Port, int Laufend)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a socket nothing can be said about the port, and the label stays empty.
    if (s < 0)
        return {};
    const int ja = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(std::uint16_t(Port));
    adresse.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool frei = ::bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0;
    // Kept before close(), which may overwrite errno.
    const int fehler = errno;
    ::close(s);
    if (frei)
        return QString::fromUtf8("frei");
    if (fehler == EACCES)
        return QString::fromUtf8("nicht erlaubt: Ports unter 1024 nur mit Sonderrechten");
    // Laufend is 0 when no monitor runs, and the port box starts at 1, so that value never
    // matches. With a monitor running on 8080, a failed bind on 8080 is put down to Melvorad
    // itself.
    return Port == Laufend ? QString::fromUtf8("belegt vom laufenden Alarmmonitor von Melvorad")
                           : QString::fromUtf8("belegt von einem anderen Programm");
}

} // namespace

// ---------------------------------------------------------------------------------------------

TKarteSeite::TKarteSeite(std::filesystem::path Verzeichnis)
    : TSeite(QString::fromUtf8("Karte"),
             QString::fromUtf8("Ob die Alarmseite eine Karte des Einsatzorts zeigt, und woher "
                               "sie kommt.")),
      m_verzeichnis(std::move(Verzeichnis))
{
    KeineRadio = new QRadioButton(QString::fromUtf8("&Keine Karte"), this);
    OsmRadio = new QRadioButton(QString::fromUtf8("&OpenStreetMap"), this);
    AltRadio = new QRadioButton(QString::fromUtf8("Kartendienst des &alten Protokolls"), this);
    auto* gruppe = new QButtonGroup(this);
    for (QRadioButton* knopf : {KeineRadio, OsmRadio, AltRadio})
        gruppe->addButton(knopf);
    auto* regeln = new QLabel(
        QString::fromUtf8("Die öffentlichen Server von OpenStreetMap verlangen, dass jede Anfrage "
                          "eine Kontaktadresse nennt, und erlauben nur wenige Anfragen je "
                          "Sekunde. Melvorad fragt nur bei einem Alarm und hält geholte Kacheln "
                          "im Kartenspeicher vor."),
        this);
    regeln->setWordWrap(true);
    KontaktEdit = new QLineEdit(this);
    KontaktEdit->setPlaceholderText("wehrfuehrung@feuerwehr-musterstadt.de");
    SuchHostEdit = new QLineEdit(this);
    BildHostEdit = new QLineEdit(this);
    FehlerLabel = new QLabel(this);
    FehlerLabel->setStyleSheet("color: #b00000");
    Inhalt->addWidget(KeineRadio);
    Inhalt->addWidget(OsmRadio);
    Inhalt->addWidget(regeln);
    auto* osm = new QFormLayout;
    osm->addRow(QString::fromUtf8("Kon&taktadresse:"), KontaktEdit);
    Inhalt->addLayout(osm);
    AuszugBtn = new QPushButton(QString::fromUtf8("Kreis-Auszug ein&lesen …"), this);
    AuszugLabel = new QLabel(
        QString::fromUtf8("Ein OpenStreetMap-Auszug des Landkreises (.osm.pbf, etwa von "
                          "download.geofabrik.de) gibt Adressen und Hydranten ohne Internet."),
        this);
    AuszugLabel->setWordWrap(true);
    auto* auszug = new QHBoxLayout;
    auszug->addWidget(AuszugBtn);
    auszug->addWidget(AuszugLabel, 1);
    Inhalt->addLayout(auszug);
    connect(AuszugBtn, &QPushButton::clicked, this, [this] { AuszugEinlesen(); });
    Inhalt->addWidget(AltRadio);
    auto* alt = new QFormLayout;
    alt->addRow(QString::fromUtf8("&Such-Host:"), SuchHostEdit);
    alt->addRow(QString::fromUtf8("&Bild-Host:"), BildHostEdit);
    Inhalt->addLayout(alt);
    Inhalt->addWidget(FehlerLabel);
    Inhalt->addStretch();
    // The host names matter to the old service alone, so their fields follow its button.
    connect(AltRadio, &QRadioButton::toggled, this, [this](bool Alt) {
        SuchHostEdit->setEnabled(Alt);
        BildHostEdit->setEnabled(Alt);
    });
    // toggled comes only with a change, and AltRadio starts unchecked, so the first state has to
    // be set by hand.
    for (QLineEdit* feld : {SuchHostEdit, BildHostEdit})
        feld->setEnabled(false);
}

void TKarteSeite::Laden(const TProfilDatei& Ini)
{
    // The default matters little, because a missing entry is treated as a new station below. With
    // the entry there, 0 selects no map, 1 with Kartendienst "osm" selects OpenStreetMap, and 1
    // with anything else or nothing selects the old service.
    const bool an = Ini.LiesSchalter("QMX", "GoogleMap", true);
    // Blanks and case are ignored, so " OSM " counts as well.
    const bool osm = QString::fromStdString(Ini.LiesText("QMX", "Kartendienst", ""))
                         .trimmed()
                         .compare("osm", Qt::CaseInsensitive) == 0;
    // A new station gets OpenStreetMap offered; the old hosts only when a file chose them.
    const bool neu = !Ini.Wert("QMX", "GoogleMap");
    (neu ? OsmRadio : !an ? KeineRadio : osm ? OsmRadio : AltRadio)->setChecked(true);
    KontaktEdit->setText(Q(Ini.LiesText("QMX", "OsmKontakt", "")));
    // The default hosts are filled in whichever service is chosen, so switching to the old one
    // does not start with empty fields.
    SuchHostEdit->setText(Q(Ini.LiesText("QMX", "KarteSuchHost", "maps.google.com")));
    BildHostEdit->setText(Q(Ini.LiesText("QMX", "KarteBildHost", "mt.google.com")));
}

// QWizard asks this before it leaves the page forwards; false keeps the user here. A skipped page
// passes without an address, since nothing of it is written. An address of blanks alone counts as
// missing; its form is not checked.
bool TKarteSeite::validatePage()
{
    const bool fehlt = !UeberspringenChkBox->isChecked() && OsmRadio->isChecked() &&
                       KontaktEdit->text().trimmed().isEmpty();
    // Set in both cases, so that an earlier message disappears once the address is there.
    FehlerLabel->setText(fehlt ? QString::fromUtf8("Für OpenStreetMap bitte eine "
                                                   "Kontaktadresse angeben.")
                               : QString());
    if (fehlt)
        KontaktEdit->setFocus();
    return !fehlt;
}

namespace {

// The check tool beside the program, else on the path; empty when there is none.
QString PruefWerkzeug()
{
    // Given a list of directories, findExecutable searches those alone and not the PATH, hence the
    // second call without one.
    const QString werkzeug = QStandardPaths::findExecutable(
        "melvorad-pruefen", {QCoreApplication::applicationDirPath()});
    return werkzeug.isEmpty() ? QStandardPaths::findExecutable("melvorad-pruefen") : werkzeug;
}

} // namespace

// The check tool's import, as a process of its own that the page does not wait for; the file
// dialog is opened, not executed, so the window's loop and every alarm go on meanwhile.
void TKarteSeite::AuszugEinlesen()
{
    // Asked before the dialog opens, so nobody picks a file that could not be imported anyway.
    if (PruefWerkzeug().isEmpty()) {
        AuszugLabel->setText(QString::fromUtf8("melvorad-pruefen ist nicht zu finden."));
        return;
    }
    auto* dialog =
        new QFileDialog(this, QString::fromUtf8("OpenStreetMap-Auszug"), QDir::homePath(),
                        QString::fromUtf8("OpenStreetMap-Auszug (*.osm.pbf *.osm)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // fileSelected comes only when a file was accepted; a cancelled dialog changes nothing on the
    // page.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& Datei) { AuszugEinlesen(Datei); });
    dialog->open();
}

void TKarteSeite::AuszugEinlesen(const QString& Datei)
{
    // Looked up again because the dialog may have stood open for any length of time.
    const QString programm = PruefWerkzeug();
    if (programm.isEmpty()) {
        AuszugLabel->setText(QString::fromUtf8("melvorad-pruefen ist nicht zu finden."));
        return;
    }
    // A child of the page: if the assistant is closed during an import, the QProcess goes with it
    // and ends the tool.
    auto* prozess = new QProcess(this);
    // Error messages arrive in the same stream as the normal output, so the one readAll() below
    // gets both.
    prozess->setProcessChannelMode(QProcess::MergedChannels);
    // The addresses go beside the settings the assistant writes, whatever directory the tool
    // would take by itself.
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    // Replaces a value the program itself may have inherited; the other variables are passed on
    // unchanged.
    umgebung.insert("MELVORAD_DIR", PfadZuQString(m_verzeichnis) + "/");
    prozess->setProcessEnvironment(umgebung);
    // One import at a time from this page. Both handlers below enable the button again, whichever
    // of them comes.
    AuszugBtn->setEnabled(false);
    AuszugLabel->setText(QString::fromUtf8("Lese ") + Datei + QString::fromUtf8(" ein …"));
    // A negative start counts lines from the end: of six lines a success shows the last four, a
    // failure the last three.
    connect(prozess, &QProcess::finished, this, [this, prozess](int Code) {
        // The tool writes UTF-8, whatever the locale.
        const QString ausgabe = QString::fromUtf8(prozess->readAll()).trimmed();
        // Its last lines: the addresses, the water points, time and size, the file; or the error.
        AuszugLabel->setText(Code == 0 ? ausgabe.section('\n', -4)
                                       : QString::fromUtf8("Fehler: ") + ausgabe.section('\n', -3));
        AuszugBtn->setEnabled(true);
        // Not a plain delete, as this code runs inside a signal of that very object.
        prozess->deleteLater();
    });
    // After a crash finished follows as well and does the deleting.
    connect(prozess, &QProcess::errorOccurred, this, [this, prozess](QProcess::ProcessError E) {
        AuszugLabel->setText(prozess->errorString());
        AuszugBtn->setEnabled(true);
        if (E == QProcess::FailedToStart)
            prozess->deleteLater(); // no end follows
    });
    // The arguments go as a list without a shell, so a path with blanks stays one argument.
    prozess->start(programm, {"osm-einlesen", Datei});
}

// "GoogleMap" is the switch for any map, so OpenStreetMap sets it to "1" too and "Kartendienst"
// tells the two services apart. Without a map only the switch is set; contact and hosts are not
// part of the contribution then.
void TKarteSeite::Eintragen(TEinrichtung& E) const
{
    E.Setze("QMX", "GoogleMap", KeineRadio->isChecked() ? "0" : "1");
    if (OsmRadio->isChecked()) {
        E.Setze("QMX", "Kartendienst", "osm");
        E.Setze("QMX", "OsmKontakt", FeldWert(KontaktEdit->text()));
    } else if (AltRadio->isChecked()) {
        E.Setze("QMX", "Kartendienst", "google");
        E.Setze("QMX", "KarteSuchHost", FeldWert(SuchHostEdit->text()));
        E.Setze("QMX", "KarteBildHost", FeldWert(BildHostEdit->text()));
    }
}

// ---------------------------------------------------------------------------------------------

TMonitorSeite::TMonitorSeite(int Laufend)
    : TSeite(QString::fromUtf8("Alarmmonitor"),
             QString::fromUtf8("Der Alarm im Browser eines Bildschirms in der Halle oder eines "
                               "Tablets, geschützt durch einen Zugangsschlüssel.")),
      m_laufend(Laufend)
{
    AnChkBox = new QCheckBox(QString::fromUtf8("Alarmmonitor &einschalten"), this);
    PortBox = new QSpinBox(this);
    PortBox->setRange(1, 65535);
    ZugangEdit = new QLineEdit(this);
    // The key comes from the file or from ZugangErzeugen, never from typing.
    ZugangEdit->setReadOnly(true);
    NeuBtn = new QPushButton(QString::fromUtf8("&Neu erzeugen"), this);
    AdresseLabel = new QLabel(this);
    AdresseLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AdresseLabel->setWordWrap(true);
    QrLabel = new QLabel(this);
    auto* form = new QFormLayout;
    form->addRow(AnChkBox);
    PortLabel = new QLabel(this);
    auto* port = new QHBoxLayout;
    port->addWidget(PortBox);
    port->addWidget(PortLabel, 1);
    form->addRow(QString::fromUtf8("&Port:"), port);
    // addRow makes a buddy for a widget but not for a layout, so without this line the label's Alt
    // key would lead nowhere.
    static_cast<QLabel*>(form->labelForField(port))->setBuddy(PortBox);
    auto* zugang = new QHBoxLayout;
    zugang->addWidget(ZugangEdit, 1);
    zugang->addWidget(NeuBtn);
    form->addRow(QString::fromUtf8("Zugang:"), zugang);
    Inhalt->addLayout(form);
    Inhalt->addWidget(AdresseLabel);
    Inhalt->addWidget(QrLabel, 0, Qt::AlignLeft);
    Inhalt->addStretch();
    connect(NeuBtn, &QPushButton::clicked, this, [this] {
        ZugangEdit->setText(QString::fromStdString(ZugangErzeugen()));
        Zeigen();
    });
    // The port, the key and the switch all enter the address, so each change goes through Zeigen,
    // which rebuilds label and QR code together.
    connect(AnChkBox, &QCheckBox::toggled, this, [this] { Zeigen(); });
    connect(PortBox, &QSpinBox::valueChanged, this, [this] { Zeigen(); });
}

void TMonitorSeite::Laden(const TProfilDatei& Ini)
{
    // A port of 0 or a missing one means off. The box then offers 8080, so switching the monitor
    // on gives a usable port at once.
    const int port = Ini.LiesZahl("Monitor", "Port", 0);
    AnChkBox->setChecked(port > 0);
    PortBox->setValue(port > 0 ? port : VorgabeMonitorPort);
    // An existing key is kept even when the monitor is off: it is part of the address, and a new
    // one would no longer match the address a screen was given before.
    std::string zugang = Ini.LiesText("Monitor", "Zugang", "");
    ZugangEdit->setText(QString::fromStdString(zugang.empty() ? ZugangErzeugen() : zugang));
    // The signals above fire only for changed values, and a changed key has no signal connected,
    // so the display is refreshed once more here.
    Zeigen();
}

int TMonitorSeite::Port() const
{
    // A skipped page counts as off here, whatever its boxes show.
    return UeberspringenChkBox->isChecked() || !AnChkBox->isChecked() ? 0 : PortBox->value();
}

void TMonitorSeite::Zeigen()
{
    const bool an = AnChkBox->isChecked();
    for (QWidget* feld : std::initializer_list<QWidget*>{PortBox, ZugangEdit, NeuBtn})
        feld->setEnabled(an);
    // Address, QR code and port notice are cleared together, so nothing remains that points to a
    // monitor that is off.
    if (!an) {
        AdresseLabel->setText(QString::fromUtf8("Der Alarmmonitor bleibt aus."));
        QrLabel->clear();
        PortLabel->clear();
        return;
    }
    // Probed anew with each change of the number. The answer holds for this moment only, as
    // another program may take the port afterwards.
    PortLabel->setText(PortFrei(PortBox->value(), m_laufend));
    const QString adresse = QString("http://%1:%2/?zugang=%3")
                                .arg(QString::fromStdString(EigeneAdresse()))
                                .arg(PortBox->value())
                                .arg(ZugangEdit->text());
    AdresseLabel->setText(QString::fromUtf8("Adresse für den Bildschirm in der Halle oder ein "
                                            "Tablet:\n") +
                          adresse);
    QrLabel->setPixmap(QPixmap::fromImage(QrBild(adresse, 4)));
}

void TMonitorSeite::Eintragen(TEinrichtung& E) const
{
    // Switched off, only the port is written. The key is not touched, and Laden reads it whatever
    // the port is, so the same address can come back later.
    if (!AnChkBox->isChecked()) {
        E.Setze("Monitor", "Port", "0");
        return;
    }
    E.Setze("Monitor", "Port", std::to_string(PortBox->value()));
    E.Setze("Monitor", "Adresse", "0.0.0.0"); // reachable from the hall screen
    E.Setze("Monitor", "Zugang", FeldWert(ZugangEdit->text()));
}

// ---------------------------------------------------------------------------------------------

TMqttSeite::TMqttSeite(std::filesystem::path PasswortDatei)
    : TSeite(QString::fromUtf8("MQTT (freiwillig)"),
             QString::fromUtf8("Jeden Alarm an einen MQTT-Broker weitergeben. Das Passwort "
                               "steht in einer eigenen Datei, die nur dieser Benutzer lesen "
                               "kann.")),
      m_passwortDatei(std::move(PasswortDatei))
{
    AnChkBox = new QCheckBox(QString::fromUtf8("MQTT &einschalten"), this);
    HostEdit = new QLineEdit(this);
    PortBox = new QSpinBox(this);
    PortBox->setRange(1, 65535);
    TlsChkBox = new QCheckBox(QString::fromUtf8("&TLS"), this);
    BenutzerEdit = new QLineEdit(this);
    PasswortEdit = new QLineEdit(this);
    PasswortEdit->setEchoMode(QLineEdit::Password);
    ThemaEdit = new QLineEdit(this);
    ThemaEdit->setPlaceholderText(QString::fromUtf8("leer: aus dem Namen der Feuerwehr"));
    ThemaLabel = new QLabel(this);
    ThemaLabel->setWordWrap(true);
    // The label repeats what was typed as topic; without this, Qt could take markup in it for rich
    // text.
    ThemaLabel->setTextFormat(Qt::PlainText);
    ThemaLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TestBtn = new QPushButton(QString::fromUtf8("&Verbindung testen"), this);
    TestLabel = new QLabel(this);
    TestLabel->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(AnChkBox);
    form->addRow(QString::fromUtf8("&Broker:"), HostEdit);
    form->addRow(QString::fromUtf8("P&ort:"), PortBox);
    form->addRow(TlsChkBox);
    form->addRow(QString::fromUtf8("Ben&utzer:"), BenutzerEdit);
    form->addRow(QString::fromUtf8("Pa&sswort:"), PasswortEdit);
    form->addRow(QString::fromUtf8("T&hema:"), ThemaEdit);
    form->addRow(QString(), ThemaLabel);
    Inhalt->addLayout(form);
    connect(ThemaEdit, &QLineEdit::textChanged, this, [this] { ThemaZeigen(); });
    Inhalt->addWidget(TestBtn, 0, Qt::AlignLeft);
    Inhalt->addWidget(TestLabel);
    Inhalt->addStretch();
    connect(TestBtn, &QPushButton::clicked, this, [this] { Testen(); });
    // Only the customary port of the other mode is exchanged: ticking TLS turns 1883 into 8883 and
    // unticking turns it back, while a port of one's own such as 1884 stays.
    connect(TlsChkBox, &QCheckBox::toggled, this, [this](bool An) {
        if (PortBox->value() == (An ? VorgabeMqttPort : VorgabeMqttTlsPort))
            PortBox->setValue(An ? VorgabeMqttTlsPort : VorgabeMqttPort);
    });
}

// Set on the user-interface thread, where the answer is delivered too, so the flag cannot change
// between its test and the use of the page.
TMqttSeite::~TMqttSeite()
{
    *m_lebt = false;
}

void TMqttSeite::Laden(const TProfilDatei& Ini)
{
    const std::string host = Ini.LiesText("MQTT", "Host", "");
    // The file has no switch of its own for MQTT: a host means on, and Eintragen writes an empty
    // one for off.
    AnChkBox->setChecked(!host.empty());
    HostEdit->setText(Q(host));
    // TLS goes before the port because its handler may change the port. In the other order a file
    // with TLS and port 1883 would show 8883.
    TlsChkBox->setChecked(Ini.LiesSchalter("MQTT", "TLS", false));
    PortBox->setValue(Ini.LiesZahl("MQTT", "Port", VorgabeMqttPort));
    BenutzerEdit->setText(Q(Ini.LiesText("MQTT", "Benutzer", "")));
    ThemaEdit->setText(Q(Ini.LiesText("MQTT", "Thema", "")));
    // A password file the station has keeps its place; a new password goes there.
    const std::string datei = AnsiZuUtf8(Ini.LiesText("MQTT", "PasswortDatei", ""));
    m_passwortDa = !datei.empty();
    // Replaces the path given to the constructor, so PasswortSchreiben and the entry in the
    // settings both use the station's own file.
    if (m_passwortDa)
        m_passwortDatei = datei;
    // The password itself is not read back; the empty field with this hint means that the stored
    // one stays.
    if (m_passwortDa)
        PasswortEdit->setPlaceholderText(QString::fromUtf8("(unverändert)"));
}

void TMqttSeite::initializePage()
{
    ThemaZeigen(); // the brigade's name may have changed on the first page
}

// The topic as the program makes it: the one given without a closing "/", else "melvorad/"
// and the brigade's name in its topic form.
void TMqttSeite::ThemaZeigen()
{
    QString thema = ThemaEdit->text().trimmed();
    // A loop, since several may stand at the end: "wache/alarm//" becomes "wache/alarm".
    while (thema.endsWith('/'))
        thema.chop(1);
    // The callback may not be set; the topic is then made from an empty name.
    if (ThemaEdit->text().trimmed().isEmpty())
        thema = "melvorad/" +
                QString::fromStdString(StationsKennung(Feuerwehr ? Feuerwehr() : std::string()));
    // A single arg() is enough, as it replaces every %1 in the text.
    ThemaLabel->setText(QString::fromUtf8("Melvorad verwendet das Thema %1 (die Alarme unter "
                                          "%1/einsatz, der Zustand unter %1/status).")
                            .arg(thema));
}

bool TMqttSeite::An() const
{
    // PasswortSchreiben is called from outside and does not pass through Beitragen, so the skip
    // box has to be asked here. A host of blanks alone counts as none, as it would be empty once
    // written.
    return !UeberspringenChkBox->isChecked() && AnChkBox->isChecked() &&
           !HostEdit->text().trimmed().isEmpty();
}

void TMqttSeite::Eintragen(TEinrichtung& E) const
{
    if (!An()) {
        // The other entries are left out, so switching MQTT off does not alter port, user or
        // topic.
        E.Setze("MQTT", "Host", "");
        return;
    }
    E.Setze("MQTT", "Host", FeldWert(HostEdit->text()));
    E.Setze("MQTT", "Port", std::to_string(PortBox->value()));
    E.Setze("MQTT", "TLS", TlsChkBox->isChecked() ? "1" : "0");
    E.Setze("MQTT", "Benutzer", FeldWert(BenutzerEdit->text()));
    // The path is entered under the same condition as PasswortSchreiben writes the file, so a new
    // entry does not name a file that nobody wrote. Without a typed password the file's own entry
    // stands.
    if (!PasswortEdit->text().isEmpty())
        E.Setze("MQTT", "PasswortDatei", Utf8ZuAnsi(m_passwortDatei.string()));
    E.Setze("MQTT", "Thema", FeldWert(ThemaEdit->text()));
}

void TMqttSeite::PasswortSchreiben() const
{
    // The password is passed on as UTF-8 and untrimmed, unlike the settings fields, since blanks
    // may belong to it.
    if (An() && !PasswortEdit->text().isEmpty())
        PasswortDateiSchreiben(m_passwortDatei, PasswortEdit->text().toStdString());
}

void TMqttSeite::Testen()
{
    // All fields are copied here on the user-interface thread; the worker gets the copy and reads
    // no widget.
    TMqttOptionen o;
    o.Host = HostEdit->text().trimmed().toStdString();
    o.Port = PortBox->value();
    o.TLS = TlsChkBox->isChecked();
    o.Benutzer = BenutzerEdit->text().trimmed().toStdString();
    o.Passwort = PasswortEdit->text().toStdString();
    // A broker drops an existing connection when a client with the same id arrives, so a random
    // part keeps two tests from ending each other.
    o.ClientId = "melvorad-einrichtung-" + ZugangErzeugen(24).substr(0, 8);
    // Stays disabled until the answer is in, so answers of two tests cannot overwrite each other.
    TestBtn->setEnabled(false);
    TestLabel->setText(QString::fromUtf8("Verbinde mit ") + QString::fromStdString(o.Name()) +
                       QString::fromUtf8(" …"));
    // An empty string means connected. Capturing this is allowed because Nebenbei asks m_lebt
    // before it calls the second function.
    Nebenbei<std::string>([o] { return VerbindungVersuchen(o); },
                          [this](const std::string& Fehler) {
                              TestBtn->setEnabled(true);
                              TestLabel->setText(
                                  Fehler.empty()
                                      ? QString::fromUtf8("Verbindung zum Broker steht.")
                                      : QString::fromUtf8("Keine Verbindung: ") + Q(Fehler));
                          },
                          m_lebt);
}
