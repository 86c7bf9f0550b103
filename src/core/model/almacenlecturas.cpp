#include "core/model/almacenunidades.h"

#include "core/firebird/sql.h"
#include "core/model/catalogos.h"
#include "core/model/habitual.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QMap>
#include <QSqlRecord>

#include <algorithm>

QString AlmacenUnidades::desdeMes(const Tabla &tabla, bool porUnidad)
{
    // JS and CLUES are compared as text and the month through the table's
    // index on it, so that the engine reads only the month's rows whatever
    // the months stored. Units of another state whose jurisdiction key is
    // the same stay out.
    return QStringLiteral(" FROM %1 WHERE %2 AND %3 = :PERIODO AND %4")
        .arg(tabla.nombre(),
             porUnidad ? QStringLiteral("CLUES = :CLUES") : QStringLiteral("JS = :JS"),
             Sql::periodo(),
             Consultas::NoEsDeOtraEntidad(tabla.nombre() + QStringLiteral(".CLUES")));
}

QString AlmacenUnidades::desdeTabla(const Tabla &tabla)
{
    return QStringLiteral("FROM ") + tabla.nombre();
}

QString AlmacenUnidades::desdeMesEnviado(const Tabla &tabla)
{
    // The index finds the month; the keys, compared as text, keep the rows
    // a send has always carried.
    return desdeMes(tabla, false) + QStringLiteral(" AND MES = :MES AND ANNIO = :ANNIO");
}

QString AlmacenUnidades::lecturaMeses(const Tabla &tabla)
{
    // The months of the year as one range of the table's index on them.
    return QStringLiteral("SELECT * FROM %1 WHERE %2 BETWEEN :DESDE AND :HASTA")
        .arg(tabla.nombre(), Sql::periodo());
}

// The month and the months before it of the jurisdiction's units. A row is
// chosen as the SINBA file chooses it, by MES and ANNIO read as numbers:
// the months of each year are one range of the tables' index on that
// reading, so the engine reads these months' rows and no others.
AlmacenUnidades::Consulta AlmacenUnidades::historiaDeJurisdiccion(const Tabla &tabla,
                                                                  const QString &js, int objetivo,
                                                                  Mitad parte,
                                                                  const QString &pivote)
{
    Consulta c{QStringLiteral("SELECT CLUES, MES, ANNIO, FECMOD, ") +
                   tabla.conteos().join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                   tabla.nombre() + QStringLiteral(" WHERE JS = ? AND ") +
                   Consultas::NoEsDeOtraEntidad(tabla.nombre() + QStringLiteral(".CLUES")),
               {js.toUtf8()}};
    const auto marcas = [&c](const QList<QByteArray> &v) {
        c.valores += v;
        return QStringList(v.size(), QStringLiteral("?")).join(QStringLiteral(" AND "));
    };
    if (parte == Mitad::Antes)
        c.sql += QStringLiteral(" AND CLUES < ?");
    else if (parte == Mitad::Desde)
        c.sql += QStringLiteral(" AND (CLUES >= ? OR CLUES IS NULL)");
    if (parte != Mitad::Todas)
        c.valores << pivote.toUtf8();
    QMap<int, QPair<int, int>> porAnio; // first and last month of each year
    for (int i = std::max(0, objetivo - Habitual::kMesesHistoria); i <= objetivo; ++i) {
        const auto it = porAnio.find(i / 12);
        if (it == porAnio.end())
            porAnio.insert(i / 12, {i % 12 + 1, i % 12 + 1});
        else
            it->second = i % 12 + 1;
    }
    QStringList anios;
    for (auto it = porAnio.cbegin(); it != porAnio.cend(); ++it) {
        const auto [desde, hasta] = Sql::rangoPeriodo(it.key(), it->first, it->second);
        anios << Sql::periodo() + QStringLiteral(" BETWEEN ") +
                     marcas({QByteArray::number(desde), QByteArray::number(hasta)});
    }
    c.sql += anios.isEmpty()
                 ? QStringLiteral(" AND 1 = 0")
                 : QStringLiteral(" AND (") + anios.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return c;
}

AlmacenUnidades::Consulta AlmacenUnidades::biologicosDelAnio(const QStringList &cols,
                                                             const QString &js,
                                                             const QString &clues, int anio,
                                                             int hasta)
{
    QString sql = QStringLiteral("SELECT CLUES, MES, ") + cols.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM TBL_BIOLOGICOS WHERE ");
    QList<QByteArray> valores;
    QStringList donde;
    if (!clues.isEmpty()) {
        donde << QStringLiteral("CLUES = ?");
        valores << clues.toUtf8();
    }
    if (!js.isEmpty()) {
        donde << QStringLiteral("JS = ?");
        valores << js.toUtf8();
    } else if (clues.isEmpty()) {
        donde << QStringLiteral("JS IN (SELECT catalog_key FROM CatJur WHERE jur_efe_key = ?)");
        valores << Configuracion::claveEntidad().toUtf8();
    }
    // January to the month, as the other reports read MES and ANNIO, through
    // the tables' index on that reading.
    const auto [desde, hastaPeriodo] = Sql::rangoPeriodo(anio, 1, hasta);
    donde << Sql::periodo() + QStringLiteral(" BETWEEN ? AND ?");
    valores << QByteArray::number(desde) << QByteArray::number(hastaPeriodo);
    sql += donde.join(QStringLiteral(" AND "));
    return {sql, valores};
}

