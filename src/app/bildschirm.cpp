#include "bildschirm.h"

#include <QApplication>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <vector>

void BildschirmAnschalten()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* anzeige = x11 ? x11->display() : nullptr;
    if (!anzeige)
        return;
    XResetScreenSaver(anzeige);
    int ereignis = 0, fehler = 0;
    if (DPMSQueryExtension(anzeige, &ereignis, &fehler) && DPMSCapable(anzeige))
        DPMSForceLevel(anzeige, DPMSModeOn);
    XFlush(anzeige);
}

namespace {

// Without a window manager (a kiosk session) nobody keeps a dialog above its owner, and
// raising the window buries an open modal dialog under it, out of the crew's reach. The
// dialog and the windows it stands on are raised again after the window, the topmost last,
// and the topmost gets the keyboard back. Returns whether a modal dialog is open.
bool DialogeHeben(const QWidget& Fenster)
{
    QWidget* oben = QApplication::activeModalWidget();
    if (!oben)
        return false;
    std::vector<QWidget*> kette;
    for (QWidget* dialog = oben; dialog && dialog != Fenster.window();
         dialog = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr)
        kette.push_back(dialog);
    for (auto dialog = kette.rbegin(); dialog != kette.rend(); ++dialog)
        (*dialog)->raise();
    oben->activateWindow();
    return true;
}

} // namespace

void FensterNachVorn(QWidget& Fenster)
{
    if (Fenster.isMinimized())
        Fenster.showNormal();
    Fenster.raise();
    if (!DialogeHeben(Fenster))
        Fenster.activateWindow();
}
