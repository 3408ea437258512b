#pragma once
// The snapshot: each data set read once into columns of the fields the layout uses.
#include "Formula.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace motor {

// Values in blocks of a fixed size: appending never moves or copies what is stored (a
// year of rows grows a column by whole blocks, with no reallocation of the column).
template <typename T>
class Blocos {
public:
    static constexpr int kBits = 15;
    static constexpr size_t kBloco = size_t(1) << kBits;  // values a block
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const T& operator[](size_t i) const { return blocos_[i >> kBits][i & (kBloco - 1)]; }
    T& operator[](size_t i) { return blocos_[i >> kBits][i & (kBloco - 1)]; }
    const T& back() const { return (*this)[n_ - 1]; }
    void push_back(const T& v) { espaco().push_back(v); ++n_; }
    void push_back(T&& v) { espaco().push_back(std::move(v)); ++n_; }
    void emplace_back() { espaco().emplace_back(); ++n_; }
    void resize(size_t n)
    {
        while (n_ < n)
            emplace_back();
    }

private:
    std::vector<T>& espaco()
    {
        if (blocos_.empty() || blocos_.back().size() == kBloco) {
            blocos_.emplace_back();
            // the first block grows as needed (small tables stay small); the others whole
            if (blocos_.size() > 1)
                blocos_.back().reserve(kBloco);
        }
        return blocos_.back();
    }
    std::vector<std::vector<T>> blocos_;
    size_t n_ = 0;
};

// One column of a data set. The first value that is not Null fixes its kind; the values of
// that kind are kept in the vector of the kind, one per row (Null rows hold a zero there).
struct Coluna {
    QString nome;                 // upper case
    Valor::Tipo tipo = Valor::Nulo;
    Blocos<double> numeros;  // Numero, Logico
    Blocos<qint64> datas;    // DataHora
    Blocos<QString> textos;  // Texto
    Blocos<quint8> nulos;    // 1 where Null; one per row
    Valor valor(qint64 linha) const;
    void acrescenta(const QVariant& v);
    void acrescenta(Valor x);
    // Typed appends of a column whose kind is fixed (tipo set before the first row).
    void acrescentaNulo()
    {
        switch (tipo) {  // a null keeps its place in the column's own values
        case Valor::Numero:
        case Valor::Logico: numeros.push_back(0); break;
        case Valor::DataHora: datas.push_back(0); break;
        case Valor::Texto: textos.emplace_back(); break;
        case Valor::Nulo: break;
        }
        nulos.push_back(1);
    }
    void acrescentaNumero(double v)
    {
        numeros.push_back(v);
        nulos.push_back(0);
    }
    void acrescentaData(qint64 msecs)
    {
        datas.push_back(msecs);
        nulos.push_back(0);
    }
    // The row before's text again, sharing its storage (after a text that was not Null).
    void repeteTexto()
    {
        textos.push_back(textos.back());
        nulos.push_back(0);
    }
    // A text equal to the row before's shares its storage.
    void acrescentaTexto(QString&& s)
    {
        if (!textos.empty() && !nulos.back() && textos.back() == s)
            textos.push_back(textos.back());
        else
            textos.push_back(std::move(s));
        nulos.push_back(0);
    }
};
using ColunaPtr = std::shared_ptr<Coluna>;

// The rows of one data set. Columns are shared: a table handed to the report and the
// snapshot taken of it hold the same columns, never copies.
struct TabelaInstantaneo {
    QString alias;
    qint64 linhas = 0;
    std::vector<ColunaPtr> colunas;
    int coluna(const QString& nome) const;  // −1 when none
    // A new empty column at the end, of that kind (Nulo: the first value fixes it).
    Coluna& novaColuna(const QString& nome, Valor::Tipo tipo = Valor::Nulo);
};

struct Instantaneo {
    std::vector<TabelaInstantaneo> tabelas;  // one per data set of the layout, in order
};

}  // namespace motor
