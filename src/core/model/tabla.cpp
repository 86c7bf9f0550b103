/*
 * Describes each data table once: its name, the counts to write, the physical columns and whether
 * it has a primary key. The column lists come from Diccionario, and the constructor joins keys,
 * counts and bookkeeping into the order that written rows follow. The four tables are built on
 * first use and shared by reference from then on.
 */
#include "core/model/tabla.h"

#include "core/model/diccionario.h"

using Diccionario::Conjunto;

Tabla::Tabla(QString nombre, QStringList conteos, QStringList columnas, bool llavePrimaria)
    : m_nombre(std::move(nombre)), m_conteos(std::move(conteos)),
      m_escritas(claves() + m_conteos + bitacora()), m_columnas(std::move(columnas)),
      m_llavePrimaria(llavePrimaria)
{
}

const QStringList &Tabla::claves()
{
    return Diccionario::columnasClave();
}

QString Tabla::llave()
{
    return QStringLiteral("ID_UNIDAD");
}

const QStringList &Tabla::bitacora()
{
    return Diccionario::columnasBitacora();
}

Tabla Tabla::escribiendo(const QStringList &conteos) const
{
    // The written columns are rebuilt around the new counts, while the physical columns stay those
    // of the real table.
    return Tabla(m_nombre, conteos, m_columnas, m_llavePrimaria);
}

QStringList Tabla::columnasConteo() const
{
    QStringList r;
    // Follows the physical order and includes counts that conteos() may leave out.
    for (const QString &c : m_columnas)
        if (!claves().contains(c) && !bitacora().contains(c))
            r << c;
    return r;
}

const Tabla &Tabla::biologicos()
{
    static const Tabla t(QStringLiteral("TBL_BIOLOGICOS"),
                         Diccionario::codigos(Conjunto::Biologicos),
                         Diccionario::columnasFisicasBiologicos(), true);
    return t;
}

const Tabla &Tabla::influenza()
{
    static const Tabla t(QStringLiteral("TBL_INFLUENZA"), Diccionario::codigos(Conjunto::Influenza),
                         Diccionario::columnasInfluenza(), true);
    return t;
}

const Tabla &Tabla::biologicosTmp()
{
    static const Tabla t = [] {
        // The capture counts that the transfer set lacks, in capture order.
        QStringList faltantes;
        for (const QString &c : Diccionario::codigos(Conjunto::Biologicos))
            if (!Diccionario::posicion(Conjunto::Transferencia, c))
                faltantes << c;
        // The missing counts go at the end of both lists, so each one written also has a column.
        // Transfer counts A, B and capture counts B, C give A, B, C.
        return Tabla(QStringLiteral("TBL_BIOLOGICOSTMP"),
                     Diccionario::codigos(Conjunto::Transferencia) + faltantes,
                     Diccionario::columnasTransferencia() + faltantes, false);
    }();
    return t;
}

const Tabla &Tabla::influenzaTmp()
{
    static const Tabla t(QStringLiteral("TBL_INFLUENZATMP"),
                         Diccionario::codigos(Conjunto::Influenza),
                         Diccionario::columnasInfluenza(), false);
    return t;
}

const Tabla &Tabla::deTipoVacuna(int indice)
{
    // Any index other than 0 gives influenza.
    return indice == 0 ? biologicos() : influenza();
}
