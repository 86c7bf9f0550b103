// The CSV import window, driven headless: loading by dialog and by drop,
// the grid, the labels and list while it imports, its messages, one import
// at a time, and a failed import that leaves the database as it was.

#include "apoyoimporta.h"
#include "core/platform/configuracion.h"
#include "core/respaldos/trabajoencurso.h"
#include "eleccion.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ui/interchange/uimportar.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

namespace
{

// Writes the bytes as given and returns the full path. The QFile closes when the function returns,
// so the data is on disk before the window opens it. The name is joined to carpeta() with nothing
// between, so the folder must end in a separator. WriteOnly truncates: a second call with the
// default name in one test overwrites the first file.
QString escribeArchivo(const BaseDePrueba &base, const QByteArray &datos,
                       const QString &nombre = QStringLiteral("carga.csv"))
{
    const QString ruta = base.carpeta() + nombre;
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(datos);
    return ruta;
}

// Plays a drop as Qt delivers it, the drag entering first and then the drop. Both go through
// sendEvent, which returns only after the widget has handled them, so the mime data may live on
// the stack and the load is over when this returns.
void suelta(QWidget *v, const QStringList &rutas)
{
    QMimeData datos;
    QList<QUrl> urls;
    for (const QString &r : rutas)
        urls << QUrl::fromLocalFile(r);
    datos.setUrls(urls);
    QDragEnterEvent entra(QPoint(10, 10), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &entra);
    QDropEvent suelta(QPointF(10, 10), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &suelta);
}

// Message boxes shown, without the file dialogs.
QStringList cajas(const MensajesGuion &g)
{
    QStringList r;
    // Just the Informa and Error entries pass, so an entry of any other kind is dropped too. Tests
    // that must see every entry read registro() or formas() instead.
    for (const MensajesGuion::Registro &m : g.registro())
        if (m.tipo == MensajesGuion::Tipo::Informa || m.tipo == MensajesGuion::Tipo::Error)
            r << m.texto;
    return r;
}

// Reads the headers from the model and not from the header view, so the order is that of the
// model's columns.
QStringList titulos(QTableView *t)
{
    QStringList r;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        r << t->model()->headerData(c, Qt::Horizontal).toString();
    return r;
}

} // namespace

