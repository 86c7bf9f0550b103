/*
 * Runs Firebird's service actions (backup, restore, sweep, validation) through the client
 * library's own service functions. Each public action attaches a Servicio, packs its request in a
 * Bloque, hands it to inicia() and then blocks in espera(), which relays the output until the
 * service ends. A bad status at attach, start or query is thrown as Error, and unwinding detaches
 * the service. The library functions sit in one table, resolved on first use and shared by the
 * whole process.
 */
#include "core/firebird/servicios.h"

#include "core/firebird/clientefb.h"
#include "core/firebird/firebird.h"
#include "core/firebird/unionfb.h"

#include <QFile>
#include <QLibrary>

namespace ServiciosFb
{

namespace
{

struct Api {
    decltype(&fb_shutdown) apaga = nullptr;
    decltype(&isc_service_attach) une = nullptr;
    decltype(&isc_service_detach) separa = nullptr;
    decltype(&isc_service_start) inicia = nullptr;
    decltype(&isc_service_query) consulta = nullptr;
};

// The error of a status vector, with the system's error number it carries.
Error error(const ISC_STATUS *st)
{
    int sistema = 0;
    // Entries are pairs of type and value, except isc_arg_cstring, which takes three slots (type,
    // length, pointer): a step of two there would read the pointer as a type. The bound stops one
    // slot short so that st[i + 1] stays inside the array.
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && st[i] != isc_arg_end;) {
        // The first system error number is kept; 0 means that the vector carries none.
        if (st[i] == isc_arg_unix && !sistema)
            sistema = int(st[i + 1]);
        i += st[i] == isc_arg_cstring ? 3 : 2;
    }
    return Error(ClienteFb::error(st), sistema);
}

// From the library the driver uses, as the rest of the client calls.
const Api &api()
{
    // Filled once, on the first call. When a function is missing, the throw leaves the static
    // uninitialised, so the next call tries again and no half-filled table is returned.
    static const Api a = [] {
        QLibrary &biblioteca = Firebird::bibliotecaCliente();
        Api r;
        r.une = reinterpret_cast<decltype(r.une)>(biblioteca.resolve("isc_service_attach"));
        r.separa = reinterpret_cast<decltype(r.separa)>(biblioteca.resolve("isc_service_detach"));
        r.inicia = reinterpret_cast<decltype(r.inicia)>(biblioteca.resolve("isc_service_start"));
        r.consulta =
            reinterpret_cast<decltype(r.consulta)>(biblioteca.resolve("isc_service_query"));
        r.apaga = reinterpret_cast<decltype(r.apaga)>(biblioteca.resolve("fb_shutdown"));
        if (!r.une || !r.separa || !r.inicia || !r.consulta || !r.apaga)
            throw Fallo(QStringLiteral("La biblioteca cliente de Firebird no tiene el "
                                         "administrador de servicios."));
        return r;
    }();
    return a;
}

// A parameter buffer: one-byte tags, values with a length or four bytes.
class Bloque
{
public:
    explicit Bloque(char primero) { m_datos.append(primero); }
    Bloque &byte(char b)
    {
        m_datos.append(b);
        return *this;
    }
    // Attach items carry a one-byte length, action items a two-byte one.
    Bloque &corto(char etiqueta, const QByteArray &valor)
    {
        m_datos.append(etiqueta);
        // The length has one byte, so a longer value is cut to its first 255 bytes. Length and
        // data must be cut alike, or the items after this one would be read from the wrong place.
        m_datos.append(char(qMin<qsizetype>(valor.size(), 255)));
        m_datos.append(valor.left(255));
        return *this;
    }
    Bloque &largo(char etiqueta, const QByteArray &valor)
    {
        // The length goes low byte first: 300 bytes (0x012C) are written as 0x2C, 0x01.
        const auto n = quint16(qMin<qsizetype>(valor.size(), 65535));
        m_datos.append(etiqueta);
        m_datos.append(char(n & 0xff));
        m_datos.append(char(n >> 8));
        m_datos.append(valor.left(n));
        return *this;
    }
    // Appends items that already carry their tags and lengths; nothing is added or checked here.
    Bloque &crudo(const QByteArray &items)
    {
        m_datos.append(items);
        return *this;
    }
    // Four bytes, low byte first whatever the machine's own order: 1000 (0x3E8) becomes E8 03 00
    // 00.
    Bloque &entero(char etiqueta, quint32 valor)
    {
        m_datos.append(etiqueta);
        for (int i = 0; i < 4; ++i)
            m_datos.append(char((valor >> (8 * i)) & 0xff));
        return *this;
    }
    const char *datos() const { return m_datos.constData(); }
    // The service calls take a 16-bit length, so the whole block has to stay within 65535 bytes.
    unsigned short tamano() const { return static_cast<unsigned short>(m_datos.size()); }

private:
    QByteArray m_datos;
};

QByteArray nombreArchivo(const QString &ruta)
{
    // The process runs with a UTF-8 character type (Firebird::prepara).
    return QFile::encodeName(ruta);
}

// One attachment to the services manager, held from constructor to destructor. It can't be copied,
// because two owners would detach the same handle. inicia() comes before espera(), which reads the
// output of the action started on this handle.
class Servicio
{
public:
    explicit Servicio(const Acceso &acceso)
    {
        Firebird::prepara();
        // For a server the name is "host/port:service_mgr"; without a host the plain name reaches
        // the engine of this process.
        const QByteArray nombre =
            acceso.remoto()
                ? QStringLiteral("%1/%2:service_mgr").arg(acceso.host).arg(acceso.puerto).toUtf8()
                : QByteArrayLiteral("service_mgr");
        Bloque spb(isc_spb_version);
        spb.byte(isc_spb_current_version);
        spb.corto(isc_spb_user_name, acceso.usuario.toUtf8());
        if (!acceso.contrasena.isEmpty())
            spb.corto(isc_spb_password, acceso.contrasena.toUtf8());
        // Only what the extra items depend on is filled in: user and password are already in the
        // block above.
        UnionFb::Parametros p;
        p.host = acceso.host;
        p.puerto = acceso.puerto;
        p.compresion = acceso.compresion;
        spb.crudo(UnionFb::itemsServicio(p));
        ISC_STATUS_ARRAY st{};
        api().une(st, static_cast<unsigned short>(nombre.size()), nombre.constData(), &m_manejador,
                  spb.tamano(), spb.datos());
        if (ClienteFb::fallo(st)) {
            m_manejador = 0;
            throw error(st);
        }
    }
    ~Servicio()
    {
        // The status is not looked at: this may run while an Error, or something thrown by the
        // caller's Salida, is leaving the scope.
        ISC_STATUS_ARRAY st{};
        if (m_manejador)
            api().separa(st, &m_manejador);
    }
    Servicio(const Servicio &) = delete;
    Servicio &operator=(const Servicio &) = delete;

