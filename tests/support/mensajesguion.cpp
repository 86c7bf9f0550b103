/*
 * Runs a program's dialogs from a queue of prepared replies and logs each message, so a test needs
 * no user. The constructor makes this object the receiver of messages, and the destructor puts
 * null in its place. Questions and file dialogs pass through siguiente, which logs them and takes
 * the next reply, while notices and file openings are just logged. verifica adds the replies left
 * over to the failures gathered so far, so it belongs at the end of a test.
 */
#include "mensajesguion.h"

MensajesGuion::MensajesGuion()
{
    instalaMensajes(this);
}

MensajesGuion::~MensajesGuion()
{
    instalaMensajes(nullptr);
}

QStringList MensajesGuion::textos() const
{
    QStringList r;
    for (const auto &m : m_registro)
        r << m.texto;
    return r;
}

QString MensajesGuion::ultimo() const
{
    return m_registro.isEmpty() ? QString() : m_registro.last().texto;
}

// Failures and unused replies stay, so verifica still counts them.
void MensajesGuion::limpia()
{
    m_registro.clear();
}

QString MensajesGuion::verifica() const
{
    QStringList r = m_fallas;
    if (!m_respuestas.isEmpty())
        r << QStringLiteral("%1 respuesta(s) del guion sin usar").arg(m_respuestas.size());
    return r.join(QLatin1Char('\n'));
}

// Logs before looking for a reply, so an unanswered dialog still shows in textos. The invalid
// QVariant it then gives becomes false or an empty path in the callers, as if the user had
// cancelled.
QVariant MensajesGuion::siguiente(Tipo tipo, const QString &texto, const QString &titulo)
{
    m_registro.append({tipo, texto, titulo});
    if (m_respuestas.isEmpty()) {
        m_fallas << QStringLiteral("diálogo sin respuesta en el guion: ") + texto;
        return {};
    }
    return m_respuestas.dequeue();
}

void MensajesGuion::aviso(const QString &texto, const QString &, int)
{
    m_registro.append({Tipo::Aviso, texto, {}});
}

void MensajesGuion::informa(const QString &texto)
{
    m_registro.append({Tipo::Informa, texto, {}});
}

void MensajesGuion::error(const QString &texto)
{
    m_registro.append({Tipo::Error, texto, {}});
}

bool MensajesGuion::confirma(const QString &texto, const QString &titulo)
{
    return siguiente(Tipo::Confirma, texto, titulo).toBool();
}

bool MensajesGuion::pregunta(const QString &texto, const QString &titulo)
{
    return siguiente(Tipo::Pregunta, texto, titulo).toBool();
}

QString MensajesGuion::archivoParaGuardar(const QString &titulo, const QString &, const QString &)
{
    return siguiente(Tipo::Guardar, titulo).toString();
}

QString MensajesGuion::archivoParaAbrir(const QString &titulo, const QString &, const QString &)
{
    return siguiente(Tipo::Abrir, titulo).toString();
}

bool MensajesGuion::abreConAplicacion(const QString &ruta)
{
    m_registro.append({Tipo::AbreArchivo, ruta, {}});
    return abreArchivoResultado;
}
