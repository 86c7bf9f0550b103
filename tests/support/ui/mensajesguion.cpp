/*
 * Stands in for the user in window tests: it installs itself as the message handler, logs each
 * call, and answers the dialogs that ask something from a queue of scripted answers, first in,
 * first out. Dialogs that ask go through siguiente, which logs and dequeues; the caller then
 * completes the log entry and checks that the answer suits the dialog. Mismatches don't stop the
 * test at once: they gather in m_fallas, and verifica or the destructor reports them together with
 * unused answers.
 */
#include "mensajesguion.h"

#include <QtTest>

namespace
{
QString nombre(MensajesGuion::Tipo t)
{
    using T = MensajesGuion::Tipo;
    switch (t) {
    case T::Aviso:
        return QStringLiteral("aviso");
    case T::Informa:
        return QStringLiteral("informa");
    case T::Error:
        return QStringLiteral("error");
    case T::Confirma:
        return QStringLiteral("confirma");
    case T::Pregunta:
        return QStringLiteral("pregunta");
    case T::Guardar:
        return QStringLiteral("guardar");
    case T::Abrir:
        return QStringLiteral("abrir");
    case T::AbreArchivo:
        return QStringLiteral("abre archivo");
    case T::Ingreso:
        return QStringLiteral("ingreso");
    }
    return {};
}

QString nombre(Icono i)
{
    switch (i) {
    case Icono::Ninguno:
        return QStringLiteral("sin icono");
    case Icono::Informacion:
        return QStringLiteral("información");
    case Icono::Pregunta:
        return QStringLiteral("pregunta");
    case Icono::Critico:
        return QStringLiteral("error");
    }
    return {};
}

QString nombre(Botones b)
{
    switch (b) {
    case Botones::Ok:
        return QStringLiteral("Aceptar");
    case Botones::OkCancelar:
        return QStringLiteral("Aceptar/Cancelar");
    case Botones::SiNo:
        return QStringLiteral("Sí/No");
    }
    return {};
}

// The buttons, and which one Enter presses when it is not the first.
QString nombre(Botones b, PorOmision porOmision)
{
    // The affirmative default adds nothing to the label. A yes/no box that defaults to the other
    // button reads "Sí/No (No por omisión)".
    if (porOmision == PorOmision::Afirmativo)
        return nombre(b);
    return nombre(b) + (b == Botones::SiNo ? QStringLiteral(" (No por omisión)")
                                           : QStringLiteral(" (Cancelar por omisión)"));
}

QString nombre(MensajesGuion::Boton b)
{
    using B = MensajesGuion::Boton;
    switch (b) {
    case B::Ok:
        return QStringLiteral("Aceptar");
    case B::Cancelar:
        return QStringLiteral("Cancelar");
    case B::Si:
        return QStringLiteral("Sí");
    case B::No:
        return QStringLiteral("No");
    }
    return {};
}

// Whether a box with these buttons has that button; contesta uses it to catch a scripted answer
// that a user could not have given.
bool ofrece(Botones botones, MensajesGuion::Boton b)
{
    using B = MensajesGuion::Boton;
    switch (botones) {
    case Botones::Ok:
        return b == B::Ok;
    case Botones::OkCancelar:
        return b == B::Ok || b == B::Cancelar;
    case Botones::SiNo:
        return b == B::Si || b == B::No;
    }
    return false;
}
} // namespace

MensajesGuion::MensajesGuion()
{
    instalaMensajes(this);
}

MensajesGuion::~MensajesGuion()
{
    // Uninstalled before anything else, so the handler no longer points here while the object is
    // being destroyed.
    instalaMensajes(nullptr);
    // QFAIL can't be used here (it returns from the test function); qFail
    // marks the running test as failed all the same. A test that failed
    // already has said what went wrong first.
    const QString fallas = verifica_();
    // Faults the test already got from verifica() are not raised again. The whole text is
    // compared, so one more fault after that call makes it differ and the test fails with the full
    // list.
    if (!fallas.isEmpty() && fallas != m_reportado && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("guion de mensajes: ") + fallas), __FILE__,
                     __LINE__);
}

QStringList MensajesGuion::textos() const
{
    QStringList r;
    for (const auto &m : m_registro)
        r << m.texto;
    return r;
}

QString MensajesGuion::forma(const Registro &r)
{
    // A notice shows its interval where the other kinds show icon and buttons:
    // "aviso|title|interval|text" has four fields, the rest have five. An empty title keeps its
    // place, so an error starts with "error||".
    if (r.tipo == Tipo::Aviso)
        return QStringList{nombre(r.tipo), r.titulo, QString::number(r.intervalo), r.texto}.join(
            QLatin1Char('|'));
    return QStringList{nombre(r.tipo), r.titulo, nombre(r.icono), nombre(r.botones, r.porOmision),
                       r.texto}
        .join(QLatin1Char('|'));
}

QStringList MensajesGuion::formas() const
{
    QStringList r;
    for (const auto &m : m_registro)
        r << forma(m);
    return r;
}

QString MensajesGuion::ultimo() const
{
    // For file dialogs this is the dialog's title, since that is what they log as text.
    return m_registro.isEmpty() ? QString() : m_registro.last().texto;
}

void MensajesGuion::limpia()
{
    // Clears the log alone: pending answers and recorded faults stay, so verifica still reports
    // them.
    m_registro.clear();
}

QString MensajesGuion::verifica() const
{
    // Remembered so that the destructor can tell what the test has already seen.
    m_reportado = verifica_();
    return m_reportado;
}

