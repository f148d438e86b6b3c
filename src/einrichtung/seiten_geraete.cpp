/*
 * Builds the wizard pages for the output device and for the printers. Laden fills the controls
 * from the settings file, the user changes them, and Eintragen hands the result to the
 * TEinrichtung. The output test writes to the port on the user-interface thread under a time
 * bound, while a test page is printed on a thread of its own through Nebenbei. On the printer page
 * a table row's number is also the index of its queue in m_installiert; Fuellen sets both, and the
 * other methods rely on it.
 */
#include "common/text.h"
#include "nebenbei.h"
#include "seiten.h"
#include "serial/tleitungen.h"
#include "settings/tdruckereintrag.h"
#include "settings/tprofildatei.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int SchreibGrenzeMs = 1000; // the test command's bound on the output line
constexpr int SpalteName = 0, SpalteKopien = 1, SpalteTest = 2;
constexpr const char* TestseitenTitel = "Testseite Melvorad";

// One page on the queue; the error, empty when the queue took the job. On a thread of its own.
QString TestseiteDrucken(const QString& Queue)
{
    // Declared before the painter, so that it is destroyed after it: a QPainter must not outlive
    // the device it paints on.
    QPrinter drucker(QPrinter::HighResolution);
    drucker.setPrinterName(Queue);
    drucker.setDocName(TestseitenTitel);
    QPainter maler;
    // isValid() is asked first, so the painter is not started on a printer that Qt cannot use;
    // both failures give the same text.
    if (!drucker.isValid() || !maler.begin(&drucker))
        return QString::fromUtf8("Drucker nimmt keinen Auftrag an");
    maler.setFont(QFont("Liberation Sans", 28, QFont::Bold));
    maler.drawText(maler.viewport(), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromUtf8("Testseite Melvorad\n") + Queue + "\n" +
                       QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm"));
    // end() completes the page, so its result is part of the answer: an empty string tells the
    // caller that it succeeded.
    return maler.end() ? QString() : QString::fromUtf8("Auftrag abgelehnt");
}

} // namespace

// ---------------------------------------------------------------------------------------------

TAusgangSeite::TAusgangSeite(std::string Befehl)
    : TSeite(QString::fromUtf8("Ausgabegerät"),
             QString::fromUtf8("Die Schnittstelle des Geräts, das Tor oder Sirene schaltet. "
                               "„Testbefehl senden“ schickt den Befehl des Stichworts "
                               "„Probealarm“.")),
      m_befehl(std::move(Befehl))
{
    // Fuellen puts the device box into Inhalt, so it has to run before the widgets added below for
    // the box to stand at the top.
    Geraet.Fuellen(this, Inhalt, QString::fromUtf8("&Gerät:"));
    TestBtn = new QPushButton(QString::fromUtf8("&Testbefehl senden"), this);
    // Testen is reached through this button alone, so it does not run with an empty command.
    TestBtn->setEnabled(!m_befehl.empty());
    TestLabel = new QLabel(this);
    TestLabel->setWordWrap(true);
    if (m_befehl.empty())
        TestLabel->setText(QString::fromUtf8("Die Stichwort-Tabelle kennt das Stichwort "
                                             "„Probealarm“ nicht oder nennt keinen Code."));
    ReagiertChkBox = new QCheckBox(QString::fromUtf8("Tor oder Sirene hat &reagiert"), this);
    Inhalt->addWidget(TestBtn, 0, Qt::AlignLeft);
    Inhalt->addWidget(TestLabel);
    Inhalt->addWidget(ReagiertChkBox);
    Inhalt->addStretch();
    connect(TestBtn, &QPushButton::clicked, this, [this] { Testen(); });
}

void TAusgangSeite::Laden(const TProfilDatei& Ini)
{
    // The file's device wins even when it is not among those found, as the box also takes a typed
    // path. Without an entry the second device is preselected; with fewer than two found the box
    // stays as it is.
    if (const auto geraet = Ini.Wert("Ausgang", "Geraet"))
        Geraet.Box->setCurrentText(QString::fromStdString(AnsiZuUtf8(*geraet)));
    else if (Geraet.Geraete.size() > 1)
        Geraet.Box->setCurrentIndex(1); // the first one is offered for the input line
    Geraet.Pruefen();
}

void TAusgangSeite::Eintragen(TEinrichtung& E) const
{
    E.Setze("Ausgang", "Geraet", Utf8ZuAnsi(Geraet.Pfad()));
}

