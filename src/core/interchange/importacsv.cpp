/*
 * Checks a CSV of unit-month counts against the catalogues and writes it to the table that its
 * first record selects. A run of porBloque records forms one unit-month: the first sets the keys,
 * the others must repeat them and bring the variables in a fixed order. revisa() writes nothing
 * and stops at the first fault; its Revision, with the keys found for each CLUES, is what
 * escribe() works from, and importa() chains the two. escribe() reads the records again instead of
 * keeping rows in memory, so both steps must be given the same Archivo. A real run writes through
 * one Lote, while a simulation only looks up what is stored and counts.
 */
#include "core/interchange/importacsv.h"

#include "core/model/historial.h"
#include "core/model/historialconsultas.h"

#include "core/model/catalogos.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/model/almacenunidades.h"
#include "core/model/meses.h"
#include "core/platform/reloj.h"
#include "core/firebird/transaccion.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ImportaCsv
{

namespace
{

constexpr qsizetype kCadaRevision = 8192; // lines between two progress calls while checking

// Compares bytes, so neither the locale nor digits of other scripts play a part.
bool esDigito(char c)
{
    return c >= '0' && c <= '9';
}

// The empty view is refused on purpose: conteoValido() relies on it to reject a point that lacks
// digits on one side.
bool soloDigitos(QByteArrayView v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), esDigito);
}

} // namespace

bool conteoValido(QByteArrayView v, bool influenza)
{
    // Empty is allowed (it is stored as an empty text); the column holds 10
    // characters.
    if (v.isEmpty())
        return true;
    // The point counts towards the ten characters: "1234567.25" just fits.
    if (v.size() > 10)
        return false;
    // Only influenza may carry a point; for the other table it is one more character that is not a
    // digit. The text is split at the first point and both halves need digits: "12.5" passes,
    // while ".5", "5." and "1.2.3" fail, the last because its second half, "2.3", still holds a
    // point.
    const qsizetype punto = influenza ? v.indexOf('.') : -1;
    if (punto < 0)
        return soloDigitos(v);
    return soloDigitos(v.first(punto)) && soloDigitos(v.sliced(punto + 1));
}

