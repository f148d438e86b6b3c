#include "bildschirm.h"

#include <QGuiApplication>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace {

void X11Wecken()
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

} // namespace

void BildschirmWecken(QWidget& Fenster)
{
    if (Fenster.isMinimized())
        Fenster.showNormal();
    Fenster.raise();
    Fenster.activateWindow();
    X11Wecken();
}
