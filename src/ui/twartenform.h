#pragma once
// The window that stands over everything while one dispatch is evaluated, so that the crew
// sees at once that a dispatch came in. It takes no input and never takes the focus away
// from a dialog the operator is typing in.

#include <QWidget>
#include <cstdint>
#include <string>

class QLabel;

class TWartenForm : public QWidget {
public:
    // Owner: the window it is centred on (the main window); may be none.
    explicit TWartenForm(QWidget* Owner);

    // Its caption is a pattern with one %d for the dispatch number.
    QLabel* Panel = nullptr;
    QLabel* Image = nullptr;

    // The caption pattern filled with the dispatch number.
    void NummerSetzen(std::uint32_t Nummer);
    // The same with the number as text (Windows-1252): "ohne Nummer" when none arrived.
    void NummerSetzen(const std::string& Nummer);
    // The keyword and the address of the dispatch (Windows-1252) on a second line, so the crew
    // reads at once what came in; the box grows to hold them.
    void WasSetzen(const std::string& Stichwort, const std::string& Adresse);
    // Shows the window centred on its owner, above every other window, and paints it at once,
    // before the evaluation takes the thread.
    void Zeigen();

private:
    void FormCreate();

    QWidget* m_owner = nullptr;
};