    void inicia(const Bloque &peticion)
    {
        ISC_STATUS_ARRAY st{};
        api().inicia(st, &m_manejador, nullptr, peticion.tamano(), peticion.datos());
        if (ClienteFb::fallo(st))
            throw error(st);
    }

    // Reads the output until the service ends; its failure throws.
    void espera(const Salida &salida)
    {
        const char pide[] = {isc_info_svc_line};
        // A one-second timeout, so that the caller hears from us.
        const char espera[] = {isc_info_svc_timeout, 1, 0, 0, 0};
        // The size is passed as an unsigned short, so a larger buffer must still stay within 65535
        // bytes.
        QByteArray respuesta(16384, '\0');
        for (;;) {
            ISC_STATUS_ARRAY st{};
            api().consulta(st, &m_manejador, nullptr, sizeof espera, espera, sizeof pide, pide,
                           static_cast<unsigned short>(respuesta.size()), respuesta.data());
            if (ClienteFb::fallo(st))
                throw error(st);
            // Both flags describe this reply alone; a reply that sets neither just leads to the
            // next query.
            bool fin = false;
            bool callado = false;
            const char *p = respuesta.constData();
            const char *const final = p + respuesta.size();
            while (p < final && *p != isc_info_end) {
                const char item = *p++;
                if (item == isc_info_svc_line) {
                    if (final - p < 2)
                        break;
                    const int n = int(ClienteFb::api().entero(p, 2));
                    p += 2;
                    // A line of length zero marks the end of the output, unless the same reply
                    // also says that the service is only quiet.
                    if (n == 0) {
                        fin = true;
                    } else if (salida && n <= final - p) {
                        salida(QString::fromUtf8(p, n).trimmed());
                    }
                    p += qMax(0, n);
                } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready) {
                    callado = true;
                } else {
                    break; // isc_info_truncated or something unknown: ask again
                }
            }
            // Tested before fin: a quiet reply can hold an empty line item as well, and taking
            // that for the end would return while the service still works. The empty string gives
            // the caller its chance to throw.
            if (callado) {
                if (salida)
                    salida(QString());
                continue;
            }
            if (fin)
                return;
        }
    }

private:
    isc_svc_handle m_manejador = 0;
};

} // namespace

