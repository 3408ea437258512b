#pragma once
// A data window's Recordset as the record set the framework works on. A rollback
// reads the rows again, so that a row written inside the failed transaction does
// not stay in the window.
#include "data/edicao/FonteRegistros.h"

#include <QSqlDatabase>
#include <QVariantList>

class Recordset;

class RegistrosRecordset : public FonteRegistros {
public:
    // parametros: the values the recordset was opened with (to read it again).
    RegistrosRecordset(Recordset& r, QSqlDatabase db, QVariantList parametros = {});

    bool Bof() const override;
    bool Eof() const override;
    int RecordCount() const override;
    Contagem ContagemConhecida() const override;
    int AbsolutePosition() const override;
    void MoveFirst() override;
    void MovePrevious() override;
    void MoveNext() override;
    void MoveLast() override;
    void Move0() override;
    QStringList campos() const override;
    QVariant valor(const QString& campo) const override;
    void defineValor(const QString& campo, const QVariant& v) override;
    void AddNew() override;
    void Update() override;
    void CancelBatch() override;
    void Delete() override;
    bool editandoNovo() const override;
    QString filtro() const override;
    void iniciaTransacao() override;
    void confirmaTransacao() override;
    void desfazTransacao() override;
    bool emTransacao() const override { return emTransacao_; }

private:
    void exigeLinha() const;
    ErroRegistro falha() const;

    Recordset& r_;
    QSqlDatabase db_;
    QVariantList parametros_;
    bool emTransacao_ = false;
    bool escreveu_ = false;  // a row was written or deleted in the open transaction
};
