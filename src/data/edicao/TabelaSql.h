#pragma once
// An editable record set over one table: the rows are read once, the current row
// is moved over them, and New/Update/Delete go to the table as parameterised
// statements on the primary key. Table and column names come from the database's
// own catalogue, never from outside text.
#include "data/edicao/FonteRegistros.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariantList>

class TabelaSql : public FonteRegistros {
public:
    // ordem: a column of the table (checked against it); empty keeps the key order.
    TabelaSql(QSqlDatabase db, const QString& tabela, const QStringList& chave, const QString& ordem = {});

    // Reads the rows again; the current row becomes the first.
    void Requery();

    bool Bof() const override;
    bool Eof() const override;
    int RecordCount() const override;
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
    bool editandoNovo() const override { return novo_; }
    void iniciaTransacao() override;
    void confirmaTransacao() override;
    void desfazTransacao() override;
    bool emTransacao() const override { return emTransacao_; }

    // The failure of a statement as the framework's error numbers.
    static ErroRegistro Traduz(const class QSqlError& e);

private:
    int indiceCampo(const QString& campo) const;
    void exigeLinha() const;
    QString condicaoOriginal(QVariantList& valores) const;
    bool linhaExiste() const;

    QSqlDatabase db_;
    QString tabela_;
    QStringList colunas_;
    QStringList chave_;
    QString ordem_;
    QList<QVariantList> linhas_;
    int pos_ = 0;  // -1 before the first row (BOF), linhas_.size() past the last (EOF)
    bool novo_ = false;
    bool alterado_ = false;
    QVariantList pendente_;
    bool emTransacao_ = false;
    QList<QVariantList> copiaLinhas_;
    int copiaPos_ = 0;
};
