/*
 * Treats the settings file as a list of raw lines and edits only the line concerned, so no parsed
 * copy exists that could drift from the text. The file is checked and split on reading; every
 * lookup then classifies the lines afresh and yields a line number with a byte offset, on which
 * reading, replacing and removing a value all rest. Changes live in memory until they are saved,
 * so a change is a read, one or more edits and a save, in that order.
 */
#include "core/platform/ini.h"

#include "core/platform/fallo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

// A settings file is a few hundred bytes; anything this large is not one.
constexpr qint64 kTamanoMaximo = 1024 * 1024;

QString nombre(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

[[noreturn]] void noSe(ArchivoIni::Para para, const QString &ruta, const QString &motivo)
{
    throw Fallo::archivo(QStringLiteral("No se pudo %1 el archivo de configuración \"%2\": %3.")
                               .arg(para == ArchivoIni::Para::Leer ? QStringLiteral("leer")
                                                                   : QStringLiteral("escribir"),
                                    nombre(ruta), motivo));
}

// Why the bytes are no settings text (UTF-8 or the system's 8-bit code
// page); "" when they are.
QString noEsTexto(const QByteArray &bytes)
{
    // Tested before the NUL bytes, which such a text would usually trip over as well, because the
    // mark allows the more exact message.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("está en UTF-16; guárdelo como UTF-8");
    for (const char c : bytes) {
        // Plain char may be signed: a letter byte such as 0xE9 would be negative and pass for a
        // control character in the comparison with 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return QStringLiteral("tiene bytes nulos: no es un archivo de texto (¿UTF-16, o un "
                                  "archivo binario?); guárdelo como texto UTF-8");
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F)
            return QStringLiteral("tiene caracteres de control: no es un archivo de texto; "
                                  "guárdelo como texto UTF-8");
    }
    return {};
}

bool esBlanco(char c)
{
    return c == ' ' || c == '\t';
}

// Takes off every CR and LF at the end. The size of the result is also where the line end begins,
// which fija() uses to keep that end.
QByteArray sinFinDeLinea(const QByteArray &linea)
{
    qsizetype n = linea.size();
    while (n > 0 && (linea.at(n - 1) == '\n' || linea.at(n - 1) == '\r'))
        --n;
    return linea.left(n);
}

// What a line is: a section header (nombre set, esSeccion), an entry (nombre
// set, igual = position of the first "="), or anything else.
struct Linea {
    bool esSeccion = false;
    QString nombre;
    qsizetype igual = -1;
};

// Classifies one line without its line end. The position in igual counts bytes of the line as
// stored, byte order mark included, so that callers can cut the stored line with it.
Linea analiza(QByteArray texto, bool primera)
{
    // A byte order mark (as Notepad writes) is not part of the first name.
    qsizetype marca = 0;
    if (primera && texto.startsWith("\xEF\xBB\xBF")) {
        marca = 3;
        texto = texto.mid(3);
    }
    Linea r;
    const QByteArray limpio = texto.trimmed();
    if (limpio.isEmpty() || limpio.startsWith(';') || limpio.startsWith('#'))
        return r;
    // The bracket must close the line: "[A] x" is no header, and with no "=" in it counts as
    // neither header nor entry.
    if (limpio.startsWith('[') && limpio.endsWith(']')) {
        r.esSeccion = true;
        r.nombre = QString::fromUtf8(limpio.mid(1, limpio.size() - 2)).trimmed();
        return r;
    }
    const qsizetype igual = texto.indexOf('=');
    // No "=" at all, or nothing before it: there is no name to look up.
    if (igual <= 0)
        return r;
    r.nombre = QString::fromUtf8(texto.left(igual)).trimmed();
    // For a first line of mark plus "a=1", "=" is at 1 in the shortened text and at 4 in the
    // stored line; 4 is returned.
    r.igual = marca + igual;
    return r;
}

