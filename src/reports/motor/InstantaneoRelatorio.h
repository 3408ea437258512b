#pragma once
// The snapshot: each data set read once into columns of the fields the layout uses.
#include "ArmazemLinhas.h"
#include "Formula.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <type_traits>
#include <vector>

namespace motor {

// Values in blocks of a fixed size, kept by the rows' store (ArmazemLinhas.h): appending
// never moves or copies what is stored, and past the store's ceiling the blocks read least
// recently wait in its temporary file.
template <typename T>
class Blocos : public SerieBlocos {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);

public:
    static constexpr int kBits = 15;
    static constexpr size_t kBloco = size_t(1) << kBits;  // values a block
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T operator[](size_t i) const { return reinterpret_cast<const T*>(le(i >> kBits))[i & (kBloco - 1)]; }
    T back() const { return (*this)[n_ - 1]; }
    void push_back(T v)
    {
        *reinterpret_cast<T*>(espaco(n_ & (kBloco - 1), sizeof(T), kBloco, 0)) = v;
        if ((++n_ & (kBloco - 1)) == 0)
            completa(kBloco * sizeof(T));
    }
    void emplace_back() { push_back(T{}); }
    void resize(size_t n)
    {
        while (n_ < n)
            push_back(T{});
    }

private:
    size_t n_ = 0;
};

// Numbers in blocks of Blocos' size. A block keeps whole hundredths in 32 bits while each
// of its values is one exactly (the stored hundredths divided by 100 give the double back,
// bit for bit), which the report rows' values, cut to two decimals, are; from the first
// value that is not, the block keeps doubles. What is read is always the double appended.
class BlocosNumeros : public SerieBlocos {
public:
    static constexpr int kBits = 15;
    static constexpr size_t kBloco = size_t(1) << kBits;
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    double operator[](size_t i) const
    {
        const char* b = le(i >> kBits);
        const size_t j = i & (kBloco - 1);
        return tipoLido() == kReais ? reinterpret_cast<const double*>(b)[j]
                                    : double(reinterpret_cast<const qint32*>(b)[j]) / 100.0;
    }
    void push_back(double v);
    void resize(size_t n)
    {
        while (n_ < n)
            push_back(0);
    }

private:
    enum : quint8 { kCentesimos = 0, kReais = 1 };
    void converte(size_t j);
    void avanca()
    {
        if ((++n_ & (kBloco - 1)) == 0)
            completa(kBloco * (tipoUltimo_ == kReais ? sizeof(double) : sizeof(qint32)));
    }
    size_t n_ = 0;
    quint8 tipoUltimo_ = kCentesimos;
};

// One flag a row, packed, in blocks of as many rows as the values' blocks.
class BitsNulos : public SerieBlocos {
public:
    static constexpr size_t kPalavras = BlocosNumeros::kBloco / 64;  // words a block
    size_t size() const { return n_; }
    bool operator[](size_t i) const
    {
        const size_t p = i >> 6;
        return (reinterpret_cast<const quint64*>(le(p / kPalavras))[p % kPalavras] >> (i & 63)) & 1u;
    }
    bool back() const { return (*this)[n_ - 1]; }
    void push_back(bool b)
    {
        const size_t p = (n_ >> 6) % kPalavras;
        quint64* w;
        if ((n_ & 63) == 0) {
            w = reinterpret_cast<quint64*>(espaco(p, sizeof(quint64), kPalavras, 0));
            *w = 0;
        } else {
            w = reinterpret_cast<quint64*>(ultimo()) + p;
        }
        if (b)
            *w |= quint64(1) << (n_ & 63);
        if ((++n_ & (kPalavras * 64 - 1)) == 0)
            completa(kPalavras * sizeof(quint64));
    }

private:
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
    bool falhou() const { return indices_.falhou(); }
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
    // A block of the column could not go to the rows' temporary file or come back from it
    // (ArmazemLinhas::ultimaFalha says why): the column is not to be reported.
    bool falhou() const { return numeros.falhou() || datas.falhou() || textos.falhou() || nulos.falhou(); }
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
