#pragma once
// Routines over one-dimensional arrays of general values (QVariantList, lower bound 0;
// an empty list is an array not yet sized). They never fail.
#include <QString>
#include <QVariant>

// Upper bound; -1 for an empty list or a value that is not a list. Only one dimension
// exists, so the dimension argument is accepted and ignored.
qint32 LimiteVetor(const QVariant& vetor, int dimensao = -1);
qint32 LimiteVetor(const QVariantList& vetor, int dimensao = -1);
void AdicionaVetor(QVariantList& vetor, const QVariant& valor);
// Inserts at an index inside the bounds; an unsized array takes the value as its one
// element at index 0; any other index outside the bounds changes nothing.
void InsereVetor(QVariantList& vetor, int indice, const QVariant& valor);
void RemoveVetor(QVariantList& vetor, int indice);
// Exchange sort, ascending; stops where two elements cannot be compared.
void OrdenaVetor(QVariantList& vetor);
qint32 IndiceVetor(const QVariantList& vetor, const QVariant& valor);
qint32 IndiceVetor(const QVariant& vetor, const QVariant& valor);
qint32 IndicePrefixo(const QVariantList& vetor, const QString& texto);
