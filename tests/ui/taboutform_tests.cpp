/*
 * Checks the info box, from the padding and height of its memo to its links and addresses, and the
 * error box of ShellOpen. A test builds a TAboutForm, fills it with Vorbereiten and reads the
 * widgets directly; most of them never show the window. For the link test a TUrlEmpfaenger takes
 * the place of the desktop and records the addresses. As that class has Q_OBJECT inside a .cpp
 * file, its moc output is included at the very end.
 */
#include "common/text.h"
#include "ui/autor.h"
#include "ui/taboutform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Three lines, the middle one empty, so padding starts at index 3.
const std::string Kurz = "Melvorad\r\n\r\nKurz.";
const TAutor Beide = {"https://wache.test/", "wache@wache.test"};
const std::string MenueText =
    u8"Melvorad\r\n\r\nSoftware zum automatischen Auswerten der digitalen "
    u8"Einsatzdepeschen\r\n\r\nEntwickelt für die freiwillige "
    u8"Feuerwehr Wendborg"_ansi;

int SichtbareZeilen(const TAboutForm& Form)
{
    return Form.MemoSichtbareZeilen();
}

} // namespace

// Records what the desktop is asked to open.
class TUrlEmpfaenger : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, given as a string in the link test; renaming
    // it here alone would still compile, but no address would arrive.
    void Oeffnen(const QUrl& Url) { Urls.append(Url); }
};

