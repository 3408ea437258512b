#pragma once
// Building the measurement charts from MEDIDAS: one forward-only query per execution
// (only the columns needed, DATA as seconds from the start) feeds every chart in one
// pass. The result is plain series that the screens copy into their SysGraf cells.
//
//   frmGrafMed:    MontaGrafMed  -> one GraficoMontado per quantity 1..23 asked for
//   frmGrafSPMed1: MontaGrafSPMed -> one GraficoMontado with 2..4 quantities superposed
#include "Derivacao.h"
#include "Grade.h"

#include <QSqlDatabase>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace dadosGraf {

inline constexpr int kQuantidades = 23;
inline constexpr int kMaxSeries = 16;

// One series of a chart: cells 1..nPontos (index 0 unused). A cell is drawable
// (grafia) once a value was placed there; lines join only drawable cells.
struct SerieMontada {
    std::vector<double> valor;
    std::vector<char> grafia;
    int cor = 0xFFFFFF;        // 0x00BBGGRR; white = not shown
    QString legenda;
    int drawType = 0;          // 2 dotted
    bool fatorPotencia = false;  // drawn on the power-factor axis
};

// Everything the screen copies into its SysGraf for one chart.
struct GraficoMontado {
    int quantidade = 0;       // 1..23 (frmGrafMed); 0 for the superposed chart
    QString tag;              // "", "SD" no rows, "CL" cancelled or not selected
    GradePontos grade;
    std::vector<QString> etiqueta;   // 1..nPontos
    std::vector<int> destaque;       // 1..nPontos: 0, 4 peak starts, 2 peak ends
    std::vector<SerieMontada> series;  // QSeries = size(), at most 16
    int yDec = 0;
    double yMin = 0, yMax = 1000, yIntervalo = 10;
    bool fatorPotencia = false;      // power-factor axis
    bool adicFatorPotencia = false;  // second power-factor axis (superposed)
    bool gradeX = false, gradeY = true;
    int largura = 1;
    QString rodape;
    double vMin = 1000, vMax = 1.0;  // smallest and largest value placed
};

// What the screen knows of the equipment and the settings when it builds.
struct Equipamento {
    qint32 codEquip = 0;      // the screen's own equipment, never the global
    QString cliente;          // collection's client code; empty = every client
    QString serie, modelo;    // for the footer
    bool trifasico = true;    // DET_EQUIP.FASE = 3
    QString eveFalta, eveRetorno;  // the model's outage and power-return codes
};

struct Configuracao {
    QString vSel;             // vgVSel: "1" at position n = quantity n
    QString vFases = "1111";  // vgVFases: R, S, T, Total
    std::array<QString, 5> pt;  // vgPT 1..4
    std::array<QString, 24> descricao;  // vgDescGrandeza 1..23 (GDesc)
};

struct PedidoGraf {
    Equipamento equip;
    OpcoesDerivacao opcoes;
    Configuracao cfg;
    TipoPeriodo tipo = TipoPeriodo::Periodo;
    QDateTime inicio, fim;
    bool bZoom = false;
    bool colorido = true;                      // ckCor (frmGrafMed)
    std::optional<std::pair<double, double>> zoomY;  // zoomed value axis, kept as is
    std::set<int> quantidades;                 // frmGrafMed: the charts to build
};

// Progress and cancel: called every few hundred rows with 0..100; true = cancel.
using Progresso = std::function<bool(int percentual)>;

struct ResultadoMontagem {
    std::vector<GraficoMontado> graficos;
    bool fatorForaDaFaixa = false;  // some factor was held to [-1, 1]: warn once
    bool valoresNulos = false;      // some needed column was Null: left out
    bool cancelado = false;
    std::int64_t linhas = 0;
};

// Reads rows in query order; false at the end.
class FonteLinhas
{
public:
    virtual ~FonteLinhas() = default;
    virtual bool Proxima(LinhaMedida& linha) = 0;
    virtual bool Vazia() = 0;  // true when the period holds no row (before reading)
};

// Optional columns of the rows: a build reads FREQ only when it draws the frequency, and
// the generation flags only for a generation-capable model. One not read stays Null
// (FREQ) or 0 (the flags) in LinhaMedida.
struct ColunasMedidas {
    bool frequencia = true;
    bool geracao = true;
};

// The rows of MEDIDAS of one equipment (and client) in [inicio, fim], ordered by DATA
// then CODIGO, through one forward-only query with bound values. A failed query gives
// null and the reason; a fetch that fails later throws ErroQuelmar from Proxima.
std::unique_ptr<FonteLinhas> AbreMedidas(const QSqlDatabase& db, const Equipamento& equip,
                                         const QDateTime& inicio, const QDateTime& fim,
                                         QString* erro = nullptr, const ColunasMedidas& colunas = {});

// Quantities that have no source (kWh and kVArh at peak, secondary voltage, generated kWh
// at peak): the screens hide their tabs and never build them.
bool QuantidadeSemFonte(int n);

// frmGrafMed: builds every quantity of pedido.quantidades from one pass over the rows.
// A quantity not selected in vSel comes back tagged "CL" with no series: the screen keeps
// what its chart held and only repaints it with the mark. The graphs come in ascending n.
ResultadoMontagem MontaGrafMed(const PedidoGraf& pedido, FonteLinhas& fonte,
                               const Progresso& progresso = {});
// The database forms open the rows with AbreMedidas; a failed query or fetch throws
// ErroQuelmar.
ResultadoMontagem MontaGrafMed(const QSqlDatabase& db, const PedidoGraf& pedido,
                               const Progresso& progresso = {});

// frmGrafSPMed1: the selected quantities of vSel that the superposed chart offers, 2 to
// 4 of them (checked on every build); the result holds one chart. Its KWh and KVArh run
// only over the rows outside the peak windows of cfg.pt.
enum class ErroSobreposicao { Nenhum, Poucos, Muitos };
ErroSobreposicao ConfereSobreposicao(const QString& vSel);
ResultadoMontagem MontaGrafSPMed(const PedidoGraf& pedido, FonteLinhas& fonte,
                                 const Progresso& progresso = {});
ResultadoMontagem MontaGrafSPMed(const QSqlDatabase& db, const PedidoGraf& pedido,
                                 const Progresso& progresso = {});

// The quantities the superposed chart offers, in ascending order.
const std::vector<int>& QuantidadesSobrepostas();

}  // namespace dadosGraf
