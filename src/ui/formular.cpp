/*
 * Builds the widgets the dialogs are made of and handles their numeric fields. A dialog is set up
 * with FesterDialog first, since the labels made afterwards measure themselves with the font it
 * sets. Key presses reach a handler through TTastenFilter, while FeldZahl and FeldSchritt turn a
 * field's text into a number and back. The beep goes through one replaceable function that the
 * whole program shares.
 */
#include "formular.h"

#include "common/text.h"
#include "common/zahl.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

namespace {

// Returns a reference to the one static function, so what SetzePiepen assigns is what Piepen
// finds.
std::function<void()>& PiepFunktion()
{
    static std::function<void()> piep;
    return piep;
}

QStringList Familien(TSchrift Art)
{
    switch (Art) {
    case TSchrift::Tahoma:
        return {"Tahoma", "Liberation Sans", "DejaVu Sans"};
    case TSchrift::MsSansSerif:
        return {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"};
    case TSchrift::Arial:
        break;
    }
    return {"Arial", "Liberation Sans", "DejaVu Sans"};
}

} // namespace

// Qt takes the first family in the list that is installed; the style hint matters only when none
// is.
QFont FormSchrift(TSchrift Art, int Pixel, bool Fett)
{
    QFont schrift;
    schrift.setFamilies(Familien(Art));
    schrift.setStyleHint(QFont::SansSerif);
    schrift.setPixelSize(Pixel);
    schrift.setBold(Fett);
    return schrift;
}

void Piepen()
{
    if (PiepFunktion())
        PiepFunktion()();
    else
        QApplication::beep();
}

void SetzePiepen(std::function<void()> Piep)
{
    PiepFunktion() = std::move(Piep);
}

// Two passes: the first lets a text holding a control character through whole, so Ctrl+C
// (character 3) is not mistaken for a wrong key; the second then swallows the key at the first
// non-digit, so "7" passes and "a" beeps.
bool ZiffernFilter(const QKeyEvent& Taste)
{
    const QString text = Taste.text();
    if (text.isEmpty() || Taste.key() == Qt::Key_Backspace)
        return false;
    for (const QChar zeichen : text)
        if (zeichen.unicode() < 0x20 || zeichen.unicode() == 0x7F)
            return false;
    for (const QChar zeichen : text)
        if (zeichen < u'0' || zeichen > u'9') {
            Piepen();
            return true;
        }
    return false;
}

// The target becomes the parent and deletes the filter, so create it with new and do not delete it
// elsewhere.
TTastenFilter::TTastenFilter(QWidget* Ziel, THandler Handler)
    : QObject(Ziel), m_handler(std::move(Handler))
{
    Ziel->installEventFilter(this);
}

bool TTastenFilter::eventFilter(QObject* Objekt, QEvent* Ereignis)
{
    if (Ereignis->type() == QEvent::KeyPress)
        return m_handler(*static_cast<QKeyEvent*>(Ereignis));
    return QObject::eventFilter(Objekt, Ereignis);
}

std::int64_t FeldZahl(const QLineEdit& Edit, std::int64_t Ersatz)
{
    const auto wert = TextZuInt32(QStringZuAnsi(Edit.text()));
    return wert ? *wert : Ersatz;
}

// The sum is formed in 64 bits, so a step beyond the 32-bit range cannot overflow. With a floor of
// 1, text "1" and step -1 give 0, which is raised to 1; without a floor the 0 is written.
void FeldSchritt(QLineEdit& Edit, int Schritt, std::optional<std::int64_t> Boden)
{
    std::int64_t wert = FeldZahl(Edit) + Schritt;
    if (Boden && wert < *Boden)
        wert = *Boden;
    Edit.setText(QString::number(wert));
}

void FesterDialog(QDialog& Dialog, const QString& Titel, int Breite, int Hoehe)
{
    Dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
    Dialog.setWindowTitle(Titel);
    Dialog.setFixedSize(Breite, Hoehe);
    Dialog.setFont(FormSchrift(TSchrift::Tahoma, 11));
}

// The size fits the text and font of this moment; whoever changes either later must call
// adjustSize again.
QLabel* NeuesLabel(QWidget* Eltern, const QString& Text, int Links, int Oben)
{
    auto* label = new QLabel(Text, Eltern);
    label->setTextFormat(Qt::PlainText);
    label->move(Links, Oben);
    label->adjustSize();
    return label;
}

QLineEdit* NeuesEdit(QWidget* Eltern, const QRect& Platz)
{
    auto* edit = new QLineEdit(Eltern);
    edit->setGeometry(Platz);
    return edit;
}

QPushButton* NeuerKnopf(QWidget* Eltern, const QString& Text, const QRect& Platz)
{
    auto* knopf = new QPushButton(Text, Eltern);
    knopf->setGeometry(Platz);
    // Enter presses the focused button, which then also looks like the default one; the
    // dialog's default button takes Enter only while no button has the focus.
    knopf->setAutoDefault(true);
    return knopf;
}

// Reserves text margin from the button's left edge to the edit's right edge: an edit at x 10, 100
// wide, ends at pixel 109, so a button at 92 needs 109 - 92 + 1 = 18. The margin only grows, so a
// second button further right does not undo it.
QPushButton* NeuerStufenKnopf(QLineEdit* Edit, const QString& Text, const QRect& Platz)
{
    auto* knopf = NeuerKnopf(Edit->parentWidget(), Text, Platz);
    knopf->raise();
    const int frei = Edit->geometry().right() - Platz.left() + 1;
    const QMargins rand = Edit->textMargins();
    if (frei > rand.right())
        Edit->setTextMargins(rand.left(), rand.top(), frei, rand.bottom());
    return knopf;
}

void KnopfFarbe(QWidget& Fenster)
{
    QPalette farben = Fenster.palette();
    farben.setColor(QPalette::Window, farben.color(QPalette::Button));
    Fenster.setPalette(farben);
    Fenster.setAutoFillBackground(true);
}

// Centres the frame rectangle, not the client area, because move() positions a top-level window by
// its frame.
void Zentrieren(QWidget& Fenster, const QWidget* Mitte)
{
    QRect flaeche;
    if (Mitte)
        flaeche = Mitte->window()->frameGeometry();
    else if (const QScreen* schirm = Fenster.screen())
        flaeche = schirm->availableGeometry();
    QRect platz = Fenster.frameGeometry();
    platz.moveCenter(flaeche.center());
    Fenster.move(platz.topLeft());
}
