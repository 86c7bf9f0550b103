#pragma once
// Start-up of the window application.

#include <QApplication>

// The application object: its notify() is the last guard of the general
// error handling, so no exception crosses Qt's event loop. It blocks the
// termination signals before Qt starts any thread; the event loop reads
// them and quits.
class Aplicacion : public QApplication
{
    Q_OBJECT
public:
    Aplicacion(int &argc, char **argv);
    bool notify(QObject *receptor, QEvent *evento) override;
};

// Spanish texts for Qt's own dialogs, Spanish (Mexico) dates, the
// application's title and its bundled pictures.
void preparaAplicacion(QApplication &app);

// Opens the installation session of the application folder (the
// executable's unless one is given): the installation constants, the
// database and the catalogue and data-table modules. On failure shows its
// message, leaves nothing created and returns false.
// With a server named in virko.ini the clerk signs in first (uacceso.h).
bool iniciaModulos(const QString &rutaAplicacion = {});
void terminaModulos();
class Sesion;
// The session iniciaModulos opened (null when none): who is signed in.
const Sesion *sesionAbierta();

// "--datos CARPETA" or "--datos=CARPETA" among the arguments: another
// application folder (an office's shared disk, another disk); empty when
// none is given. It must exist: nothing is created in a folder that may be
// a disk that is not mounted. False, with the Spanish message, otherwise.
bool carpetaElegida(const QStringList &argumentos, QString &carpeta, QString &error);

// Start-up, main window and event loop. Returns the exit code.
int ejecutaAplicacion(QApplication &app);