void apagaMotor()
{
    // Waits up to 5000 milliseconds for the engine to stop. No other Firebird work should follow
    // in this process.
    api().apaga(5000, fb_shutrsn_app_stopped);
}

bool tiene(const Fallo &error, qint64 codigo)
{
    return error.gds().contains(codigo);
}

void respalda(const Acceso &acceso, const QString &base, const QString &archivo, int cadaFilas,
              const Salida &salida)
{
    Servicio servicio(acceso);
    Bloque peticion(isc_action_svc_backup);
    peticion.largo(isc_spb_dbname, nombreArchivo(base));
    peticion.largo(isc_spb_bkp_file, nombreArchivo(archivo));
    // At least 1: a negative count would turn into a huge unsigned interval, -1 into 4294967295.
    peticion.entero(isc_spb_verbint, quint32(qMax(1, cadaFilas)));
    servicio.inicia(peticion);
    servicio.espera(salida);
}

void restaura(const Acceso &acceso, const QString &archivo, const QString &base, int cadaFilas,
              const Salida &salida, bool indices)
{
    Servicio servicio(acceso);
    Bloque peticion(isc_action_svc_restore);
    peticion.largo(isc_spb_bkp_file, nombreArchivo(archivo));
    peticion.largo(isc_spb_dbname, nombreArchivo(base));
    // Create without the replace flag is what makes the engine refuse a `base` that already
    // exists.
    peticion.entero(isc_spb_options,
                    isc_spb_res_create | (indices ? 0 : isc_spb_res_deactivate_idx));
    peticion.entero(isc_spb_verbint, quint32(qMax(1, cadaFilas)));
    servicio.inicia(peticion);
    servicio.espera(salida);
}

void valida(const Acceso &acceso, const QString &base, const Salida &salida)
{
    // This attachment serves the final validation in both branches; the sweep below uses one of
    // its own.
    Servicio servicio(acceso);
    if (acceso.remoto()) {
        Bloque peticion(isc_action_svc_validate);
        peticion.largo(isc_spb_dbname, nombreArchivo(base));
        servicio.inicia(peticion);
    } else {
        // A copy is validated here. After a killed large write a file can
        // validate clean and still break as soon as the engine cleans up the
        // dead transaction's record versions: the copy is swept first, so
        // that what the next writer would meet shows now, on the copy.
        {
            // espera() returns only when the sweep has ended, and the scope then detaches it, so
            // the two actions don't overlap. A sweep that fails throws from here and the
            // validation is not started.
            Servicio barrido(acceso);
            Bloque peticion(isc_action_svc_repair);
            peticion.largo(isc_spb_dbname, nombreArchivo(base));
            peticion.entero(isc_spb_options, isc_spb_rpr_sweep_db);
            barrido.inicia(peticion);
            barrido.espera(salida);
        }
        Bloque peticion(isc_action_svc_repair);
        peticion.largo(isc_spb_dbname, nombreArchivo(base));
        // Check only: without isc_spb_rpr_check_db the action mends what it
        // can, and what it leaves after a killed write fails later writes.
        peticion.entero(isc_spb_options,
                        isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_check_db);
        servicio.inicia(peticion);
    }
    // Shared by both branches: each has started exactly one action on `servicio` by now.
    servicio.espera(salida);
}

} // namespace ServiciosFb