TEST(TAboutForm, ShortTextPutsTheFreewareLineOnTheLastVisibleLine)
{
    TAboutForm form(nullptr);
    form.Vorbereiten(Kurz, QPixmap());
    const int n = SichtbareZeilen(form);
    // With at least 5 lines, index 3 lies before the last one, so the check for an empty padding
    // line cannot hit the freeware line.
    ASSERT_GE(n, 5);
    EXPECT_EQ(form.MemoZeilen(), n);
    const QStringList zeilen = form.Memo->toPlainText().split('\n');
    EXPECT_EQ(zeilen.first(), "Melvorad");
    EXPECT_EQ(zeilen.last(), "Melvorad ist Freeware.");
    EXPECT_TRUE(zeilen[3].isEmpty());
    EXPECT_EQ(form.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// A text longer than the memo makes the box taller until every line shows whole; only a very
// long one scrolls, and then over whole lines.
TEST(TAboutForm, LongTextMakesTheBoxTallerAndOnlyAVeryLongOneScrolls)
{
    // 12 lines must still fit by growing the box, 60 must not. The width stays 377 in both cases.
    for (const int anzahl : {12, 60}) {
        std::string lang;
        for (int i = 0; i < anzahl; ++i)
            lang += "Zeile " + std::to_string(i) + "\r\n";
        TAboutForm form(nullptr);
        form.Vorbereiten(lang, QPixmap());
        EXPECT_TRUE(form.Memo->toPlainText().endsWith("Melvorad ist Freeware."));
        EXPECT_EQ(form.width(), 377);
        EXPECT_GT(form.height(), 240);
        const bool rollt = anzahl == 60;
        EXPECT_EQ(form.MemoZeilen() > SichtbareZeilen(form), rollt) << anzahl;
        EXPECT_EQ(form.Memo->verticalScrollBarPolicy(),
                  rollt ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Whole lines, and the OK button and the rule below the memo.
        const int zeile = (form.Memo->height() - 4) / SichtbareZeilen(form);
        // Any remainder would be a line cut off at the edge. With 20 visible lines, a height of
        // 304 gives 300 / 20 = 15 per line and remainder 0; 307 would also give 15, but leave 3.
        EXPECT_EQ((form.Memo->height() - 4) % zeile, 0);
        EXPECT_GT(form.Shape1->y(), form.Memo->geometry().bottom());
        EXPECT_LE(form.OKButton->geometry().bottom(), form.height());
    }
}

TEST(TAboutForm, WrappedLinesCountAsTheMemoShowsThem)
{
    // One logical line that wraps: fewer padding lines are added.
    TAboutForm kurz(nullptr);
    kurz.Vorbereiten("x", QPixmap());
    TAboutForm lang(nullptr);
    // Spaces allow breaks between the three words. If they took 3 rows in a memo of 9, this text
    // would need two logical lines fewer than "x", while the rows shown still fill the memo
    // exactly.
    lang.Vorbereiten(std::string(30, 'w') + " " + std::string(30, 'w') + " " + std::string(30, 'w'),
                     QPixmap());
    const int logischKurz = int(kurz.Memo->toPlainText().split('\n').size());
    const int logischLang = int(lang.Memo->toPlainText().split('\n').size());
    EXPECT_EQ(lang.MemoZeilen(), SichtbareZeilen(lang));
    EXPECT_LT(logischLang, logischKurz);
}

TEST(TAboutForm, CaptionNameVersionAndMailSubject)
{
    TAboutForm form(nullptr);
    form.Vorbereiten(MenueText, QPixmap());
    EXPECT_EQ(form.windowTitle(), "Info: QMX2...");
    EXPECT_EQ(form.NameLabel->text(), "QMX2");
    const std::string version = QStringZuAnsi(form.VersionLabel->text());
    ASSERT_EQ(version.rfind("Version ", 0), 0u);
    EXPECT_NE(version.find("    built "), std::string::npos);
    // substr(7) drops the word "Version" but keeps the space behind it, so the subject reads
    // "QMX2", a space and then the version with its build note.
    EXPECT_EQ(form.MailZiel(),
              "mailto:" + form.Adressen().MailAdresse + "?subject=QMX2" + version.substr(7));
    // The program's own text is taller than the memo was: the box grows so it shows whole.
    EXPECT_EQ(form.width(), 377);
    EXPECT_EQ(form.Memo->geometry().topLeft(), QPoint(72, 64));
    EXPECT_EQ(form.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.MemoZeilen(), SichtbareZeilen(form));
    // What surrounds the memo stays at 240 - 97 = 143 pixels, so all the added height goes to the
    // memo.
    EXPECT_EQ(form.height() - form.Memo->height(), 240 - 97);
}

TEST(TAboutForm, LinksUnderlineOnHoverAndOpenTheirTargets)
{
    TUrlEmpfaenger empfaenger;
    // Registered before the first click, so that no browser or mail program is started.
    for (const char* schema : {"https", "mailto"})
        QDesktopServices::setUrlHandler(schema, &empfaenger, "Oeffnen");
    TAboutForm form(nullptr, Beide);
    form.Vorbereiten(Kurz, QPixmap());
    form.show();
    for (QLabel* link : {form.Label6, form.Label7}) {
        // Enter and leave are sent straight to the label, which makes the test independent of
        // where the mouse pointer really is.
        QEnterEvent hinein(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &hinein);
        EXPECT_TRUE(link->font().underline());
        QEvent hinaus(QEvent::Leave);
        QApplication::sendEvent(link, &hinaus);
        EXPECT_FALSE(link->font().underline());
        EXPECT_FALSE(link->font().bold());
        QTest::mouseClick(link, Qt::LeftButton);
    }
    QTest::mouseClick(form.ToolLogoImage, Qt::LeftButton);
    // The registration holds for the whole process, so it is withdrawn before the receiver goes
    // out of scope, and before the ASSERT below, which would leave the test early.
    for (const char* schema : {"https", "mailto"})
        QDesktopServices::unsetUrlHandler(schema);
    // The order is that of the clicks: web address, mail address, then the logo.
    ASSERT_EQ(empfaenger.Urls.size(), 3);
    EXPECT_EQ(empfaenger.Urls[0], QUrl("https://wache.test/"));
    EXPECT_EQ(empfaenger.Urls[1].scheme(), "mailto");
    EXPECT_EQ(empfaenger.Urls[1].path(), "wache@wache.test");
    // Decoded fully, because blanks in the subject may be percent-encoded in the address.
    EXPECT_EQ(empfaenger.Urls[1].query(QUrl::FullyDecoded).toStdString(),
              "subject=" +
                  QStringZuAnsi(form.NameLabel->text() + form.VersionLabel->text().mid(7)));
    EXPECT_EQ(empfaenger.Urls[2], QUrl(WerkzeugWebAdresse));
}

// An address the build was not given has no line; one it was given is shown.
TEST(TAboutForm, LinksOnlyForTheAddressesThereAre)
{
    // All four combinations: neither address, only the web, only the mail, both.
    const TAutor faelle[] = {{}, {"https://wache.test/", ""}, {"", "wache@wache.test"}, Beide};
    for (const TAutor& autor : faelle) {
        TAboutForm form(nullptr, autor);
        form.Vorbereiten(Kurz, QPixmap());
        // isHidden() tells the label's own state. The form is not shown here, so isVisible() would
        // be false for every label.
        EXPECT_EQ(form.Label6->isHidden(), autor.WebAdresse.empty()) << autor.WebAdresse;
        EXPECT_EQ(form.Label6->text(), AnsiZuQString(autor.WebAdresse));
        EXPECT_EQ(form.Label7->isHidden(), autor.MailAdresse.empty()) << autor.MailAdresse;
        // The prefix is there even without an address; only hiding the label keeps a bare
        // "mailto:" off the box.
        EXPECT_EQ(form.Label7->text(), AnsiZuQString("mailto:" + autor.MailAdresse));
    }
}

// The box shows what the build was configured with (MELVORAD_WEB, MELVORAD_MAIL).
TEST(TAboutForm, AddressesComeFromTheBuild)
{
    EXPECT_EQ(AnsiZuUtf8(AutorAdressen().WebAdresse), TEST_MELVORAD_WEB);
    EXPECT_EQ(AnsiZuUtf8(AutorAdressen().MailAdresse), TEST_MELVORAD_MAIL);
    // Without a second argument the form must take the addresses of the build.
    TAboutForm form(nullptr);
    EXPECT_EQ(form.Adressen().WebAdresse, AutorAdressen().WebAdresse);
    EXPECT_EQ(form.Adressen().MailAdresse, AutorAdressen().MailAdresse);
}

// The offscreen platform has no desktop services: every open fails as on a desktop
// without a handler for the address.
TEST(ShellOpen, FailureShowsAGermanErrorBox)
{
    QString text;
    // Has to be queued before ShellOpen: if the box runs its own event loop inside that call, the
    // call returns only after this lambda has closed the box. The text is copied out first, while
    // the box still exists.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        EXPECT_EQ(box->buttons().size(), 1);
        box->accept();
    });
    ShellOpen("mailto:niemand@example.org");
    // Gives the box up to ten seconds to go, so that the text is compared only when no modal
    // window is left.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 10000));
    EXPECT_EQ(text,
              QString::fromUtf8("Mit der Erweiterung der Datei \"mailto:niemand@example.org\" "
                                "ist keine g\u00fcltige Anwendung verkn\u00fcpft."));
}

#include "taboutform_tests.moc"
