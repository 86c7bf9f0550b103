#include "ui/kit/umensajes.h"

#include "ui/kit/uingreso.h"
#include "ui/kit/utipsdlg.h"
#include "core/platform/fallo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>

namespace
{
// Returns the pointer by reference so that instalaMensajes can assign through it; null stands for
// the Qt implementation.
Mensajes *&instalado()
{
    static Mensajes *m = nullptr;
    return m;
}

QWidget *ventanaActiva()
{
    // An open modal window comes first, so that a new dialog is stacked above it and not above the
    // window it blocks. With no active window the result is null and the dialog has no parent.
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}

QString titulo()
{
    return QApplication::applicationName();
}

// Errors shown by the general error handling so far (see CreacionVentana).
int &erroresMostrados()
{
    static int n = 0;
    return n;
}

// Shows a message box of the given look; the button chosen.
QMessageBox::StandardButton muestraCaja(const Caja &aspecto, const QString &tituloCaja,
                                        const QString &texto)
{
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    switch (aspecto.icono) {
    case Icono::Ninguno:
        icono = QMessageBox::NoIcon;
        break;
    case Icono::Informacion:
        icono = QMessageBox::Information;
        break;
    case Icono::Pregunta:
        icono = QMessageBox::Question;
        break;
    case Icono::Critico:
        icono = QMessageBox::Critical;
        break;
    }
    // The buttons and the one Enter presses.
    const bool negativo = aspecto.porOmision == PorOmision::Negativo;
    // These starting values are already the answer for Botones::Ok, where the look's porOmision
    // makes no difference.
    QMessageBox::StandardButtons botones = QMessageBox::Ok;
    QMessageBox::StandardButton porOmision = QMessageBox::Ok;
    switch (aspecto.botones) {
    case Botones::Ok:
        break;
    case Botones::OkCancelar:
        botones = QMessageBox::Ok | QMessageBox::Cancel;
        porOmision = negativo ? QMessageBox::Cancel : QMessageBox::Ok;
        break;
    case Botones::SiNo:
        botones = QMessageBox::Yes | QMessageBox::No;
        porOmision = negativo ? QMessageBox::No : QMessageBox::Yes;
        break;
    }
    QMessageBox caja(icono, tituloCaja.isEmpty() ? titulo() : tituloCaja, texto, botones,
                     ventanaActiva());
    caja.setDefaultButton(porOmision);
    // Esc or closing the box counts as Cancel or No where the box has that button, so the
    // questions built on this return false.
    return static_cast<QMessageBox::StandardButton>(caja.exec());
}

// Qt's own file dialog (where the desktop offers none) writes sizes and
// dates in the system's locale, English on a machine without Spanish; here
// they follow the application's, and sizes read "4.8 MB", not "4.77 MiB".
class ArchivosEnEspanol : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Replaces just the displayed text of the size and date columns; other roles and columns pass
    // through unchanged, as does everything when the source is not a QFileSystemModel.
    QVariant data(const QModelIndex &indice, int rol) const override
    {
        enum { kTamano = 1, kModificado = 3 }; // the columns of QFileSystemModel
        const auto *modelo = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!modelo || rol != Qt::DisplayRole ||
            (indice.column() != kTamano && indice.column() != kModificado))
            return QIdentityProxyModel::data(indice, rol);
        // The file model's own functions need an index of that model, not one of this proxy.
        const QModelIndex origen = mapToSource(indice);
        if (indice.column() == kModificado)
            return QLocale().toString(modelo->lastModified(origen), QLocale::ShortFormat);
        if (modelo->isDir(origen))
            return QString();
        // The traditional format divides by 1024 but writes MB: 5,000,000 bytes are 4.77 times
        // 1,048,576 and read 4.8 MB.
        return QLocale().formattedDataSize(modelo->size(origen), 1,
                                           QLocale::DataSizeTraditionalFormat);
    }
};

// The file chosen in a file dialog; "" when the user cancelled.
QString eligeArchivo(QFileDialog &dialogo)
{
    // The dialog is the proxy's parent and deletes it when it goes.
    dialogo.setProxyModel(new ArchivosEnEspanol(&dialogo));
    if (dialogo.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string if the list is empty, where an index would be out of range.
    return dialogo.selectedFiles().value(0);
}

} // namespace

