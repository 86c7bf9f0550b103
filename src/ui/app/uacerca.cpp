/*
 * Builds a frameless window of fixed size with the release notes, a picture and the path of the
 * data folder, and answers its two buttons. The constructor does nearly all the work: it creates
 * the widgets as children of the dialog, places them in layouts and connects the buttons. The
 * notes are compiled into the program and the folder is read once, while the window is built, so a
 * later change of folder does not show in an open window. Neither button touches the database: one
 * closes the window, the other shows a fixed message.
 */
#include "ui/app/uacerca.h"

#include "ui/app/uprincipal.h"
#include "ui/kit/ubanda.h"
#include "ui/kit/umensajes.h"
#include "core/platform/configuracion.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The newest version goes first, as a version line, its changes and an empty line. The compiler
// joins the adjacent literals into one string, so a line ends only where "\n" is written: "IMSS "
// and "Bienestar." come out on the same line, and the blank at the end of a split literal keeps
// the words apart.
QString TFrmAcerca::notasDeVersiones()
{
    return QStringLiteral(
        "Notas de Versiones\n"
        "\n"
        "2.4.8.7\n"
        "Se actualiza el catálogo de CLUES para incluir los establecimientos del OPD IMSS "
        "Bienestar. 07 de agosto de 2024\n"
        "\n"
        "2.4.4.27\n"
        "Se modifican las variables de COVID conforme al programa nacional (enero a marzo y "
        "abril a diciembre de 2024).\n"
        "\n"
        "2.4.2.17\n"
        "Se agrega la importación de archivos CSV. 17 de febrero de 2024\n"
        "\n"
        "2.4.2.9\n"
        "Se actualizan las variables de biológicos para 2024. 09 de febrero de 2024\n"
        "\n"
        "2.3.9.4\n"
        "Se actualiza el catálogo de CLUES a julio de 2023.\n"
        "\n"
        "2.2.0.0\n"
        "Se reordenan las variables de captura. 09 de marzo de 2022\n"
        "Se deshabilitan las unidades fuera de operación. 04 de marzo de 2022\n"
        "Variables 2022. 01 de marzo de 2022\n"
        "Se agrega el año 2022 para captura y salidas. 03 de febrero de 2022\n"
        "\n"
        "2.1.0.9\n"
        "Se corrige la salida de datos acumulados para tablas dinámicas y Excel. 26 de octubre "
        "de 2021\n"
        "\n"
        "2.1.0.8\n"
        "Variables de influenza de inicio de 2022 para el último trimestre de 2021. 11 de "
        "octubre de 2021\n"
        "\n"
        "2.1.0.7\n"
        "Correcciones menores. 27 de septiembre de 2021\n"
        "\n"
        "2.1.0.6\n"
        "Se corrigen los datos para tabla dinámica en Excel. 30 de mayo de 2021\n"
        "Se agrega el botón para borrar los datos de una unidad. 25 de mayo de 2021\n"
        "\n"
        "2.1.0.5\n"
        "Se agrega el año 2020 para capturar datos y cerrar SINBA 2020. 26 de marzo de 2021\n"
        "\n"
        "2.1.0.4\n"
        "Se corrige el error de conversión de tipos al generar el CSV. 25 de febrero de 2021\n"
        "\n"
        "2.1.0.3\n"
        "Exportación a CSV con nombres de jurisdicción y municipio para tablas dinámicas. 16 de "
        "febrero de 2021\n"
        "\n"
        "2.1.0.2\n"
        "Se agrega la importación de datos y la salida a Excel. 11 de febrero de 2021\n"
        "\n"
        "2.1.0.1\n"
        "CLUES filtradas por jurisdicción en la captura. 08 de febrero de 2021\n"
        "\n"
        "2.1.0.0\n"
        "Inicio de operación. La programación y el diseño iniciaron el 18 de enero de 2021.\n"
        "Los dos primeros números de la versión corresponden al año 2021; los dos últimos, a "
        "los cambios posteriores.\n"
        "\n"
        "Diseño y desarrollo\n"
        "Departamento de Sistemas de Información en Salud\n"
        "Programa de Vacunación Universal, Servicios Estatales de Salud\n");
}

