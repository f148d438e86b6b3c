#pragma once
// The station's monitor hangs in the vehicle hall: on each alarm the screen comes on (a
// blanked X11 screen is woken through the screen saver and DPMS) and the window comes to
// the front, so the crew sees the page without touching the PC.

class QWidget;

// Raises and activates Fenster and wakes the screen where the desktop allows it; silent
// where it does not (Wayland, no display). An open modal dialog stays above Fenster and
// keeps the keyboard.
void BildschirmWecken(QWidget& Fenster);
