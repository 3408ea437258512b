#pragma once
// A site's database as its meters fill it, written straight through the native writer
// on a database the program's structure script made: every meter registered, its
// 15-minute measurements, an occurrence a day, a harmonic row every two hours, the
// consumption every 15 minutes of the meters that record it, and the weekly batches
// of the portable ones, stored week after week, meter after meter, as weekly
// collections store them. The stored periods are up to date and every index has its
// statistics, as after an upgrade or an "Otimizar".
//
// The meters: the last tenth of the codes (one at least) are portable KM8700R, each
// week at another client (their rows carry its code, a COLETAS row per week); the
// others are fixed KM8530R (no client), and those whose code is a multiple of 3 record
// their consumption (serial ending "D"). Clients "001" to "020" exist, and "099", which
// nothing uses.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace escala {

struct Site {
    int medidores = 100;
    QDate inicio, fim;  // rows from inicio 00:00 to before fim 00:00
};

enum class Medidor { Fixo, FixoComConsumo, Portatil };
Medidor TipoMedidor(int codigo, int medidores);
// The model and the serial each meter is registered with.
QString ModeloMedidor(int codigo, int medidores);
QString SerieMedidor(int codigo, int medidores);
// The client a portable meter serves in the week of `dia`.
QString ClienteDaSemana(int codigo, const QDate& dia);
// The client nothing uses.
QString ClienteSemUso();

struct Linhas {
    qint64 medidas = 0, ch = 0, consumo = 0, coletas = 0;
};

// Fills the tables of a database the structure script has just made (a failure ends
// the program); the rows it wrote.
Linhas Preenche(QSqlDatabase db, const Site& s);

}  // namespace escala
