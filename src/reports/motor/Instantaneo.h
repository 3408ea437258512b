#pragma once
// The snapshot: each data set read once into columns of the fields the layout uses.
#include "Formula.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace motor {

struct Coluna {
    QString nome;                 // upper case
    Valor::Tipo tipo = Valor::Nulo;
    std::vector<double> numeros;  // Numero, Logico
    std::vector<qint64> datas;    // DataHora
    std::vector<QString> textos;  // Texto
    std::vector<bool> nulos;
    Valor valor(qint64 linha) const;
    void acrescenta(const QVariant& v);
    void acrescenta(Valor x);
};

struct TabelaInstantaneo {
    QString alias;
    qint64 linhas = 0;
    std::vector<Coluna> colunas;
    int coluna(const QString& nome) const;  // −1 when none
};

struct Instantaneo {
    std::vector<TabelaInstantaneo> tabelas;  // one per data set of the layout, in order
};

}  // namespace motor
