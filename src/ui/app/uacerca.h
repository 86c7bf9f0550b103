#pragma once
// About window: the product's title, the release notes and, on request, the
// date of the database version.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFrmAcerca : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAcerca(QWidget *parent = nullptr);

    QLabel *PanelTit;
    QToolButton *BCBtnSalir;
    QPlainTextEdit *Memo1;
    QLabel *Image2;
    QPushButton *BtnBD;
    // Where this installation keeps its database, settings and files
    // (RutaAplicacion): the user's data folder when installed.
    QLabel *LblCarpeta;

    void BCBtnSalirClick();
    void BtnBDClick();

    static QString notasDeVersiones();
};