namespace
{

// Characters a reader can't see or that change how the text around them
// shows: controls (C0 and C1), format characters (bidirectional overrides,
// zero-width ones), line and paragraph separators and blanks other than the
// plain one.
bool invisible(char32_t u)
{
    switch (QChar::category(u)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    // Only U+0020 counts as a plain blank. A no-break space (U+00A0) has the same category and
    // looks the same, so it must be shown by its code.
    case QChar::Separator_Space:
        return u != U' ';
    default:
        return false;
    }
}

// Length of the UTF-8 sequence that starts at v[i]; 0 when it is not one.
qsizetype largoUtf8(QByteArrayView v, qsizetype i)
{
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes, while a
    // continuation byte such as 0xA9 matches no case and gives 0.
    const auto c = static_cast<unsigned char>(v[i]);
    const qsizetype n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
    // The size is tested before sliced(), which may not reach past the end. isValidUtf8() then
    // refuses what the first byte alone lets through, such as overlong forms or wrong continuation
    // bytes.
    if (n == 0 || i + n > v.size() || !v.sliced(i, n).isValidUtf8())
        return 0;
    return n;
}

// The character of a valid sequence (QString::fromUtf8 would drop a byte
// order mark at its start).
char32_t caracterUtf8(QByteArrayView v, qsizetype i, qsizetype n)
{
    // Indexed by the length n, which must be 1 to 4 as largoUtf8() returns it for a valid
    // sequence. The mask strips the length bits and each further byte adds six bits: for C3 91,
    // 0xC3 & 0x1F is 3, 3 << 6 is 192, and 0x11 more gives 209, U+00D1 (Ñ).
    static constexpr unsigned char kMascara[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t u = static_cast<unsigned char>(v[i]) & kMascara[n];
    for (qsizetype k = 1; k < n; ++k)
        u = (u << 6) | (static_cast<unsigned char>(v[i + k]) & 0x3F);
    return u;
}

} // namespace

bool cluesValida(QByteArrayView v)
{
    // ASCII only: the bytes are the characters.
    return Filas::tieneFormaClues(QString::fromLatin1(v));
}

QString visible(QByteArrayView v)
{
    // Turns raw bytes of the file into text fit for a message, so that what makes a field wrong
    // can be seen even when it is a control character or a broken byte.
    QString r;
    r.reserve(v.size());
    for (qsizetype i = 0; i < v.size();) {
        const qsizetype n = largoUtf8(v, i);
        if (n == 0) {
            // Only the one bad byte is consumed and reading resumes at the next, so the text after
            // it stays readable: the bytes F1 6F give "\xF1o". Each pass must advance i, here by
            // one and below by n, or the loop would not end.
            r += QLatin1String("\\x") + QString::number(static_cast<unsigned char>(v[i]), 16)
                                            .rightJustified(2, u'0')
                                            .toUpper();
            ++i;
            continue;
        }
        const char32_t u = caracterUtf8(v, i, n);
        i += n;
        switch (u) {
        // These four would also count as invisible(); taking them first gives the familiar escapes
        // instead of codes such as U+0009.
        case 0:
            r += QLatin1String("\\0");
            break;
        case U'\t':
            r += QLatin1String("\\t");
            break;
        case U'\r':
            r += QLatin1String("\\r");
            break;
        case U'\n':
            r += QLatin1String("\\n");
            break;
        default:
            // A zero-width space comes out as U+200B. The padding to four digits makes a no-break
            // space U+00A0 rather than U+A0.
            if (invisible(u))
                r += QLatin1String("U+") +
                     QString::number(quint32(u), 16).rightJustified(4, u'0').toUpper();
            else
                r += QString::fromUcs4(&u, 1);
        }
    }
    return r;
}

QString listaCorta(const QStringList &nombres, qsizetype maximo)
{
    if (nombres.size() <= maximo)
        return nombres.join(QStringLiteral(", "));
    // With 12 names and a maximum of 10, the first ten are followed by " y 2 más".
    return nombres.mid(0, maximo).join(QStringLiteral(", ")) +
           QStringLiteral(" y %1 más").arg(nombres.size() - maximo);
}

QString textoUtf16()
{
    return QStringLiteral("Archivo no es de Vacunación\nEl archivo parece estar en UTF-16; "
                          "guárdelo como UTF-8.");
}

QString preguntaTemporada(qsizetype unidades, const QStringList &meses)
{
    const QString lista = meses.join(QStringLiteral(", "));
    if (unidades == 1)
        return QStringLiteral("1 unidad-mes de influenza es de un mes fuera de la temporada (%1). "
                              "¿Desea importarla?")
            .arg(lista);
    // The list of names goes in last: a percent sign and digit inside a name would otherwise be
    // taken for a place marker by the next arg().
    return QStringLiteral("%1 unidades-mes de influenza son de meses fuera de la temporada (%2). "
                          "¿Desea importarlas?")
        .arg(unidades)
        .arg(lista);
}

namespace
{

QString muestra(QByteArrayView v)
{
    if (v.isEmpty())
        return QStringLiteral("un campo vacío");
    return QLatin1Char('"') + recortaParaMensaje(visible(v)) + QLatin1Char('"');
}

QString entreComillas(const QByteArray &v)
{
    return QLatin1Char('"') + visible(v) + QLatin1Char('"');
}

QString textoMeses(const QSet<QByteArray> &meses)
{
    QList<QByteArray> claves(meses.cbegin(), meses.cend());
    // A QSet has no order, so the keys are sorted by their bytes before the first and last are
    // named as a range. The empty set must be dealt with before first() and last() are called.
    std::sort(claves.begin(), claves.end());
    if (claves.isEmpty())
        return QStringLiteral("una clave de mes del catálogo (el catálogo de meses está vacío)");
    return QStringLiteral("una clave de mes del catálogo (%1 a %2)")
        .arg(QString::fromUtf8(claves.first()), QString::fromUtf8(claves.last()));
}

// The installation's years, and what to do about a year not among them.
QString esperaAnio(QByteArrayView anio, const QStringList &anios)
{
    return QStringLiteral("un año de la instalación (INSTALACION/Anios: %1); para importar datos "
                          "de %2, agregue primero ese año a Anios en virko.ini")
        .arg(anios.join(QStringLiteral(", ")), QString::fromLatin1(anio));
}

const char *const kNoSeImporto = "No se importó nada. Corrija el archivo y cárguelo de nuevo.";

// Fills the fault of a line and its message.
void fallaEnLinea(Revision &r, const Archivo &a, qsizetype registro, int campo,
                  const QString &encontrado, const QString &esperado)
{
    // Only fills r; the caller has to return it at once, or the check would go on past the fault.
    // registro counts from 0 and campo from 1, hence campo - 1 when the title is looked up.
    r.falla = Falla::Linea;
    r.registro = registro;
    r.linea = a.linea(registro);
    r.campo = campo;
    r.encontrado = encontrado;
    r.esperado = esperado;
    // The texts go in through a single arg() call with several arguments. What is quoted from the
    // file may itself contain "%1", and chained calls would replace it.
    const QString no = QString::fromUtf8(kNoSeImporto);
    if (campo == 0) // the line as a whole: both texts are whole phrases
        r.mensaje = QStringLiteral("Línea %1: %2%3.\n%4")
                        .arg(QString::number(r.linea), encontrado,
                             esperado.isEmpty() ? QString() : QStringLiteral("; ") + esperado, no);
    else
        r.mensaje = QStringLiteral("Línea %1, campo %2 (%3): se encontró %4; se esperaba %5.\n%6")
                        .arg(QString::number(r.linea), QString::number(campo),
                             titulos().at(campo - 1), encontrado, esperado, no);
}

} // namespace

// In the order of the fields of a line: fallaEnLinea() finds the title of a field by its position.
const QStringList &titulos()
{
    static const QStringList t{QStringLiteral("CLUES"), QStringLiteral("CLAVE"),
                               QStringLiteral("VALOR"), QStringLiteral("MES"),
                               QStringLiteral("AÑO")};
    return t;
}

// ---------------------------------------------------------------- the check

Catalogo catalogo(QSqlDatabase db)
{
    Catalogo c;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select idmes, descripcionmes from catmeses")))
            throw Fallo(q.lastError());
        while (q.next()) {
            // Kept as UTF-8 bytes, so that revisa() can look up the field as it stands in the file
            // without decoding it.
            const QByteArray clave = q.value(0).toString().toUtf8();
            c.meses.insert(clave);
            c.nombres.insert(clave, q.value(1).toString());
        }
    }
    c.anios = Configuracion::anios();
    // Prepared once and owned by the closure: each CLUES costs one execution, and the query lives
    // until the last copy of busca is gone. That must happen before the connection is closed or
    // its transaction ends.
    auto q = std::make_shared<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(Consultas::ClavesEntidadUnidad()))
        throw Fallo(q->lastError());
    c.busca = [q, entidad = Configuracion::claveEntidad()](
                  const QString &clues) -> std::optional<Claves> {
        q->bindValue(QStringLiteral(":clues"), clues);
        if (!q->exec())
            throw Fallo(q->lastError());
        // No value means that the catalogue lacks the CLUES, which revisa() reports apart from a
        // unit that is there but has empty keys.
        if (!q->next())
            return std::nullopt;
        // A unit without a state counts as one of this installation; only a stored key that
        // differs after trimming marks it as another's, and escribe() then leaves its blocks out.
        const QVariant suya = q->value(QStringLiteral("entidad"));
        Claves k{q->value(QStringLiteral("clavedelajurisdiccion")).toString().left(2),
                 q->value(QStringLiteral("clavedelmunicipio")).toString().left(3),
                 !suya.isNull() && suya.toString().trimmed() != entidad};
        // Frees the cursor for the next CLUES. It comes after k is filled because the query has no
        // current row once it is finished.
        q->finish();
        return k;
    };
    return c;
}

