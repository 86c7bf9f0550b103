#pragma once
// Test implementation of the messages seam: records every message in order
// and answers questions and file dialogs from a script. A dialog that comes
// without a scripted answer, or a scripted answer never used, is a failure
// that verifica() reports. Each message is recorded with its kind, title and
// the look of its box (icon, buttons and the one Enter presses), so tests can
// tell a notice from a question, OK/Cancel from Yes/No, and a question whose
// Enter deletes from one whose Enter keeps.

#include "ui/kit/umensajes.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QVariant>

class MensajesGuion : public Mensajes
{
public:
    enum class Tipo {
        Aviso,
        Informa,
        Error,
        Confirma,
        Pregunta,
        Guardar,
        Abrir,
        AbreArchivo,
        Ingreso // the sign-in window: titulo the server, texto why it asks again
    };
    struct Registro {
        Tipo tipo;
        QString texto;
        QString titulo; // of questions and notices; "" for the application's title
        Icono icono = Icono::Ninguno;
        Botones botones = Botones::Ok;                  // of boxes and notices; Ok for file dialogs
        int intervalo = 0;                              // tick of the countdown notice, in ms
        PorOmision porOmision = PorOmision::Afirmativo; // the button Enter presses
        QString filtro{};                               // the types a save dialog offers
        QString carpeta{};                              // where a file dialog opens
        QString usuario{};                              // the name the sign-in proposed
        bool ofreceRecordar = false;                    // the sign-in offered to keep it
        bool soloContrasena = false;                    // the sign-in asked the password only
    };
    // A button the user presses; a scripted answer given this way must be a
    // button of the question that takes it, or verifica() reports it.
    enum class Boton { Ok, Cancelar, Si, No };

    MensajesGuion(); // installs itself
    // Restores the Qt implementation; fails the running test when a dialog
    // had no answer or an answer was not used, unless verifica() said so.
    ~MensajesGuion() override;

    // Scripted answers, used in order by the dialogs that need one.
    void responde(bool respuesta) { m_respuestas.enqueue(respuesta); }
    void respondeArchivo(const QString &ruta) { m_respuestas.enqueue(ruta); }
    void responde(Boton boton) { m_respuestas.enqueue(QVariant::fromValue(boton)); }
    // What the sign-in window is answered (responde(Boton::Cancelar) cancels it).
    void respondeIngreso(const QString &usuario, const QString &contrasena, bool recordar = false)
    {
        m_respuestas.enqueue(QVariant::fromValue(DatosIngreso{usuario, contrasena, recordar}));
    }

    const QList<Registro> &registro() const { return m_registro; }
    QStringList textos() const; // every message text, in order
    QString ultimo() const;     // last message text ("" when none)
    // Every message in order as "kind|title|icon|buttons|text", the countdown
    // notice as "aviso|title|interval|text": for comparing the look too. The
    // buttons read "Sí/No (No por omisión)" when Enter answers No.
    QStringList formas() const;
    static QString forma(const Registro &r);
    void limpia(); // forget what was recorded
    // Empty when every dialog had its answer and every answer was used.
    // What it returns counts as reported: the test decides about it.
    QString verifica() const;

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

    // What abreConAplicacion answers: false as on a desktop with no
    // program for the file.
    bool abreArchivoResultado = true;

private:
    QString verifica_() const;
    QVariant siguiente(Tipo tipo, const QString &texto, const QString &titulo = {});
    QString archivo(const QVariant &respuesta, const QString &titulo);
    bool contesta(Tipo tipo, const Caja &caja, const QString &texto, const QString &titulo);

    QList<Registro> m_registro;
    QQueue<QVariant> m_respuestas;
    QStringList m_fallas;
    mutable QString m_reportado; // the last text verifica() gave
};
