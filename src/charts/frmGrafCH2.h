#pragma once
// "Gráfico - Harmônicos - Momentâneo": the harmonic content of one stored CH row at a
// time as bars, one set per phase of current (and of voltage where the model has it);
// the period's rows are browsed one by one with the navigator under the chart.
#include "HarmonicosMomento.h"
#include "data/edicao/ContratoFormFilho.h"

#include <QWidget>

class QBarCategoryAxis;
class QBarSeries;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QValueAxis;

class frmGrafCH2 : public QWidget, public ContratoFormFilho
{
    Q_OBJECT
public:
    explicit frmGrafCH2(QWidget* pai = nullptr);

    // ContratoFormFilho
    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return QStringLiteral("frmGrafCH2"); }
    bool SalvaFigura(const QString& arquivo) override;

    QChartView* Graf;
    QChart* grafico;
    QBarSeries* barras;
    QBarCategoryAxis* eixoX;
    QValueAxis* eixoY;
    QLabel* Adodc1;  // the navigator's caption
    QToolButton* botPrimeiro;
    QToolButton* botAnterior;
    QToolButton* botProximo;
    QToolButton* botUltimo;
    QComboBox* cbEquip;
    QLabel* lbLocal;
    QDateEdit* DTPick[2];
    QLineEdit* EdBox3;
    QLineEdit* EdBox4;
    QComboBox* cbCliente;
    QComboBox* cbColeta;
    QPushButton* botConfig;
    QToolButton* botExecutar;

    // "SD" no row, "1" drawn, empty while a row is drawn.
    QString Tag;

    void botExecutar_Click();
    void botConfig_Click();
    // Moves the navigator (first, previous, next, last) and redraws the bars.
    void Move(int onde);
    enum { Primeiro, Anterior, Proximo, Ultimo };

    bool eventFilter(QObject* o, QEvent* e) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void carrega();
    void cbEquip_Click();
    void cbCliente_Click();
    void LeColetas();
    void cbColeta_Click();
    void ZeraDatas();
    void AtQuery();
    void seguePeriodo(bool data);
    void PreparaGrafico();
    void MontaGraf();
    void AtualizaNavegador();

    bool carregada_ = false;
    qint32 codEquip_ = 0;
    QString serie_, modelo_, cliente_;
    bool portatil_ = false;
    qint64 duracao_ = 0;  // seconds of the period queried last
    int fase_ = 3;
    harmonicosMomento::Modelo opcoesModelo_;
    std::vector<harmonicosMomento::Coluna> colunas_;
    harmonicosMomento::Navegador nav_;
};
