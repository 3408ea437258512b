#pragma once
// The grid interface over a QTableView, showing a Recordset: the plain data grid of the
// record and query windows.
#include "data/edicao/GradeDados.h"

#include <QAbstractTableModel>
#include <QTableView>

class ModeloRecordset : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloRecordset(QObject* pai = nullptr) : QAbstractTableModel(pai) {}

    void define(Recordset* rs, const QList<ColunaGrade>& colunas);
    void religa();
    void defineTitulo(int coluna, const QString& titulo);
    const QList<ColunaGrade>& colunas() const { return colunas_; }
    Recordset* dados() const { return rs_; }

    int rowCount(const QModelIndex& pai = {}) const override;
    // Paged rows: the view grows as pages are read, until the end or the count is known.
    bool canFetchMore(const QModelIndex& pai) const override;
    void fetchMore(const QModelIndex& pai) override;
    void atualizaLinhas();
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel = Qt::DisplayRole) const override;

    // Moves the recordset to a row of the view (0-based); false when out of range.
    bool posiciona(int linha) const;

private:
    Recordset* rs_ = nullptr;
    QList<ColunaGrade> colunas_;
    QList<int> indices_;
    int linhas_ = 0;
};

class GradeTabela : public QTableView, public GradeDados
{
    Q_OBJECT
public:
    explicit GradeTabela(QWidget* pai = nullptr);

    // Shows the recordset; without columns, one column per field of the recordset.
    void defineDados(Recordset* rs, QList<ColunaGrade> colunas = {});
    static QList<ColunaGrade> ColunasDoRecordset(const Recordset& rs);

    int ContaColunas() const override;
    ColunaGrade Coluna(int indice) const override;
    void DefineVisivel(int indice, bool visivel) override;
    void DefineTitulo(int indice, const QString& titulo) override;
    void DefineLargura(int indice, int largura) override { setColumnWidth(indice, largura); }
    int SelStartCol() const override { return selInicio_; }
    int SelEndCol() const override { return selFim_; }
    void DefineSelecaoColunas(int inicio, int fim) override;
    QList<Recordset::Bookmark> SelBookmarks() const override;
    void Scroll(int colunas, int linhas) override;
    Recordset* Dados() override { return modelo_.dados(); }
    void Religa() override;
    void MostraAtual() override;
    void RepintaAtual() override { viewport()->update(); }  // cells are read from the recordset

private:
    void selecaoMudou();

    ModeloRecordset modelo_;
    int selInicio_ = -1;
    int selFim_ = -1;
    QList<int> ordemLinhas_;
    // A column as designed is never narrower than its heading (in either language).
    void cabeOTitulo(int indice);
    bool ajustando_ = false;
};
