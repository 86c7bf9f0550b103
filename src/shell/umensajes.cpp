/*
 * Shows the application's messages, questions and file choosers through one replaceable Mensajes
 * object. Callers go through mensajes(), which gives the object set with instalaMensajes or,
 * without one, a built-in MensajesQt that opens Qt dialogs over the active window. The free
 * functions at the end take the same route, so an installed object receives their texts too.
 */
#include "shell/umensajes.h"

#include "shell/utipsdlg.h"
#include "store/errorbd.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {
Mensajes *&instalado()
{
    static Mensajes *m = nullptr;
    return m;
}

// A modal dialog comes first, so that a new box opens over it; the result is null when there is
// neither a modal nor an active window.
QWidget *ventanaActiva()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}

QString titulo()
{
    return QApplication::applicationName();
}
} // namespace

Mensajes &mensajes()
{
    static MensajesQt qt;
    return instalado() ? *instalado() : qt;
}

void instalaMensajes(Mensajes *m)
{
    // Only the pointer is kept and nothing here deletes it, so the object must outlive its use;
    // nullptr brings MensajesQt back.
    instalado() = m;
}

void MensajesQt::aviso(const QString &texto, const QString &tituloAviso, int intervaloMs)
{
    TFrmTipsDlg dlg(ventanaActiva());
    dlg.preparaAviso(texto, tituloAviso, intervaloMs);
    dlg.exec();
}

void MensajesQt::informa(const QString &texto)
{
    QMessageBox::information(ventanaActiva(), titulo(), texto);
}

void MensajesQt::error(const QString &texto)
{
    QMessageBox::critical(ventanaActiva(), titulo(), texto);
}

bool MensajesQt::confirma(const QString &texto, const QString &tituloCaja)
{
    return QMessageBox::information(ventanaActiva(), tituloCaja.isEmpty() ? titulo() : tituloCaja,
                                    texto,
                                    QMessageBox::Ok | QMessageBox::Cancel,
                                    QMessageBox::Ok) == QMessageBox::Ok;
}

bool MensajesQt::pregunta(const QString &texto, const QString &tituloCaja)
{
    return QMessageBox::question(ventanaActiva(), tituloCaja.isEmpty() ? titulo() : tituloCaja,
                                 texto,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString MensajesQt::archivoParaGuardar(const QString &tituloDlg, const QString &sugerido,
                                       const QString &filtro)
{
    // Qt's overwrite question is turned off, so the path of an existing file comes back unasked;
    // cancelling gives an empty string.
    return QFileDialog::getSaveFileName(ventanaActiva(), tituloDlg, sugerido, filtro, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString MensajesQt::archivoParaAbrir(const QString &tituloDlg, const QString &carpeta,
                                     const QString &filtro)
{
    return QFileDialog::getOpenFileName(ventanaActiva(), tituloDlg, carpeta, filtro);
}

bool MensajesQt::abreConAplicacion(const QString &ruta)
{
    // fromLocalFile is needed because a plain "C:/a.pdf" would parse with "C" as its scheme.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
}

void MuestraAviso(const QString &mensaje, const QString &tituloAviso, int intervalo)
{
    mensajes().aviso(mensaje, tituloAviso, intervalo);
}

void muestraError(const std::exception &e)
{
    // what() holds the message as UTF-8, which fromLocal8Bit could garble under another locale, so
    // an ErrorBD gives its QString instead.
    if (const auto *bd = dynamic_cast<const ErrorBD *>(&e))
        mensajes().error(bd->mensaje());
    else
        mensajes().error(QString::fromLocal8Bit(e.what()));
}

void muestraErrorDesconocido()
{
    mensajes().error(QStringLiteral("Ocurrió un error inesperado."));
}
