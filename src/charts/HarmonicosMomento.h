#pragma once
// The momentary harmonic chart apart from its widgets: which bars a model shows, the
// values of one CH row, the fixed scale, and the rows of a period browsed one at a time.
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <vector>

namespace harmonicosMomento {

// What the model offers: voltage harmonics or not, and the highest odd order.
struct Modelo {
    int fases = 3;       // DET_EQUIP.FASE (3 or other)
    bool tensao = true;
    int ordemMax = 49;
};
Modelo ModeloDe(const QString& ref, int fase, int protocolo);

// One bar set: its caption and the CH columns it reads, row "Tot" first.
struct Coluna {
    QString rotulo;
    QStringList campos;
};
// The row captions: "Tot", then 3, 5, … up to the highest order.
QStringList Linhas(const Modelo& m);
// Currents first, then voltages; a phase whose flag in vFases is not "1" is left out.
std::vector<Coluna> Colunas(const Modelo& m, const QString& vFases);

// Top of the fixed scale: the first of 5, 10, 20, … 100 not below the largest value,
// or the largest value itself above 100.
double TopoEixo(double maior);

// The navigator's caption: " dd/mm/yyyy hh:mm:ss  (n/total)".
QString Legenda(const QDateTime& data, int posicao, int total);

// The period's CH rows of one equipment: their keys are read once; each move reads
// only the row it lands on.
class Navegador {
public:
    // Reads the keys of the period; false when the query failed. cliente empty: any.
    bool consulta(const QSqlDatabase& db, qint32 codEquip, const QString& cliente, const QDateTime& inicio,
                  const QDateTime& fim);
    void limpa();

    int total() const { return int(datas_.size()); }
    int posicao() const { return pos_ + 1; }  // 1-based; 0 without rows
    bool noInicio() const { return pos_ <= 0; }
    bool noFim() const { return pos_ >= total() - 1; }
    QDateTime data() const { return pos_ >= 0 && pos_ < total() ? datas_[size_t(pos_)] : QDateTime(); }

    bool primeiro() { return vaiPara(0); }
    bool anterior() { return vaiPara(pos_ - 1); }
    bool proximo() { return vaiPara(pos_ + 1); }
    bool ultimo() { return vaiPara(total() - 1); }
    bool vaiPara(int indice);

    // The values of the current row for the columns given (0 for a missing value),
    // one vector per column, row "Tot" first. False when the row could not be read.
    bool valores(const std::vector<Coluna>& colunas, std::vector<std::vector<double>>& saida);

private:
    QSqlDatabase db_;
    qint32 codEquip_ = 0;
    std::vector<QDateTime> datas_;
    int pos_ = -1;
    QString camposLidos_;
    QSqlQuery linha_;
};

}  // namespace harmonicosMomento
