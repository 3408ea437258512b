#pragma once
// The snapshot: each data set read once into columns of the fields the layout uses.
#include "Formula.h"

#include <QHash>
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

// Numbers in blocks of Blocos' size. A block keeps whole hundredths in 32 bits while each
// of its values is one exactly (the stored hundredths divided by 100 give the double back,
// bit for bit), which the report rows' values, cut to two decimals, are; from the first
// value that is not, the block keeps doubles. What is read is always the double appended.
class BlocosNumeros {
public:
    static constexpr int kBits = 15;
    static constexpr size_t kBloco = size_t(1) << kBits;
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    double operator[](size_t i) const
    {
        const Bloco& b = blocos_[i >> kBits];
        const size_t j = i & (kBloco - 1);
        return b.emReais ? b.reais[j] : double(b.centesimos[j]) / 100.0;
    }
    void push_back(double v);
    void resize(size_t n)
    {
        while (n_ < n)
            push_back(0);
    }

private:
    struct Bloco {
        bool emReais = false;
        std::vector<qint32> centesimos;
        std::vector<double> reais;
    };
    std::vector<Bloco> blocos_;
    size_t n_ = 0;
};

// One flag a row, packed.
class BitsNulos {
public:
    size_t size() const { return n_; }
    bool operator[](size_t i) const { return (palavras_[i >> 6] >> (i & 63)) & 1u; }
    bool back() const { return (*this)[n_ - 1]; }
    void push_back(bool b)
    {
        if ((n_ & 63) == 0)
            palavras_.push_back(0);
        if (b)
            palavras_.back() |= quint64(1) << (n_ & 63);
        ++n_;
    }

private:
    std::vector<quint64> palavras_;
    size_t n_ = 0;
};

// Texts as an index a row into the column's distinct texts (a column of codes and client
// batches repeats a handful of texts over a year of rows).
class BlocosTextos {
public:
    size_t size() const { return indices_.size(); }
    bool empty() const { return indices_.empty(); }
    const QString& operator[](size_t i) const { return distintos_[indices_[i]]; }
    const QString& back() const { return distintos_[indices_.back()]; }
    void push_back(QString s);
    void emplace_back() { push_back(QString()); }
    // The row before's text again.
    void repeteUltimo() { indices_.push_back(indices_.back()); }
    void resize(size_t n)
    {
        while (size() < n)
            emplace_back();
    }

private:
    Blocos<quint32> indices_;
    std::vector<QString> distintos_;
    QHash<QString, quint32> posicao_;
};

// One column of a data set. The first value that is not Null fixes its kind; the values of
// that kind are kept in the vector of the kind, one per row (Null rows hold a zero there).
struct Coluna {
    QString nome;                 // upper case
    Valor::Tipo tipo = Valor::Nulo;
    BlocosNumeros numeros;  // Numero, Logico
    Blocos<qint64> datas;   // DataHora
    BlocosTextos textos;    // Texto
    BitsNulos nulos;        // set where Null; one per row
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
        textos.repeteUltimo();
        nulos.push_back(0);
    }
    // A text equal to the row before's shares its storage.
    void acrescentaTexto(QString&& s)
    {
        if (!textos.empty() && !nulos.back() && textos.back() == s)
            textos.repeteUltimo();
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
