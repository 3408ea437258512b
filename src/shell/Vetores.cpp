#include "Vetores.h"

#include "Conversoes.h"

namespace {
bool ehLista(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}
}  // namespace

qint32 LimiteVetor(const QVariantList& vetor, int) { return qint32(vetor.size()) - 1; }

qint32 LimiteVetor(const QVariant& vetor, int dimensao)
{
    return ehLista(vetor) ? LimiteVetor(vetor.toList(), dimensao) : -1;
}

void AdicionaVetor(QVariantList& vetor, const QVariant& valor) { vetor.append(valor); }

void InsereVetor(QVariantList& vetor, int indice, const QVariant& valor)
{
    if (vetor.isEmpty()) {
        if (indice == 0) vetor.append(valor);
        return;
    }
    if (indice < 0 || indice >= vetor.size()) return;
    vetor.insert(indice, valor);
}

void RemoveVetor(QVariantList& vetor, int indice)
{
    if (indice < 0 || indice >= vetor.size()) return;
    vetor.removeAt(indice);
}

void OrdenaVetor(QVariantList& vetor)
{
    for (qsizetype j = 0; j < vetor.size(); ++j) {
        QVariant t = vetor[j];
        for (qsizetype i = j + 1; i < vetor.size(); ++i) {
            // A comparison with null is never "less": no exchange, as in the original.
            if (EhNulo(vetor[i]) || EhNulo(t)) continue;
            const auto c = ComparaValores(vetor[i], t);
            if (!c) return;
            if (*c < 0) {
                vetor[j] = vetor[i];
                vetor[i] = t;
                t = vetor[j];
            }
        }
    }
}

qint32 IndiceVetor(const QVariantList& vetor, const QVariant& valor)
{
    for (qsizetype i = 0; i < vetor.size(); ++i) {
        const auto c = ComparaValores(vetor[i], valor);
        if (c && *c == 0) return qint32(i);
    }
    return -1;
}

qint32 IndiceVetor(const QVariant& vetor, const QVariant& valor)
{
    return ehLista(vetor) ? IndiceVetor(vetor.toList(), valor) : -1;
}

qint32 IndicePrefixo(const QVariantList& vetor, const QString& texto)
{
    for (qsizetype i = 0; i < vetor.size(); ++i)
        if (TextoDe(vetor[i]).left(texto.size()) == texto) return qint32(i);
    return -1;
}
