#pragma once
// The pop-up under a gMask: a month calendar (mode 0), or the lookup list as a list box
// (mode 1, host-kept entries) or as a grid over the control's list source (mode 2).
#include "Calendario.h"
#include "FennickExport.h"
#include "FonteLista.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

class gMask;
class QListWidget;
class QTableView;
class QLabel;

// Rows of the list source read a page at a time as the grid shows them.
class FENNICK_EXPORT ModeloLista : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Pagina = 100;
    ModeloLista(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void define(std::shared_ptr<FonteLista> fonte, const QStringList& colunas);
    void recarrega();
    int rowCount(const QModelIndex& = {}) const override { return m_total; }
    int columnCount(const QModelIndex& = {}) const override { return int(m_colunas.size()); }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int s, Qt::Orientation o, int role) const override;
    LinhaLista linha(int i) const;
    // Row whose column holds the value, or that the source finds for the prefix; -1 when none.
    int linhaComValor(const QString& campo, const QVariant& valor);
    int linhaComPrefixo(const QString& campo, const QString& prefixo);

private:
    int posicaoDaLinha(const LinhaLista& alvo);
    std::shared_ptr<FonteLista> m_fonte;
    QStringList m_colunas;
    mutable QHash<int, QList<LinhaLista>> m_paginas;
    int m_total = 0;
    LinhaLista m_dica; // the last row found, at m_posDica: later searches count from it
    int m_posDica = -1;
};

class FENNICK_EXPORT frmCalend : public QWidget {
    Q_OBJECT
public:
    explicit frmCalend(gMask* dono);

    void IniciaCale(int OqMostrar);
    void PintaCalendario(int qMes, int qAno);
    void Descarrega(gMask* Ct);
    bool EncheLstRs(gMask* Ct);
    void AcertaTmCol();
    void PegaSelecao(bool DescarregaCt);
    void Remonta();
    void PoeItem(int QI);

    int grdCount = 0;
    // Cell of the month page (row 0..7, column 0..6) in window pixels.
    QRect celula(int linha, int coluna) const;
    QTableView* grade() const { return m_grade; }
    QListWidget* lista() const { return m_lista; }
    ModeloLista* modelo() const { return m_modelo; }
    void MostraBusca(const QString& busca);
    void EscondeBusca();
    void alturaPorLinhas(int n, int largura);
    void desligaDono() { m_dono = nullptr; } // the owner is going away

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void escolheDia(int dia);
    void medeCelulas();

    QPointer<gMask> m_dono;
    int m_modo = -1;
    MesCalendario m_mes{1, 2000};
    int m_H = 16, m_W = 20;
    int m_botaoPressionado = -1;
    QTableView* m_grade = nullptr;
    QListWidget* m_lista = nullptr;
    ModeloLista* m_modelo = nullptr;
    QLabel* m_txtSele = nullptr;
    QLabel* m_labMouse = nullptr; // resize grip of the list
    bool m_arrastando = false;
    // a column's border dragged in the grid's rows: the column, the press's x, its width then
    int m_colArrasto = -1, m_xCol = 0, m_larguraCol = 0;
    int colunaNaBorda(int x) const;
    int m_xInicio = 0, m_larguraInicio = 0, m_larguraMinima = 0;
    bool m_aplicando = false;
    bool m_teclouNaLista = false; // a key went down in the list box since it opened or since Enter
};
