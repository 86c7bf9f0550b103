/*
 * Lets the user choose where the database is (a file of this PC, a LAN server or a web host), try
 * the connection and write the choice to the settings. Clicking a type fills m_servidor, m_puerto
 * and m_rutaBD from the settings; for the LAN type tomaRed() takes them again from the boxes
 * before a test or a save. The test and the save both work from these three fields. The test runs
 * on a connection of its own, which is dropped before another test, on a change of type and when
 * the window goes. Saving ends the event loop, so that the next start takes the new settings.
 */
#include "ui/app/uconexion.h"

#include "ui/kit/ubanda.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uradiogrupo.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

// The UUID gives each window its own connection name, so a test can't replace or close a
// connection opened elsewhere under another name. No type is chosen here: the LAN boxes stay
// disabled until RadioGroupConexionClick() runs for that type.
TFrmConexion::TFrmConexion(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_nombreCx(QStringLiteral("ZcxVirko-") + QUuid::createUuid().toString())
{
    setObjectName(QStringLiteral("FrmConexion"));
    setWindowTitle(QStringLiteral("BD VIRKO Vacunación"));
    setMinimumWidth(520);

    PnlTitulo = creaPanelTitulo(
        this, QStringLiteral("Conexión a la Base de Datos"),
        {QStringLiteral("btnFileMenuClose"), QStringLiteral("Cerrar"), 16, 4, {}, {}},
        &btnFileMenuClose);

    RadioGroupConexion = new QGroupBox(this);
    RadioGroupConexion->setObjectName(QStringLiteral("RadioGroupConexion"));
    grupoConexion = new QButtonGroup(this);
    auto *opciones = new QHBoxLayout(RadioGroupConexion);
    const QStringList items = {QStringLiteral(" Local (Una Pc)"), QStringLiteral(" Red (Lan)"),
                               QStringLiteral(" Web (Internet)")};
    // The position in the list becomes the button's id: 0 local, 1 LAN, 2 web. itemIndex() returns
    // it and the handlers compare against it, so reordering the texts means changing those numbers
    // too.
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items.at(i), RadioGroupConexion);
        grupoConexion->addButton(r, i);
        opciones->addWidget(r);
    }

    Lblhost = new QLabel(QStringLiteral("LocalHost (PC) "), this);
    Lblhost->setObjectName(QStringLiteral("Lblhost"));
    Lblhost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txthost = new TTxt(this);
    txthost->setObjectName(QStringLiteral("txthost"));
    txthost->setLetra(Mayusculas::Minusculas);
    Lblhost->setBuddy(txthost);
    LblDestino = new QLabel(this);
    LblDestino->setObjectName(QStringLiteral("LblDestino"));
    LblDestino->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Creates a box with its label, which goes back through etiqueta, so both members are set by
    // one call.
    const auto campo = [this](const QString &nombre, const QString &rotulo, Mayusculas letra,
                              QLabel **etiqueta) {
        auto *t = new TTxt(this);
        t->setObjectName(nombre);
        t->setLetra(letra);
        *etiqueta = new QLabel(rotulo, this);
        (*etiqueta)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*etiqueta)->setBuddy(t);
        return t;
    };
    txtpuerto = campo(QStringLiteral("txtpuerto"), QStringLiteral("Puerto "), Mayusculas::Normal,
                      &LblPuerto);
    txtpuerto->setMaxLength(5);
    // The validator keeps letters out, but an empty box or a 0 can still stand while typing;
    // tomaRed() therefore checks the range again.
    txtpuerto->setValidator(new QIntValidator(1, 65535, txtpuerto));
    txtbase = campo(QStringLiteral("txtbase"), QStringLiteral("Base en el servidor "),
                    Mayusculas::Normal, &LblBase);
    txtbase->setMaxLength(255);
    txtusuario = campo(QStringLiteral("txtusuario"), QStringLiteral("Usuario "),
                       Mayusculas::Mayusculas, &LblUsuario);
    txtusuario->setMaxLength(31);
    LblMotivo = new QLabel(this);
    LblMotivo->setObjectName(QStringLiteral("LblMotivo"));
    LblMotivo->setWordWrap(true);
    LblMotivo->setStyleSheet(QStringLiteral("color: #c00000;"));
    LblMotivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a reason of two lines, so that the window keeps its size.
    LblMotivo->setMinimumHeight(LblMotivo->fontMetrics().lineSpacing() * 2 + 2);
    LblMotivo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ChkPruebaCx = new QCheckBox(QStringLiteral("Prueba de Conexión"), this);
    ChkPruebaCx->setObjectName(QStringLiteral("ChkPruebaCx"));
    ButtonGrabaCfg = new QPushButton(QStringLiteral("Grabar Configuración"), this);
    ButtonGrabaCfg->setObjectName(QStringLiteral("ButtonGrabaCfg"));
    ButtonGrabaCfg->setAutoDefault(false); // Enter in the box saves nothing (and ends nothing)

    auto *datos = new QGridLayout;
    datos->setContentsMargins(12, 8, 12, 12);
    datos->addWidget(RadioGroupConexion, 0, 0, 1, 2);
    datos->addWidget(Lblhost, 1, 0);
    datos->addWidget(txthost, 1, 1);
    datos->addWidget(LblPuerto, 2, 0);
    datos->addWidget(txtpuerto, 2, 1);
    datos->addWidget(LblBase, 3, 0);
    datos->addWidget(txtbase, 3, 1);
    datos->addWidget(LblUsuario, 4, 0);
    datos->addWidget(txtusuario, 4, 1);
    datos->addWidget(LblDestino, 5, 1);
    datos->addWidget(ChkPruebaCx, 6, 1);
    datos->addWidget(LblMotivo, 7, 1);
    datos->addWidget(ButtonGrabaCfg, 8, 1, Qt::AlignRight);
    datos->setColumnStretch(1, 1);
    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->addWidget(PnlTitulo);
    columna->addLayout(datos);

    conecta(grupoConexion, &QButtonGroup::idClicked, this, &TFrmConexion::RadioGroupConexionClick);
    // clicked comes from the user and not from setChecked(), so the handlers can untick the box
    // without starting themselves again.
    conecta(ChkPruebaCx, &QCheckBox::clicked, this, &TFrmConexion::ChkPruebaCxClick);
    conecta(ButtonGrabaCfg, &QPushButton::clicked, this, &TFrmConexion::ButtonGrabaCfgClick);
    connect(btnFileMenuClose, &QToolButton::clicked, this, &TFrmConexion::btnFileMenuCloseClick);
    // textEdited is sent for typing and not for setText(), so filling the boxes from the settings
    // does not run this.
    for (TTxt *t : {txthost, txtpuerto, txtbase})
        connect(t, &QLineEdit::textEdited, this, [this] {
            if (itemIndex() == 1)
                muestraDestino();
        });
    // Only "Red (Lan)" takes them; they stay in place so that the window
    // does not jump when the type changes.
    for (QWidget *w : std::initializer_list<QWidget *>{LblPuerto, txtpuerto, LblBase, txtbase,
                                                       LblUsuario, txtusuario})
        w->setEnabled(false);
}

