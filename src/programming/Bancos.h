#pragma once
// Capacitor banks and their step sequences, and the loads of a demand controller.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Programacao {

// The step sequences offered for n banks, in list order (item 1 onwards of cbSeq; item 0
// is "Usuário"). The position in the list is what the device stores, so the order binds.
QStringList SequenciasBancos(int n);

// The position cbSeq takes after its list was rebuilt for n banks (maxBancos: the bank
// count's maximum): the old position when it still exists, else the first sequence when
// n is valid, else none (-1).
int PosicaoAposRecarga(int anterior, int nItens, int n, int maxBancos);

// Raw values of banks 2..n from bank 1 (in kVAr) and the sequence's digits: digit × kVAr ×
// 2, halves to even; a value outside [min, max] leaves that bank as it was (nullopt).
QList<std::optional<int>> ValoresSequencia(const QString& sequencia, float kvarBanco1, int n, int min = 1,
                                           int max = 251);

// One load of the loads grid.
struct Carga {
    int banco = 0;
    int carga = 0;
    int repouso = 30;
    QChar controle = QLatin1Char('D');  // 'D' by demand, 'H' by schedule
    QString hDesligar = QStringLiteral("21:00");
    QString hLigar = QStringLiteral("18:00");
};

// Appends default loads until there are n rows; rows above n stay (hidden by the grid).
void CompletaCargas(QList<Carga>& cargas, int n);

// A grid row as the operator edited it: load, kW, rest time, control text
// ("Demanda"/"Horário"), switch-off and switch-on times.
struct LinhaCarga {
    int carga = 0;
    int repouso = 0;
    QString controle;
    QString hDesligar;
    QString hLigar;
};
// The number of the message of the first failing check, or 0 when the row is valid.
int ValidaCarga(const LinhaCarga& linha);
// The row as stored: a load by demand keeps the default times.
Carga CargaDaLinha(int banco, const LinhaCarga& linha);

}  // namespace Programacao
