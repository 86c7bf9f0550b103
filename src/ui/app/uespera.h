#pragma once
// The first attach of a start can wait on the engine (a mutex of the lock
// folder left held by a process that was killed while attaching) or on a
// server that does not answer. The attach is tried first in a thread of its
// own; while it takes longer than a few seconds a window says what the
// application is waiting for and offers to quit, instead of a start that
// looks frozen.

#include "core/platform/fallo.h"

#include <QWidget>

class QLabel;
class QPushButton;

class TFrmEspera : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmEspera(const QString &texto, QWidget *parent = nullptr);

    QLabel *LblEspera;
    QLabel *LblTiempo;
    QPushButton *BtnSalir;

    void muestraSegundos(int segundos);
};

namespace EsperaApertura
{
// Returns once a trial attach of the installation's database (the file of
// this PC or the server's) has ended, well or not; the session then opens
// as always. After `avisoMs` without an answer TFrmEspera shows; its
// "Salir" ends the process at once (nothing has been opened yet). The
// trial's result: SQLCODE 0 and no status numbers when it worked (or was
// not tried), else the engine's error. A server's trial waits at most
// TIPOCONEXION/EsperaConexion seconds.
Fallo espera(int avisoMs = 3000);
} // namespace EsperaApertura
