#include "taboutform.h"

#include "autor.h"
#include "common/programmicon.h"
#include "common/text.h"
#include "common/version.h"
#include "formular.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr int Breite = 377;
constexpr int Hoehe = 240;
constexpr const char* FreewareZeile = "Melvorad ist Freeware.";
// The memo's inner margin, close to that of a plain multi-line edit.
constexpr int MemoRand = 2;
constexpr int GroessteZeilen = 24; // beyond that the memo scrolls

QString Titel()
{
    return QCoreApplication::applicationName();
}

// The label keeps the given rectangle and centres its pixmap in it without scaling.
QLabel* Bild(QWidget* Eltern, const QRect& Platz)
{
    auto* bild = new QLabel(Eltern);
    bild->setGeometry(Platz);
    bild->setAlignment(Qt::AlignCenter);
    return bild;
}
} // namespace

// The addresses are stored before Bauen runs, because LinksBauen reads them for the texts and the
// visibility of the links. The window title stays empty until Vorbereiten sets it.
TAboutForm::TAboutForm(QWidget* Owner, TAutor Autor) : QDialog(Owner), m_autor(std::move(Autor))
{
    FesterDialog(*this, QString(), Breite, Hoehe);
    KnopfFarbe(*this);
    Bauen();
}

void TAboutForm::Bauen()
{
    // Siblings created later lie on top, so the background picture comes first, then the bars,
    // then the icon; another order would hide some of them.
    BgImage = Bild(this, {8, 8, 57, 225});
    BevelsBauen();
    IconImage = Bild(this, {21, 18, 32, 32});
    NameLabel = NeuesLabel(this, QString(), 72, 16);
    NameLabel->setFont(FormSchrift(TSchrift::MsSansSerif, 16, true));
    VersionLabel = NeuesLabel(this, QString(), 74, 40);

    Memo = new QTextEdit(this);
    Memo->setGeometry(72, 64, 297, 97);
    Memo->setFrameStyle(QFrame::NoFrame);
    Memo->setReadOnly(true);
    Memo->setTabChangesFocus(false);
    Memo->setAcceptRichText(false);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->document()->setDocumentMargin(MemoRand);
    QPalette farben = Memo->palette();
    // A text edit paints its background with the Base role, so giving that the button colour makes
    // the memo blend into the dialog.
    farben.setColor(QPalette::Base, farben.color(QPalette::Button));
    Memo->setPalette(farben);

    Shape1 = new QFrame(this);
    Shape1->setGeometry(8, 168, 361, 2);
    Shape1->setStyleSheet("background: black");

    LinksBauen();
    OKButton = NeuerKnopf(this, "&OK", {295, 178, 75, 23});
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::BevelsBauen()
{
    // In the upper group top and height add up to 161 for each bar (64 + 97, 80 + 81, 96 + 65), so
    // the bars end level; change both values together.
    struct TBalken {
        int Links, Oben, Hoehe;
    };
    // Three bars of falling length under the icon, three short ones at the strip's foot.
    for (const TBalken balken : {TBalken{48, 176, 49},
                                 {32, 176, 49},
                                 {16, 176, 49},
                                 {16, 64, 97},
                                 {32, 80, 81},
                                 {48, 96, 65}}) {
        auto* bevel = new QFrame(this);
        bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        bevel->setGeometry(balken.Links, balken.Oben, 9, balken.Hoehe);
    }
}

void TAboutForm::LinksBauen()
{
    const QFont schrift = FormSchrift(TSchrift::MsSansSerif, 11);
    Label6 = NeuesLabel(this, AnsiZuQString(m_autor.WebAdresse), 72, 184);
    Label7 = NeuesLabel(this, "mailto:" + AnsiZuQString(m_autor.MailAdresse), 72, 208);
    // The addresses are tested rather than the label texts, since the mail label holds at least
    // "mailto:" even without an address.
    Label6->setVisible(!m_autor.WebAdresse.empty());
    Label7->setVisible(!m_autor.MailAdresse.empty());
    ToolLogoImage = Bild(this, {280, 16, 88, 32});
    ToolLogoImage->setPixmap(QPixmap(":/ui/werkzeuglogo.png"));
    for (QLabel* link : {Label6, Label7}) {
        link->setFont(schrift);
        QPalette farben = link->palette();
        farben.setColor(QPalette::WindowText, Qt::blue);
        link->setPalette(farben);
        // NeuesLabel measured the text in the dialog's font, so the label must be measured again
        // after the link font is set.
        link->adjustSize();
    }
    for (QLabel* ziel : {Label6, Label7, ToolLogoImage}) {
        ziel->setCursor(Qt::PointingHandCursor);
        // Only these three labels get the filter; eventFilter relies on that when it casts the
        // watched object to QLabel without a check.
        ziel->installEventFilter(this);
    }
}

// Can be called again: each call replaces the texts and pictures. The name and version labels are
// also the source from which MailZiel forms its subject.
void TAboutForm::Vorbereiten(const std::string& InfoText, const QPixmap& Background)
{
    setWindowTitle("Info: " + Titel() + "...");
    NameLabel->setText(Titel());
    NameLabel->adjustSize();
    IconImage->setPixmap(ProgrammIcon().pixmap(32, 32));
    BgImage->setPixmap(Background);
    MemoFuellen(AnsiZuQString(InfoText));
    VersionLabel->setText(AnsiZuQString(VersionsZeile()));
    VersionLabel->adjustSize();
}

void TAboutForm::MemoFuellen(const QString& InfoText)
{
    // Wrapped at the memo's full width, as the decision about the scroll bar needs.
    Memo->setLineWrapMode(QTextEdit::FixedPixelWidth);
    Memo->setLineWrapColumnOrWidth(Memo->width() - 2 * MemoRand);
    const int sichtbar = MemoSichtbareZeilen();

    QStringList zeilen = QString(InfoText).replace("\r\n", "\n").split('\n');
    zeilen.append(QString());
    Memo->setPlainText(zeilen.join('\n'));
    while (MemoZeilen() < sichtbar - 1) {
        zeilen.append(QString());
        Memo->setPlainText(zeilen.join('\n'));
    }
    zeilen.append(AnsiZuQString(FreewareZeile));
    Memo->setPlainText(zeilen.join('\n'));
    // A text longer than the memo makes the box taller, so that every line is read whole;
    // only a text longer than GroessteZeilen keeps a scroll bar, over whole lines.
    const int alle = MemoZeilen();
    const int zeigen = std::clamp(alle, sichtbar, GroessteZeilen);
    if (zeigen > sichtbar)
        Wachsen(zeigen * ZeilenHoehe() + 2 * MemoRand - Memo->height());
    Memo->setVerticalScrollBarPolicy(alle > zeigen ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    // From now on the text wraps at the width that is left beside the scroll bar.
    Memo->setLineWrapMode(QTextEdit::WidgetWidth);
}

// The height of a line of "A" as the memo lays it out, which may exceed the font's ascent and
// descent by its leading.
int TAboutForm::ZeilenHoehe() const
{
    QTextDocument probe;
    probe.setDefaultFont(Memo->document()->defaultFont());
    probe.setDocumentMargin(0);
    probe.setPlainText("A");
    return std::max(1, int(std::ceil(probe.size().height())));
}

int TAboutForm::MemoSichtbareZeilen() const
{
    return (Memo->height() - 2 * MemoRand) / ZeilenHoehe();
}

// Mehr pixels more for the memo: what stands below it moves down, what reaches past its foot
// (the picture strip, the bars beside it) grows with it, and so does the box.
void TAboutForm::Wachsen(int Mehr)
{
    const int fuss = Memo->geometry().bottom();
    for (QWidget* kind : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QRect platz = kind->geometry();
        if (kind == Memo || (platz.top() < fuss && platz.bottom() >= fuss))
            platz.setHeight(platz.height() + Mehr);
        else if (platz.top() > fuss)
            platz.translate(0, Mehr);
        kind->setGeometry(platz);
    }
    setFixedSize(width(), height() + Mehr);
}

int TAboutForm::MemoZeilen() const
{
    QTextDocument* dokument = Memo->document();
    // Asking for the size makes the layout finish first; the line counts read below could
    // otherwise be stale or incomplete.
    dokument->documentLayout()->documentSize();
    int zeilen = 0;
    // A block is one paragraph; one that reports no lines still counts as one, as an empty
    // paragraph takes up a line.
    for (QTextBlock block = dokument->begin(); block.isValid(); block = block.next())
        zeilen += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    return zeilen;
}

// Needs Vorbereiten to have run, as name and version are read from the labels. Cutting just seven
// characters leaves the blank after "Version" in place, which then separates the name from the
// number.
std::string TAboutForm::MailZiel() const
{
    // The version text without its leading word "Version".
    const QString version = VersionLabel->text().mid(7);
    return "mailto:" + m_autor.MailAdresse +
           "?subject=" + QStringZuAnsi(NameLabel->text() + version);
}

bool TAboutForm::eventFilter(QObject* Objekt, QEvent* Ereignis)
{
    auto* label = static_cast<QLabel*>(Objekt);
    switch (Ereignis->type()) {
    case QEvent::Enter:
        if (label != ToolLogoImage)
            Label6MouseEnter(*label);
        break;
    case QEvent::Leave:
        if (label != ToolLogoImage)
            Label6MouseLeave(*label);
        break;
    case QEvent::MouseButtonRelease:
        // Other buttons leave the switch and get the default handling; a left release is consumed
        // here once its address has been opened.
        if (static_cast<QMouseEvent*>(Ereignis)->button() != Qt::LeftButton)
            break;
        if (label == Label6)
            Label6Click();
        else if (label == Label7)
            Label7Click();
        else
            ToolLogoImageClick();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(Objekt, Ereignis);
}

void TAboutForm::Label6MouseEnter(QLabel& Label)
{
    QFont schrift = Label.font();
    schrift.setUnderline(true);
    Label.setFont(schrift);
}

// Clears every style flag, not just the underline set on entering, so the link returns to the
// plain font.
void TAboutForm::Label6MouseLeave(QLabel& Label)
{
    QFont schrift = Label.font();
    schrift.setUnderline(false);
    schrift.setBold(false);
    schrift.setItalic(false);
    schrift.setStrikeOut(false);
    Label.setFont(schrift);
}

void TAboutForm::Label6Click()
{
    ShellOpen(m_autor.WebAdresse);
}

void TAboutForm::Label7Click()
{
    ShellOpen(MailZiel());
}

void TAboutForm::ToolLogoImageClick()
{
    ShellOpen(WerkzeugWebAdresse);
}

void ShowAbout(const std::string& InfoText, const QPixmap& Background, QWidget* Owner)
{
    // Opened without a loop of its own; the box deletes itself when it closes.
    auto* form = new TAboutForm(Owner);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->Vorbereiten(InfoText, Background);
    Zentrieren(*form, nullptr);
    form->open();
}

// Target is inserted as Windows-1252 and the result stays in that encoding, so the caller decodes
// the whole text at once.
std::string ShellOpenFehlerText(const std::string& Target)
{
    return "Mit der Erweiterung der Datei \"" + Target +
           u8"\" ist keine gültige Anwendung verknüpft."_ansi;
}

void ShellOpen(const std::string& Target)
{
    // Blanks and other characters a URL may not hold are escaped on the way to the desktop.
    if (QDesktopServices::openUrl(QUrl(AnsiZuQString(Target))))
        return;
    // Shown without a loop of its own, like the box it is opened from.
    auto* box =
        new QMessageBox(QMessageBox::Critical, "Fehler", AnsiZuQString(ShellOpenFehlerText(Target)),
                        QMessageBox::Ok, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
