#pragma once
// Inside the store of unit-months: the statements of one table and the
// values each write binds, shared by the writes of a window and the batches.

#include "core/firebird/escrituraespera.h"
#include "core/model/almacenunidades.h"

#include <stdexcept>

namespace AlmacenInterno
{

// The values of the insert, in the table's written order. FECMOD goes as
// its text to the millisecond, which the engine stores exactly.
inline QStringList valores(const Tabla &tabla, const Filas::Fila &fila)
{
    // A short list would silently write NULLs into the missing columns.
    if (fila.conteos.size() != tabla.conteos().size())
        throw std::invalid_argument("número de conteos distinto al del conjunto");
    QStringList v{fila.idUnidad, fila.clues, fila.js, fila.mpo, fila.mes, fila.annio};
    v += fila.conteos;
    v << fila.modificado
      << (fila.fecmod.isValid() ? fila.fecmod.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                : QString());
    return v;
}

inline QStringList valoresActualiza(const Tabla &tabla, const Filas::Fila &fila)
{
    QStringList v = valores(tabla, fila).mid(1);
    v << fila.idUnidad;
    return v;
}

} // namespace AlmacenInterno

struct AlmacenUnidades::Sentencias {
    explicit Sentencias(const Tabla &t);
    void olvida()
    {
        for (SentenciaEspera *s :
             {&inserta, &actualiza, &actualizaVersion, &borra, &borraVersion, &reemplazo})
            s->olvida();
    }
    QStringList escritas; // the columns the statements name
    SentenciaEspera inserta;
    SentenciaEspera actualiza;
    SentenciaEspera actualizaVersion;
    SentenciaEspera borra;
    SentenciaEspera borraVersion;
    // The update that makes a stored row what an insert would write: the
    // columns a write does not name go back to their default.
    SentenciaEspera reemplazo;
};