// Qt keeps named connections in a list of its own that outlives the window, so the test's entry
// must be taken out here.
TFrmConexion::~TFrmConexion()
{
    cierraPrueba();
}

// Gives -1 while no type is chosen.
int TFrmConexion::itemIndex() const
{
    return grupoConexion->checkedId();
}

void TFrmConexion::setItemIndex(int indice)
{
    fijaIndice(grupoConexion, indice);
}

// The false asks for the connection without opening it; otherwise the question itself could
// connect. contains() goes first because Qt knows nothing of the name until a test has run.
bool TFrmConexion::conexionAbierta() const
{
    return QSqlDatabase::contains(m_nombreCx) && QSqlDatabase::database(m_nombreCx, false).isOpen();
}

// Can be called at any time, also twice in a row: without a connection of that name it does
// nothing.
void TFrmConexion::cierraPrueba()
{
    if (!QSqlDatabase::contains(m_nombreCx))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_nombreCx, false);
        if (db.isOpen())
            db.close();
    }
    // The handle above lives in its own block because Qt wants no QSqlDatabase copy left when the
    // name is removed; with one alive it warns that the connection is still in use.
    QSqlDatabase::removeDatabase(m_nombreCx);
}

// The test, its password prompt and the save all read the account here, so they agree on its
// spelling: " ana " becomes "ANA".
QString TFrmConexion::usuario() const
{
    return txtusuario->text().trimmed().toUpper();
}

void TFrmConexion::muestraMotivo(const QString &motivo)
{
    LblMotivo->setText(motivo);
}

// Shows what is typed, unchecked, and leaves the fields alone; those change in tomaRed().
void TFrmConexion::muestraDestino()
{
    LblDestino->setText(QStringLiteral("Puerto %1 · Base en el servidor: %2")
                            .arg(txtpuerto->text().trimmed(), txtbase->text().trimmed()));
}

