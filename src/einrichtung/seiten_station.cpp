/*
 * Builds the wizard's station page and incoming-line page, along with the page base and the serial
 * device chooser they rest on. Each page's Laden fills its widgets from the profile file; later
 * Beitragen passes the entries to the TEinrichtung through Eintragen, unless the page's skip box
 * is ticked. While listening is on, bytes run from the serial port through Lesen into both live
 * views and into a buffer that is cut at each NUL. Telegramm then checks the field count and hands
 * the unit to a callback, by which the station page can offer it for its unit field. Text is ANSI
 * in the file and in telegrams but QString in the widgets, so it is converted at each crossing.
 */
#include "common/text.h"
#include "intake/tdepesche.h"
#include "seiten.h"
#include "settings/teinstellungen.h"
#include "settings/tprofildatei.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSerialPort>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The limit is applied to the rendered text: a byte takes three characters in the hex view, so
// that view reaches back about 1365 bytes.
constexpr std::size_t AnsichtGrenze = 4096; // bytes kept in each live view
// Fields are separated by '*', so a complete telegram holds eleven of them.
constexpr int TelegrammFelder = 12;
// The rates on offer; TEingangSeite::Laden adds the file's own rate when it is not among them.
constexpr int Baudraten[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

QString Q(const std::string& Ansi)
{
    return AnsiZuQString(Ansi);
}

// Replaces the whole text and cuts from the left, so the oldest characters go first: 4090 present
// and 10 new ones make 4100, and the first 4 are dropped. setPlainText puts the view back to its
// start, hence the scroll to the end afterwards.
void Anhaengen(QPlainTextEdit* Ansicht, const QString& Text)
{
    QString alles = Ansicht->toPlainText() + Text;
    if (alles.size() > qsizetype(AnsichtGrenze))
        alles = alles.right(qsizetype(AnsichtGrenze));
    Ansicht->setPlainText(alles);
    Ansicht->verticalScrollBar()->setValue(Ansicht->verticalScrollBar()->maximum());
}

// Bytes as the text view shows them: printable ones as they are, the rest as <1B>, NUL as a
// line end, since it ends a telegram.
QString AlsText(const std::string& Bytes)
{
    QString text;
    for (const char c : Bytes) {
        // char may be signed: without the cast a byte such as 0xFC would be negative, count as
        // below 0x20 and be shown as a control code.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            text += "<NUL>\n";
        else if (b < 0x20 || b == 0x7F)
            text += QString("<%1>").arg(b, 2, 16, QChar('0')).toUpper();
        else
            text += AnsiZuQString(std::string(1, c));
    }
    return text;
}

// Two digits for each byte, with a line break after 00, so that each telegram starts on a new row:
// "AB" and its NUL give "41 42 00".
QString AlsHex(const std::string& Bytes)
{
    QString text;
    for (const char c : Bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += QString("%1").arg(b, 2, 16, QChar('0')).toUpper() + (b == 0 ? "\n" : " ");
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::string FeldWert(const QString& Text)
{
    // Trimming and converting in one place gives the written values and the comparison with the
    // built-in defaults the same form.
    return QStringZuAnsi(Text.trimmed());
}

TSeite::TSeite(const QString& Titel, const QString& Text)
{
    setTitle(Titel);
    setSubTitle(Text);
    auto* layout = new QVBoxLayout(this);
    // Derived pages add their fields to Inhalt, which takes all the spare height, so the skip box
    // stays at the bottom whatever a page adds.
    Inhalt = new QVBoxLayout;
    layout->addLayout(Inhalt, 1);
    UeberspringenChkBox =
        new QCheckBox(QString::fromUtf8("Seite überspringen (nichts davon schreiben)"), this);
    layout->addWidget(UeberspringenChkBox);
}

// The skip box is looked at here and not in the pages' Eintragen, so a skipped page sets none of
// its keys.
void TSeite::Beitragen(TEinrichtung& Einrichtung) const
{
    if (!UeberspringenChkBox->isChecked())
        Eintragen(Einrichtung);
}

// ---------------------------------------------------------------------------------------------

TStationSeite::TStationSeite(const std::vector<std::string>& Orte)
    : TSeite(QString::fromUtf8("Die Wache"),
             QString::fromUtf8("Name der Feuerwehr, die eigene Einheit genau so, wie die "
                               "Leitstelle sie schickt, der Heimatort und der Rückspracheruf."))
{
    auto* form = new QFormLayout;
    FeuerwehrEdit = new QLineEdit(this);
    EinheitEdit = new QLineEdit(this);
    HeimatortBox = new QComboBox(this);
    // Editable, so that a place missing from Orte can still be entered, and so that Laden can show
    // the file's value even if the list lacks it.
    HeimatortBox->setEditable(true);
    for (const std::string& ort : Orte)
        HeimatortBox->addItem(Q(ort));
    RueckspracheEdit = new QLineEdit(this);
    FeuerwehrEdit->setPlaceholderText(QString::fromUtf8("z. B. Freiwillige Feuerwehr Musterstadt"));
    // Makes a new label on each call, because each of the three fields shows and hides its own.
    const auto vorgabe = [this] {
        auto* hinweis = new QLabel(
            QString::fromUtf8("Vorgabe des Programms (eine andere Wehr): bitte ersetzen"), this);
        hinweis->setStyleSheet("color: #b00000");
        return hinweis;
    };
    EinheitVorgabe = vorgabe();
    HeimatortVorgabe = vorgabe();
    RueckspracheVorgabe = vorgabe();
    if (!Orte.empty())
        HeimatortVorgabe->setText(QString::fromUtf8("Vorgabe des Programms (eine andere Wehr): "
                                                    "bitte einen Ort der Liste wählen"));
    // A row made from a layout gets no buddy from QFormLayout, unlike one made from a widget. It
    // is set by hand here, or the & shortcuts in the label texts would not reach the fields.
    const auto reihe = [&](const char* Text, QWidget* Feld, QLabel* Hinweis) {
        auto* felder = new QHBoxLayout;
        felder->addWidget(Feld, 1);
        if (Hinweis)
            felder->addWidget(Hinweis);
        form->addRow(QString::fromUtf8(Text), felder);
        static_cast<QLabel*>(form->labelForField(felder))->setBuddy(Feld);
    };
    reihe("&Feuerwehr:", FeuerwehrEdit, nullptr);
    reihe("Eigene &Einheit:", EinheitEdit, EinheitVorgabe);
    reihe("&Heimatort:", HeimatortBox, HeimatortVorgabe);
    reihe("&Rückspracheruf:", RueckspracheEdit, RueckspracheVorgabe);
    Inhalt->addLayout(form);
    // These connections also fire while Laden fills the fields, so VorgabenZeigen has to cope with
    // a half-filled page.
    connect(EinheitEdit, &QLineEdit::textChanged, this, [this] { VorgabenZeigen(); });
    connect(HeimatortBox, &QComboBox::currentTextChanged, this, [this] { VorgabenZeigen(); });
    connect(RueckspracheEdit, &QLineEdit::textChanged, this, [this] { VorgabenZeigen(); });
    auto* zeile = new QHBoxLayout;
    WarteLabel = new QLabel(QString::fromUtf8("Warte auf ein Telegramm der Leitstelle …"), this);
    WarteLabel->setWordWrap(true);
    UebernehmenBtn = new QPushButton(QString::fromUtf8("Ü&bernehmen"), this);
    // Disabled until TelegrammGesehen has stored a unit; before that a click would empty the unit
    // field.
    UebernehmenBtn->setEnabled(false);
    zeile->addWidget(WarteLabel, 1);
    zeile->addWidget(UebernehmenBtn);
    Inhalt->addLayout(zeile);
    Inhalt->addStretch();
    // The seen unit goes into the field on a click and not on arrival, so a telegram does not
    // overwrite what is being typed.
    connect(UebernehmenBtn, &QPushButton::clicked, this,
            [this] { EinheitEdit->setText(Q(m_gesehen)); });
}

void TStationSeite::Laden(const TProfilDatei& Ini)
{
    // Kept apart from the edit field, because Feuerwehr() needs the file's value when the page is
    // skipped.
    m_dateiFeuerwehr = Ini.LiesText("QMX", "Feuerwehr", "");
    // LiesText puts the default in place of a missing key, so whether the key exists must be asked
    // separately. The order is unit, home town, callback number, as VorgabenZeigen indexes it. The
    // flags are set before the fields, whose change signals already read them.
    m_vorgabe = {!Ini.Wert("QMX", "EigeneEinheit"), !Ini.Wert("QMX", "Heimatort"),
                 !Ini.Wert("QMX", "Rueckspracheruf")};
    FeuerwehrEdit->setText(Q(m_dateiFeuerwehr));
    EinheitEdit->setText(
        Q(Ini.LiesText("QMX", "EigeneEinheit", TEinstellungen::VorgabeEigeneEinheit)));
    HeimatortBox->setCurrentText(
        Q(Ini.LiesText("QMX", "Heimatort", TEinstellungen::VorgabeHeimatort)));
    RueckspracheEdit->setText(
        Q(Ini.LiesText("QMX", "Rueckspracheruf", TEinstellungen::VorgabeRueckspracheruf)));
    // Needed besides the signals, which stay silent when a field already held the loaded text.
    VorgabenZeigen();
}

// The built-in defaults are another brigade's values: a field the file left to them says so
// while it still holds one.
void TStationSeite::VorgabenZeigen()
{
    // A key that is present in the file with exactly the default value shows no label, since its
    // flag is false. Typing another value hides a label, and typing the default again brings it
    // back.
    EinheitVorgabe->setVisible(m_vorgabe[0] && FeldWert(EinheitEdit->text()) ==
                                                   TEinstellungen::VorgabeEigeneEinheit);
    HeimatortVorgabe->setVisible(m_vorgabe[1] && FeldWert(HeimatortBox->currentText()) ==
                                                     TEinstellungen::VorgabeHeimatort);
    RueckspracheVorgabe->setVisible(m_vorgabe[2] && FeldWert(RueckspracheEdit->text()) ==
                                                        TEinstellungen::VorgabeRueckspracheruf);
}

// Gives the name that will stand in the file after writing: on a skipped page the field's content
// is not written, so the loaded name counts.
std::string TStationSeite::Feuerwehr() const
{
    return UeberspringenChkBox->isChecked() ? m_dateiFeuerwehr : FeldWert(FeuerwehrEdit->text());
}

// A telegram without a unit leaves the last one seen on offer; a later unit replaces it.
void TStationSeite::TelegrammGesehen(const std::string& Einheit)
{
    if (Einheit.empty())
        return;
    m_gesehen = Einheit;
    WarteLabel->setText(QString::fromUtf8("Telegramm der Leitstelle empfangen: ") + Q(Einheit) +
                        QString::fromUtf8(" – übernehmen?"));
    UebernehmenBtn->setEnabled(true);
}

void TStationSeite::Eintragen(TEinrichtung& E) const
{
    // All four keys are set, including those of fields left empty or unchanged.
    E.Setze("QMX", "Feuerwehr", FeldWert(FeuerwehrEdit->text()));
    E.Setze("QMX", "EigeneEinheit", FeldWert(EinheitEdit->text()));
    E.Setze("QMX", "Heimatort", FeldWert(HeimatortBox->currentText()));
    E.Setze("QMX", "Rueckspracheruf", FeldWert(RueckspracheEdit->text()));
}

// ---------------------------------------------------------------------------------------------

void TGeraeteWahl::Fuellen(QWidget* Eltern, QVBoxLayout* Layout, const QString& Text)
{
    Geraete = SerielleGeraete();
    Box = new QComboBox(Eltern);
    Box->setEditable(true);
    // The list shows path and name, while the item data holds the bare path that Pfad() returns.
    for (const TGeraet& g : Geraete)
        Box->addItem(QString::fromStdString(g.Pfad + "  –  " + g.Name),
                     QString::fromStdString(g.Pfad));
    Hinweis = new QLabel(Eltern);
    Hinweis->setWordWrap(true);
    Hinweis->setStyleSheet("color: #b00000");
    auto* zeile = new QFormLayout;
    zeile->addRow(Text, Box);
    Layout->addLayout(zeile);
    Layout->addWidget(Hinweis);
    if (Geraete.empty())
        Hinweis->setText(QString::fromUtf8("Keine seriellen Schnittstellen gefunden; den Pfad "
                                           "bitte von Hand eintragen."));
    // The lambda holds this, so the TGeraeteWahl must stay at its address for as long as Box can
    // send the signal.
    QObject::connect(Box, &QComboBox::currentTextChanged, Hinweis, [this] { Pruefen(); });
}

// Turns the shown text into a path: a text equal to a list entry yields that entry's data, so
// "/dev/ttyS0  –  Name" becomes "/dev/ttyS0". Other text was typed by hand and is taken as the
// path itself.
std::string TGeraeteWahl::Pfad() const
{
    const QString text = Box->currentText().trimmed();
    const int eintrag = Box->findText(text);
    return (eintrag >= 0 ? Box->itemData(eintrag).toString() : text).toStdString();
}

void TGeraeteWahl::Pruefen()
{
    const std::string pfad = Pfad();
    if (pfad.empty())
        return Hinweis->clear();
    // Existence is tested before the rights, because access() fails for both and a missing device
    // needs a different message.
    if (::access(pfad.c_str(), F_OK) != 0)
        return Hinweis->setText(QString::fromUtf8("Das Gerät ") + QString::fromStdString(pfad) +
                                QString::fromUtf8(" gibt es nicht."));
    // Asks for reading and writing together: a device that is merely readable still gets the hint.
    Hinweis->setText(::access(pfad.c_str(), R_OK | W_OK) == 0
                         ? QString()
                         : QString::fromStdString(ZugriffsHinweis(pfad)));
}

// ---------------------------------------------------------------------------------------------

TEingangSeite::TEingangSeite(std::function<void(const std::string&)> Telegramm)
    : TSeite(QString::fromUtf8("Eingangsleitung"),
             QString::fromUtf8("Die Schnittstelle, an der die Leitstelle ihre Telegramme "
                               "schickt. „Mithören“ zeigt, was dort ankommt.")),
      m_telegramm(std::move(Telegramm))
{
    Geraet.Fuellen(this, Inhalt, QString::fromUtf8("&Gerät:"));
    auto* zeile = new QHBoxLayout;
    BaudBox = new QComboBox(this);
    for (const int baud : Baudraten)
        BaudBox->addItem(QString::number(baud), baud);
    DataBitsBox = new QSpinBox(this);
    DataBitsBox->setRange(5, 8);
    ParityBox = new QComboBox(this);
    // The order is binding: the index is written to the file as Parity and picks the entry of
    // paritaet in Mithoeren.
    for (const char* p : {"keine", "ungerade", "gerade", "Mark", "Space"})
        ParityBox->addItem(QString::fromUtf8(p));
    StopBitsBox = new QSpinBox(this);
    StopBitsBox->setRange(1, 2);
    zeile->addWidget(new QLabel("Baud:", this));
    zeile->addWidget(BaudBox);
    zeile->addWidget(new QLabel("Datenbits:", this));
    zeile->addWidget(DataBitsBox);
    zeile->addWidget(new QLabel(QString::fromUtf8("Parität:"), this));
    zeile->addWidget(ParityBox);
    zeile->addWidget(new QLabel("Stoppbits:", this));
    zeile->addWidget(StopBitsBox);
    zeile->addStretch();
    MithoerenBtn = new QPushButton(QString::fromUtf8("&Mithören"), this);
    MithoerenBtn->setCheckable(true);
    zeile->addWidget(MithoerenBtn);
    Inhalt->addLayout(zeile);
    auto* ansichten = new QHBoxLayout;
    TextAnsicht = new QPlainTextEdit(this);
    HexAnsicht = new QPlainTextEdit(this);
    TextAnsicht->setPlaceholderText(QString::fromUtf8("Was ankommt, als Text"));
    HexAnsicht->setPlaceholderText(QString::fromUtf8("Was ankommt, hexadezimal"));
    for (QPlainTextEdit* ansicht : {TextAnsicht, HexAnsicht}) {
        ansicht->setReadOnly(true);
        ansicht->setFont(QFont("Liberation Mono", 9));
        ansicht->setTabChangesFocus(true);
        ansichten->addWidget(ansicht);
    }
    Inhalt->addLayout(ansichten, 1);
    TelegrammLabel = new QLabel(this);
    TelegrammLabel->setWordWrap(true);
    Inhalt->addWidget(TelegrammLabel);
    // toggled and not clicked, so that the setChecked(false) calls in this class also reach
    // Mithoeren and close the port.
    connect(MithoerenBtn, &QPushButton::toggled, this, [this] { Mithoeren(); });
}

// Defined here because destroying m_port needs QSerialPort as a complete type.
TEingangSeite::~TEingangSeite() = default;

void TEingangSeite::Laden(const TProfilDatei& Ini)
{
    const TLeitungsEinstellung vorgabe;
    // A device named in the file is shown even if it is not plugged in now; without an entry the
    // first one found is chosen.
    if (const auto geraet = Ini.Wert("Eingang", "Geraet"))
        Geraet.Box->setCurrentText(QString::fromStdString(AnsiZuUtf8(*geraet)));
    else if (!Geraet.Geraete.empty())
        Geraet.Box->setCurrentIndex(0);
    const int baud = Ini.LiesZahl("Eingang", "Baud", vorgabe.Baud);
    // An unlisted rate from the file is added, or findData would give -1 and writing the page
    // would lose the rate.
    if (BaudBox->findData(baud) < 0)
        BaudBox->addItem(QString::number(baud), baud);
    BaudBox->setCurrentIndex(BaudBox->findData(baud));
    DataBitsBox->setValue(Ini.LiesZahl("Eingang", "DataBits", vorgabe.DataBits));
    // Keeps the index inside the five entries: a 7 in the file becomes 4, "Space". The spin boxes
    // limit their values by their own ranges.
    ParityBox->setCurrentIndex(std::clamp(Ini.LiesZahl("Eingang", "Parity", vorgabe.Parity), 0, 4));
    StopBitsBox->setValue(Ini.LiesZahl("Eingang", "StopBits", vorgabe.StopBits));
    // Called directly, since the box sends no signal when the loaded text equals the one it
    // already shows.
    Geraet.Pruefen();
}

// QWizard calls this on the way back. Unticking the button runs Mithoeren, which releases the
// device.
void TEingangSeite::cleanupPage()
{
    MithoerenBtn->setChecked(false);
}

// Leaving the page forward ends the live view too: the program opens this device itself once
// the file is written, and must not find it held by the assistant.
bool TEingangSeite::validatePage()
{
    MithoerenBtn->setChecked(false);
    return true;
}

void TEingangSeite::Eintragen(TEinrichtung& E) const
{
    E.Setze("Eingang", "Geraet", Utf8ZuAnsi(Geraet.Pfad()));
    E.Setze("Eingang", "Baud", BaudBox->currentData().toString().toStdString());
    E.Setze("Eingang", "DataBits", std::to_string(DataBitsBox->value()));
    E.Setze("Eingang", "Parity", std::to_string(ParityBox->currentIndex()));
    E.Setze("Eingang", "StopBits", std::to_string(StopBitsBox->value()));
}

void TEingangSeite::Mithoeren()
{
    if (!MithoerenBtn->isChecked()) {
        // Destroying the port closes the device and drops its readyRead connection.
        m_port.reset();
        return;
    }
    // Path and line settings are read once at this point; a change made while listening takes
    // effect when listening is next switched on.
    const std::string pfad = Geraet.Pfad();
    m_port = std::make_unique<QSerialPort>(QString::fromStdString(pfad));
    m_port->setBaudRate(BaudBox->currentData().toInt());
    m_port->setDataBits(QSerialPort::DataBits(DataBitsBox->value()));
    static constexpr QSerialPort::Parity paritaet[] = {
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    m_port->setParity(paritaet[ParityBox->currentIndex()]);
    m_port->setStopBits(StopBitsBox->value() == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    if (!m_port->open(QIODevice::ReadOnly)) {
        // The port's permission error counts as missing rights when access() agrees. Otherwise the
        // message gives the port's own error text and mentions that the running program may hold
        // the line.
        const bool zugriff = m_port->error() == QSerialPort::PermissionError &&
                             ::access(pfad.c_str(), R_OK | W_OK) != 0;
        TelegrammLabel->setText(
            zugriff ? QString::fromStdString(ZugriffsHinweis(pfad))
                    : QString::fromUtf8("Das Gerät ") + QString::fromStdString(pfad) +
                          QString::fromUtf8(" lässt sich nicht öffnen (") + m_port->errorString() +
                          QString::fromUtf8("). Hält das laufende Melvorad es als "
                                            "Eingangsleitung, erscheinen seine Telegramme "
                                            "auf der Seite „Die Wache“."));
        // Released after errorString() has been read. Unticking the button then enters Mithoeren
        // again, which finds it unchecked and resets an already empty pointer.
        m_port.reset();
        MithoerenBtn->setChecked(false);
        return;
    }
    TelegrammLabel->setText(QString::fromUtf8("Warte auf Daten von ") +
                            QString::fromStdString(pfad) + QString::fromUtf8(" …"));
    connect(m_port.get(), &QSerialPort::readyRead, this, [this] { Lesen(); });
}

// One read may bring part of a telegram or several, so m_puffer carries the remainder over: "A*B"
// followed by "*C", NUL and "D" passes on "A*B*C" and keeps "D".
void TEingangSeite::Lesen()
{
    const QByteArray daten = m_port->readAll();
    const std::string bytes(daten.constData(), std::size_t(daten.size()));
    Anhaengen(TextAnsicht, AlsText(bytes));
    Anhaengen(HexAnsicht, AlsHex(bytes));
    for (const char c : bytes) {
        if (c != '\0') {
            // Once the buffer is full, further bytes are dropped up to the next NUL, so a line
            // that sends no NUL cannot make it grow without end.
            if (m_puffer.size() < TDepesche::PufferGrenze)
                m_puffer += c;
            continue;
        }
        Telegramm(m_puffer);
        m_puffer.clear();
    }
}

void TEingangSeite::Telegramm(const std::string& Text)
{
    // Counting separators gives one more field than there are stars: eleven make twelve, and an
    // empty text counts as one field.
    const auto felder = 1 + std::count(Text.begin(), Text.end(), '*');
    if (felder != TelegrammFelder) {
        TelegrammLabel->setText(QString::fromUtf8("Telegramm mit %1 statt zwölf Feldern "
                                                  "empfangen – Leitungseinstellungen prüfen.")
                                    .arg(felder));
        return;
    }
    TDepesche depesche;
    // An exception from Zerlegen does not spoil the line test, which rests on the field count; the
    // unit is then whatever depesche holds at that point, and TelegrammGesehen ignores an empty
    // one.
    try {
        depesche.Zerlegen(Text);
    } catch (const std::exception&) {
    }
    TelegrammLabel->setText(QString::fromUtf8("Vollständiges Telegramm mit zwölf Feldern "
                                              "empfangen, Einheit: ") +
                            Q(depesche.Einheit));
    if (m_telegramm)
        m_telegramm(depesche.Einheit);
}
