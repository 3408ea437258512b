#pragma once
// What each report is, in one table: a row per code of the "Relatório" menu with its
// title, what the dialog asks for and offers, the data sets of the range check, the
// question asked before the run, the preparation of its data, its formula texts and its
// layouts. The dialog, the range check and the run read a report's row; no other code
// compares a report code.
//
// A new report is one row in TabelaRelatorios.cpp, its layout(s) in resources/relatorios,
// its preparation (if it has one) beside the others, and a "Relatório" menu item in the
// main window's command table naming the window NomeJanelaRelatorio(code).
#include "FormulasRelatorio.h"
#include "OpcoesRelatorio.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Dialogos;

namespace modRelat {

struct EstadoRelatorio;
class MotorRelatorio;
struct ProgressoRelatorio;

// Prepares a report's data, showing its progress and honouring the cancel request through
// `progresso`: false when it failed or was cancelled (it has told the user).
using Preparacao =
    std::function<bool(EstadoRelatorio& r, MotorRelatorio& motor, const ProgressoRelatorio& progresso)>;
// A question put once the range holds data, before the choices are stored: false
// (Cancel) keeps the dialog as the user left it.
using PerguntaRelatorio = std::function<bool(EstadoRelatorio& r, Dialogos& dialogos)>;

// What the dialog asks for: the range's dates and times, an equipment, the period, the
// client's collection and a chart.
struct PedidosRelatorio {
    bool data = false, hora = false, equip = false, periodo = false, cliente = false, grafico = false;
};

// The tariff panel a cost report shows in place of the options panel.
enum class PainelCusto {
    Nenhum,    // not a cost report
    Eletrico,  // the tariff groups of the electrical energy
    Entrada,   // the volume tariff of the digital input chosen
    Entradas,  // the volume tariffs of the installation's four inputs
};

// A data set the range check hands the layout: its statement, and whether it takes the
// range's equipment, start and end as its values.
struct ConsultaDaFaixa {
    QString sql;
    bool comFaixa = false;
};

struct LinhaRelatorio {
    QString codigo;  // the menu's code
    int titulo = 0;  // text of the dialog's and the previews' title

    // The selection half of the dialog.
    PedidosRelatorio pede;
    bool pedeInst = false;  // the installation list
    bool recDesc = false;

    // The options panel.
    FlagsOpcoes opcoes;
    bool tamanho89 = false;         // font sizes 8 and 9 on offer
    bool tamanhoFixo = false;       // the font size cannot be changed
    bool integracao = false;        // the integration interval is asked and stored
    bool opcoesAoAbrir = false;     // the panel is set up when the dialog opens, before an equipment is chosen
    bool listaEstat = false;        // the statistics items, ticked per equipment
    bool tensaoOuCorrente = false;  // harmonics of the voltage or of the current (the title says which); the
                                    // total column never chosen, and R printed when no phase is
    bool soHarmonicos = false;      // the equipment list leaves out the models without harmonic memory
    bool soMedicaoPropria = false;  // the equipment list leaves out the models that measure nothing of their own
    int tituloEquip = 0;            // caption of the equipment frame; 0 keeps its own

    // The tariff panel.
    PainelCusto custo = PainelCusto::Nenhum;
    bool tarifaDaInstalacao = false;  // priced with the installation's row (COD_EQUIP 0)
    bool grupoFixo = false;           // priced in group B: the group cannot be chosen and the row keeps its own
    bool gruposVerdeAzul = false;     // only the green and blue groups, the equipment demands beside them
    bool integracaoPropria = false;   // integrates over its own window: the run leaves the equipment's
                                      // integration interval (vgIntegra) as the user had it

    // The range check.
    QList<ConsultaDaFaixa> consultas;
    bool selecaoTipada = false;  // the measurement records of the range (and client) as a typed selection

    // The run.
    PerguntaRelatorio pergunta;
    Preparacao preparacao;           // none: the layout reads the tables as they stand
    bool preparaComFormulas = true;  // the equipment's row loaded and the formulas defined before the preparation
    int conjuntosPrincipais = 1;     // main-report record sets handed to the preview

    // The formulas: the header's labels (Res01..Res05), the report's own labels, and the
    // formulas between FAIXA and SOFTWARE.
    bool rotulosCabecalho = true;
    QList<RotuloRelatorio> rotulos;
    FormulasProprias formulas = nullptr;

    // The layouts: the report's own, or a landscape one and a portrait one (the first
    // when the ticked quantities fill more than MaxBlocosRetrato column blocks).
    QStringList layouts;
};

// Column blocks a portrait layout holds.
constexpr int MaxBlocosRetrato = 8;

// The rows in menu order.
const QList<LinhaRelatorio>& TabelaRelatorios();
// The row of a menu code or of one of its layouts ("MED" or "MED1"); nullptr when none.
const LinhaRelatorio* LinhaDoRelatorio(const QString& codigo);
// The row of the code, or an empty one (nothing asked, nothing offered) when it has none.
const LinhaRelatorio& LinhaOuVazia(const QString& codigo);
// The report's window in the window registry: the menu opens the report by this name.
QString NomeJanelaRelatorio(const QString& codigo);

}  // namespace modRelat
