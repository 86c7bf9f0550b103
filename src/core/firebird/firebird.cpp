/*
 * Sets up the Firebird client once per process, then uses it directly to create a database,
 * explain a failed open, look for foreign code in a file and read an account's permission. The
 * set-up settles the lock folder first, then the locale, the local library and the client's root
 * folder, since the client library takes these from the environment. A path kept by local() links
 * the set-up to bibliotecaCliente(), from which a Cliente resolves its calls. Direct work follows
 * one pattern: attach or borrow a handle, run one statement, turn a failed status vector into a
 * Fallo, release what was opened, and then throw.
 */
#include "core/firebird/firebird.h"

#include "core/firebird/carpetabloqueos.h"
#include "core/platform/configuracion.h"
#include "core/firebird/estadofb.h"
#include "core/firebird/raizcliente.h"
#include "core/firebird/unionfb.h"
#include "core/firebird/sql.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <ibase.h>

#include <clocale>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

// Filled by cargaBibliotecaLocal() only after the library has really loaded, so empty means that
// the system's library is used.
QString &local()
{
    static QString r;
    return r;
}

QString nombreBiblioteca()
{
#ifdef Q_OS_WIN
    return QStringLiteral("fbclient.dll");
#else
    return QStringLiteral("libfbclient.so.2");
#endif
}

#ifdef Q_OS_UNIX
// The system's reason, in Spanish for the usual cases.
QString razonSistema(int numero)
{
    // These numbers come mostly from mkdir and stat. mkdir makes only the last part of a path, so
    // ENOENT there means that the parent is missing.
    switch (numero) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permiso denegado");
    case ENOENT:
        return QStringLiteral("no existe la carpeta que la contiene");
    case ENOTDIR:
        return QStringLiteral("una parte de la ruta no es una carpeta");
    case EROFS:
        return QStringLiteral("el disco es de solo lectura");
    case ENOSPC:
        return QStringLiteral("no hay espacio en el disco");
    default:
        return QString::fromLocal8Bit(std::strerror(numero));
    }
}

// "motivo" completes "La carpeta de bloqueos de Firebird "…" ".
QString rechazoBloqueos(const QString &carpeta, const QString &motivo)
{
    return QStringLiteral("La carpeta de bloqueos de Firebird \"%1\" %2. Por seguridad la base "
                          "de datos solo se abre con una carpeta propia del usuario, con permisos "
                          "0700: bórrela o avise al administrador del equipo.")
        .arg(QDir::toNativeSeparators(carpeta), motivo);
}

QString sinCrear(const QString &carpeta, int numero)
{
    return QStringLiteral("No se pudo crear la carpeta de bloqueos de Firebird \"%1\" (%2). Avise "
                          "al administrador del equipo.")
        .arg(QDir::toNativeSeparators(carpeta), razonSistema(numero));
}

// Others must not be able to rename or replace what is inside the folder
// that holds it: a folder of this user (or root) that only its owner can
// write, or a sticky one such as /tmp. "" when that holds.
QString revisaPadre(const QString &carpeta)
{
    struct stat st {
    };
    const QByteArray padre = QFile::encodeName(QFileInfo(carpeta).absolutePath());
    // stat follows links, so a parent that is a link is judged by the folder it leads to.
    if (stat(padre.constData(), &st) != 0)
        return sinCrear(carpeta, errno);
    if (!S_ISDIR(st.st_mode))
        return sinCrear(carpeta, ENOTDIR);
    // In a sticky folder only an entry's owner, the folder's owner or root can rename or delete
    // it. This has to come before the next test, which would refuse /tmp: 01777 & 022 is 022, not
    // 0.
    if (st.st_mode & S_ISVTX)
        return {};
    // 022 covers writing by the group and by others: 0755 & 022 is 0 and passes, 0775 & 022 is 020
    // and is refused.
    if ((st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & 022) == 0)
        return {};
    return rechazoBloqueos(
        carpeta,
        QStringLiteral("está dentro de una carpeta donde otros usuarios pueden reemplazarla"));
}