bool mismoNombre(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ArchivoIni ArchivoIni::lee(const QString &ruta, Para para)
{
    ArchivoIni r;
    r.m_ruta = ruta;
#ifdef Q_OS_WIN
    // Holds for a missing file or one without a complete line; otherwise the first line that ends
    // in LF decides further down.
    r.m_finDeLinea = QByteArrayLiteral("\r\n");
#else
    r.m_finDeLinea = QByteArrayLiteral("\n");
#endif
    const QFileInfo info(ruta);
    // exists() follows links, so a link to nowhere would pass for a missing file. The second test
    // sends it on to the isFile() check, which refuses it.
    if (!info.exists() && !info.isSymLink())
        return r;
    if (info.isDir())
        noSe(para, ruta, QStringLiteral("en su lugar hay una carpeta"));
    if (!info.isFile())
        noSe(para, ruta, QStringLiteral("no es un archivo común"));
    if (info.size() > kTamanoMaximo)
        noSe(para, ruta,
             QStringLiteral("es demasiado grande para ser un archivo de configuración"));
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        noSe(para, ruta,
             f.error() == QFileDevice::OpenError && !info.isReadable()
                 ? QStringLiteral("no hay permiso para leerlo")
                 : f.errorString());
    const QByteArray todo = f.read(kTamanoMaximo + 1);
    if (f.error() != QFileDevice::NoError)
        noSe(para, ruta, f.errorString());
    // A file that is not text would read as no keys at all, and every
    // setting (the state, the CLUES prefix, the password) would silently
    // take its default.
    if (const QString motivo = noEsTexto(todo); !motivo.isEmpty())
        noSe(para, ruta, motivo);
    // Cuts after each LF and keeps it, so joining the pieces gives back the same bytes: "a\nb"
    // becomes "a\n" and "b". A lone CR does not end a line.
    qsizetype desde = 0;
    while (desde < todo.size()) {
        qsizetype fin = todo.indexOf('\n', desde);
        fin = fin < 0 ? todo.size() : fin + 1;
        r.m_lineas << todo.mid(desde, fin - desde);
        desde = fin;
    }
    // New lines follow the file's own line ends.
    for (const QByteArray &l : std::as_const(r.m_lineas))
        if (l.endsWith('\n')) {
            r.m_finDeLinea =
                l.endsWith("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
            break;
        }
    return r;
}

// Each header switches the search on or off again, so a key absent from the first section of a
// name is still found in a later one. The result is the first match, or a line of -1 when there is
// none.
ArchivoIni::Entrada ArchivoIni::busca(const QString &seccion, const QString &clave) const
{
    bool dentro = false;
    for (qsizetype i = 0; i < m_lineas.size(); ++i) {
        const Linea l = analiza(sinFinDeLinea(m_lineas.at(i)), i == 0);
        if (l.esSeccion)
            dentro = mismoNombre(l.nombre, seccion);
        else if (dentro && l.igual > 0 && mismoNombre(l.nombre, clave))
            return {i, l.igual + 1};
    }
    return {};
}

// An absent key gives nullopt, while "clave=" gives an empty text, so the caller can tell unset
// from set to nothing.
std::optional<QString> ArchivoIni::valor(const QString &seccion, const QString &clave) const
{
    const Entrada e = busca(seccion, clave);
    if (e.linea < 0)
        return std::nullopt;
    const QByteArray texto = sinFinDeLinea(m_lineas.at(e.linea)).mid(e.inicioValor);
    return QString::fromUtf8(texto.trimmed());
}

bool ArchivoIni::quita(const QString &seccion, const QString &clave)
{
    bool hubo = false;
    // Removing a line shifts those after it, so the search starts over each time; it ends because
    // each turn drops one line. The section header stays, even with no entries left.
    for (Entrada e = busca(seccion, clave); e.linea >= 0; e = busca(seccion, clave)) {
        m_lineas.removeAt(e.linea);
        hubo = true;
    }
    return hubo;
}

void ArchivoIni::fija(const QString &seccion, const QString &clave, const QString &valor)
{
    // Once written, the rest of the value would be read back as a line of its own and could pass
    // for another key or a header.
    if (valor.contains(QLatin1Char('\n')) || valor.contains(QLatin1Char('\r')))
        throw Fallo::formato(
            QStringLiteral("El valor de %1/%2 no puede ocupar varias líneas.").arg(seccion, clave));
    const QByteArray bytes = valor.toUtf8();
    if (const Entrada e = busca(seccion, clave); e.linea >= 0) {
        // Same key spelling, same blanks around "=", same line end.
        QByteArray &linea = m_lineas[e.linea];
        const QByteArray texto = sinFinDeLinea(linea);
        qsizetype inicio = e.inicioValor;
        while (inicio < texto.size() && esBlanco(texto.at(inicio)))
            ++inicio;
        // With "Clave = x \r\n" and the new value "y", inicio is 8 and texto has 10 bytes: "Clave
        // = " + "y" + "\r\n". Blanks after the old value go with it.
        linea = texto.left(inicio) + bytes + linea.mid(texto.size());
        return;
    }
    const QByteArray nueva = clave.toUtf8() + '=' + bytes + m_finDeLinea;
    // The end of the section: after its last entry, or after its header.
    qsizetype despues = -1;
    bool dentro = false;
    for (qsizetype i = 0; i < m_lineas.size(); ++i) {
        const Linea l = analiza(sinFinDeLinea(m_lineas.at(i)), i == 0);
        if (l.esSeccion) {
            // The next header ends the search, so with two sections of one name the key goes into
            // the first.
            if (despues >= 0 && dentro)
                break;
            dentro = mismoNombre(l.nombre, seccion);
            if (dentro)
                despues = i;
        } else if (dentro && l.igual > 0) {
            // Comments and blank lines don't move the point: in "[A]", "x=1", "", "[B]" the new
            // key goes in at index 2, before the blank line.
            despues = i;
        }
    }
    if (despues < 0) {
        // Without this, the new header would be glued to the last entry and be read as part of its
        // value.
        if (!m_lineas.isEmpty() && !m_lineas.last().endsWith('\n'))
            m_lineas.last() += m_finDeLinea;
        // One blank line sets the new section apart, unless the file is empty or already ends with
        // a blank one.
        if (!m_lineas.isEmpty() && !sinFinDeLinea(m_lineas.last()).trimmed().isEmpty())
            m_lineas << m_finDeLinea;
        m_lineas << QByteArray('[' + seccion.toUtf8() + ']' + m_finDeLinea) << nueva;
        return;
    }
    // The section may end the file without a line end; "x=1" and "y=2" would otherwise be read
    // back as "x=1y=2".
    if (!m_lineas.at(despues).endsWith('\n'))
        m_lineas[despues] += m_finDeLinea;
    m_lineas.insert(despues + 1, nueva);
}

void ArchivoIni::guarda() const
{
    QSaveFile f(m_ruta);
    // Throws, so no call below returns. Leaving without commit() makes QSaveFile discard its
    // temporary file.
    const auto falla = [&](const QString &motivo) {
        throw Fallo::archivo(
            QStringLiteral("No se pudo escribir el archivo de configuración \"%1\": %2.")
                .arg(nombre(m_ruta), motivo));
    };
    if (!f.open(QIODevice::WriteOnly))
        falla(f.errorString());
    // Before any byte is written: the password never sits in a file others
    // can read.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        falla(QStringLiteral("no se pudieron fijar sus permisos"));
    if (f.write(contenido()) != contenido().size())
        falla(f.errorString());
    if (!f.commit())
        falla(f.errorString());
}
