// The "Historial de cambios" window, headless through the messages seam: one
// row per batch that opens to its entries, the filters, the undo of an
// import's batch after its question, and the export to a workbook.

#include "basedeprueba.h"
#include "escribefilas.h"
#include "leelibro.h"
#include "mensajesguion.h"
#include "vistas.h"

#include "core/model/almacenunidades.h"
#include "core/model/historial.h"
#include "ui/historial/uhistorialcambios.h"
#include "ui/kit/ucontroles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace
{

// Key "03", the date and the other values are fixed, so two rows with the same CLUES differ only
// in primero, and writing the second replaces the first instead of adding to it.
Filas::Fila fila(const QString &clues, const QString &primero)
{
    return filaDePrueba(clues, QStringLiteral("03"), primero, QStringLiteral("1"), QStringLiteral("I"),
                        QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
}

// Writes all the rows through one Lote, so they share a single batch number in the history, and
// returns that number for the tests to build their expected texts.
qint64 escribe(BaseDePrueba &b, const Historial::Origen &o, const QList<Filas::Fila> &filas)
{
    AlmacenUnidades::Lote l(b.almacen(), o);
    for (const Filas::Fila &f : filas)
        l.reemplaza(Tabla::biologicos(), f);
    l.confirma();
    return l.numero();
}

// Joins columns 1 and 4 of each top-level row in display order, giving for instance "1 captura"
// for batch 1, so one comparison checks number, source and order together.
QStringList lotes(const QTreeWidget *t)
{
    QStringList r;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        r << t->topLevelItem(i)->text(1) + QLatin1Char(' ') + t->topLevelItem(i)->text(4);
    return r;
}

} // namespace

class TstUhistorialCambios : public QObject
{
    Q_OBJECT
    std::unique_ptr<BaseDePrueba> base;
    // Batch numbers as the store assigned them; the expected texts use these instead of assuming
    // fixed values.
    qint64 captura = 0, importacion = 0;

private slots:
    // Qt Test runs this before each test, so every one starts from the same two batches. The order
    // matters: the capture stores 5 for GRSSA000110, then the import changes it to 9 and adds
    // GRSSA000120.
    void init()
    {
        base = std::make_unique<BaseDePrueba>();
        captura = escribe(*base, {Historial::kCaptura, {}}, {fila("GRSSA000110", "5")});
        importacion = escribe(*base, {Historial::kImportacion, QStringLiteral("marzo.csv")},
                              {fila("GRSSA000110", "9"), fila("GRSSA000120", "3")});
    }
    void cleanup() { base.reset(); }

    void lotesYEntradas()
    {
        // Declared before the window, so it outlives it and is in place for messages from its
        // constructor onwards.
        MensajesGuion guion;
        TFrmHistorialCambios v;
        // The newest batch comes first, and only the import carries a file name after its source.
        QCOMPARE(lotes(v.TvLotes),
                 (QStringList{QString::number(importacion) + " importación CSV marzo.csv",
                              QString::number(captura) + " captura"}));
        QTreeWidgetItem *i = v.TvLotes->topLevelItem(0);
        QCOMPARE(i->text(5), QStringLiteral("2"));
        QCOMPARE(i->text(6), QStringLiteral("2"));
        // The children are counted after opening the row, so the check also holds if entries are
        // filled in on expansion.
        i->setExpanded(true);
        QCOMPARE(i->childCount(), 2);
        // GRSSA000110 already had a value, so its entry shows old and new; GRSSA000120 was new and
        // reads "alta".
        QCOMPARE(i->child(0)->text(4), QStringLiteral("5 → 9"));
        QCOMPARE(i->child(1)->text(4), QStringLiteral("alta"));
        guardaCaptura(&v, QStringLiteral("historial-cambios"));
        QVERIFY(v.LblDesde->text().startsWith("historial desde "));
        // Filters: the source, and a CLUES with nothing.
        v.CbBOrigen->setCurrentText(Historial::kCaptura);
        v.BtnConsultar->click();
        QCOMPARE(v.TvLotes->topLevelItemCount(), 1);
        v.CbBOrigen->setCurrentIndex(0);
        // Typed in lower case on purpose: it must still find the import, the only batch that
        // touched GRSSA000120.
        v.TxtClues->setText("grssa000120");
        v.BtnConsultar->click();
        QCOMPARE(lotes(v.TvLotes).size(), 1);
        v.TxtClues->setText("GRSSA000999");
        v.BtnConsultar->click();
        QCOMPARE(v.TvLotes->topLevelItemCount(), 0);
        // With no batches listed there is nothing to export.
        QVERIFY(!v.BtnExportar->isEnabled());
        QCOMPARE(guion.verifica(), QString());
    }

    void deshaceTrasPreguntar()
    {
        MensajesGuion guion;
        TFrmHistorialCambios v;
        // A capture can't be undone.
        v.TvLotes->setCurrentItem(v.TvLotes->topLevelItem(1));
        QVERIFY(!v.BtnDeshacer->isEnabled());
        v.TvLotes->setCurrentItem(v.TvLotes->topLevelItem(0));
        QVERIFY(v.BtnDeshacer->isEnabled());
        // Answers are queued before the click, because the question is asked and answered while
        // click() runs.
        guion.responde(MensajesGuion::Boton::No);
        v.BtnDeshacer->click();
        QVERIFY2(guion.ultimo().startsWith(
                     QStringLiteral("¿Deshacer el lote %1 (importación CSV marzo.csv").arg(importacion)),
                 qPrintable(guion.ultimo()));
        // Three writes left two rows, as the import replaced one; answering No must leave both.
        QCOMPARE(base->valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS").toInt(), 2);
        guion.limpia();
        guion.responde(MensajesGuion::Boton::Si);
        v.BtnDeshacer->click();
        QVERIFY2(guion.ultimo().startsWith(QStringLiteral("Lote %1 deshecho").arg(importacion)),
                 qPrintable(guion.ultimo()));
        // Undoing removes the row the import added, while GRSSA000110 stays because it existed
        // before.
        QCOMPARE(base->valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS").toInt(), 1);
        // Listed again: the undo on top, the import marked.
        QCOMPARE(v.TvLotes->topLevelItemCount(), 3);
        // The undo is recorded as a batch of its own, hence three rows, and the import moves down
        // to index 1.
        QVERIFY(v.TvLotes->topLevelItem(0)->text(4).startsWith(Historial::kDeshacer));
        QVERIFY(v.TvLotes->topLevelItem(1)->text(4).contains("deshecho en el lote"));
        QCOMPARE(guion.verifica(), QString());
    }

    void exporta()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("historial.xlsx");
        MensajesGuion guion;
        TFrmHistorialCambios v;
        // Supplies the path the export would otherwise ask the user for.
        guion.respondeArchivo(ruta);
        v.BtnExportar->click();
        QVERIFY2(guion.ultimo().startsWith("Se exportó el historial"), qPrintable(guion.ultimo()));
        QString quejas;
        const QJsonArray filas = leeCeldas(ruta, &quejas);
        QVERIFY2(!filas.isEmpty(), qPrintable(quejas));
        // The heading, the titles and the three entries.
        QCOMPARE(filas.size(), 5);
        QCOMPARE(filas[1].toArray()[9].toString(), QStringLiteral("DE"));
        // The first entry below the titles is the import's change from 5 to 9, with the old value
        // in column 9 and the new one in column 10.
        QCOMPARE(filas[2].toArray()[9].toString(), QStringLiteral("5"));
        QCOMPARE(filas[2].toArray()[10].toString(), QStringLiteral("9"));
        QCOMPARE(guion.verifica(), QString());
    }
};

QTEST_MAIN(TstUhistorialCambios)
#include "tst_uhistorialcambios.moc"
