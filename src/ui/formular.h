#pragma once
// What the program's dialogs share: the fonts of their design with a fallback where a font
// is missing, the system beep, the key filter and the step buttons of the numeric fields,
// and placing a window. Sizes are the design's pixels at 96 DPI; Qt's own high-DPI scaling
// turns them into device pixels, so the dialogs grow with the desktop's scaling.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QDialog;
class QFont;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class QWidget;

// The designs' font families. Where a Windows font is missing, Liberation Sans stands in:
// it is metric-compatible with Arial and close to Tahoma and MS Sans Serif in width, so the
// designed captions keep fitting; DejaVu Sans comes last.
enum class TSchrift { Tahoma, MsSansSerif, Arial };
QFont FormSchrift(TSchrift Art, int Pixel, bool Fett = false);

// The system's default sound; tests replace it by a counter (an empty function restores it).
void Piepen();
void SetzePiepen(std::function<void()> Piep);

// The key filter of the numeric fields: the digits and backspace pass, any other typed
// character is swallowed with a beep. Keys that type nothing or a control character (Enter,
// Escape, arrows, shortcuts) are left alone, so the default and cancel buttons still work.
// Returns whether the key is swallowed.
bool ZiffernFilter(const QKeyEvent& Taste);

// Calls a key handler for every key press on one widget; the handler says whether the key
// is swallowed. Owned by the widget.
class TTastenFilter : public QObject {
public:
    using THandler = std::function<bool(const QKeyEvent&)>;
    TTastenFilter(QWidget* Ziel, THandler Handler);

protected:
    bool eventFilter(QObject* Objekt, QEvent* Ereignis) override;

private:
    THandler m_handler;
};

// The edit's text as an integer (Wert when it is not one), as the step buttons and the
// dialogs' properties read their fields.
std::int64_t FeldZahl(const QLineEdit& Edit, std::int64_t Ersatz = 0);
// One press of a step button: the text read as an integer (0 when it is none), Schritt
// added, a result below Boden raised to it, written back in decimal.
void FeldSchritt(QLineEdit& Edit, int Schritt, std::optional<std::int64_t> Boden);

// A dialog with a fixed client size, a title bar with only the system menu and its close
// button, the design's Tahoma 8 point (11 pixels) font.
void FesterDialog(QDialog& Dialog, const QString& Titel, int Breite, int Hoehe);

QLabel* NeuesLabel(QWidget* Eltern, const QString& Text, int Links, int Oben);
QLineEdit* NeuesEdit(QWidget* Eltern, const QRect& Platz);
// A push button of a dialog. Enter presses it while it has the focus, as Escape still
// cancels; with no button focused Enter presses the dialog's default button.
QPushButton* NeuerKnopf(QWidget* Eltern, const QString& Text, const QRect& Platz);
// The small "+" or "-" button that sits inside the right end of an edit; the edit's text
// keeps clear of it.
QPushButton* NeuerStufenKnopf(QLineEdit* Edit, const QString& Text, const QRect& Platz);

// The button-face colour as the window's background.
void KnopfFarbe(QWidget& Fenster);
// Places a top-level window at the centre of another window, or of its screen when there is
// none.
void Zentrieren(QWidget& Fenster, const QWidget* Mitte);
