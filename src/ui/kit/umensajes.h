#pragma once
// Every modal interaction of the application passes through here: the
// countdown notice, message boxes, questions, file dialogs and opening a file
// with the system's application. Tests install their own implementation.

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

// What a message box offers: its icon and its buttons. Each kind of message
// has one look (Cajas below); the Qt implementation shows it and the test
// implementation records it, so a notice shown as a question, or Yes/No
// asked where OK/Cancel is due, does not pass unseen.
enum class Icono { Ninguno, Informacion, Pregunta, Critico };
enum class Botones { Ok, OkCancelar, SiNo };
// The button Enter presses: the one that goes ahead (OK, Yes) or, where going
// ahead deletes or replaces data, the one that leaves it as it is.
enum class PorOmision { Afirmativo, Negativo };
struct Caja {
    Icono icono;
    Botones botones;
    PorOmision porOmision = PorOmision::Afirmativo;
};
namespace Cajas
{
inline constexpr Caja aviso{Icono::Ninguno, Botones::Ok}; // the countdown's "OK (10)"
inline constexpr Caja informa{Icono::Informacion, Botones::Ok};
inline constexpr Caja error{Icono::Critico, Botones::Ok};
inline constexpr Caja confirma{Icono::Informacion, Botones::OkCancelar};
inline constexpr Caja pregunta{Icono::Pregunta, Botones::SiNo};
// A Yes that deletes, replaces or writes what is unusual: a hurried Enter
// answers No.
inline constexpr Caja preguntaQueBorra{Icono::Pregunta, Botones::SiNo, PorOmision::Negativo};
} // namespace Cajas

// The sign-in to a server (TFrmIngreso): what it asks, and what the clerk
// answers. The password is never recorded nor shown.
struct PideIngreso {
    QString servidor;            // which server, as the window names it
    QString usuario;             // proposed (fixed when soloContrasena)
    QString motivo;              // why it asks again; "" the first time
    bool soloContrasena = false; // the user is the one already typed elsewhere
    bool ofreceRecordar = true;  // false without a password store
};
struct DatosIngreso {
    QString usuario;
    QString contrasena;
    bool recordar = false; // "Recordar la contraseña en este equipo"
};

class Mensajes
{
public:
    virtual ~Mensajes() = default;

    // The countdown notice (MuestraAviso): closes itself after ten ticks.
    virtual void aviso(const QString &texto, const QString &titulo, int intervaloMs) = 0;
    // Plain message box with an OK button (Cajas::informa).
    virtual void informa(const QString &texto) = 0;
    // Message box of the application's general error handling (Cajas::error).
    virtual void error(const QString &texto) = 0;
    // Question with OK and Cancel (information icon, Cajas::confirma); true
    // for OK. An empty title is the application's title.
    virtual bool confirma(const QString &texto, const QString &titulo = {}) = 0;
    // Question with Yes and No (question icon, Cajas::pregunta); true for Yes.
    virtual bool pregunta(const QString &texto, const QString &titulo = {}) = 0;
    // The same question when Yes deletes, replaces or writes what is unusual
    // (Cajas::preguntaQueBorra): No is the default button.
    virtual bool preguntaQueBorra(const QString &texto, const QString &titulo = {}) = 0;
    // File dialogs; an empty result means the user cancelled. The save
    // dialog does not ask before replacing a file: the caller asks (with
    // pregunta), once it knows the final name.
    virtual QString archivoParaGuardar(const QString &titulo, const QString &sugerido,
                                       const QString &filtro) = 0;
    virtual QString archivoParaAbrir(const QString &titulo, const QString &carpeta,
                                     const QString &filtro) = 0;
    // Opens a file with the application the system associates with it;
    // false when there is none (or it could not be started).
    virtual bool abreConAplicacion(const QString &ruta) = 0;
    // The sign-in window; nothing when the user cancelled.
    virtual std::optional<DatosIngreso> ingreso(const PideIngreso &pide) = 0;
};

// The implementation in use (the Qt one unless a test installed another).
Mensajes &mensajes();
// Installs an implementation; nullptr restores the Qt one. Not owned.
void instalaMensajes(Mensajes *m);

// Shown by the application: Qt dialogs parented to the active window.
class MensajesQt : public Mensajes
{
public:
    void aviso(const QString &texto, const QString &titulo, int intervaloMs) override;
    void informa(const QString &texto) override;
    void error(const QString &texto) override;
    bool confirma(const QString &texto, const QString &titulo) override;
    bool pregunta(const QString &texto, const QString &titulo) override;
    bool preguntaQueBorra(const QString &texto, const QString &titulo) override;
    QString archivoParaGuardar(const QString &titulo, const QString &sugerido,
                               const QString &filtro) override;
    QString archivoParaAbrir(const QString &titulo, const QString &carpeta,
                             const QString &filtro) override;
    bool abreConAplicacion(const QString &ruta) override;
    std::optional<DatosIngreso> ingreso(const PideIngreso &pide) override;
};

// The timed notice of the toolkit: message, caption (empty: the
// application's title) and tick interval in milliseconds.
void MuestraAviso(const QString &mensaje, const QString &titulo = {}, int intervalo = 1000);

// Runs a handler's body; an error it does not catch itself is shown in a
// message box (the general error handling) and the window stays usable.
template <typename F> void protege(F &&cuerpo);
void muestraError(const std::exception &e);
void muestraErrorDesconocido();

// Connects a signal to a handler of the window that runs under the general
// error handling.
template <typename Emisor, typename Senal, typename Ventana, typename R>
QMetaObject::Connection conecta(const Emisor *emisor, Senal senal, Ventana *ventana,
                                R (Ventana::*manejador)())
{
    return QObject::connect(emisor, senal, ventana, [ventana, manejador] {
        protege([ventana, manejador] { (ventana->*manejador)(); });
    });
}

// Watches the building of a window: when the general error handling showed
// an error while it lived, the window is half-built (its lists were not
// filled) and must not be opened.
class CreacionVentana
{
public:
    CreacionVentana();
    bool fallo() const;

private:
    int m_erroresAntes;
};

template <typename F> void protege(F &&cuerpo)
{
    try {
        cuerpo();
    } catch (const std::exception &e) {
        muestraError(e);
    } catch (...) {
        muestraErrorDesconocido();
    }
}
