#pragma once
// Alt+F4 closes the active window, as a window manager does. Where there is
// a window manager it takes the key first; on a bare X display (a kiosk, a
// remote session without one) nothing else would close a window that has no
// close button of its own, and a modal one would hold the application.

class QApplication;

void cierraConAltF4(QApplication &app);

// Whether a window manager gives the windows their title bar, with its close
// box. On X11 a running one names itself on the root window; on any other
// platform (and offscreen) there is taken to be one.
bool hayGestorDeVentanas();