QString MensajesGuion::verifica_() const
{
    // Works on a copy: the line on unused answers reflects the queue at this moment and is not
    // kept as a fault. Called halfway with two answers pending it reports 2; once they are used,
    // that line is gone.
    QStringList r = m_fallas;
    if (!m_respuestas.isEmpty())
        r << QStringLiteral("%1 respuesta(s) del guion sin usar").arg(m_respuestas.size());
    return r.join(QLatin1Char('\n'));
}

QVariant MensajesGuion::siguiente(Tipo tipo, const QString &texto, const QString &titulo)
{
    // Logged before the queue is looked at, so a dialog without an answer still appears in the log
    // and callers can rely on m_registro.last() being their own entry. With no answer left, the
    // invalid QVariant returned acts as a refusal: false for a question, an empty path for a file,
    // no account for a login.
    m_registro.append({tipo, texto, titulo});
    if (m_respuestas.isEmpty()) {
        m_fallas << QStringLiteral("diálogo sin respuesta en el guion: ") + texto;
        return {};
    }
    return m_respuestas.dequeue();
}

bool MensajesGuion::contesta(Tipo tipo, const Caja &caja, const QString &texto,
                             const QString &titulo)
{
    const QVariant r = siguiente(tipo, texto, titulo);
    m_registro.last().icono = caja.icono;
    m_registro.last().botones = caja.botones;
    m_registro.last().porOmision = caja.porOmision;
    if (r.metaType() == QMetaType::fromType<QString>())
        m_fallas << QStringLiteral("un archivo como respuesta a una pregunta: ") + texto;
    // Answers that are not a button go by toBool(), so a plain true or false fits a box with any
    // buttons, and a missing answer gives false.
    if (r.metaType() != QMetaType::fromType<Boton>())
        return r.toBool();
    const Boton b = r.value<Boton>();
    // The fault is recorded but the answer still counts: Si given to an OkCancelar box is logged
    // as a mismatch and returns true.
    if (!ofrece(caja.botones, b))
        m_fallas << QStringLiteral("respuesta %1 a un diálogo con botones %2: %3")
                        .arg(nombre(b), nombre(caja.botones), texto);
    return b == Boton::Ok || b == Boton::Si;
}

void MensajesGuion::aviso(const QString &texto, const QString &titulo, int intervaloMs)
{
    // Notices, information and errors take nothing from the queue, so a script needs no answer for
    // them.
    m_registro.append(
        {Tipo::Aviso, texto, titulo, Cajas::aviso.icono, Cajas::aviso.botones, intervaloMs});
}

void MensajesGuion::informa(const QString &texto)
{
    m_registro.append({Tipo::Informa, texto, {}, Cajas::informa.icono, Cajas::informa.botones});
}

void MensajesGuion::error(const QString &texto)
{
    m_registro.append({Tipo::Error, texto, {}, Cajas::error.icono, Cajas::error.botones});
}

bool MensajesGuion::confirma(const QString &texto, const QString &titulo)
{
    return contesta(Tipo::Confirma, Cajas::confirma, texto, titulo);
}

bool MensajesGuion::pregunta(const QString &texto, const QString &titulo)
{
    return contesta(Tipo::Pregunta, Cajas::pregunta, texto, titulo);
}

bool MensajesGuion::preguntaQueBorra(const QString &texto, const QString &titulo)
{
    // Logged with the same type as pregunta; the difference shows in the icon, buttons or default
    // taken from its own Caja.
    return contesta(Tipo::Pregunta, Cajas::preguntaQueBorra, texto, titulo);
}

QString MensajesGuion::archivo(const QVariant &respuesta, const QString &titulo)
{
    // An invalid answer is let through here because siguiente has already recorded the missing
    // one.
    if (respuesta.isValid() && respuesta.metaType() != QMetaType::fromType<QString>())
        m_fallas << QStringLiteral("un botón o un sí/no como respuesta a un diálogo de archivo: ") +
                        titulo;
    return respuesta.toString();
}

QString MensajesGuion::archivoParaGuardar(const QString &titulo, const QString &,
                                          const QString &filtro)
{
    const QVariant r = siguiente(Tipo::Guardar, titulo);
    // The filter is kept for the test to check; the suggested name is ignored. archivoParaAbrir
    // does the reverse, keeping the folder and ignoring the filter.
    m_registro.last().filtro = filtro;
    return archivo(r, titulo);
}

QString MensajesGuion::archivoParaAbrir(const QString &titulo, const QString &carpeta,
                                        const QString &)
{
    const QVariant r = siguiente(Tipo::Abrir, titulo);
    m_registro.last().carpeta = carpeta;
    return archivo(r, titulo);
}

bool MensajesGuion::abreConAplicacion(const QString &ruta)
{
    // Nothing is opened and no answer is used up; the test sets the result beforehand in
    // abreArchivoResultado.
    m_registro.append({Tipo::AbreArchivo, ruta, {}});
    return abreArchivoResultado;
}

std::optional<DatosIngreso> MensajesGuion::ingreso(const PideIngreso &pide)
{
    // The reason for asking is logged as the text and the server as the title.
    const QVariant r = siguiente(Tipo::Ingreso, pide.motivo, pide.servidor);
    m_registro.last().usuario = pide.usuario;
    m_registro.last().ofreceRecordar = pide.ofreceRecordar;
    m_registro.last().soloContrasena = pide.soloContrasena;
    if (r.metaType() == QMetaType::fromType<DatosIngreso>())
        return r.value<DatosIngreso>();
    // Cancelar is the one answer besides an account that leaves no fault. Unlike in contesta, a
    // plain false is a mismatch here, and a missing answer adds this fault to the one from
    // siguiente.
    if (r.metaType() != QMetaType::fromType<Boton>() || r.value<Boton>() != Boton::Cancelar)
        m_fallas << QStringLiteral("respuesta que no es una cuenta ni Cancelar al ingreso: ") +
                        pide.servidor;
    return std::nullopt;
}