// Returns an empty text when the boxes are good, else the message for the first one that fails, in
// the order host, port, base. The user is not checked here: the test demands one, the save accepts
// it empty.
QString TFrmConexion::tomaRed()
{
    const QString host = txthost->text().trimmed();
    bool ok = false;
    // An empty box gives ok = false and a port of 0, and so ends in the message about the range.
    const int puerto = txtpuerto->text().trimmed().toInt(&ok);
    const QString base = txtbase->text().trimmed();
    if (host.isEmpty())
        return QStringLiteral("Escriba la dirección (IP o nombre) de la PC servidora.");
    if (!ok || puerto < 1 || puerto > 65535)
        return QStringLiteral("El puerto debe ser un número de 1 a 65535 (el de Firebird es "
                              "3050).");
    if (base.isEmpty())
        return QStringLiteral("Escriba la base en el servidor: su alias (virko) o su ruta en la "
                              "PC servidora.");
    // Firebird's client takes "host/port:path" apart at these characters.
    static const QRegularExpression rara(QStringLiteral("[/:\\s\"';]"));
    // "servidor1" passes; "servidor1/3051" does not, since the port has its own box and a second
    // one would break the string apart in the wrong place.
    if (host.contains(rara))
        return QStringLiteral("La dirección de la PC servidora no puede llevar espacios, "
                              "comillas, \"/\", \":\" ni \";\".");
    // The base is checked less strictly than the host, as a path such as C:\datos\virko.fdb needs
    // its colon and may hold spaces.
    if (base.contains(QLatin1Char('\n')) || base.contains(QLatin1Char('"')))
        return QStringLiteral("La base en el servidor no puede llevar comillas dobles.");
    // The fields are assigned after the last check, so a refused entry leaves the three former
    // values together.
    m_servidor = host;
    m_puerto = puerto;
    m_rutaBD = base;
    return {};
}

// Brings the window to the starting state of the chosen type. The tick and the reason of an
// earlier test go first, because they speak of another destination; then come the fields, the port
// and, for the LAN type, the boxes.
void TFrmConexion::RadioGroupConexionClick()
{
    ChkPruebaCx->setChecked(false);
    muestraMotivo({});
    const bool red = itemIndex() == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{LblPuerto, txtpuerto, LblBase, txtbase,
                                                       LblUsuario, txtusuario})
        w->setEnabled(red);
    // What was typed for the LAN is dropped on leaving it; coming back reads the settings again.
    if (!red) {
        txtpuerto->clear();
        txtbase->clear();
        txtusuario->clear();
    }
    switch (itemIndex()) {
    case 0:
        cierraPrueba();
        Lblhost->setText(QStringLiteral("LocalHost (PC) "));
        // An empty server is the mark of the local type: the port is then not read from the
        // settings, and the save writes just the server.
        m_servidor.clear();
        // The name is joined without a separator, so the folder must already end in one.
        m_rutaBD = QDir::toNativeSeparators(Rutas::datos() + QStringLiteral("VIRKOVac.FDB"));
        txthost->setText(m_rutaBD);
        break;
    case 1:
        cierraPrueba();
        Lblhost->setText(QStringLiteral("IP de la Pc Servidor "));
        m_servidor = Configuracion::hostRed();
        m_rutaBD = Configuracion::rutaRed();
        // A PC already set up shows its server, to be checked or changed.
        try {
            // Server and path are replaced together, so one is not paired with the other's
            // default. If destino() throws, the two values read above stay.
            if (const Configuracion::Destino d = Configuracion::destino(); d.remota()) {
                m_servidor = d.servidor;
                m_rutaBD = d.rutaBD;
            }
        } catch (const Fallo &) {
            // A malformed port is reported by the start-up that reads it.
        }
        txthost->setText(m_servidor);
        break;
    case 2:
        cierraPrueba();
        Lblhost->setText(QStringLiteral("Host del Servidor WEB"));
        m_servidor = Configuracion::hostWeb();
        m_rutaBD = Configuracion::rutaWeb();
        txthost->setText(m_servidor);
        break;
    default:
        return;
    }
    // The port and the path on the server come from the settings file;
    // they are what the test uses and the save writes.
    m_puerto = 3050;
    LblDestino->clear();
    // If the port can't be read, the 3050 set above stays, and it is what the window shows and the
    // test uses.
    if (!m_servidor.isEmpty()) {
        try {
            m_puerto = Configuracion::puerto();
        } catch (const Fallo &) {
            // A malformed port is reported by the start-up that reads it.
        }
        LblDestino->setText(
            QStringLiteral("Puerto %1 · Base en el servidor: %2").arg(m_puerto).arg(m_rutaBD));
    }
    // The boxes are filled from the fields, so tomaRed() reads the same destination back when the
    // user changes nothing.
    if (red) {
        txtpuerto->setText(QString::number(m_puerto));
        txtbase->setText(m_rutaBD);
        txtusuario->setText(Configuracion::usuarioServidor().toUpper());
    }
}

