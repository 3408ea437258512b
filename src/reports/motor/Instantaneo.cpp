/*
 * Holds table data column by column. Each column keeps one flag per row in nulos and, once its
 * kind is known, one entry per row in the list that kind uses, so the same index serves both. Rows
 * are appended through acrescenta, which settles the kind, and read through valor.
 */
#include "Instantaneo.h"

namespace motor {

// A row out of range reads as Null, like an empty cell.
Valor Coluna::valor(qint64 linha) const
{
    if (linha < 0 || linha >= qint64(nulos.size()) || nulos[size_t(linha)])
        return {};
    switch (tipo) {
    case Valor::Numero: return Valor::deNumero(numeros[size_t(linha)]);
    case Valor::Logico: return Valor::deLogico(numeros[size_t(linha)] != 0);
    case Valor::DataHora: return Valor::deDataHora(datas[size_t(linha)]);
    case Valor::Texto: return Valor::deTexto(textos[size_t(linha)]);
    case Valor::Nulo: return {};
    }
    return {};
}

void Coluna::acrescenta(const QVariant& v) { acrescenta(Valor::deVariant(v)); }

void Coluna::acrescenta(Valor x)
{
    const size_t n = nulos.size();
    if (!x.ehNulo() && tipo == Valor::Nulo) {
        // The first value fixes the column's kind; the nulls before it keep their place.
        tipo = x.tipo;
        // After three Nulls, a first number finds numeros resized to three fillers, so its own row
        // 3 lands at index 3.
        if (tipo == Valor::Numero || tipo == Valor::Logico)
            numeros.resize(n);
        else if (tipo == Valor::DataHora)
            datas.resize(n);
        else
            textos.resize(n);
    }
    if (!x.ehNulo() && x.tipo != tipo) {
        // A value of another kind than the column's: converted, or Null when it cannot be.
        if (tipo == Valor::Texto)
            x = Valor::deTexto(TextoValor(x));
        else if ((tipo == Valor::Numero || tipo == Valor::Logico) && x.tipo != Valor::DataHora) {
            bool ok = true;
            // Text needs a decimal point here: "12.5" becomes 12.5, while "12,5" becomes Null.
            const double d = x.tipo == Valor::Texto ? x.texto.toDouble(&ok) : x.numero;
            x = ok ? Valor::deNumero(d) : Valor();
        } else
            x = Valor();
    }
    // A Null also pushes a filler below, keeping the value list as long as nulos.
    nulos.push_back(x.ehNulo() ? 1 : 0);
    switch (tipo) {
    case Valor::Numero:
    case Valor::Logico: numeros.push_back(x.numero); break;
    case Valor::DataHora: datas.push_back(x.msecs); break;
    case Valor::Texto: textos.push_back(std::move(x.texto)); break;
    case Valor::Nulo: break;
    }
}

int TabelaInstantaneo::coluna(const QString& nome) const
{
    for (size_t i = 0; i < colunas.size(); ++i)
        if (colunas[i]->nome.compare(nome, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Coluna& TabelaInstantaneo::novaColuna(const QString& nome, Valor::Tipo tipo)
{
    auto c = std::make_shared<Coluna>();
    c->nome = nome.toUpper();
    c->tipo = tipo;
    // A repeated name is not refused; coluna finds the first.
    colunas.push_back(c);
    return *c;
}

}  // namespace motor