AlmacenUnidades::Consulta AlmacenUnidades::influenzaDeUnidad(const QStringList &cols,
                                                             const QString &clues,
                                                             const QList<QPair<int, int>> &rangos)
{
    QStringList partes;
    QList<QByteArray> valores{clues.trimmed().toUtf8()};
    for (const auto &[desde, hasta] : rangos) {
        valores << QByteArray::number(desde) << QByteArray::number(hasta);
        partes << Sql::periodo() + QStringLiteral(" BETWEEN ? AND ?");
    }
    return {QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM TBL_INFLUENZA WHERE CLUES = ? AND (") +
                partes.join(QStringLiteral(" OR ")) + u')',
            valores};
}

QString AlmacenUnidades::conteosDeClaves(const Tabla &tabla, const QStringList &marcas)
{
    return QStringLiteral("SELECT MES, ANNIO, ") + tabla.conteos().join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ") + tabla.nombre() + QStringLiteral(" WHERE ID_UNIDAD IN (") +
           marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString AlmacenUnidades::lecturaVersiones(const QString &tabla)
{
    return QStringLiteral("SELECT %1, RDB$RECORD_VERSION FROM %2").arg(Tabla::llave(), tabla);
}

QString AlmacenUnidades::lecturaConVersion(const QString &tabla, const QString &condicion)
{
    return QStringLiteral("SELECT T.RDB$RECORD_VERSION AS VERSION_FILA, T.* FROM %1 T%2")
        .arg(tabla, condicion.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicion);
}

QString AlmacenUnidades::lecturaFila(const Tabla &tabla, const QString &id)
{
    return QStringLiteral("SELECT t.*, t.RDB$RECORD_VERSION AS VERSION_FILA FROM ") +
           tabla.nombre() + QStringLiteral(" t WHERE t.ID_UNIDAD = ") + Sql::cita(id);
}

QString AlmacenUnidades::lecturaListaVersion(const Tabla &tabla)
{
    return QStringLiteral("SELECT t.*, t.RDB$RECORD_VERSION AS VERSION_FILA FROM ") +
           tabla.nombre() + QStringLiteral(" t WHERE ") +
           Sql::periodo(QStringLiteral("t.MES"), QStringLiteral("t.ANNIO")) +
           QStringLiteral(" = :PERIODO AND t.JS = :JS");
}

QSqlQuery AlmacenUnidades::abreListaVersion(QSqlDatabase db, const Tabla &tabla, const QString &js,
                                            const QString &mes, const QString &annio)
{
    QSqlQuery q(db);
    Sql::ejecuta(q, lecturaListaVersion(tabla),
                 {{QStringLiteral("PERIODO"), Sql::valorPeriodo(annio.toInt(), mes.toInt())},
                  {QStringLiteral("JS"), js}});
    return q;
}

// Reads the row of the statement just run: counts and, when the statement
// names it, the version.
static std::optional<Filas::Guardada> leeFila(QSqlQuery &q, const Tabla &tabla)
{
    if (!Sql::siguiente(q)) {
        Sql::cierra(q);
        return std::nullopt;
    }
    const QStringList &codigos = tabla.conteos();
    Filas::Guardada g;
    g.conteos.reserve(codigos.size());
    // Every count by its name: the table's physical column order may differ
    // from the dictionary's (a column moved with ALTER ... POSITION).
    // The column after the one before is tried first: in the usual order
    // each count is found with one comparison instead of a search.
    const QSqlRecord registro = q.record();
    int siguiente = 0;
    for (const QString &c : codigos) {
        const int i = siguiente < registro.count() && registro.fieldName(siguiente) == c
                          ? siguiente
                          : registro.indexOf(c);
        siguiente = i + 1;
        if (i < 0)
            throw Fallo::formato(QStringLiteral("La tabla %1 no tiene la columna %2.")
                                       .arg(tabla.nombre(), c));
        g.conteos << q.value(i).toString();
    }
    const int columnaVersion = registro.indexOf(QStringLiteral("VERSION_FILA"));
    if (columnaVersion >= 0)
        g.version = q.value(columnaVersion).toLongLong();
    Sql::cierra(q);
    return g;
}

std::optional<Filas::Guardada> AlmacenUnidades::leeGuardada(QSqlQuery &q, const Tabla &tabla,
                                                            const QString &id)
{
    Sql::ejecuta(q, lecturaFila(tabla, id));
    return leeFila(q, tabla);
}
