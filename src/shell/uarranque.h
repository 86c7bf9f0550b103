#pragma once
// Start-up of the window application.

#include <QApplication>

// The application object: its notify() is the last guard of the general
// error handling, so no exception crosses Qt's event loop.
class Aplicacion : public QApplication {
    Q_OBJECT
public:
    Aplicacion(int &argc, char **argv);
    bool notify(QObject *receptor, QEvent *evento) override;
};

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread (and in every
// thread created after it); the event loop then reads them and quits.
int bloqueaSenalesDeTerminacion();

// Spanish texts for Qt's own dialogs, Spanish (Mexico) dates, the
// application's title and its bundled pictures.
void preparaAplicacion(QApplication &app);

// Opens the database of the application folder (the executable's unless one
// is given), checks the installation constants and creates the catalogue and
// data-table modules. On failure shows its message, leaves nothing created
// and returns false.
bool iniciaModulos(const QString &rutaAplicacion = {});
void terminaModulos();

// Start-up, main window and event loop. Returns the exit code.
int ejecutaAplicacion(QApplication &app);