// Ticking the box runs the test; unticking it does nothing and leaves a good connection open. The
// tick remains after a success, and each other way out of the test removes it.
void TFrmConexion::ChkPruebaCxClick()
{
    if (!ChkPruebaCx->isChecked())
        return;
    cierraPrueba();
    muestraMotivo({});
    // "Red (Lan)" signs in with what is typed and a password asked now.
    std::optional<Cuenta::Ingreso> cuenta;
    if (itemIndex() == 1) {
        // The boxes and the user are checked before the password is asked, so nobody types one for
        // a test that can't start.
        QString falta = tomaRed();
        if (falta.isEmpty() && usuario().isEmpty())
            falta = QStringLiteral("Escriba el usuario de la cuenta del servidor.");
        if (!falta.isEmpty()) {
            ChkPruebaCx->setChecked(false);
            mensajes().informa(falta);
            return;
        }
        // Only the password is used from the answer; the account is the one in the box. The
        // password goes into this one attempt and is not kept in a field of the window.
        const std::optional<DatosIngreso> r = mensajes().ingreso(
            {QStringLiteral("%1, puerto %2, base %3").arg(m_servidor).arg(m_puerto).arg(m_rutaBD),
             usuario(),
             {},
             true,
             false});
        // A cancelled prompt is no failure: the tick goes and no message is shown.
        if (!r) {
            ChkPruebaCx->setChecked(false);
            return;
        }
        cuenta = Cuenta::Ingreso{usuario(), r->contrasena};
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    QString causa;
    // Only the LAN type passes an account; the others pass a null pointer. isOpen() is read from
    // the temporary handle, which is gone when the statement ends, so cierraPrueba() can remove
    // the connection afterwards.
    const bool ok = TDMcx::abreArchivo(m_nombreCx, m_rutaBD, &error, m_servidor, &causa, m_puerto,
                                       cuenta ? &*cuenta : nullptr)
                        .isOpen();
    if (!ok)
        m_ultimaCausa = causa.isEmpty() ? error : causa;
    // The normal cursor returns before the messages, which wait for the user.
    QApplication::restoreOverrideCursor();
    if (ok) {
        mensajes().informa(QStringLiteral("Conexión exitosa a la BD"));
    } else {
        // A failed attempt can leave its name registered, so it is taken out before the user
        // answers the message.
        cierraPrueba();
        // The box keeps its one text; the window says why beneath it.
        muestraMotivo(m_ultimaCausa);
        mensajes().informa(QStringLiteral("Error al conectar a la BD"));
        ChkPruebaCx->setChecked(false);
    }
}

// No earlier test is required. For the LAN type the boxes are read again, since they may have
// changed after a test, and a refused one stops the save before anything is written.
void TFrmConexion::ButtonGrabaCfgClick()
{
    // Throws when the file can't be written. The local type writes only the
    // empty server: port and path don't apply to the file of this PC.
    if (itemIndex() == 1) {
        if (const QString falta = tomaRed(); !falta.isEmpty()) {
            mensajes().informa(falta);
            return;
        }
    }
    // If the writing throws, the lines below are skipped: the application keeps running and
    // m_terminar stays as it was.
    if (m_servidor.isEmpty())
        Configuracion::guardaServidor(m_servidor);
    else
        Configuracion::guardaDestino(m_servidor, m_puerto, m_rutaBD,
                                     itemIndex() == 1 ? usuario() : QString());
    mensajes().informa(
        QStringLiteral("Se cerrara la aplicación para tomar la nueva configuración"));
    m_terminar = true;
    // exit() tells the event loop to end and returns here; the window is not destroyed by this
    // call.
    QCoreApplication::exit(0);
}

void TFrmConexion::btnFileMenuCloseClick()
{
    // close() may just hide the window, so the test's connection is ended now and does not wait
    // for the destructor.
    cierraPrueba();
    close();
}
