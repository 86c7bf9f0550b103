#pragma once
// Spanish for Qt's own dialogs and menus, whatever the system's language:
// the locale of dates and numbers, Qt's Spanish catalogues, and the few of
// Qt's texts those catalogues lack.

class QApplication;

// Sets the application's locale to Spanish (Mexico) and installs the
// translations. Runs once, at start-up, before any window is built.
void instalaEspanol(QApplication &app);
