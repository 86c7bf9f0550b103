#include "core/reports/reportes.h"

#include "core/platform/errorbd.h"

#include <QSqlError>

int Reportes::numero(const QString &texto, const QString &queEs)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw ErrorBD::formato(QStringLiteral("%1 \"%2\" no es un número.").arg(queEs, texto));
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
    return c == u'-' && (t.size() == 1 || !t.at(1).isDigit());
}