// Goes through the records once, in file order. Faults end the check, but repeated unit-months,
// months outside the season, CLUES missing from the catalogue and units of another state are only
// collected in the Revision, for the caller to ask or warn about.
Revision revisa(const Archivo &archivo, const Catalogo &catalogo, const Progreso &progreso)
{
    Revision r;
    r.registros = archivo.registros();
    if (archivo.vacio()) {
        r.falla = Falla::SinRegistros;
        r.mensaje = QStringLiteral("No hay registros que importar....");
        return r;
    }

    Archivo::Registro reg;
    archivo.lee(0, reg);
    // Comes before the CLAVE is compared: in UTF-16 it could not match, and the user would be told
    // of a wrong code instead of the encoding.
    if (archivo.pareceUtf16()) {
        r.falla = Falla::NoEsVacunacion;
        r.registro = 0;
        r.linea = 1;
        r.mensaje = textoUtf16();
        return r;
    }
    // A first record with a single field gives an empty type, which ends in the fault below rather
    // than reading a field the record lacks.
    const QByteArrayView tipo = reg.campos >= 2 ? reg.campo[1] : QByteArrayView();
    if (tipo == "VBC01")
        r.tabla = &Tabla::biologicos();
    else if (tipo == "BIE01")
        r.tabla = &Tabla::influenza();
    else {
        r.falla = Falla::NoEsVacunacion;
        r.registro = 0;
        r.linea = archivo.linea(0);
        r.campo = 2;
        r.encontrado = muestra(tipo);
        r.esperado = QStringLiteral("\"VBC01\" (biológicos) o \"BIE01\" (influenza)");
        r.mensaje = QStringLiteral("Archivo no es de Vacunación\nLínea %1, campo 2 (CLAVE): se "
                                   "encontró %2; se esperaba %3.")
                        .arg(QString::number(r.linea), r.encontrado, r.esperado);
        return r;
    }
    const bool influenza = *r.tabla == Tabla::influenza();
    const QStringList &conteos = r.tabla->conteos();
    r.porBloque = conteos.size();
    // Rounds down. If blocks had 20 lines, 45 records would give 2 units, and the 5 left over are
    // reported after the loop.
    r.unidades = r.registros / r.porBloque;
    QList<QByteArray> codigos;
    for (const QString &c : conteos)
        codigos << c.toLatin1();
    const QString textoConteo =
        influenza ? QStringLiteral("un número de hasta 10 caracteres, con un punto entre dígitos "
                                   "si lleva decimales, o un campo vacío")
                  : QStringLiteral("un número entero de hasta 10 dígitos, o un campo vacío");

    QByteArray clues, mes, anio; // of the block being read
    qsizetype primeroBloque = 0; // record where the block starts
    QSet<QString> fueraDeTemporada;
    QSet<QString> vistas, repetidas; // unit-months of the blocks read
    QMap<int, QString> mesesFuera;   // by month number
    for (qsizetype i = 0; i < r.registros; ++i) {
        if (progreso && i % kCadaRevision == 0)
            progreso({Etapa::Revision, i, r.registros, nullptr, 0});
        // The position within the block, 0 on the line that sets the keys. With blocks of 20
        // lines, record 45 has k = 5 and belongs to the block that starts at record 40.
        const qsizetype k = i % r.porBloque;
        archivo.lee(i, reg);
        // Tested before the number of fields, because a quote left open swallows the separators
        // after it and the count would mislead.
        if (reg.comillasAbiertas) {
            fallaEnLinea(r, archivo, i, 0,
                         QStringLiteral("unas comillas abiertas no se cierran antes del final "
                                        "del archivo"),
                         {});
            return r;
        }
        // Further fields are tolerated: nothing past the fifth is looked at.
        if (reg.campos < 5) {
            fallaEnLinea(r, archivo, i, 0,
                         reg.campos == 1 ? QStringLiteral("tiene 1 campo")
                                         : QStringLiteral("tiene %1 campos").arg(reg.campos),
                         QStringLiteral("se esperaban al menos 5 (CLUES, CLAVE, VALOR, MES, "
                                        "AÑO) separados por comas"));
            return r;
        }
        const QByteArrayView *f = reg.campo;
        const auto delBloque = [&](const QByteArray &valor, const QString &que) {
            return QStringLiteral("%1, %2 de la unidad que empieza en la línea %3")
                .arg(entreComillas(valor), que)
                .arg(archivo.linea(primeroBloque)); // counted only for a message
        };
        if (k == 0) {
            primeroBloque = i;
            if (!cluesValida(f[0])) {
                fallaEnLinea(r, archivo, i, 1, muestra(f[0]),
                             QStringLiteral("una CLUES de 11 letras y dígitos"));
                return r;
            }
            // Copied out because the next lee() fills reg anew, while the rest of the block is
            // still to be compared with this value.
            clues = f[0].toByteArray();
        } else if (f[0] != clues) {
            fallaEnLinea(r, archivo, i, 1, muestra(f[0]),
                         delBloque(clues, QStringLiteral("la CLUES")));
            return r;
        }
        // The position alone decides which code is due. llenaFila() depends on this: it stores the
        // counts by position and does not look at the codes again.
        if (f[1] != codigos.at(k)) {
            fallaEnLinea(r, archivo, i, 2, muestra(f[1]),
                         QStringLiteral("\"%1\", la variable %2 de las %3 de cada unidad")
                             .arg(QString::fromLatin1(codigos.at(k)))
                             .arg(k + 1)
                             .arg(r.porBloque));
            return r;
        }
        if (!conteoValido(f[2], influenza)) {
            fallaEnLinea(r, archivo, i, 3, muestra(f[2]), textoConteo);
            return r;
        }
        // Month and year are looked up on the first line only; the other lines just have to carry
        // the same bytes, which spares them the catalogue.
        if (k == 0) {
            if (!catalogo.meses.contains(f[3].toByteArray())) {
                fallaEnLinea(r, archivo, i, 4, muestra(f[3]), textoMeses(catalogo.meses));
                return r;
            }
            // The form is tested before the list of years, so that a malformed year is not
            // answered with the advice to add it to Anios.
            if (f[4].size() != 4 || !soloDigitos(f[4])) {
                fallaEnLinea(r, archivo, i, 5, muestra(f[4]),
                             QStringLiteral("un año de cuatro dígitos"));
                return r;
            }
            if (!catalogo.anios.contains(QString::fromLatin1(f[4]))) {
                fallaEnLinea(r, archivo, i, 5, muestra(f[4]), esperaAnio(f[4], catalogo.anios));
                return r;
            }
            mes = f[3].toByteArray();
            anio = f[4].toByteArray();
            if (influenza && !Mes::deNumero(mes.toInt()).enTemporada()) {
                const QString clave = Filas::idUnidad(
                    QString::fromUtf8(clues), QString::fromLatin1(mes), QString::fromLatin1(anio));
                // A unit-month that the file repeats is listed once, so the question to the user
                // counts unit-months and not blocks.
                if (!fueraDeTemporada.contains(clave)) {
                    fueraDeTemporada.insert(clave);
                    r.fueraDeTemporada << clave;
                    mesesFuera.insert(mes.toInt(),
                                      catalogo.nombres.value(mes, QString::fromLatin1(mes)));
                }
            }
            // One lookup for each distinct CLUES. An unknown one is stored too, with empty keys,
            // so it is neither searched again nor listed twice, and its blocks are still written.
            if (!r.claves.contains(clues)) {
                const QString texto = QString::fromUtf8(clues);
                const std::optional<Claves> c =
                    catalogo.busca ? catalogo.busca(texto) : std::nullopt;
                r.claves.insert(clues, c.value_or(Claves{}));
                if (!c)
                    r.fueraDeCatalogo << texto;
                else if (c->otraEntidad)
                    r.deOtraEntidad << texto;
            }
            const QString id = Filas::idUnidad(QString::fromUtf8(clues), QString::fromLatin1(mes),
                                               QString::fromLatin1(anio));
            if (vistas.contains(id)) {
                // The second block with a key puts it in the list; a third finds it in repetidas
                // and adds nothing.
                if (!repetidas.contains(id)) {
                    repetidas.insert(id);
                    r.repetidas << id;
                }
            } else {
                vistas.insert(id);
            }
        } else {
            if (f[3] != mes) {
                fallaEnLinea(r, archivo, i, 4, muestra(f[3]),
                             delBloque(mes, QStringLiteral("el mes")));
                return r;
            }
            if (f[4] != anio) {
                fallaEnLinea(r, archivo, i, 5, muestra(f[4]),
                             delBloque(anio, QStringLiteral("el año")));
                return r;
            }
        }
    }
    // Only the end of the file can leave a block short here, as a gap further up already fails the
    // comparison of CLUES or CLAVE. With 45 records in blocks of 20, ultimo is 2 * 20 = 40 and the
    // message speaks of 5 lines.
    if (r.registros % r.porBloque != 0) {
        const qsizetype ultimo = r.unidades * r.porBloque;
        r.falla = Falla::Incongruente;
        r.registro = ultimo;
        r.linea = archivo.linea(ultimo);
        r.encontrado = QStringLiteral("%1 líneas").arg(r.registros - ultimo);
        r.esperado = QStringLiteral("%1 líneas").arg(r.porBloque);
        r.mensaje = QStringLiteral(" Datos incongruentes, alguna unidad le faltan datos "
                                   "(Variables)...Verfique el archivo.\n"
                                   "La última unidad, desde la línea %1, tiene %2; cada unidad "
                                   "lleva %3.")
                        .arg(QString::number(r.linea), r.encontrado, r.esperado);
        return r;
    }
    // A QMap is ordered by its key, so the names come in calendar order, each once, however the
    // file mixes them.
    r.mesesFueraDeTemporada = mesesFuera.values();
    // The calls in the loop can stop short of the total: with 10000 records the last one reports
    // 8192.
    if (progreso)
        progreso({Etapa::Revision, r.registros, r.registros, nullptr, 0});
    return r;
}

