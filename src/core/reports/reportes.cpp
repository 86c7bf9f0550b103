/*
 * Small helpers shared by the reports: turning a text into a number or an error, running a
 * forward-only query, and laying out rows of cells. In CSV form every cell passes through
 * campoCsv(), which in turn asks pareceFormula(); in column form the widths are measured first and
 * the lines written in a second pass.
 */
#include "core/reports/reportes.h"

#include "core/platform/fallo.h"

#include <QSqlError>

// Blanks around the number are accepted; an empty text or a value outside the range of int throws.
// The message quotes the text untrimmed.
int Reportes::numero(const QString &texto, const QString &queEs)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw Fallo::formato(QStringLiteral("%1 \"%2\" no es un número.").arg(queEs, texto));
    return n;
}

void Reportes::abre(QSqlQuery &q, const QString &sentencia, const Sql::Parametros &parametros)
{
    q.setForwardOnly(true); // kept by Sql::ejecuta across the query's reuse
    Sql::ejecuta(q, sentencia, parametros);
}

bool Reportes::pareceFormula(const QString &t)
{
    if (t.isEmpty())
        return false;
    const QChar c = t.front();
    if (c == u'=' || c == u'+' || c == u'@' || c == u'\t' || c == u'\r')
        return true;
    // "-5" is left as a negative number, while "-" alone and "-A1" count as formulas.
    return c == u'-' && (t.size() == 1 || !t.at(1).isDigit());
}

QString Reportes::campoCsv(const QString &texto)
{
    // The apostrophe goes in before quoting, so it ends up inside the quotes: =A,1 becomes
    // "'=A,1".
    const QString t = pareceFormula(texto) ? QLatin1Char('\'') + texto : texto;
    if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('"')) &&
        !t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\r')))
        return t;
    return QLatin1Char('"') + QString(t).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString Reportes::tablaDeTexto(const QList<QStringList> &celdas, bool csv,
                               const std::function<bool(qsizetype)> &aLaDerecha)
{
    QString salida;
    if (csv) {
        for (const QStringList &l : celdas) {
            QStringList f;
            for (const QString &t : l)
                f << campoCsv(t);
            salida += f.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
        return salida;
    }
    QList<qsizetype> anchos;
    for (const QStringList &l : celdas) {
        // Rows may differ in length; a longer one adds columns starting at width 0.
        if (anchos.size() < l.size())
            anchos.resize(l.size(), 0);
        for (qsizetype i = 0; i < l.size(); ++i)
            anchos[i] = std::max(anchos[i], l.at(i).size());
    }
    for (const QStringList &l : celdas) {
        QStringList f;
        for (qsizetype i = 0; i < l.size(); ++i)
            f << (aLaDerecha(i) ? l.at(i).rightJustified(anchos[i])
                                : l.at(i).leftJustified(anchos[i]));
        QString linea = f.join(QStringLiteral("  "));
        while (linea.endsWith(QLatin1Char(' ')))
            linea.chop(1);
        salida += linea + QLatin1Char('\n');
    }
    return salida;
}