// Without the system's frame there is no title bar, so PanelTit has to supply the visible title
// and the close button.
TFrmAcerca::TFrmAcerca(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmAcerca"));
    setWindowTitle(QStringLiteral("Acerca "));
    // The size is final from here on, before any layout runs; the width left for the folder's text
    // is worked out from width() further down.
    setFixedSize(648, 472);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // setColor() without a colour group changes the active, inactive and disabled states alike, so
    // the background keeps its tone when the window loses the focus. lighter(170) multiplies the
    // brightness of the selection colour by 1.7.
    pal.setColor(
        QPalette::Window,
        QApplication::palette().color(QPalette::Inactive, QPalette::Highlight).lighter(170));
    setPalette(pal);

    // The call hands back the close button through its last argument, so it must come before the
    // connect() that uses BCBtnSalir.
    PanelTit = creaPanelTitulo(
        this, TFrmPrincipal::nombreProducto() + QStringLiteral(" - Vacunación"),
        {QStringLiteral("BCBtnSalir"), QStringLiteral("Cerrar"), 19, 4, {}, QSize(26, 26)},
        &BCBtnSalir);
    PanelTit->setObjectName(QStringLiteral("PanelTit"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(notasDeVersiones());
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palMemo = pal;
    // The text area takes the window's own background, so the notes look written on the window and
    // not in a box.
    palMemo.setColor(QPalette::Base, pal.color(QPalette::Window));
    Memo1->setPalette(palMemo);
    Memo1->setBackgroundVisible(false);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(QIcon(QStringLiteral(":/iconos/biologico.svg")).pixmap(128, 128));
    Image2->setFixedSize(128, 128);
    // The picture lies over a corner of the notes; without this it would take the clicks and the
    // wheel meant for the text beneath.
    Image2->setAttribute(Qt::WA_TransparentForMouseEvents);

    BtnBD = new QPushButton(QStringLiteral("Inf. BD"), this);
    BtnBD->setObjectName(QStringLiteral("BtnBD"));

    // One line beside the button: a folder too long for it loses its middle,
    // and the tooltip keeps it whole.
    const QString carpeta =
        QStringLiteral("Carpeta de datos: ") + QDir::toNativeSeparators(RutaAplicacion());
    LblCarpeta = new QLabel(this);
    LblCarpeta->setObjectName(QStringLiteral("LblCarpeta"));
    // The 40 pixels cover the two side margins of 8 and leave a reserve for the gap before the
    // button. With a button 80 wide, the text gets 648 - 40 - 80 = 528 pixels before it is
    // shortened.
    const int ancho = width() - 40 - BtnBD->sizeHint().width();
    LblCarpeta->setText(LblCarpeta->fontMetrics().elidedText(carpeta, Qt::ElideMiddle, ancho));
    LblCarpeta->setToolTip(carpeta);
    LblCarpeta->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored keeps the text's length out of the layout's sums, so a long path can't push the
    // button aside.
    LblCarpeta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *texto = new QGridLayout;
    texto->setContentsMargins(8, 8, 8, 8);
    // The notes span rows 0 and 1 in both columns, and the picture shares cell (1, 1) with them.
    // It is drawn on top because it was created after the notes.
    texto->addWidget(Memo1, 0, 0, 2, 2);
    texto->addWidget(Image2, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    auto *pie = new QHBoxLayout;
    pie->addWidget(LblCarpeta, 1);
    pie->addWidget(BtnBD);
    texto->addLayout(pie, 2, 0, 1, 2);
    // Row 0 takes the spare height, which keeps row 1 as low as the picture and the picture in the
    // bottom corner.
    texto->setRowStretch(0, 1);
    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->addWidget(PanelTit);
    columna->addLayout(texto);

    connect(BCBtnSalir, &QToolButton::clicked, this, &TFrmAcerca::BCBtnSalirClick);
    conecta(BtnBD, &QPushButton::clicked, this, &TFrmAcerca::BtnBDClick);
}

void TFrmAcerca::BCBtnSalirClick()
{
    close();
}

// The date is part of the text and is not read from a connection, so it has to be edited by hand
// when the database changes.
void TFrmAcerca::BtnBDClick()
{
    mensajes().informa(QStringLiteral("Sistema propiedad de los Servicios Estatales de Salud.\n"
                                      "Uso exclusivo del Programa de Vacunación Universal.\n"
                                      "Soporte: Departamento de Sistemas de Información en Salud.\n"
                                      "\n"
                                      "Versión de BD: 12 agosto de 2024"));
}
