#include "core/model/catalogocsv.h"

#include "core/platform/fallo.h"
#include "core/platform/lectorcsv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace
{

enum class Regla {
    Texto,   // at most "ancho" characters
    Clave,   // exactly "ancho" characters
    Digitos, // exactly "ancho" digits
    Mes,     // "01" to "12"
    Entero,  // digits only, within INTEGER
};

// requerida is about the header and llena about the cells: NOMBREDELMUNICIPIO must be a column of
// the file, yet its cells may be blank. The rules Mes and Entero do not read ancho, which is why
// the status column can carry 0.
struct Columna {
    const char *nombre; // as the table names it
    Regla regla;
    int ancho;
    bool requerida; // must be in the header
    bool llena;     // must not be empty
};

// Widths are those of the tables' columns.
const QList<Columna> &columnasDe(const QString &tabla)
{
    // The lists are static because lee keeps pointers to their elements while it checks the rows.
    static const QList<Columna> jur = {
        {"JURISDICCION", Regla::Texto, 80, true, true},
        {"CATALOG_KEY", Regla::Clave, 2, true, true},
        {"JUR_EFE_KEY", Regla::Digitos, 2, true, true},
    };
    static const QList<Columna> meses = {
        {"IDMES", Regla::Mes, 2, true, true},
        {"DESCRIPCIONMES", Regla::Texto, 20, true, true},
    };
    static const QList<Columna> clues = {
        {"CLUES", Regla::Clave, 11, true, true},
        {"NOMBREDELAENTIDAD", Regla::Texto, 60, false, false},
        {"CLAVEDELAJURISDICCION", Regla::Clave, 2, true, true},
        {"NOMBREDELAJURISDICCION", Regla::Texto, 80, false, false},
        {"CLAVEDELMUNICIPIO", Regla::Clave, 3, true, true},
        {"NOMBREDELMUNICIPIO", Regla::Texto, 120, true, false},
        {"NOMBREDELALOCALIDAD", Regla::Texto, 150, false, false},
        {"NOMBREDELAINSTITUCION", Regla::Texto, 150, false, false},
        {"NOMBRETIPOESTABLECIMIENTO", Regla::Texto, 100, false, false},
        {"NOMBREDETIPOLOGIA", Regla::Texto, 150, true, false},
        {"NIVELATENCION", Regla::Texto, 50, false, false},
        {"NOMBREDELAUNIDAD", Regla::Texto, 250, true, false},
        // An empty or wrong status would make a unit vanish from every list
        // or show a closed one.
        {"CLAVEDEESTATUSDEOPERACION", Regla::Entero, 0, true, true},
    };
    // An unknown table gets no columns, so lee rejects the first name in its header.
    static const QList<Columna> ninguna;
    if (tabla == QLatin1String("CATJUR"))
        return jur;
    if (tabla == QLatin1String("CATMESES"))
        return meses;
    if (tabla == QLatin1String("CATCLUES"))
        return clues;
    return ninguna;
}

// Which values must not repeat: one column, or one column within another
// (the jurisdiction keys are numbered within each state).
struct Unica {
    const char *columna;
    const char *dentroDe; // nullptr: in the whole file
};

// Month and jurisdiction names must be unique in the whole file because the key lookups in
// catalogos.cpp search by name alone. A CATALOG_KEY may recur under another JUR_EFE_KEY: "01"
// within "09" and "01" within "15" can stand together.
QList<Unica> unicasDe(const QString &tabla)
{
    if (tabla == QLatin1String("CATJUR"))
        return {{"JURISDICCION", nullptr}, {"CATALOG_KEY", "JUR_EFE_KEY"}};
    if (tabla == QLatin1String("CATMESES"))
        return {{"IDMES", nullptr}, {"DESCRIPCIONMES", nullptr}};
    if (tabla == QLatin1String("CATCLUES"))
        return {{"CLUES", nullptr}};
    return {};
}

// Characters as the database counts them (not UTF-16 units).
qsizetype caracteres(const QString &s)
{
    qsizetype n = 0;
    // A character outside the basic plane takes two QChars, a high and a low surrogate; skipping
    // the low one counts the pair once.
    for (const QChar c : s)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

bool soloDigitos(const QString &s)
{
    if (s.isEmpty())
        return false;
    // Compares with '0' to '9' directly, since QChar::isDigit would also accept the digits of
    // other scripts.
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Why the value doesn't fit its column; "" when it does.
QString revisa(const Columna &c, const QString &v)
{
    // Blank cells are settled here, before the rules, so an optional column never fails for being
    // too short.
    if (v.isEmpty())
        return c.llena ? QStringLiteral("no puede estar vacío") : QString();
    switch (c.regla) {
    case Regla::Texto:
        if (caracteres(v) > c.ancho)
            return QStringLiteral("tiene más de %1 caracteres").arg(c.ancho);
        return {};
    case Regla::Clave:
        if (caracteres(v) != c.ancho)
            return QStringLiteral("debe tener exactamente %1 caracteres").arg(c.ancho);
        return {};
    case Regla::Digitos:
        // Plain size is enough here, as each accepted digit is a single QChar.
        if (v.size() != c.ancho || !soloDigitos(v))
            return QStringLiteral("deben ser exactamente %1 dígitos").arg(c.ancho);
        return {};
    case Regla::Mes: {
        const int mes = v.toInt();
        // The digit test is needed beside the range: toInt reads "+1" as 1, and that text is also
        // two characters long.
        if (v.size() != 2 || !soloDigitos(v) || mes < 1 || mes > 12)
            return QStringLiteral("la clave del mes debe ser de \"01\" a \"12\"");
        return {};
    }
    case Regla::Entero: {
        if (!soloDigitos(v))
            return QStringLiteral("debe ser un número entero (solo dígitos)");
        // Digits alone can still overflow: "2147483647" passes and "2147483648" does not.
        bool cabe = false;
        v.toInt(&cabe);
        if (!cabe)
            return QStringLiteral("es un número demasiado grande");
        return {};
    }
    }
    return {};
}

QString enLinea(const QString &archivo, qsizetype linea, const QString &columna,
                const QString &valor, const QString &motivo)
{
    // The last arg call fills column, value and reason in one pass, so a "%5" inside the value is
    // not taken for the reason's marker.
    return QStringLiteral("Catálogo \"%1\", línea %2, columna \"%3\", valor \"%4\": %5.")
        .arg(QDir::toNativeSeparators(archivo))
        .arg(linea)
        .arg(columna, recortaParaMensaje(valor), motivo);
}

// Firebird compares text ignoring trailing blanks: so do the unique checks.
QString clave(const QString &v)
{
    qsizetype n = v.size();
    // Only blanks at the end are dropped, so "Norte" and "Norte  " share a key while a leading
    // blank or a tab still tells two values apart.
    while (n > 0 && v.at(n - 1) == QLatin1Char(' '))
        --n;
    return v.left(n);
}

} // namespace

CatalogoCsv::Catalogo CatalogoCsv::lee(const QString &tabla, const QString &archivoCsv)
{
    const QString nombre = QDir::toNativeSeparators(archivoCsv);
    // The same reading as a load file: a regular file only, never a pipe
    // that would hang the builder.
    const LectorCsv::Archivo archivo = LectorCsv::Archivo::lee(
        archivoCsv, LectorCsv::Archivo::kMaximo, QStringLiteral("el catálogo"),
        QStringLiteral("un catálogo"));
    QList<LectorCsv::Registro> registros = LectorCsv::registros(archivo, nombre);
    if (registros.isEmpty())
        throw Fallo::formato(QStringLiteral("El catálogo \"%1\" está vacío.").arg(nombre));

    const QList<Columna> &esperadas = columnasDe(tabla);
    const LectorCsv::Registro encabezado = registros.takeFirst();
    Catalogo r;
    r.tabla = tabla;
    QList<const Columna *> reglas; // per column of the file
    QStringList comoEnArchivo;
    for (const QByteArray &bytes : encabezado.campos) {
        const QString n = QString::fromUtf8(bytes);
        const Columna *c = nullptr;
        for (const Columna &e : esperadas)
            if (n.compare(QLatin1String(e.nombre), Qt::CaseInsensitive) == 0)
                c = &e;
        if (!c)
            throw Fallo::formato(
                QStringLiteral("Catálogo \"%1\", línea %2: la columna \"%3\" no es de la "
                               "tabla %4.")
                    .arg(nombre)
                    .arg(encabezado.linea)
                    .arg(recortaParaMensaje(n), tabla));
        if (reglas.contains(c))
            throw Fallo::formato(
                QStringLiteral("Catálogo \"%1\", línea %2: la columna \"%3\" está "
                               "repetida.")
                    .arg(nombre)
                    .arg(encabezado.linea)
                    .arg(n));
        reglas << c;
        r.columnas << QLatin1String(c->nombre);
        comoEnArchivo << n;
    }
    for (const Columna &e : esperadas)
        if (e.requerida && !r.columnas.contains(QLatin1String(e.nombre)))
            throw Fallo::formato(QStringLiteral("Catálogo \"%1\": falta la columna \"%2\" en el "
                                                  "encabezado.")
                                       .arg(nombre, QString::fromLatin1(e.nombre).toLower()));

    // A catalogue with no rows would leave every list of the windows empty.
    if (registros.isEmpty())
        throw Fallo::formato(
            QStringLiteral("El catálogo \"%1\" no tiene filas, solo el encabezado.").arg(nombre));

    struct Vista {
        int columna;
        int dentroDe;
        QHash<QString, qsizetype> vistos; // value -> line
    };
    QList<Vista> unicas;
    for (const Unica &u : unicasDe(tabla))
        unicas << Vista{int(r.columnas.indexOf(QLatin1String(u.columna))),
                        u.dentroDe ? int(r.columnas.indexOf(QLatin1String(u.dentroDe))) : -1,
                        {}};

    r.filas.reserve(registros.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    for (const LectorCsv::Registro &reg : std::as_const(registros)) {
        if (reg.campos.size() != reglas.size())
            throw Fallo::formato(
                QStringLiteral("Catálogo \"%1\", línea %2: se esperaban %3 campos y hay "
                               "%4.")
                    .arg(nombre)
                    .arg(reg.linea)
                    .arg(reglas.size())
                    .arg(reg.campos.size()));
        QStringList fila;
        fila.reserve(reglas.size());
        for (int i = 0; i < reglas.size(); ++i) {
            utf8.resetState();
            const QString v = utf8.decode(reg.campos.at(i));
            if (utf8.hasError())
                throw Fallo::formato(enLinea(nombre, reg.linea, comoEnArchivo.at(i), v,
                                               QStringLiteral("no es texto UTF-8 válido")));
            if (const QString motivo = revisa(*reglas.at(i), v); !motivo.isEmpty())
                throw Fallo::formato(enLinea(nombre, reg.linea, comoEnArchivo.at(i), v, motivo));
            fila << v;
        }
        for (Vista &u : unicas) {
            if (u.columna < 0)
                continue;
            const QString llave =
                u.dentroDe < 0 ? clave(fila.at(u.columna))
                               : clave(fila.at(u.dentroDe)) + QChar(0) + clave(fila.at(u.columna));
            const auto previa = u.vistos.constFind(llave);
            if (previa != u.vistos.cend())
                throw Fallo::formato(enLinea(
                    nombre, reg.linea, comoEnArchivo.at(u.columna), fila.at(u.columna),
                    u.dentroDe < 0
                        ? QStringLiteral("está repetido (ya está en la línea %1)").arg(*previa)
                        : QStringLiteral("está repetido para %1 \"%2\" (ya está en la línea %3)")
                              .arg(comoEnArchivo.at(u.dentroDe), fila.at(u.dentroDe))
                              .arg(*previa)));
            u.vistos.insert(llave, reg.linea);
        }
        r.filas << fila;
    }
    return r;
}
