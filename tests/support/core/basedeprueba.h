#pragma once
// A fresh application folder for one test: a temporary directory holding
// Datos/VIRKO24.FDB built by the same code as virko-creabd from the small test
// catalogue, with the installation session open on it (the connection and
// the two query modules).

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class AlmacenUnidades;
class Sesion;
class TMDcat;

class BaseDePrueba
{
public:
    // ini: extra lines for virko.ini (e.g. "[INSTALACION]\nClaveEntidad=xx").
    explicit BaseDePrueba(const QString &ini = {});
    ~BaseDePrueba();

    QString carpeta() const; // the application folder, with trailing separator
    QSqlDatabase db() const;
    // The session's store of unit-months.
    AlmacenUnidades &almacen() const;
    // The session's catalogue lookups.
    TMDcat &catalogosSesion() const;
    // Closes the session (another process may then attach the file) and
    // opens it again.
    void cierra();
    void abre();

    // Runs a statement on the test's connection; throws Fallo.
    void ejecuta(const QString &sentencia) const;
    // First column of the first row of a query ("" when none).
    QVariant valor(const QString &sentencia) const;
    // Every row of a query, columns joined by "|".
    QStringList filas(const QString &sentencia) const;

    static QString catalogos(); // folder of the test catalogue CSVs

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Sesion> m_sesion;
};