// The choice is made at each call, so a newly installed implementation takes effect at once; a
// caller that keeps the reference would not notice the change.
Mensajes &mensajes()
{
    static MensajesQt qt;
    return instalado() ? *instalado() : qt;
}

// The object must stay alive while installed: pass nullptr before destroying it, or mensajes()
// would return a dangling reference.
void instalaMensajes(Mensajes *m)
{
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
    muestraCaja(Cajas::informa, {}, texto);
}

void MensajesQt::error(const QString &texto)
{
    muestraCaja(Cajas::error, {}, texto);
}

bool MensajesQt::confirma(const QString &texto, const QString &tituloCaja)
{
    return muestraCaja(Cajas::confirma, tituloCaja, texto) == QMessageBox::Ok;
}

bool MensajesQt::pregunta(const QString &texto, const QString &tituloCaja)
{
    return muestraCaja(Cajas::pregunta, tituloCaja, texto) == QMessageBox::Yes;
}

bool MensajesQt::preguntaQueBorra(const QString &texto, const QString &tituloCaja)
{
    return muestraCaja(Cajas::preguntaQueBorra, tituloCaja, texto) == QMessageBox::Yes;
}

QString MensajesQt::archivoParaGuardar(const QString &tituloDlg, const QString &sugerido,
                                       const QString &filtro)
{
    QFileDialog dialogo(ventanaActiva(), tituloDlg, sugerido, filtro);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without an extension takes the chosen type's, so the type
    // chosen is the file written ("*.xlsx": "libro" becomes "libro.xlsx").
    const auto extension = [](const QString &tipo) {
        static const QRegularExpression patron(QStringLiteral("\\*\\.(\\w+)"));
        return patron.match(tipo).captured(1);
    };
    dialogo.setDefaultSuffix(extension(dialogo.selectedNameFilter()));
    QObject::connect(
        &dialogo, &QFileDialog::filterSelected, &dialogo,
        [&dialogo, extension](const QString &tipo) { dialogo.setDefaultSuffix(extension(tipo)); });
    return eligeArchivo(dialogo);
}

QString MensajesQt::archivoParaAbrir(const QString &tituloDlg, const QString &carpeta,
                                     const QString &filtro)
{
    QFileDialog dialogo(ventanaActiva(), tituloDlg, carpeta, filtro);
    // Limits the choice to one file that already exists, so a mistyped name is not accepted.
    dialogo.setFileMode(QFileDialog::ExistingFile);
    return eligeArchivo(dialogo);
}

bool MensajesQt::abreConAplicacion(const QString &ruta)
{
    // fromLocalFile escapes the path; parsed as a plain URL, a # in a file name would start a
    // fragment and cut the name short.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
}

std::optional<DatosIngreso> MensajesQt::ingreso(const PideIngreso &pide)
{
    QWidget *padre = ventanaActiva();
    TFrmIngreso ventana(pide, padre);
    if (padre) {
        // Over the window that asks, also when that window has no frame of
        // its own (a window manager may not tell Qt where it put it).
        ventana.adjustSize();
        const QRect sobre = padre->window()->geometry();
        ventana.move(sobre.center() - QPoint(ventana.width() / 2, ventana.height() / 2));
    }
    if (ventana.exec() != QDialog::Accepted)
        return std::nullopt;
    return ventana.datos();
}

void MuestraAviso(const QString &mensaje, const QString &tituloAviso, int intervalo)
{
    mensajes().aviso(mensaje, tituloAviso, intervalo);
}

void muestraError(const std::exception &e)
{
    ++erroresMostrados();
    if (const auto *bd = dynamic_cast<const Fallo *>(&e))
        mensajes().error(bd->mensaje());
    else
        mensajes().error(QString::fromLocal8Bit(e.what()));
}

void muestraErrorDesconocido()
{
    ++erroresMostrados();
    mensajes().error(QStringLiteral("Ocurrió un error inesperado."));
}

CreacionVentana::CreacionVentana() : m_erroresAntes(erroresMostrados()) {}

// The counter is never reset, so a difference is enough: built at 2, one error shown makes it 3
// and this returns true, while an object created afterwards starts from 3 and returns false. The
// object must therefore be created before the window it watches.
bool CreacionVentana::fallo() const
{
    return erroresMostrados() != m_erroresAntes;
}
