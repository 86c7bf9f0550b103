// libFuzzer target: the reader and the checker of the CSV import, on any
// bytes, with the catalogue given as data (no database). It must never
// crash, and what it reports must hold together.

#include "core/interchange/importacsv.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace ImportaCsv;

namespace
{

const Catalogo &catalogo()
{
    static const Catalogo c = [] {
        Catalogo k;
        for (int m = 1; m <= 12; ++m)
            k.meses.insert(QByteArray::number(m).rightJustified(2, '0'));
        k.anios = {QStringLiteral("2024"), QStringLiteral("2025")};
        k.busca = [](const QString &clues) -> std::optional<Claves> {
            if (clues.startsWith(QStringLiteral("GR")))
                return Claves{QStringLiteral("01"), QStringLiteral("050")};
            return std::nullopt;
        };
        return k;
    }();
    return c;
}

void exige(bool condicion)
{
    if (!condicion)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tamano)
{
    const Archivo archivo(QByteArray(reinterpret_cast<const char *>(datos), qsizetype(tamano)));
    const Revision r = revisa(archivo, catalogo());

    exige(r.registros == archivo.registros());
    switch (r.falla) {
    case Falla::Ninguna:
        exige(r.tabla && r.porBloque > 0 && r.unidades * r.porBloque == r.registros);
        exige(r.claves.size() >= r.fueraDeCatalogo.size());
        // What the writer reads of a sound file: five fields, counts of
        // digits and at most one point.
        for (qsizetype i = 0; i < r.registros; ++i) {
            Archivo::Registro reg;
            archivo.lee(i, reg);
            exige(reg.campos >= 5 && !reg.comillasAbiertas && reg.campo[2].size() <= 10);
            for (const char c : reg.campo[2])
                exige((c >= '0' && c <= '9') || c == '.');
        }
        break;
    case Falla::SinRegistros:
        exige(archivo.vacio());
        break;
    case Falla::NoEsVacunacion:
        exige(!r.tabla && r.linea >= 1);
        break;
    case Falla::Linea:
    case Falla::Incongruente:
        exige(r.tabla && r.registro >= 0 && r.registro < r.registros && r.linea >= 1);
        exige(!r.mensaje.isEmpty());
        break;
    }
    // The grid's reading of the first lines.
    for (qsizetype i = 0; i < archivo.registros() && i < 64; ++i) {
        const QStringList campos = archivo.campos(i);
        exige(campos.size() == archivo.numeroCampos(i));
        exige(archivo.linea(i) >= 1);
    }
    return 0;
}
