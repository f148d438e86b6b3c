#pragma once
// What the main window shows beyond its page, for the crew and the operator at a glance: a
// notice that stays at the top while no alarm can arrive (the input line missing or closed),
// a cover over the previous page while a new dispatch is evaluated, and open dialogs moved
// aside when an alarm comes, so that they never hide its keyword and address. Lives on the
// user-interface thread, owned by the window.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

class QLabel;
class QMainWindow;
class QToolBar;
class QWidget;
class TEinstellungen;
class TLeitungen;
class TSeitenAnsicht;

class TFensterLage : public QObject {
public:
    static constexpr int Takt = 1000; // ms between two looks at the input line
    // The window title's addition while no alarm can arrive, seen in the task bar too.
    static constexpr const char* TitelZusatz = " - KEIN ALARMEMPFANG";

    // The parts are not owned and must outlive it.
    TFensterLage(QMainWindow& Fenster, TSeitenAnsicht& Ansicht, const TEinstellungen& Einstellungen,
                 const TLeitungen& Leitungen);

    // An evaluation begins: the page is covered, dialogs go aside. With the dispatch's
    // keyword and address (Windows-1252) the cover names them.
    void AuswertungBeginnt();
    void AuswertungBeginnt(const std::string& Stichwort, const std::string& Adresse);
    // The new page is shown, or the queue ran empty: the cover goes.
    void SeiteGezeigt();

    // Looks at the input line now (the timer does it once a second).
    void EingangPruefen();

    QToolBar* EingangLeiste = nullptr; // shown while no alarm can arrive
    QLabel* EingangHinweis = nullptr;
    QLabel* Decke = nullptr; // over the page view while an evaluation runs

protected:
    bool eventFilter(QObject* Objekt, QEvent* Ereignis) override;

private:
    void DialogeBeiseite();
    void DeckeAnpassen();

    QMainWindow& m_fenster;
    // The view's viewport, compared by address only: its events may come while the view is
    // being destroyed.
    QPointer<QWidget> m_blatt;
    const TEinstellungen& m_einstellungen;
    const TLeitungen& m_leitungen;
    QString m_titel; // the window's own title, without the addition
    QTimer m_takt;
};
