#pragma once
// The main window's view of the last rendered page: the page bitmap scaled by a zoom factor
// between 0.1 and 1.0, in a dark red frame, centred horizontally, scrolled when larger than
// the window. Every new page is fitted to the window's width when it is shown.

#include <QImage>
#include <QScrollArea>

class QFrame;
class QLabel;

class TSeitenAnsicht : public QScrollArea {
public:
    explicit TSeitenAnsicht(QWidget* Eltern = nullptr);

    // Shows a copy of the page and fits it to the window.
    void SeiteZeigen(const QImage& Seite);
    const QImage& Bild() const { return m_bild; }

    double Zoom = 1.0;
    void ZoomSetzen(double Faktor);
    void AnsichtFensterMenuClick();
    void AnsichtKleinerMenuClick() { ZoomSetzen(Zoom / 1.5); }
    void AnsichtOriginalMenuClick() { ZoomSetzen(1.0); }
    void AnsichtGroesserMenuClick() { ZoomSetzen(Zoom * 1.5); }
    void ScrollBoxResize();
    // Whether every page, and the page again whenever the view changes its size, is fitted
    // whole into the view, width and height (a hall screen's maximised or full-screen window);
    // off by default, when a new page is fitted to the width.
    bool ImmerAnpassen = false;
    void GanzEinpassen();

    QFrame* ImagePanel() const { return m_imagePanel; }
    QLabel* Image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* Ereignis) override;

private:
    static constexpr int Rahmen = 10;
    QImage m_bild;
    QWidget* m_inhalt = nullptr; // scrolled by the box; as wide as the box or the panel
    QFrame* m_imagePanel = nullptr;
    QLabel* m_image = nullptr;
};