// $XDG_RUNTIME_DIR is private to its user by definition; one carried over
// from another user (sudo, su) is not, and is not used.
bool sesionPropia(const QString &carpeta)
{
    struct stat st {
    };
    // The order matters: st holds the folder's data only once stat has succeeded. 077 covers every
    // right of the group and others, so 0700 passes and 0750 does not.
    return QDir::isAbsolutePath(carpeta) &&
           stat(QFile::encodeName(carpeta).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}
#endif

QString preparaBloqueos()
{
    // A folder chosen by whoever started the process wins and skips the checks made below; an
    // empty variable counts as not set.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return {};
#ifdef Q_OS_UNIX
    const QString carpeta = Firebird::carpetaBloqueos();
    if (QString problema = Firebird::revisaCarpetaBloqueos(carpeta); !problema.isEmpty())
        return problema;
    // Set only after the folder has passed its checks. Child processes inherit it and so share the
    // same lock folder.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(carpeta));
#endif
    return {};
}

// The engine reads file names in the character set of the locale, while the
// driver hands them over in UTF-8: under LANG=C a folder named "Año" could
// not be opened. A UTF-8 character type makes both agree.
void preparaIdioma()
{
#ifdef Q_OS_UNIX
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    // The first locale installed wins; setlocale returns null and changes nothing for one that is
    // missing. Only LC_CTYPE is touched, so number and date formats stay as they were.
    for (const char *nombre : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, nombre))
            return;
#endif
}

// The file name is added straight to Rutas::fbdb(), which therefore has to end in a separator.
// When the file is missing or does not load, local() stays empty and the system's library is used.
void cargaBibliotecaLocal()
{
    const QString candidata = Rutas::fbdb() + nombreBiblioteca();
    if (!QFileInfo::exists(candidata))
        return;
#ifdef Q_OS_UNIX
    // Loaded globally before the driver, so the driver binds to this copy.
    if (dlopen(QFile::encodeName(candidata).constData(), RTLD_NOW | RTLD_GLOBAL))
        local() = candidata;
#else
    // The library stays loaded after this object goes, because a QLibrary unloads only when
    // unload() is called.
    QLibrary biblioteca(candidata);
    if (biblioteca.load())
        local() = candidata;
#endif
}

// The few calls of the client library used directly, resolved from the
// library the driver uses.
struct Cliente {
    using ExecuteImmediate = ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *, isc_tr_handle *,
                                            unsigned short, const ISC_SCHAR *, unsigned short,
                                            const XSQLDA *);
    using Detach = ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *);
    using Interpreta = ISC_LONG (*)(ISC_SCHAR *, unsigned int, const ISC_STATUS **);
    using SqlCode = ISC_LONG (*)(const ISC_STATUS *);
    using Inicia = ISC_STATUS (*)(ISC_STATUS *, isc_tr_handle *, short, ...);
    using Deshace = ISC_STATUS (*)(ISC_STATUS *, isc_tr_handle *);
    using EjecutaConFila = ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *, isc_tr_handle *,
                                          unsigned short, const ISC_SCHAR *, unsigned short,
                                          const XSQLDA *, const XSQLDA *);

    // Refers to the process-wide QLibrary, which is not unloaded here, so the resolved pointers
    // outlive each Cliente.
    QLibrary &biblioteca;
    ExecuteImmediate ejecuta = nullptr;
    Detach separa = nullptr;
    Interpreta interpreta = nullptr;
    SqlCode sqlcode = nullptr;
    Inicia inicia = nullptr;
    Deshace deshace = nullptr;
    EjecutaConFila ejecutaConFila = nullptr;

    Cliente() : biblioteca(Firebird::bibliotecaCliente())
    {
        ejecuta =
            reinterpret_cast<ExecuteImmediate>(biblioteca.resolve("isc_dsql_execute_immediate"));
        separa = reinterpret_cast<Detach>(biblioteca.resolve("isc_detach_database"));
        interpreta = reinterpret_cast<Interpreta>(biblioteca.resolve("fb_interpret"));
        sqlcode = reinterpret_cast<SqlCode>(biblioteca.resolve("isc_sqlcode"));
        inicia = reinterpret_cast<Inicia>(biblioteca.resolve("isc_start_transaction"));
        deshace = reinterpret_cast<Deshace>(biblioteca.resolve("isc_rollback_transaction"));
        ejecutaConFila =
            reinterpret_cast<EjecutaConFila>(biblioteca.resolve("isc_dsql_exec_immed2"));
        // One missing symbol rejects the whole library, so the code that holds a Cliente can call
        // its pointers without testing them.
        if (!ejecuta || !separa || !interpreta || !sqlcode || !inicia || !deshace ||
            !ejecutaConFila)
            throw Fallo(QStringLiteral("La biblioteca cliente de Firebird está incompleta."));
    }

    // The error of a status vector: its text, SQLCODE and GDS codes.
    Fallo error(const ISC_STATUS *estado, const QString &contexto)
    {
        const EstadoFb::Lectura l = EstadoFb::lee(estado, interpreta);
        return Fallo(contexto + l.texto, static_cast<int>(sqlcode(estado)), l.gds);
    }
};

