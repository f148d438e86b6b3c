#pragma once
// The status line's text: one line at the window's foot that never loses the time of the
// report. A text longer than the line is shortened in its middle, before the time; the whole
// text shows on hover, and the button beside it opens the list of the last reports from the
// event log. text() is always the whole text.

#include <QLabel>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QStatusBar;
class QToolButton;

// The last Anzahl lines of the event log (Windows-1252 file), oldest first, as Unicode.
std::vector<QString> LetzteMeldungen(const std::filesystem::path& Datei, std::size_t Anzahl);

class TStatusZeile : public QLabel {
public:
    using TLogDatei = std::function<std::filesystem::path()>;
    static constexpr std::size_t ListenLaenge = 200;

    // Puts itself and its button into the status bar; LogDatei names the event log.
    TStatusZeile(QStatusBar& Leiste, TLogDatei LogDatei);

    // The text as the line shows it in Breite pixels: whole when it fits, else shortened in
    // the middle with the time stamp at its end kept.
    QString Gekuerzt(int Breite) const;
    // Opens the list of the last reports (not modal; once).
    void ListeZeigen();

    QToolButton* ListenKnopf = nullptr;

protected:
    void paintEvent(QPaintEvent* Ereignis) override;
    bool event(QEvent* Ereignis) override;
    QSize minimumSizeHint() const override;

private:
    TLogDatei m_logDatei;
};
