/*
 * Builds a frameless notice whose label text is its only record of what is shown. NummerSetzen
 * fills the placeholder in the first line, WasSetzen replaces whatever follows that line, and
 * Zeigen centres the window at the size it has by then, so the texts belong before it.
 */
#include "twartenform.h"

#include "common/programmicon.h"
#include "common/text.h"
#include "formular.h"

#include <QLabel>
#include <algorithm>

namespace {
constexpr int Breite = 619;
constexpr int Hoehe = 101;
constexpr const char* Titel = "Auswertung läuft...";
constexpr const char* Muster = "Depesche %d wird ausgewertet...";
} // namespace

TWartenForm::TWartenForm(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_owner(Owner)
{
    // Stays above modal dialogs too, and leaves the keyboard with the one that has it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString::fromUtf8(Titel));
    setFixedSize(Breite, Hoehe);
    setFont(FormSchrift(TSchrift::Tahoma, 11));
    KnopfFarbe(*this);

    Panel = new QLabel(QString::fromUtf8(Muster), this);
    Panel->setGeometry(0, 0, Breite, Hoehe);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setLineWidth(2);
    Panel->setAlignment(Qt::AlignCenter);
    Panel->setTextFormat(Qt::PlainText);
    Panel->setFont(FormSchrift(TSchrift::Arial, 16, true));

    Image = new QLabel(Panel);
    Image->setGeometry(32, 24, 48, 48);
    FormCreate();
}

void TWartenForm::FormCreate()
{
    Image->setPixmap(ProgrammIcon().pixmap(48, 48));
}

void TWartenForm::NummerSetzen(std::uint32_t Nummer)
{
    NummerSetzen(std::to_string(Nummer));
}

void TWartenForm::NummerSetzen(const std::string& Nummer)
{
    // Number 7 gives "Depesche 7 wird ausgewertet...". That uses up the placeholder, so a later
    // call finds no "%d" and leaves the first number standing.
    QString text = Panel->text();
    const qsizetype stelle = text.indexOf(u"%d");
    if (stelle >= 0)
        text.replace(stelle, 2, AnsiZuQString(Nummer));
    Panel->setText(text);
}

void TWartenForm::WasSetzen(const std::string& Stichwort, const std::string& Adresse)
{
    QString was = AnsiZuQString(Stichwort);
    if (!Stichwort.empty() && !Adresse.empty())
        was += QString::fromUtf8(" \u2013 ");
    was += AnsiZuQString(Adresse);
    // With both parts empty, the text and size of an earlier call remain.
    if (was.isEmpty())
        return;
    QString text = Panel->text();
    // Cutting at the first line break keeps the number line and makes a repeated call replace the
    // old details instead of adding to them.
    const qsizetype zeile = text.indexOf(u'\n');
    Panel->setText((zeile >= 0 ? text.left(zeile) : text) + u'\n' + was);
    Panel->setWordWrap(true);
    // Beside the icon and within the box's width; taller when the text needs it.
    const int hoehe = std::max(Hoehe, Panel->heightForWidth(Breite - 2 * 96) + 24);
    // A text height of 90 gives max(101, 114) = 114, and the icon then sits at (114 - 48) / 2 =
    // 33.
    setFixedSize(Breite, hoehe);
    Panel->setGeometry(0, 0, Breite, hoehe);
    Panel->setContentsMargins(96, 0, 96, 0);
    Image->move(32, (hoehe - 48) / 2);
}

void TWartenForm::Zeigen()
{
    Zentrieren(*this, m_owner);
    show();
    raise();
    // Paints at once instead of waiting for the event loop, so the notice is drawn even if the
    // caller goes straight on working.
    repaint();
}
