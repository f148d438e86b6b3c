#pragma once
// The station's monitor hangs in the vehicle hall: on each alarm the screen comes on (a
// blanked X11 screen is woken through the screen saver and DPMS) and the window comes to
// the front, so the crew sees the page without touching the PC.

class QWidget;

// Restores, raises and activates Fenster; an open modal dialog stays above it and keeps the
// keyboard.
void FensterNachVorn(QWidget& Fenster);
// Ends the screen saver and switches a blanked X11 screen on; silent where the desktop does
// not allow it (Wayland, no display).
void BildschirmAnschalten();