class TstUimportar : public QObject
{
    Q_OBJECT
private slots:
    void inicio_aspecto()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        QCOMPARE(v.windowTitle(), QStringLiteral("VIRKO Vacunación"));
        QCOMPARE(v.size(), QSize(800, 500));
        QVERIFY(v.acceptDrops());
        QCOMPARE(v.Pnltitulo->text(), QStringLiteral("Importación de Datos CSV"));
        QVERIFY(v.BCBtnSalir->isHidden());
        const QList<QPair<QWidget *, QString>> textos{{v.BCButtonCargarDatos, "Cargar Datos"},
                                                      {v.BCButtonProcesar, "Procesar"},
                                                      {v.LblNomArch, "Nombre Archivo"},
                                                      {v.LblTipoVacuna, "Tipo Vacuna"},
                                                      {v.LblUMaSubir, "UM"},
                                                      {v.LblRemplazadas, "Reemplazadas"},
                                                      {v.LblNextClues, "CLUES"},
                                                      {v.LblRegPorc, "%"}};
        for (const auto &[w, texto] : textos)
            QCOMPARE(w->property("text").toString(), texto);
        QVERIFY(v.LblTipoVacuna->font().bold() && v.LblRegPorc->font().bold());
        QVERIFY(v.PBe->isHidden());
        QCOMPARE(v.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(v.DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(recortadosAlMostrar(&v, QStringLiteral("importar")), QString());
    }

    // "Cargar Datos" and a drop load the same way, but for the separator of
    // the name label; a drop of several files loads the first.
    void carga_rejillaYNombre_data()
    {
        QTest::addColumn<bool>("soltado");
        QTest::newRow("Cargar Datos") << false;
        QTest::newRow("dos archivos soltados") << true;
    }
    void carga_rejillaYNombre()
    {
        QFETCH(bool, soltado);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        const QString ruta =
            escribeArchivo(base, bio(kClues1) + bio(kClues2).replace("\r\n", ",x,y\r\n"));
        const QString otra = escribeArchivo(base, "hola\r\n", QStringLiteral("otra.csv"));
        QAbstractItemModelTester probador(v.DBGrid1->model(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
        v.ListBoxClues->addItem(QStringLiteral("de antes"));
        v.PBe->show();
        if (soltado) {
            suelta(&v, {ruta, otra});
        } else {
            guion.respondeArchivo(ruta);
            v.BCButtonCargarDatos->click();
        }
        QCOMPARE(v.DBGrid1->model()->rowCount(), 458);
        QCOMPARE(titulos(v.DBGrid1), (QStringList{"CLUES", "CLAVE", "VALOR", "MES", "AÑO"}));
        QCOMPARE(v.DBGrid1->model()->index(229, 1).data().toString(), QStringLiteral("VBC01"));
        QCOMPARE(v.DBGrid1->model()->index(230, 2).data().toString(), QStringLiteral("1001"));
        QCOMPARE(v.LblNomArch->text(),
                 QDir::toNativeSeparators(ruta) +
                     (soltado ? QStringLiteral("   -   ") : QStringLiteral("\n")) +
                     QStringLiteral("Registros: 458"));
        QCOMPARE(v.ListBoxClues->count(), 0);
        QVERIFY(v.PBe->isHidden());
        QCOMPARE(cajas(guion), QStringList());
        v.show();
        guardaCaptura(&v, QStringLiteral("importar-cargado"));

        // A cancelled dialog leaves no file loaded.
        guion.respondeArchivo(QString());
        v.BCButtonCargarDatos->click();
        QCOMPARE(v.DBGrid1->model()->rowCount(), 0);
        v.BCButtonProcesar->click();
        QCOMPARE(cajas(guion), QStringList{"No hay registros que importar...."});
    }

    // A file that is not a vaccination file is closed; any other fault
    // leaves it loaded with the faulty line selected; nothing is written.
    // Nothing of the file imported before it stays on screen.
    void procesar_fallas_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("um");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("filaElegida"); // -1: the file was closed
        QTest::addColumn<QString>("inicio");  // of the message
        QTest::newRow("encabezado")
            << QByteArray("CLUES,CLAVE,VALOR,MES,AÑO\r\n") + bio(kClues1) << "."
            << "." << -1 << "Archivo no es de Vacunación\nLínea 1";
        QTest::newRow("vacío") << QByteArray() << "."
                               << "." << 0 << "No hay registros que importar....";
        QTest::newRow("una línea menos")
            << quitaLinea(bio(kClues1) + bio(kClues2), 2) << "UM encontradas 1"
            << "." << 1 << "Línea 2, campo 2 (CLAVE)";
        QTest::newRow("bloque incompleto al final")
            << bio(kClues1) + bio(kClues2).split('\n').mid(0, 100).join('\n') + '\n'
            << "UM encontradas 1"
            << "." << 229 << " Datos incongruentes";
        QTest::newRow("influenza con un mes \"3\"")
            << bloque(Tabla::influenza(), kClues1, "3") << "UM encontradas 1"
            << "Tipo de Vacuna: Anti-influenza" << 0 << "Línea 1, campo 4 (MES)";
    }
    void procesar_fallas()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QString, um);
        QFETCH(QString, tipo);
        QFETCH(int, filaElegida);
        QFETCH(QString, inicio);
        BaseDePrueba base;
        filasPrevias(base);
        const QStringList antes = instantanea(base, Tabla::biologicos());
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        // An influenza file imported first.
        suelta(&v, {escribeArchivo(base, bloque(Tabla::influenza(), kClues2),
                                   QStringLiteral("antes.csv"))});
        v.BCButtonProcesar->click();
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("UM CLUES Reemplazadas: 0"));
        guion.limpia();
        suelta(&v, {escribeArchivo(base, archivo)});
        QCOMPARE(v.LblTipoVacuna->text(), QStringLiteral("."));
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("."));
        const int lineas = v.DBGrid1->model()->rowCount();
        v.BCButtonProcesar->click();
        QCOMPARE(guion.registro().size(), 1);
        QCOMPARE(guion.registro().first().tipo, MensajesGuion::Tipo::Informa);
        QVERIFY2(guion.ultimo().startsWith(inicio), qPrintable(guion.ultimo()));
        QCOMPARE(v.LblUMaSubir->text(), um);
        QCOMPARE(v.LblTipoVacuna->text(), tipo);
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("."));
        if (filaElegida < 0) {
            QCOMPARE(v.DBGrid1->model()->rowCount(), 0);
        } else if (lineas > 0) {
            QCOMPARE(v.DBGrid1->model()->rowCount(), lineas);
            QCOMPARE(v.DBGrid1->selectionModel()->selectedRows().value(0).row(), filaElegida);
        }
        QCOMPARE(v.ListBoxClues->count(), 0);
        QCOMPARE(instantanea(base, Tabla::biologicos()), antes);
    }

    void procesar_escribeYMuestraElAvance()
    {
        BaseDePrueba base;
        filasPrevias(base);
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        v.show();
        suelta(&v, {escribeArchivo(base, bio(kClues1) + bio(kFuera) + bio(kClues2))});
        QList<int> posiciones;
        QStringList porcentajes;
        bool siempreOcupado = true;
        connect(v.PBe, &QProgressBar::valueChanged, this, [&](int p) {
            posiciones << p;
            porcentajes << v.LblRegPorc->text();
            siempreOcupado = siempreOcupado && v.ocupado() && !v.BCButtonProcesar->isEnabled();
            // One import at a time: clicks, drops and closing wait.
            v.BCButtonProcesar->click();
            v.BCButtonCargarDatos->click();
            suelta(&v, {QStringLiteral("/no/existe.csv")});
            v.close();
        });
        v.BCButtonProcesar->click();
        QVERIFY(siempreOcupado);
        QVERIFY(v.isVisible());
        QCOMPARE(posiciones, (QList<int>{0, 229, 458, 687}));
        QCOMPARE(porcentajes, (QStringList{"%", "33%", "66%", "100%"}));
        QCOMPARE(v.LblRegPorc->text(), QStringLiteral("100%"));
        QVERIFY(v.PBe->isVisible());
        QCOMPARE(v.LblUMaSubir->text(), QStringLiteral("UM encontradas 3"));
        QCOMPARE(v.LblTipoVacuna->text(), QStringLiteral("Tipo de Vacuna: Biologico"));
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("UM CLUES Reemplazadas: 1"));
        QCOMPARE(v.LblNextClues->text(),
                 QStringLiteral("Reg. Trabajado 229\nDe CLUES: GRIMB000130"));
        QCOMPARE(v.ListBoxClues->count(), 3);
        QVERIFY(v.ListBoxClues->item(1)->text().startsWith(
            QStringLiteral("GRXXX999999-03-2024,GRXXX999999,,,03,2024,0,1001,1002,,")));
        QCOMPARE(v.ListBoxClues->item(2)->text().count(QLatin1Char(',')), 6 + 229 - 1);
        QCOMPARE(v.DBGrid1->model()->rowCount(), 0); // closed: load again for another import
        QVERIFY2(v.LblHistorial->text().startsWith(QStringLiteral("Historial: lote ")),
                 qPrintable(v.LblHistorial->text()));
        QCOMPARE(guion.textos(),
                 QStringList{"Se importaron los datos: 3 unidades-mes escritas (1 reemplazada).\n"
                             "Estas CLUES no están en el catálogo; sus unidades se guardaron sin "
                             "jurisdicción ni municipio y no saldrán en el archivo para SINBA: "
                             "GRXXX999999."});
        QCOMPARE(base.filas("SELECT ID_UNIDAD, TRIM(MODIFICADO) FROM TBL_BIOLOGICOS ORDER BY 1"),
                 (QStringList{"GRIMB000130-03-2024|I", "GRSSA000110-03-2024|I",
                              "GRSSA000110-04-2024|A", "GRXXX999999-03-2024|I"}));
        v.BCButtonProcesar->click();
        QCOMPARE(guion.ultimo(), QStringLiteral("No hay registros que importar...."));

        // A new load clears every result of the previous file.
        suelta(&v, {escribeArchivo(base, bloque(Tabla::influenza(), kClues1))});
        QCOMPARE(v.ListBoxClues->count(), 0);
        for (QLabel *l : {v.LblTipoVacuna, v.LblUMaSubir, v.LblRemplazadas, v.LblNextClues})
            QCOMPARE(l->text(), QStringLiteral("."));
        QCOMPARE(v.LblRegPorc->text(), QStringLiteral("%"));
        QVERIFY(v.PBe->isHidden());
        v.BCButtonProcesar->click();
        QCOMPARE(v.LblTipoVacuna->text(), QStringLiteral("Tipo de Vacuna: Anti-influenza"));
        QCOMPARE(v.LblNextClues->text(),
                 QStringLiteral("Reg. Trabajando 46\nDe CLUES: GRSSA000110"));
        // None replaced is said too.
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("UM CLUES Reemplazadas: 0"));
        QCOMPARE(guion.ultimo(),
                 QStringLiteral("Se importaron los datos: 1 unidad-mes escrita (0 reemplazadas)."));
        // Once written, the record of the job is gone while the window stays open.
        QVERIFY(!QFileInfo::exists(TrabajoEnCurso::ruta()));
        guardaCaptura(&v, QStringLiteral("importar-hecho"));
    }

    // The database refuses a row: the general error handling says so, the
    // list empties, the file stays loaded and the tables are as they were.
    void procesar_errorDeLaBase_nadaEscrito()
    {
        BaseDePrueba base;
        filasPrevias(base);
        base.ejecuta("ALTER TABLE TBL_BIOLOGICOS ADD CONSTRAINT SIN_130 CHECK (CLUES <> "
                     "'GRIMB000130')");
        const QStringList antes = instantanea(base, Tabla::biologicos());
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        suelta(&v, {escribeArchivo(base, bio(kClues1) + bio(kClues2))});
        v.BCButtonProcesar->click();
        QCOMPARE(guion.registro().size(), 1);
        QCOMPARE(guion.registro().first().tipo, MensajesGuion::Tipo::Error);
        QVERIFY2(
            guion.ultimo().startsWith("No se importó nada; la base de datos quedó como estaba.\n"),
            qPrintable(guion.ultimo()));
        QCOMPARE(v.ListBoxClues->count(), 0);
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("."));
        QCOMPARE(v.DBGrid1->model()->rowCount(), 458);
        QVERIFY(!v.ocupado() && v.BCButtonProcesar->isEnabled());
        QCOMPARE(instantanea(base, Tabla::biologicos()), antes);
    }

    // Influenza of months the capture window refuses: the window asks first,
    // No by default; "No" writes nothing and keeps the file loaded.
    void procesar_fueraDeTemporada_pregunta_data()
    {
        QTest::addColumn<bool>("importa");
        QTest::newRow("No") << false;
        QTest::newRow("Sí") << true;
    }
    void procesar_fueraDeTemporada_pregunta()
    {
        QFETCH(bool, importa);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        const Tabla &gripe = Tabla::influenza();
        suelta(&v, {escribeArchivo(base, bloque(gripe, kClues1, "05") + bloque(gripe, kClues2) +
                                             bloque(gripe, kClues2, "05"))});
        guion.responde(importa ? MensajesGuion::Boton::Si : MensajesGuion::Boton::No);
        v.BCButtonProcesar->click();
        QCOMPARE(guion.formas().value(0),
                 QStringLiteral("pregunta||pregunta|Sí/No (No por omisión)|2 unidades-mes de "
                                "influenza son de meses fuera de la temporada (MAYO). ¿Desea "
                                "importarlas?"));
        // Yes goes on to the import and its closing message; No says that
        // nothing was imported.
        QCOMPARE(guion.formas().size(), 2);
        if (!importa)
            QCOMPARE(guion.ultimo(),
                     QStringLiteral("No se importó nada; el archivo sigue cargado."));
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_INFLUENZA").toInt(), importa ? 3 : 0);
        QCOMPARE(v.ListBoxClues->count(), importa ? 3 : 0);
        QCOMPARE(v.DBGrid1->model()->rowCount(), importa ? 0 : 3 * 46);
    }

    // A backup that can't be made (the backup disk is not there): the window
    // asks whether to import without one; "No" writes nothing and says no
    // more, the file stays loaded.
    void procesar_sinRespaldo_pregunta_data()
    {
        QTest::addColumn<bool>("importa");
        QTest::newRow("No") << false;
        QTest::newRow("Sí") << true;
    }
    void procesar_sinRespaldo_pregunta()
    {
        QFETCH(bool, importa);
        BaseDePrueba base(QStringLiteral("[RESPALDOS]\nCarpeta=/no-hay-disco-virko/usb/Respaldos\n"));
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        suelta(&v, {escribeArchivo(base, bio(kClues1) + bio(kClues2))});
        guion.responde(importa);
        v.BCButtonProcesar->click();
        QVERIFY2(guion.formas().value(0).startsWith(QStringLiteral("pregunta|")),
                 qPrintable(guion.formas().value(0)));
        QVERIFY2(guion.formas().value(0).endsWith(
                     QStringLiteral("No se pudo respaldar la base de datos antes de importar:\n\n"
                                    "El disco o la carpeta de respaldos no está: conéctelo o "
                                    "cambie RESPALDOS/Carpeta\n\n¿Importar de todos modos, sin "
                                    "respaldo?")),
                 qPrintable(guion.formas().value(0)));
        QCOMPARE(guion.formas().size(), importa ? 2 : 1);
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS").toInt(), importa ? 2 : 0);
        QCOMPARE(v.DBGrid1->model()->rowCount(), importa ? 0 : 2 * 229);
        QVERIFY(!QFileInfo::exists(TrabajoEnCurso::ruta()));
    }

    // A file in UTF-16 is refused when it is loaded, by dialog or by drop:
    // its bytes never show as lines.
    void cargar_utf16_avisaAlCargar_data()
    {
        QTest::addColumn<bool>("soltado");
        QTest::addColumn<bool>("marca"); // with its byte order mark
        QTest::newRow("Cargar Datos, con marca") << false << true;
        QTest::newRow("soltado, sin marca") << true << false;
    }
    void cargar_utf16_avisaAlCargar()
    {
        QFETCH(bool, soltado);
        QFETCH(bool, marca);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        const QString texto = QString::fromLatin1(bio(kClues1) + bio(kClues2));
        QByteArray bytes = marca ? QByteArray("\xFF\xFE") : QByteArray();
        bytes += QByteArray(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2);
        const QString ruta = escribeArchivo(base, bytes);
        if (soltado) {
            suelta(&v, {ruta});
        } else {
            guion.respondeArchivo(ruta);
            v.BCButtonCargarDatos->click();
        }
        QCOMPARE(cajas(guion), QStringList{ImportaCsv::textoUtf16()});
        QCOMPARE(v.DBGrid1->model()->rowCount(), 0);
        QVERIFY2(v.LblNomArch->text().endsWith(QStringLiteral("Archivo en UTF-16: no se cargó")),
                 qPrintable(v.LblNomArch->text()));
        guion.limpia();
        v.BCButtonProcesar->click();
        QCOMPARE(cajas(guion), QStringList{"No hay registros que importar...."});
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS").toInt(), 0);
    }

    // The file dialog opens in "Envios" the first time, then in the folder
    // the last file came from (by dialog or by drop), in this window and the
    // next one.
    void cargar_carpetaDelDialogo()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        Rutas::aseguraEnvios();
        const auto carpetaVista = [&] {
            for (qsizetype i = guion.registro().size() - 1; i >= 0; --i)
                if (guion.registro().at(i).tipo == MensajesGuion::Tipo::Abrir)
                    return guion.registro().at(i).carpeta;
            return QString();
        };
        QDir(base.carpeta()).mkpath(QStringLiteral("otra"));
        QDir(base.carpeta()).mkpath(QStringLiteral("soltados"));
        const QString otra = escribeArchivo(base, bio(kClues1), QStringLiteral("otra/a.csv"));
        const QString soltado = escribeArchivo(base, bio(kClues2), QStringLiteral("soltados/b.csv"));
        {
            TFrmImportar v(modulosDePrueba());
            guion.respondeArchivo(otra);
            v.BCButtonCargarDatos->click();
            QCOMPARE(QDir(carpetaVista()), QDir(Rutas::envios()));
            guion.respondeArchivo(QString());
            v.BCButtonCargarDatos->click();
            QCOMPARE(QDir(carpetaVista()), QDir(base.carpeta() + "otra"));
            suelta(&v, {soltado});
        }
        TFrmImportar siguiente(modulosDePrueba());
        guion.respondeArchivo(QString());
        siguiente.BCButtonCargarDatos->click();
        QCOMPARE(QDir(carpetaVista()), QDir(base.carpeta() + "soltados"));
        QCOMPARE(guion.verifica(), QString());
    }

    void cargar_archivoIlegible_errorGeneral()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmImportar v(modulosDePrueba());
        suelta(&v, {escribeArchivo(base, bio(kClues1))});
        QVERIFY(v.LblNomArch->text().endsWith(QStringLiteral("Registros: 229")));
        suelta(&v, {base.carpeta() + "Datos"});
        // Nothing of the file loaded before stays on screen.
        QCOMPARE(v.LblNomArch->text(), QStringLiteral("Nombre Archivo"));
        QCOMPARE(guion.registro().size(), 1);
        QCOMPARE(guion.registro().first().tipo, MensajesGuion::Tipo::Error);
        QCOMPARE(guion.ultimo(),
                 QStringLiteral("No se pudo leer el archivo \"%1\": Es una carpeta, "
                                "no un archivo.")
                     .arg(QDir::toNativeSeparators(base.carpeta() + "Datos")));
        QCOMPARE(v.DBGrid1->model()->rowCount(), 0);
    }
};

// Supplies main() with a QApplication. The .moc include has to follow because the Q_OBJECT class
// is declared in this .cpp and not in a header.
QTEST_MAIN(TstUimportar)
#include "tst_uimportar.moc"