// Adds one item of a database parameter block: key, one length byte, value. The length must fit
// that byte, so a value of 300 bytes is written as length 255 followed by its first 255 bytes.
void agrega(QByteArray &dpb, char clave, const QByteArray &valor)
{
    dpb.append(clave);
    dpb.append(static_cast<char>(qMin<qsizetype>(valor.size(), 255)));
    dpb.append(valor.left(255));
}

} // namespace

QString Firebird::carpetaBloqueos()
{
#ifdef Q_OS_UNIX
    // The runtime folder of a session is already private to its user.
    const QString sesion = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!sesion.isEmpty() && sesionPropia(sesion))
        return QDir::cleanPath(sesion) + QStringLiteral("/virko-firebird");
    // The temporary folder is shared, so the uid in the name keeps each user's lock folder apart:
    // uid 1000 gets virko-firebird-1000.
    return QDir::tempPath() +
           QStringLiteral("/virko-firebird-%1").arg(static_cast<qulonglong>(geteuid()));
#else
    return {};
#endif
}

QString Firebird::revisaCarpetaBloqueos(const QString &carpeta)
{
#ifdef Q_OS_UNIX
    // Another local user may plant a link, a file or a folder of theirs
    // under the shared temporary folder before this one exists: the engine
    // would then write its lock and trace files where they point.
    const QByteArray ruta = QFile::encodeName(QDir::cleanPath(carpeta));
    // The cleaned path has no trailing slash. With one, the parent would come out as the folder
    // itself, and lstat below would follow a link instead of seeing it.
    if (const QString problema = revisaPadre(QDir::cleanPath(carpeta)); !problema.isEmpty())
        return problema;
    // Creating first and looking afterwards leaves no gap between a test for existence and the
    // creation. EEXIST is no failure: whatever is already there goes through the same checks as a
    // new folder.
    const bool creada = mkdir(ruta.constData(), 0700) == 0;
    if (!creada && errno != EEXIST)
        return sinCrear(carpeta, errno);
    struct stat st {
    };
    // lstat describes the entry itself; stat would report a link's target and hide the link from
    // the next test.
    if (lstat(ruta.constData(), &st) != 0)
        return sinCrear(carpeta, errno);
    if (S_ISLNK(st.st_mode))
        return rechazoBloqueos(carpeta, QStringLiteral("es un enlace simbólico, no una carpeta"));
    if (!S_ISDIR(st.st_mode))
        return rechazoBloqueos(carpeta, QStringLiteral("no es una carpeta"));
    if (st.st_uid != geteuid())
        return rechazoBloqueos(carpeta, QStringLiteral("pertenece a otro usuario (uid %1)")
                                            .arg(static_cast<qulonglong>(st.st_uid)));
    // Only a folder made by this call is repaired; one that existed with another mode is refused
    // below. With umask 0277, for example, mkdir leaves 0500 and fchmod brings it back to 0700.
    if (creada && (st.st_mode & 07777) != 0700) {
        // A restrictive umask took bits away from the new folder.
        const int fd = open(ruta.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        // If the folder can't be opened or changed, st keeps the old mode and the test below
        // refuses it. fstat refreshes st after the change, so that test sees the mode now in
        // force.
        if (fd >= 0) {
            if (fchmod(fd, 0700) == 0)
                fstat(fd, &st);
            close(fd);
        }
    }
    if ((st.st_mode & 07777) != 0700)
        return rechazoBloqueos(carpeta, QStringLiteral("tiene permisos %1 y deben ser 0700")
                                            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
#else
    Q_UNUSED(carpeta);
#endif
    return {};
}

void Firebird::prepara()
{
    static bool hecho = false;
    static QString problema;
    // The work is tried once and its outcome kept, so a refused lock folder stays refused until
    // the process ends. The reason returned by RaizCliente::prepara() is not kept: without its
    // folder, FIREBIRD stays as it was and opening goes on.
    if (!hecho) {
        hecho = true;
        problema = preparaBloqueos();
        if (problema.isEmpty()) {
            // Before this process's engine opens anything in the folder.
            CarpetaBloqueos::ocupa(qEnvironmentVariable("FIREBIRD_LOCK"));
            preparaIdioma();
            cargaBibliotecaLocal();
            // Before the client library reads its configuration.
            RaizCliente::prepara();
        }
    }
    if (!problema.isEmpty())
        throw Fallo(problema);
}

QLibrary &Firebird::bibliotecaCliente()
{
    static QLibrary biblioteca;
    // A failed load is not remembered, so the next call tries again. The name is chosen at that
    // moment, which is why prepara() has to run before the first call if the local copy is to be
    // used.
    if (!biblioteca.isLoaded()) {
        biblioteca.setFileName(local().isEmpty() ? nombreBiblioteca() : local());
        if (!biblioteca.load())
            throw Fallo(QStringLiteral("No se encontró la biblioteca cliente de Firebird: %1")
                              .arg(biblioteca.errorString()));
    }
    return biblioteca;
}

QString Firebird::bibliotecaLocal()
{
    return local();
}

void Firebird::creaArchivo(const QString &ruta, const QString &usuario, const QString &contrasena)
{
    prepara();
    Cliente cliente;
    // The path, user and password become part of the statement's text, so each goes through
    // Sql::cita() to stay a single literal.
    const QByteArray sentencia =
        QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 "
                       "DEFAULT CHARACTER SET UTF8")
            .arg(Sql::cita(QDir::toNativeSeparators(ruta)), Sql::cita(usuario),
                 Sql::cita(contrasena))
            .toUtf8();
    ISC_STATUS_ARRAY estado = {};
    isc_db_handle bd = 0;
    isc_tr_handle tr = 0;
    // Both handles start at 0 because nothing is attached yet; on success the call fills bd. The
    // length 0 tells the client that the text ends at its null byte.
    if (cliente.ejecuta(estado, &bd, &tr, 0, sentencia.constData(), SQL_DIALECT_V6, nullptr)) {
        const Fallo e =
            cliente.error(estado, QStringLiteral("No se pudo crear la base de datos \"%1\": ")
                                      .arg(QDir::toNativeSeparators(ruta)));
        // A cause found for this path replaces the engine's text, but the SQLCODE and GDS codes
        // are carried over either way, so callers can still test them.
        const QString causa = e.causa(ruta);
        throw Fallo(causa.isEmpty() ? e.mensaje() : causa, e.sqlcode(), e.gds());
    }
    // CREATE DATABASE leaves the new file attached, so it is detached to leave just the file.
    cliente.separa(estado, &bd);
}

Fallo Firebird::diagnosticaApertura(const QString &ruta, const QString &usuario,
                                      const QString &contrasena, int espera)
{
    prepara();
    UnionFb::Parametros p;
    p.usuario = usuario;
    p.contrasena = contrasena;
    // The name already carries the server; only the wait is added here.
    QByteArray extra;
    if (espera > 0) {
        // The block holds integers with the lowest byte first, whatever the machine's order: 300
        // is 0x12C and becomes 2C 01 00 00.
        QByteArray segundos(4, '\0');
        for (int i = 0; i < 4; ++i)
            segundos[i] = static_cast<char>((quint32(espera) >> (8 * i)) & 0xFF);
        agrega(extra, isc_dpb_connect_timeout, segundos);
    }
    try {
        // une() reports failure by throwing, and here that error is the answer, so it is returned.
        // An error of prepara() lies outside the try and still reaches the caller as an exception.
        isc_db_handle bd = UnionFb::une(ruta, p, extra);
        UnionFb::separa(bd);
        return Fallo(QString());
    } catch (const Fallo &e) {
        return e;
    }
}

// Counts through the system tables alone, without reading the named tables, since reading them
// could run the code being looked for. The mask 24576 is 8192 + 16384, so one test finds both
// kinds of trigger.
Firebird::CodigoAjeno Firebird::revisaCodigoAjeno(const QString &ruta, const QString &usuario,
                                                  const QString &contrasena,
                                                  const QStringList &tablas)
{
    prepara();
    Cliente cliente;
    UnionFb::Parametros p;
    p.usuario = usuario;
    p.contrasena = contrasena;
    // Its triggers on connect and on transactions must not run here.
    QByteArray extra;
    agrega(extra, isc_dpb_no_db_triggers, QByteArray(1, '\1'));
    isc_db_handle bd = UnionFb::une(ruta, p, extra);
    ISC_STATUS_ARRAY estado = {};

    QStringList citadas;
    for (const QString &t : tablas)
        citadas << Sql::cita(t);
    // SQL does not accept an empty IN (), so an empty list still gets one literal. Tables A and B
    // give ('A','B').
    const QString en = citadas.isEmpty()
                           ? QStringLiteral("('')")
                           : QLatin1Char('(') + citadas.join(QLatin1Char(',')) + QLatin1Char(')');
    // Trigger types with bit 8192 (database events) or 16384 (DDL).
    const QByteArray sentencia =
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM RDB$TRIGGERS WHERE BIN_AND(RDB$TRIGGER_TYPE, 24576) "
            "<> 0 AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0), "
            "(SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN %1 AND "
            "(RDB$VIEW_BLR IS NOT NULL OR RDB$EXTERNAL_FILE IS NOT NULL OR "
            "COALESCE(RDB$RELATION_TYPE, 0) <> 0)), "
            "(SELECT COUNT(*) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
            "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME IN %1 AND "
            "F.RDB$COMPUTED_BLR IS NOT NULL) FROM RDB$DATABASE")
            .arg(en)
            .toUtf8();
    // Must match the number of columns selected above; it also sizes the descriptor and both
    // arrays.
    constexpr int kCampos = 3;
    // XSQLDA declares room for one column, so XSQLDA_LENGTH works out the bytes for more. salida
    // points into this array, which must stay alive and unresized until the statement has run.
    QByteArray memoria(XSQLDA_LENGTH(kCampos), '\0');
    auto *salida = reinterpret_cast<XSQLDA *>(memoria.data());
    salida->version = SQLDA_VERSION1;
    salida->sqln = kCampos;
    salida->sqld = kCampos;
    ISC_INT64 valores[kCampos] = {};
    short nulos[kCampos] = {};
    for (int i = 0; i < kCampos; ++i) {
        XSQLVAR &v = salida->sqlvar[i];
        // The added 1 marks the column as nullable, which makes the engine use sqlind. Nothing
        // describes the columns beforehand, so type, length and buffers are all set by hand.
        v.sqltype = SQL_INT64 + 1;
        v.sqllen = sizeof(ISC_INT64);
        v.sqlscale = 0;
        v.sqldata = reinterpret_cast<ISC_SCHAR *>(&valores[i]);
        v.sqlind = &nulos[i];
    }
    isc_tr_handle tr = 0;
    ISC_STATUS_ARRAY otro = {};
    const bool bien = cliente.inicia(estado, &tr, 1, &bd, 0, nullptr) == 0 &&
                      cliente.ejecutaConFila(estado, &bd, &tr, 0, sentencia.constData(),
                                             SQL_DIALECT_V6, nullptr, salida) == 0;
    // The error is built while estado still holds the failure but thrown only after the rollback
    // and detach, so a failed query leaves no open attachment.
    Fallo error(QString{});
    if (!bien)
        error = cliente.error(estado, QStringLiteral("No se pudo revisar la base de datos: "));
    if (tr)
        cliente.deshace(otro, &tr);
    UnionFb::separa(bd);
    if (!bien)
        throw error;
    // The order follows both the columns of the query and the fields of CodigoAjeno; moving one
    // means moving all three.
    return {int(valores[0]), int(valores[1]), int(valores[2])};
}

