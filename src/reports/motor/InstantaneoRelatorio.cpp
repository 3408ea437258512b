#include "InstantaneoRelatorio.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace motor {

void BlocosNumeros::push_back(double v)
{
    const size_t j = n_ & (kBloco - 1);
    if (j == 0 || tipoUltimo_ == kCentesimos) {
        const double c = v * 100.0;
        if (c > -2147483647.0 && c < 2147483647.0) {
            // rounded half away from zero (llround) without a call: the whole part, then
            // the fraction, exact below 2^31, decides the last step
            const qint32 inteira = qint32(c);
            const double fracao = c - double(inteira);
            const qint32 n = inteira + (fracao >= 0.5 ? 1 : 0) - (fracao <= -0.5 ? 1 : 0);
            const double volta = double(n) / 100.0;
            if (std::memcmp(&volta, &v, sizeof v) == 0) {
                *reinterpret_cast<qint32*>(espaco(j, sizeof(qint32), kBloco, kCentesimos)) = n;
                tipoUltimo_ = kCentesimos;
                avanca();
                return;
            }
        }
        // a value that is no whole hundredth: the block keeps doubles from now on
        if (j != 0)
            converte(j);
    }
    *reinterpret_cast<double*>(espaco(j, sizeof(double), kBloco, kReais)) = v;
    tipoUltimo_ = kReais;
    avanca();
}

void BlocosNumeros::converte(size_t j)
{
    // the first block grows as needed (small tables stay small); the others whole
    size_t capacidade = kBloco;
    if (nBlocos() == 1)
        for (capacidade = 16; capacidade < j + 1;)
            capacidade *= 2;
    auto* reais = static_cast<double*>(std::malloc(capacidade * sizeof(double)));
    if (!reais)
        throw std::bad_alloc();
    const qint32* centesimos = reinterpret_cast<const qint32*>(ultimo());
    for (size_t k = 0; k < j; ++k)
        reais[k] = double(centesimos[k]) / 100.0;
    trocaUltimo(reinterpret_cast<char*>(reais), capacidade * sizeof(double), kReais);
}

void BlocosTextos::push_back(QString s)
{
    // past this many distinct texts a column is no column of codes: the rest are kept
    // without looking them up
    constexpr qsizetype kMaxProcurados = 65536;
    auto it = posicao_.constFind(s);
    if (it != posicao_.constEnd()) {
        indices_.push_back(*it);
        return;
    }
    const quint32 i = quint32(distintos_.size());
    if (posicao_.size() < kMaxProcurados)
        posicao_.insert(s, i);
    distintos_.push_back(std::move(s));
    indices_.push_back(i);
}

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
            const double d = x.tipo == Valor::Texto ? x.texto.toDouble(&ok) : x.numero;
            x = ok ? Valor::deNumero(d) : Valor();
        } else
            x = Valor();
    }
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
    colunas.push_back(c);
    return *c;
}

}  // namespace motor
