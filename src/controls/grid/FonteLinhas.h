#pragma once
// Where gGrid takes its rows from: the host's recordset seen through a small interface,
// so the library never links the database layer: the host implements it over its own
// rows or recordset. The grid moves the source while it reads rows and always puts it
// back; it never writes through it.
#include "TarrowExport.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace Tarrow {

// One typed comparison of a field with a value; the filter's conditions are joined by AND.
struct Condicao {
    enum class Operador { Igual, Diferente, Menor, MenorIgual, Maior, MaiorIgual };
    QString campo;
    Operador op = Operador::Igual;
    QVariant valor;
    bool operator==(const Condicao& o) const { return campo == o.campo && op == o.op && valor == o.valor; }
};

class TARROW_EXPORT FonteLinhas {
public:
    using Marca = qint64; // a row's bookmark; stays valid across edits of other rows

    virtual ~FonteLinhas();

    virtual bool Vazio() const = 0; // no row at all
    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual void MoveNext() = 0;
    virtual void MovePrevious() = 0;
    virtual Marca bookmark() const = 0; // -1 at BOF or EOF
    virtual bool IrPara(Marca marca) = 0;

    virtual int ContaCampos() const = 0;
    virtual QString NomeCampo(int i) const = 0;
    virtual int IndiceCampo(const QString& nome) const = 0; // -1 when unknown; any letter case
    virtual QMetaType TipoCampo(int i) const = 0;
    virtual int TamanhoCampo(int i) const = 0;
    virtual QVariant Valor(int i) const = 0;

    // Moves to the next (previous) row meeting every condition, starting at the current
    // row or after it; false (at EOF/BOF) when none does.
    virtual bool Procura(const QList<Condicao>& condicoes, bool paraFrente, bool pulaAtual) = 0;

    QVariant Valor(const QString& nome) const
    {
        const int i = IndiceCampo(nome);
        return i < 0 ? QVariant() : Valor(i);
    }
    bool NoRegistro() const { return !Bof() && !Eof(); }
};

} // namespace Tarrow