// ---------------------------------------------------------------- the import

QString avisoOtraEntidad(const Revision &r, qsizetype omitidas)
{
    if (r.deOtraEntidad.isEmpty())
        return {};
    return QStringLiteral("Estas CLUES son de unidades de otra entidad (así lo dice el catálogo); "
                          "%1: %2.")
        .arg(omitidas == 1 ? QStringLiteral("su unidad-mes no se escribió")
                           : QStringLiteral("sus %1 unidades-mes no se escribieron").arg(omitidas),
             listaCorta(r.deOtraEntidad));
}

QString avisoRepetidas(const Revision &r)
{
    if (r.repetidas.isEmpty())
        return {};
    // This holds because escribe() takes the blocks in file order and a later one replaces the row
    // of an earlier one.
    return QStringLiteral("Estas unidades-mes vienen más de una vez en el archivo; se escribió "
                          "la última de cada una: %1.")
        .arg(listaCorta(r.repetidas));
}

QString renglon(const Filas::Fila &f)
{
    // The keys come first, then the counts in the order of the table's variables; modificado and
    // fecmod are left out.
    QStringList partes{f.idUnidad, f.clues, f.js, f.mpo, f.mes, f.annio};
    partes += f.conteos;
    return partes.join(QLatin1Char(','));
}

