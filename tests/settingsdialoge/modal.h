#pragma once
// Driving modal dialogs from a test: the step runs inside the dialog's own loop as soon as
// the dialog is the active modal window. The timer lives as long as the object, so a dialog
// that never opens leaves no stray step behind for later tests.

#include "ui/formular.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

template <class TDialog> class TWennOffen {
public:
    explicit TWennOffen(std::function<void(TDialog&)> Schritt) : m_schritt(std::move(Schritt))
    {
        m_zeitgeber.setInterval(0);
        QObject::connect(&m_zeitgeber, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<TDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_zeitgeber.stop();
            Gelaufen = true;
            m_schritt(*dialog);
        });
        m_zeitgeber.start();
    }

    bool Gelaufen = false;

private:
    std::function<void(TDialog&)> m_schritt;
    QTimer m_zeitgeber;
};

// Clicks a button that opens a dialog without a loop of its own, and waits until that dialog
// has closed again; says whether it did.
inline bool KlickenBisZu(QAbstractButton* Knopf)
{
    QWidget* const vorher = QApplication::activeModalWidget();
    QTest::mouseClick(Knopf, Qt::LeftButton);
    return QTest::qWaitFor([vorher] { return QApplication::activeModalWidget() == vorher; }, 10000);
}

// Counts the beeps instead of sounding them.
struct TPiepZaehler {
    int Anzahl = 0;
    TPiepZaehler()
    {
        SetzePiepen([this] { ++Anzahl; });
    }
    ~TPiepZaehler() { SetzePiepen({}); }
};