void TAusgangSeite::Testen()
{
    const std::string pfad = Geraet.Pfad();
    // A local port: every way out of the method closes the device again, so the test does not keep
    // it from the program.
    QSerialPort port(QString::fromStdString(pfad));
    port.setBaudRate(9600);
    const QString befehl = QString::fromStdString(BefehlText(m_befehl));
    if (!port.open(QIODevice::WriteOnly)) {
        TestLabel->setText(QString::fromUtf8("Das Gerät ") + QString::fromStdString(pfad) +
                           QString::fromUtf8(" lässt sich nicht öffnen (") + port.errorString() +
                           QString::fromUtf8("). Hält das laufende Melvorad es als "
                                             "Ausgangsleitung, prüft der Probealarm am Ende "
                                             "den Befehl."));
        return;
    }
    // The size is passed explicitly because a command may contain zero bytes, at which a plain C
    // string would end.
    const QByteArray bytes(m_befehl.data(), qsizetype(m_befehl.size()));
    // write() only puts the bytes into Qt's buffer, so its count alone does not show that they
    // left. The wait sends them before the port is closed at the end of the method, and holds the
    // window for at most SchreibGrenzeMs.
    const bool gesendet =
        port.write(bytes) == bytes.size() && port.waitForBytesWritten(SchreibGrenzeMs);
    TestLabel->setText(gesendet ? QString::fromUtf8("Befehl ") + befehl +
                                      QString::fromUtf8(" gesendet. Hat das Tor oder die "
                                                        "Sirene reagiert?")
                                : QString::fromUtf8("Befehl ") + befehl +
                                      QString::fromUtf8(" konnte nicht gesendet werden."));
}

// ---------------------------------------------------------------------------------------------

TDruckerSeite::TDruckerSeite(TDruckerQuelle Quelle)
    : TSeite(QString::fromUtf8("Drucker"),
             QString::fromUtf8("Jede Warteschlange des Drucksystems (auch Netzwerkdrucker ohne "
                               "Treiber). Angehakte Drucker drucken jede Alarmseite, so oft "
                               "wie angegeben.")),
      m_quelle(std::move(Quelle))
{
    Tabelle = new QTableWidget(0, 3, this);
    Tabelle->setHorizontalHeaderLabels(
        {QString::fromUtf8("Warteschlange"), QString::fromUtf8("Exemplare"), QString()});
    Tabelle->horizontalHeader()->setSectionResizeMode(SpalteName, QHeaderView::Stretch);
    Tabelle->verticalHeader()->hide();
    // Otherwise the table would use Tab to move from cell to cell.
    Tabelle->setTabKeyNavigation(false);
    // By keyboard: the arrows choose a row (shown as selected), Space ticks it, Tab reaches its
    // copies and its test page.
    Tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
    KeineLabel = new QLabel(this);
    KeineLabel->setWordWrap(true);
    Inhalt->addWidget(Tabelle, 1);
    Inhalt->addWidget(KeineLabel);
}

// The worker thread shares the flag, so it outlives the page; an answer that arrives later reads
// false and does not touch the page's widgets.
TDruckerSeite::~TDruckerSeite()
{
    *m_lebt = false;
}

void TDruckerSeite::Laden(const TProfilDatei& Ini)
{
    m_datei.clear();
    // The list ends at the first missing or empty number: with entries 0, 1 and 3, entry 3 is not
    // read.
    for (int i = 0;; ++i) {
        const std::string eintrag = Ini.LiesText("Drucker", std::to_string(i), "");
        if (eintrag.empty())
            break;
        const TDruckerEintrag e(eintrag);
        // A missing name stays empty, which makes Fuellen match this entry by its index instead.
        m_datei.push_back(
            {e.DruckIndex(), e.DruckKopien(), Ini.LiesText("DruckerNamen", std::to_string(i), "")});
    }
    Fuellen();
}

// QWizard calls this when the page is reached with Next, so a queue set up in the meantime
// appears. An unchanged list leaves the table alone.
void TDruckerSeite::initializePage()
{
    Fuellen(); // the queues as they are now
}

