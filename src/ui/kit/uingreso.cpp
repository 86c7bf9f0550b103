#include "ui/kit/uingreso.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmIngreso::TFrmIngreso(const PideIngreso &pide, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmIngreso"));
    setWindowTitle(QStringLiteral("VIRKOVac"));
    setMinimumWidth(420);

    LblServidor = new QLabel(QStringLiteral("Entrar al servidor %1").arg(pide.servidor), this);
    LblServidor->setObjectName(QStringLiteral("LblServidor"));
    LblServidor->setWordWrap(true);
    QFont negrita = LblServidor->font();
    negrita.setBold(true);
    LblServidor->setFont(negrita);

    TxtUsuario = new QLineEdit(pide.usuario, this);
    TxtUsuario->setObjectName(QStringLiteral("TxtUsuario"));
    TxtUsuario->setMaxLength(31); // a Firebird user name
    TxtUsuario->setReadOnly(pide.soloContrasena);
    TxtContrasena = new QLineEdit(this);
    TxtContrasena->setObjectName(QStringLiteral("TxtContrasena"));
    TxtContrasena->setEchoMode(QLineEdit::Password);
    TxtContrasena->setMaxLength(255);
    LblUsuario = new QLabel(QStringLiteral("Usuario"), this);
    LblUsuario->setBuddy(TxtUsuario);
    LblContrasena = new QLabel(QStringLiteral("Contraseña"), this);
    LblContrasena->setBuddy(TxtContrasena);

    ChkRecordar = new QCheckBox(QStringLiteral("Recordar la contraseña en este equipo"), this);
    ChkRecordar->setObjectName(QStringLiteral("ChkRecordar"));
    ChkRecordar->setVisible(pide.ofreceRecordar && !pide.soloContrasena);

    LblMotivo = new QLabel(pide.motivo, this);
    LblMotivo->setObjectName(QStringLiteral("LblMotivo"));
    LblMotivo->setWordWrap(true);
    LblMotivo->setStyleSheet(QStringLiteral("color: #c00000;"));
    LblMotivo->setVisible(!pide.motivo.isEmpty());

    auto *botones = new QDialogButtonBox(this);
    BtnAceptar = botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setDefault(true);
    BtnCancelar = botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));

    auto *campos = new QFormLayout;
    campos->addRow(LblUsuario, TxtUsuario);
    campos->addRow(LblContrasena, TxtContrasena);
    campos->addRow(QString(), ChkRecordar);
    auto *columna = new QVBoxLayout(this);
    columna->addWidget(LblServidor);
    columna->addLayout(campos);
    columna->addWidget(LblMotivo);
    columna->addWidget(botones);

    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(TxtUsuario, &QLineEdit::textChanged, this, &TFrmIngreso::revisa);
    connect(TxtContrasena, &QLineEdit::textChanged, this, &TFrmIngreso::revisa);
    revisa();
    (pide.usuario.isEmpty() ? TxtUsuario : TxtContrasena)->setFocus();
}

void TFrmIngreso::revisa()
{
    // A server refuses an empty name or password anyway; nothing to send.
    BtnAceptar->setEnabled(!TxtUsuario->text().trimmed().isEmpty() &&
                           !TxtContrasena->text().isEmpty());
}

DatosIngreso TFrmIngreso::datos() const
{
    return {TxtUsuario->text().trimmed(), TxtContrasena->text(),
            !ChkRecordar->isHidden() && ChkRecordar->isChecked()};
}
