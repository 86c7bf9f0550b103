#pragma once
// The start of a PC that works against an office server: the clerk signs
// in with an account of the server before the session opens. The password
// comes from the desktop's password store when one was kept, else from the
// sign-in window; a wrong one is asked again with the server's reason, and
// after three failures the start ends with its usual message. A password
// found in virko.ini (the old way of a clerk's PC) is used once, moved to
// the password store and removed from the file.

#include <QString>

#include <memory>

class AlmacenClaves;
class Sesion;

// The session of the server named in virko.ini, signed in; null when the
// start must end (its message already shown, or the sign-in cancelled).
std::unique_ptr<Sesion> abreConIngreso(const QString &rutaAplicacion, AlmacenClaves &almacen);

// The start-up's message for a session that could not open the database.
QString mensajeDeConexion(const Sesion &sesion);