void TDruckerSeite::Fuellen()
{
    const QStringList vorher = m_installiert;
    m_installiert = m_quelle ? m_quelle() : QStringList();
    // An empty earlier list does not count as unchanged: the first fill has to go through, and so
    // has every further look that finds no queue, to set the notice below.
    if (!vorher.isEmpty() && vorher == m_installiert)
        return; // keeps what was ticked
    Tabelle->setRowCount(int(m_installiert.size()));
    for (int zeile = 0; zeile < m_installiert.size(); ++zeile) {
        const std::string name = QStringZuAnsi(m_installiert[zeile]);
        // A file's entry counts by its queue's name, else by its index, as printing finds it.
        const TEinrichtung::TDrucker* datei = nullptr;
        // There is no break, so of several matching entries the last one counts. Names are
        // compared in Windows-1252, the form the file holds.
        for (const auto& d : m_datei)
            if (d.Name.empty() ? d.Index == zeile : d.Name == name)
                datei = &d;
        auto* eintrag = new QTableWidgetItem(m_installiert[zeile]);
        eintrag->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // With no printer list in the file all queues start ticked; once there is a list, just
        // those it names.
        eintrag->setCheckState(datei || m_datei.empty() ? Qt::Checked : Qt::Unchecked);
        Tabelle->setItem(zeile, SpalteName, eintrag);
        auto* kopien = new QSpinBox(Tabelle);
        // setValue clamps to this range: 12 copies in the file show as 9, and 0 as 1.
        kopien->setRange(1, 9);
        kopien->setValue(datei ? datei->Kopien : 1);
        Tabelle->setCellWidget(zeile, SpalteKopien, kopien);
        auto* test = new QPushButton(QString::fromUtf8("Testseite"), Tabelle);
        Tabelle->setCellWidget(zeile, SpalteTest, test);
        // The row number is captured by value. It stays right because a changed queue list gives
        // each row a new button with a connection of its own.
        connect(test, &QPushButton::clicked, this, [this, zeile] { Testseite(zeile); });
    }
    // Gives the arrow keys and Space a row to start from.
    if (!m_installiert.isEmpty())
        Tabelle->setCurrentCell(0, SpalteName);
    KeineLabel->setText(m_installiert.isEmpty()
                            ? QString::fromUtf8("Das Drucksystem nennt keine Warteschlange: "
                                                "Drucker zuerst in CUPS einrichten "
                                                "(Einstellungen → Drucker).")
                            : QString());
}

std::vector<std::string> TDruckerSeite::Gewaehlt() const
{
    std::vector<std::string> namen;
    for (int zeile = 0; zeile < Tabelle->rowCount(); ++zeile)
        if (Tabelle->item(zeile, SpalteName)->checkState() == Qt::Checked)
            namen.push_back(QStringZuAnsi(m_installiert[zeile]));
    return namen;
}

void TDruckerSeite::Eintragen(TEinrichtung& E) const
{
    // Without any queue to choose from, the file's list stays as it is: CUPS may only be down.
    if (m_installiert.isEmpty())
        return;
    // Each entry gets the row as its new index, whatever index the file had: if only the queues in
    // rows 0 and 2 are ticked, the list holds the indexes 0 and 2. With queues present but none
    // ticked, the list handed on is empty.
    std::vector<TEinrichtung::TDrucker> liste;
    for (int zeile = 0; zeile < Tabelle->rowCount(); ++zeile)
        if (Tabelle->item(zeile, SpalteName)->checkState() == Qt::Checked)
            liste.push_back(
                {zeile, static_cast<QSpinBox*>(Tabelle->cellWidget(zeile, SpalteKopien))->value(),
                 QStringZuAnsi(m_installiert[zeile])});
    E.Drucker = std::move(liste);
}

void TDruckerSeite::Testseite(int Zeile)
{
    // The rows are made anew when the queues change meanwhile.
    QPointer<QPushButton> knopf = static_cast<QPushButton*>(Tabelle->cellWidget(Zeile, SpalteTest));
    // Disabled until the answer comes, so a second click cannot queue another page meanwhile.
    knopf->setEnabled(false);
    knopf->setText(QString::fromUtf8("druckt …"));
    const QString queue = m_installiert[Zeile];
    // The thread gets a copy of the queue's name and touches no widget. m_lebt covers the page's
    // end, the QPointer a button replaced while the page lives.
    Nebenbei<QString>([queue] { return TestseiteDrucken(queue); },
                      [knopf](const QString& Fehler) {
                          if (!knopf)
                              return;
                          knopf->setEnabled(true);
                          knopf->setText(Fehler.isEmpty() ? QString::fromUtf8("Testseite ✓")
                                                          : Fehler);
                      },
                      m_lebt);
}
