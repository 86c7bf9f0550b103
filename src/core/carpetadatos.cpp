#include "core/carpetadatos.h"

#include "core/model/esquema.h"
#include "core/platform/archivos.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
void creaCarpeta(const QString &carpeta)
{
    if (!QDir().mkpath(carpeta))
        throw Fallo::archivo(QStringLiteral("No se pudo crear la carpeta de datos \"%1\".")
                                   .arg(QDir::toNativeSeparators(carpeta)));
}
} // namespace

bool CarpetaDatos::prepara()
{
    const QString compartida = Rutas::compartida();
    if (compartida.isEmpty() || RutaAplicacion() != Rutas::datosUsuario())
        return false;
    // A folder with its virko.ini has been started before: a database
    // missing there is a fault to report, not one to hide under a new
    // sample database.
    const QString ini = Rutas::configuracion();
    if (QFileInfo::exists(ini))
        return false;
    creaCarpeta(RutaAplicacion());
    // The database first (with the default user, as the template has it)
    // and the settings last, so a first start cut short is finished by the
    // next one.
    bool creada = false;
    if (!QFileInfo::exists(Rutas::baseDatos())) {
        creaCarpeta(Rutas::datos());
        try {
            Esquema::construye(Rutas::baseDatos(), compartida + QStringLiteral("catalogos"));
            creada = true;
        } catch (const Fallo &) {
            // virko and virko-cli started at once: the other one built it.
            if (!QFileInfo::exists(Rutas::baseDatos()))
                throw;
        }
    }
    // The template holds the default password, so the copy is the user's
    // alone.
    QFile plantilla(compartida + QStringLiteral("virko.ini"));
    if (!plantilla.open(QIODevice::ReadOnly))
        throw Fallo::archivo(
            QStringLiteral("No se pudo leer \"%1\": %2")
                .arg(QDir::toNativeSeparators(plantilla.fileName()), plantilla.errorString()));
    Archivos::Escritura copia(ini);
    const bool hecha =
        copia.abre() &&
        QFile::setPermissions(copia.rutaTemporal(), QFile::ReadOwner | QFile::WriteOwner) &&
        copia.escribe(plantilla.readAll()) && copia.confirma();
    if (!hecha)
        throw Fallo::archivo(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                                   .arg(QDir::toNativeSeparators(ini), copia.error()));
    return creada;
}
