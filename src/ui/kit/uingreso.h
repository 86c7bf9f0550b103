#pragma once
// The sign-in window of an office server: "Usuario" and "Contraseña", the
// server it signs in to, why it asks again, and whether to keep the
// password in the desktop's password store.

#include "ui/kit/umensajes.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmIngreso : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmIngreso(const PideIngreso &pide, QWidget *parent = nullptr);

    QLabel *LblServidor;
    QLabel *LblUsuario;
    QLineEdit *TxtUsuario;
    QLabel *LblContrasena;
    QLineEdit *TxtContrasena;
    QCheckBox *ChkRecordar;
    QLabel *LblMotivo; // why it asks again, in red
    QPushButton *BtnAceptar;
    QPushButton *BtnCancelar;

    DatosIngreso datos() const;

private:
    void revisa();
};