namespace
{

// The row of block b: keys from its first line (every line of a block
// carries the same), counts in order.
void llenaFila(const Archivo &archivo, const Revision &r, qsizetype b, Archivo::Registro &reg,
               Filas::Fila &fila)
{
    // The caller reuses one row for all blocks. Its conteos must already have porBloque places,
    // since they are assigned by index; every key and count is overwritten, while modificado and
    // fecmod stay as the caller set them.
    const qsizetype primero = b * r.porBloque;
    for (qsizetype k = 0; k < r.porBloque; ++k) {
        archivo.lee(primero + k, reg);
        // Checked: digits and "." only. An empty field is stored as an empty
        // text: a null string would be bound as NULL.
        const QByteArrayView v = reg.campo[2];
        fila.conteos[k] = v.isEmpty() ? QStringLiteral("") : QString::fromLatin1(v);
        if (k == 0) {
            const QByteArray clues = reg.campo[0].toByteArray();
            fila.clues = QString::fromUtf8(clues);
            fila.mes = QString::fromLatin1(reg.campo[3]);
            fila.annio = QString::fromLatin1(reg.campo[4]);
            // A CLUES not in the catalogue has empty keys: an empty text,
            // not NULL.
            const Claves c = r.claves.value(clues);
            fila.js = c.js.isNull() ? QStringLiteral("") : c.js;
            fila.mpo = c.mpo.isNull() ? QStringLiteral("") : c.mpo;
        }
    }
    // Built from the same three parts as in revisa(), so a block has the same key in the check and
    // in the write.
    fila.idUnidad = Filas::idUnidad(fila.clues, fila.mes, fila.annio);
}

} // namespace

