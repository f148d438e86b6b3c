#pragma once
// The about box: the program's name, version and description, with links to the author's web
// page and mail address. Beside it ShellOpen, which hands an address to the desktop and says
// in German when the desktop cannot open it.

#include "autor.h"

#include <QDialog>
#include <QPixmap>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

// Shows the box modally over Owner and returns at once; the box frees itself when it closes.
// InfoText (Windows-1252) is
// the description, its lines split at CR LF; Background is the picture of the left strip,
// a null pixmap for none.
void ShowAbout(const std::string& InfoText, const QPixmap& Background, QWidget* Owner);

// Opens a web or mail address (Windows-1252) with the desktop's application for it; on
// failure an error box with one OK button.
void ShellOpen(const std::string& Target);
// The text of that error box.
std::string ShellOpenFehlerText(const std::string& Target);

class TAboutForm : public QDialog {
public:
    // A link whose address is empty is hidden.
    explicit TAboutForm(QWidget* Owner, TAutor Autor = AutorAdressen());

    // Everything ShowAbout does before showing the box.
    void Vorbereiten(const std::string& InfoText, const QPixmap& Background);
    // The lines the memo shows, wrapped lines counted one by one.
    int MemoZeilen() const;
    // How many lines the memo shows without scrolling.
    int MemoSichtbareZeilen() const;
    const TAutor& Adressen() const { return m_autor; }
    // What a click on the mail link opens.
    std::string MailZiel() const;

    QLabel* BgImage = nullptr;
    QLabel* IconImage = nullptr;
    QLabel* NameLabel = nullptr;
    QLabel* VersionLabel = nullptr;
    QTextEdit* Memo = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* ToolLogoImage = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    bool eventFilter(QObject* Objekt, QEvent* Ereignis) override;

private:
    void Bauen();
    void BevelsBauen();
    void LinksBauen();
    void MemoFuellen(const QString& InfoText);
    int ZeilenHoehe() const;
    void Wachsen(int Mehr);

    void Label6MouseEnter(QLabel& Label);
    void Label6MouseLeave(QLabel& Label);
    void Label6Click();
    void Label7Click();
    void ToolLogoImageClick();

    TAutor m_autor;
};
