#pragma once
// The grid tools on a data window whose grid is the Tarrow control gGrid: GradeDados over
// the control's members and the window's Recordset, so sorting, hiding, totals, export,
// listing and search work on it as on GradeTabela.
#include "data/edicao/GradeDados.h"

class gGrid;

class GradeGGrid : public GradeDados
{
public:
    GradeGGrid(gGrid& grade, Recordset* rs) : grade_(grade), rs_(rs) {}

    int ContaColunas() const override;
    ColunaGrade Coluna(int indice) const override;
    void DefineVisivel(int indice, bool visivel) override;
    void DefineTitulo(int indice, const QString& titulo) override;
    void DefineLargura(int indice, int largura) override;
    int SelStartCol() const override;
    int SelEndCol() const override;
    void DefineSelecaoColunas(int inicio, int fim) override;
    QList<Recordset::Bookmark> SelBookmarks() const override;
    void Scroll(int colunas, int linhas) override;
    Recordset* Dados() override { return rs_; }
    void Religa() override;
    void MostraAtual() override;
    void RepintaAtual() override;

    gGrid& grade() { return grade_; }

private:
    gGrid& grade_;
    Recordset* rs_;
    bool mostrando_ = false;
};