// Works on the caller's attachment and leaves it open, even when it throws. The CASE stops at its
// first match, so an account with both roles gets 2, the higher one.
Cuenta::Permiso UnionFb::permisoDe(isc_db_handle &bd)
{
    Cliente cliente;
    // The administrator and the tables' owner need no role; an account has
    // what its roles were granted (a user is type 8 in the privileges).
    const QByteArray sentencia = QByteArrayLiteral(
        "SELECT CASE WHEN CURRENT_USER = 'SYSDBA' OR EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE "
        "RDB$RELATION_NAME = 'TBL_BIOLOGICOS' AND RDB$OWNER_NAME = CURRENT_USER) THEN 3 "
        "WHEN EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = CURRENT_USER AND "
        "RDB$USER_TYPE = 8 AND RDB$PRIVILEGE = 'M' AND RDB$RELATION_NAME = 'VIRKO_ENCARGADO') "
        "THEN 2 WHEN EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = CURRENT_USER AND "
        "RDB$USER_TYPE = 8 AND RDB$PRIVILEGE = 'M' AND RDB$RELATION_NAME = 'VIRKO_CAPTURA') "
        "THEN 1 ELSE 0 END FROM RDB$DATABASE");
    QByteArray memoria(XSQLDA_LENGTH(1), '\0');
    auto *salida = reinterpret_cast<XSQLDA *>(memoria.data());
    salida->version = SQLDA_VERSION1;
    salida->sqln = 1;
    salida->sqld = 1;
    ISC_INT64 valor = 0;
    short nulo = 0;
    XSQLVAR &v = salida->sqlvar[0];
    v.sqltype = SQL_INT64 + 1;
    v.sqllen = sizeof(ISC_INT64);
    v.sqlscale = 0;
    v.sqldata = reinterpret_cast<ISC_SCHAR *>(&valor);
    v.sqlind = &nulo;
    ISC_STATUS_ARRAY estado = {};
    ISC_STATUS_ARRAY otro = {};
    isc_tr_handle tr = 0;
    const bool bien = cliente.inicia(estado, &tr, 1, &bd, 0, nullptr) == 0 &&
                      cliente.ejecutaConFila(estado, &bd, &tr, 0, sentencia.constData(),
                                             SQL_DIALECT_V6, nullptr, salida) == 0;
    Fallo error(QString{});
    if (!bien)
        error = cliente.error(estado,
                              QStringLiteral("No se pudieron leer los permisos de la cuenta: "));
    // tr is still 0 if the transaction never started. The query only reads, so a rollback loses
    // nothing and is enough to end it.
    if (tr)
        cliente.deshace(otro, &tr);
    if (!bien)
        throw error;
    // Any value other than 1, 2 or 3 falls to no permission at all.
    switch (valor) {
    case 3:
        return Cuenta::Permiso::Administrador;
    case 2:
        return Cuenta::Permiso::Encargado;
    case 1:
        return Cuenta::Permiso::Captura;
    default:
        return Cuenta::Permiso::Ninguno;
    }
}