Revision revisa(QSqlDatabase db, const Archivo &archivo, const Progreso &progreso)
{
    // Every lookup in one transaction: a transaction per SELECT would cost a
    // commit, with its disk writes, per CLUES.
    Transaccion lectura(db);
    Revision r;
    {
        const Catalogo c = catalogo(db); // its query ends before the transaction
        r = revisa(archivo, c, progreso);
    }
    // Only SELECTs ran, so undoing the transaction loses nothing.
    lectura.deshace();
    return r;
}

Resultado importa(AlmacenUnidades &almacen, const Archivo &archivo, bool simulacro,
                  const Progreso &progreso, const QString &nombre)
{
    // Nobody is asked about months outside the season here. A caller that has to ask runs revisa()
    // and escribe() itself, with the question in between.
    Revision r = revisa(almacen.db(), archivo, progreso);
    // A fault in the file comes back inside the Resultado, with nothing written; exceptions are
    // left for failures of another kind, such as those of the database.
    if (!r.bien()) {
        Resultado res;
        res.revision = std::move(r);
        res.simulacro = simulacro;
        return res;
    }
    return escribe(almacen, archivo, std::move(r), simulacro, progreso, nombre);
}

Resultado escribe(AlmacenUnidades &almacen, const Archivo &archivo, Revision revision,
                  bool simulacro, const Progreso &progreso, const QString &nombre)
{
    const QSqlDatabase db = almacen.db();
    Resultado res;
    res.simulacro = simulacro;
    res.revision = std::move(revision);
    // The parameter was moved from just above, so everything below must read the Revision through
    // r.
    const Revision &r = res.revision;
    // The loops below trust unidades and porBloque to find their records, so a Revision with a
    // fault, an incomplete block or another number of records is refused before anything is
    // written.
    if (!r.bien() || r.unidades * r.porBloque != r.registros || r.registros != archivo.registros())
        throw std::invalid_argument("la revisión no es de este archivo o tiene una falla");

    Filas::Fila fila;
    fila.modificado = QStringLiteral("I");
    // Taken once, so all the rows of an import carry the same time.
    fila.fecmod = Reloj::ahora();
    fila.conteos.resize(r.porBloque);
    Archivo::Registro reg;
    // Each unit-month counts once, however many blocks of the file name it.
    QSet<QString> escritas;
    // Must run after the block's row is filled and its replacement counted, since it adds the key
    // to escritas. Progress is given in records: with blocks of 20, finishing b = 2 reports 60.
    // The row passed along is reused for the next block, so a receiver that needs it later has to
    // copy it.
    const auto avanza = [&](qsizetype b) {
        if (!escritas.contains(fila.idUnidad)) {
            escritas.insert(fila.idUnidad);
            ++res.escritas;
        }
        if (progreso)
            progreso(
                {Etapa::Escritura, (b + 1) * r.porBloque, r.registros, &fila, res.reemplazadas});
    };
    // Blocks of units of another state are not written.
    const auto ajena = [&](qsizetype b) {
        // Also counts the block as left out, so it may be called only once for each block. It
        // overwrites reg, which llenaFila() then fills again.
        archivo.lee(b * r.porBloque, reg);
        if (!r.claves.value(reg.campo[0].toByteArray()).otraEntidad)
            return false;
        ++res.omitidas;
        return true;
    };

    if (simulacro) {
        // Counts what the import would replace: keys already stored, and
        // keys an earlier block of the file writes. One read transaction.
        Transaccion lectura(db);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE ID_UNIDAD = :ID_UNIDAD")
                           .arg(r.tabla->nombre())))
            throw Fallo(q.lastError());
        QSet<QString> vistas;
        for (qsizetype b = 0; b < r.unidades; ++b) {
            if (ajena(b))
                continue;
            llenaFila(archivo, r, b, reg, fila);
            // Each unit-month is looked up once, so a repeated one adds at most 1 to reemplazadas,
            // as in the real import, where escritas does the same.
            if (!vistas.contains(fila.idUnidad)) {
                q.bindValue(QStringLiteral(":ID_UNIDAD"), fila.idUnidad);
                if (!q.exec())
                    throw Fallo(q.lastError());
                if (q.next())
                    ++res.reemplazadas;
                q.finish();
                vistas.insert(fila.idUnidad);
            }
            avanza(b);
        }
        // Lets go of the prepared statement before its transaction ends.
        q = QSqlQuery();
        lectura.deshace();
        return res;
    }

    try {
        // All the writes go through this one batch, and the message in the catch below depends on
        // it: confirma() may only come after the last block.
        AlmacenUnidades::Lote lote(almacen, {Historial::kImportacion, nombre});
        for (qsizetype b = 0; b < r.unidades; ++b) {
            if (ajena(b))
                continue;
            llenaFila(archivo, r, b, reg, fila);
            // A second block of a unit-month replaces the first one's row,
            // which was not there before the import.
            if (lote.reemplaza(*r.tabla, fila) > 0 && !escritas.contains(fila.idUnidad))
                ++res.reemplazadas;
            avanza(b);
        }
        lote.confirma();
        res.lote = lote.numero();
    } catch (const Fallo &e) {
        // The status numbers are passed on with the longer text, so a caller can still tell the
        // cause by them.
        throw Fallo(QStringLiteral("No se importó nada; la base de datos quedó como estaba.\n") +
                          e.mensaje(),
                      e.sqlcode(), e.gds());
    }
    // A batch that changed nothing left no row of its own.
    if (res.lote > 0 && Historial::tieneHistorial(almacen.db())) {
        res.cambios = Historial::lote(almacen.db(), res.lote).entradas;
        // With the number back at 0, textoHistorial() says that nothing changed instead of
        // offering to undo a batch that does not exist.
        if (res.cambios == 0)
            res.lote = 0;
    }
    return res;
}

QString textoHistorial(const Resultado &r)
{
    if (r.lote == 0)
        return QStringLiteral("Historial: sin cambios");
    // %1 stands twice in the text and a single arg() fills both places.
    return QStringLiteral("Historial: lote %1, %2 %3 (virko-cli deshace %1 lo deshace)")
        .arg(r.lote)
        .arg(r.cambios)
        .arg(r.cambios == 1 ? QStringLiteral("cambio") : QStringLiteral("cambios"));
}

} // namespace ImportaCsv
