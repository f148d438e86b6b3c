/*
 * Shows a report in the status bar and, at the press of a button, the last ones from the log file.
 * The label's text stays whole; only painting shortens it to the width at hand and keeps the time
 * stamp, so that the tooltip can still give the full wording.
 */
#include "statuszeile.h"

#include "common/text.h"

#include <QDialog>
#include <QFile>
#include <QHelpEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <deque>

namespace {

// The time stamp the event log puts at a report's end: " [hh:mm - d.m]".
qsizetype ZeitAnfang(const QString& Text)
{
    // In "Brand [07:05 - 3.11]" the match starts at the blank before the bracket, offset 5.
    // Without a stamp the text's length is returned, so that all of it counts as the report.
    static const QRegularExpression zeit(
        QString::fromUtf8(R"( \[\d\d:\d\d - \d{1,2}\.\d{1,2}\]$)"));
    const QRegularExpressionMatch treffer = zeit.match(Text);
    return treffer.hasMatch() ? treffer.capturedStart() : Text.size();
}

} // namespace

std::vector<QString> LetzteMeldungen(const std::filesystem::path& Datei, std::size_t Anzahl)
{
    QFile datei(PfadZuQString(Datei));
    if (!datei.open(QIODevice::ReadOnly))
        return {};
    std::deque<QString> zeilen;
    while (!datei.atEnd()) {
        QByteArray zeile = datei.readLine();
        while (zeile.endsWith('\n') || zeile.endsWith('\r'))
            zeile.chop(1);
        // Blank lines do not count towards Anzahl.
        if (zeile.isEmpty())
            continue;
        zeilen.push_back(AnsiZuQString(zeile.toStdString()));
        if (zeilen.size() > Anzahl)
            zeilen.pop_front();
    }
    return {zeilen.begin(), zeilen.end()};
}

TStatusZeile::TStatusZeile(QStatusBar& Leiste, TLogDatei LogDatei) : m_logDatei(std::move(LogDatei))
{
    setTextFormat(Qt::PlainText);
    Leiste.addWidget(this, 1);
    ListenKnopf = new QToolButton(&Leiste);
    ListenKnopf->setText(QString::fromUtf8("Meldungen…"));
    ListenKnopf->setToolTip(QString::fromUtf8("Die letzten Meldungen ganz lesen"));
    ListenKnopf->setAutoRaise(true);
    Leiste.addPermanentWidget(ListenKnopf);
    connect(ListenKnopf, &QToolButton::clicked, this, [this] { ListeZeigen(); });
}

QString TStatusZeile::Gekuerzt(int Breite) const
{
    const QString ganz = text();
    const QFontMetrics metrik(font());
    if (metrik.horizontalAdvance(ganz) <= Breite)
        return ganz;
    const qsizetype zeit = ZeitAnfang(ganz);
    const QString ende = ganz.mid(zeit);
    // At a width of 300 with a stamp 100 wide, the report gets 200 and is cut in its middle; a
    // stamp wider than the space gives 0 here, not a negative width.
    const int rest = std::max(0, Breite - metrik.horizontalAdvance(ende));
    return metrik.elidedText(ganz.left(zeit), Qt::ElideMiddle, rest) + ende;
}

void TStatusZeile::paintEvent(QPaintEvent*)
{
    QPainter maler(this);
    const QRect platz = contentsRect();
    maler.setFont(font());
    maler.setPen(palette().color(QPalette::WindowText));
    maler.drawText(platz, int(alignment() | Qt::TextSingleLine), Gekuerzt(platz.width()));
}

bool TStatusZeile::event(QEvent* Ereignis)
{
    if (Ereignis->type() == QEvent::ToolTip) {
        const auto* hilfe = static_cast<QHelpEvent*>(Ereignis);
        if (text().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(hilfe->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(Ereignis);
}

// As narrow as the status bar wants: the text shortens instead of widening the window.
QSize TStatusZeile::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void TStatusZeile::ListeZeigen()
{
    // Becomes null by itself when the closed dialog is deleted, so that the next click builds a
    // new one. While it is open, a click only brings it forward and does not read the log again.
    static QPointer<QDialog> offen;
    if (offen) {
        offen->raise();
        offen->activateWindow();
        return;
    }
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf8("Letzte Meldungen"));
    auto* liste = new QListWidget(dialog);
    liste->setObjectName("MeldungsListe");
    liste->setWordWrap(true);
    liste->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString& zeile : LetzteMeldungen(m_logDatei ? m_logDatei() : "", ListenLaenge))
        liste->addItem(zeile);
    // With nothing read from the log, the list still offers the label's own report.
    if (liste->count() == 0 && !text().isEmpty())
        liste->addItem(text());
    liste->scrollToBottom();
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(liste);
    dialog->resize(700, 400);
    offen = dialog;
    dialog->show();
}
