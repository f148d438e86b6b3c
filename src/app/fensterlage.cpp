/*
 * Keeps a warning bar and a title addition in step with the state of the input line, and lays a
 * cover over the page while an evaluation runs. The line is polled by a timer, so the bar follows
 * a change at the next tick. The cover is driven from outside: AuswertungBeginnt shows it and
 * moves open dialogs aside, and it stays until SeiteGezeigt is called. An event filter on the
 * page's viewport keeps the cover at the viewport's size.
 */
#include "fensterlage.h"

#include "common/text.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"
#include "stationsblick.h"
#include "tseitenansicht.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QToolBar>

namespace {

constexpr const char* DeckeText = "Neue Depesche wird ausgewertet …";
constexpr const char* DeckeVorher = "Die Seite darunter ist die vorige.";

QString EingangText(const TEinstellungen* Einstellungen)
{
    const QString geraet =
        Einstellungen ? AnsiZuQString(Einstellungen->Eingang.Geraetepfad()) : QString();
    return QString::fromUtf8("KEIN ALARMEMPFANG: Die Eingangsleitung") +
           (geraet.isEmpty() ? QString() : QString::fromUtf8(" ") + geraet) +
           QString::fromUtf8(" ist nicht verbunden. Depeschen der Leitstelle kommen nicht an, bis "
                             "sie wieder steht – Kabel und Gerät prüfen.");
}

// The window's fonts are set in pixels, others in points.
QFont Vergroessert(QFont Schrift, double Faktor)
{
    // pixelSize() is -1 for a font set in points, so only the unit in use is scaled. Pixels are
    // cut to whole numbers: 13 px times 1.3 gives 16.
    if (Schrift.pixelSize() > 0)
        Schrift.setPixelSize(int(Schrift.pixelSize() * Faktor));
    else
        Schrift.setPointSizeF(Schrift.pointSizeF() * Faktor);
    return Schrift;
}

} // namespace

TFensterLage::TFensterLage(QMainWindow& Fenster, TSeitenAnsicht& Ansicht,
                           const TEinstellungen& Einstellungen, const TLeitungen& Leitungen)
    : QObject(&Fenster), m_fenster(Fenster), m_blatt(Ansicht.viewport()),
      m_einstellungen(Einstellungen), m_leitungen(Leitungen)
{
    EingangLeiste = new QToolBar(&Fenster);
    EingangLeiste->setObjectName("EingangLeiste");
    EingangLeiste->setMovable(false);
    EingangLeiste->setFloatable(false);
    // Not to be switched off by the window's context menu.
    EingangLeiste->toggleViewAction()->setVisible(false);
    EingangHinweis = new QLabel(EingangLeiste);
    EingangHinweis->setWordWrap(true);
    EingangHinweis->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    EingangHinweis->setTextFormat(Qt::PlainText);
    EingangHinweis->setStyleSheet(
        "QLabel { background: #c62828; color: white; font-weight: bold; padding: 6px; }");
    EingangHinweis->setFont(Vergroessert(EingangHinweis->font(), 1.3));
    EingangLeiste->addWidget(EingangHinweis);
    Fenster.addToolBar(Qt::TopToolBarArea, EingangLeiste);
    EingangLeiste->hide();

    // A child of the viewport, so it hides the page but leaves the bar and the rest of the window
    // visible.
    Decke = new QLabel(Ansicht.viewport());
    Decke->setAlignment(Qt::AlignCenter);
    Decke->setWordWrap(true);
    Decke->setTextFormat(Qt::PlainText);
    Decke->setStyleSheet("QLabel { background: rgba(255, 255, 255, 238); color: #8e1b1b; "
                         "font-weight: bold; }");
    Decke->setFont(Vergroessert(Decke->font(), 2));
    Decke->hide();
    m_blatt->installEventFilter(this);

    m_takt.setInterval(Takt);
    connect(&m_takt, &QTimer::timeout, this, [this] { EingangPruefen(); });
    m_takt.start();
    // First after the start-up, which opens the line.
    QTimer::singleShot(0, this, [this] { EingangPruefen(); });
}

void TFensterLage::EingangPruefen()
{
    const bool fehlt = !LeitungsStand(&m_leitungen).EingangVerbunden;
    // isHidden() tells whether the bar itself was hidden, even while the window is not shown yet;
    // isVisible() would be false then and the notice could not be taken back.
    if (!fehlt && EingangLeiste->isHidden())
        return;
    QString titel = m_fenster.windowTitle();
    // The addition is taken off before it is put on again, so it does not pile up with each tick,
    // and a title set elsewhere in the meantime is kept. The byte length equals the character
    // count only because TitelZusatz is plain ASCII.
    if (titel.endsWith(QString::fromUtf8(TitelZusatz)))
        titel.chop(qsizetype(std::char_traits<char>::length(TitelZusatz)));
    if (fehlt) {
        EingangHinweis->setText(EingangText(&m_einstellungen));
        titel += QString::fromUtf8(TitelZusatz);
    }
    EingangLeiste->setVisible(fehlt);
    m_fenster.setWindowTitle(titel);
}

void TFensterLage::AuswertungBeginnt()
{
    AuswertungBeginnt({}, {});
}

void TFensterLage::AuswertungBeginnt(const std::string& Stichwort, const std::string& Adresse)
{
    QString text = QString::fromUtf8(DeckeText);
    // The line break stands only between two filled parts; with just one of them, the text is that
    // part alone, and with neither the cover keeps its general wording.
    const QString was =
        AnsiZuQString(Stichwort) +
        (Stichwort.empty() || Adresse.empty() ? QString() : QString::fromUtf8("\n")) +
        AnsiZuQString(Adresse);
    if (!was.isEmpty())
        text += QString::fromUtf8("\n\n") + was;
    text += QString::fromUtf8("\n\n") + QString::fromUtf8(DeckeVorher);
    Decke->setText(text);
    // Fitted before it is shown, then raised above any other children of the viewport.
    DeckeAnpassen();
    Decke->show();
    Decke->raise();
    DialogeBeiseite();
}

void TFensterLage::SeiteGezeigt()
{
    Decke->hide();
}

// To the window's lower right corner: the keyword and the address stand in the page's upper
// part, and what was typed stays in the dialog.
void TFensterLage::DialogeBeiseite()
{
    const QRect fenster = m_fenster.frameGeometry();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        // Hidden dialogs and those embedded in the main window stay where they are.
        if (!dialog || !dialog->isVisible() || dialog->window() == &m_fenster)
            continue;
        const QRect rahmen = dialog->frameGeometry();
        // The lower bound keeps the upper left corner of a large dialog within the window: with
        // the window at x 100 and 800 wide, a dialog 1000 wide would go to -100 and is placed at
        // 100 instead.
        const QPoint ziel(
            std::max(fenster.left(), fenster.x() + fenster.width() - rahmen.width()),
            std::max(fenster.top(), fenster.y() + fenster.height() - rahmen.height()));
        dialog->move(dialog->pos() + (ziel - rahmen.topLeft()));
    }
}

void TFensterLage::DeckeAnpassen()
{
    if (m_blatt)
        Decke->setGeometry(m_blatt->rect());
}

bool TFensterLage::eventFilter(QObject* Objekt, QEvent* Ereignis)
{
    // The event is only observed and still passed on, so the viewport handles its resize as usual.
    if (Objekt == m_blatt.data() && Ereignis->type() == QEvent::Resize)
        DeckeAnpassen();
    return QObject::eventFilter(Objekt, Ereignis);
}
