#pragma once
// The run of a report once OK is pressed: store and check the choices, prepare the data,
// open the layout, fill its formulas and hand it to a new preview. It is handed what it
// reads (the dialog's choices, the integration interval, the cancel request) and shows
// its progress through whoever started it.
#include "FaixaRelatorio.h"
#include "FormulasRelatorio.h"
#include "ProgressoRelatorio.h"
#include "TabelaRelatorios.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Dialogos;
class QWidget;
namespace motor {
struct TabelaInstantaneo;
}

namespace modRelat {

// What a run asks of the report engine. One instance per run; the preview it builds
// keeps its own snapshot of the data.
class MotorRelatorio {
public:
    virtual ~MotorRelatorio();
    // Opens the layout of the code (variant included); false with the cause when it is
    // missing or refused.
    virtual bool abre(const QString& codigo, QString* erro) = 0;
    virtual QStringList formulas() const = 0;
    virtual bool defineFormula(const Formula& f, QString* erro) = 0;
    virtual void defineTitulo(const QString& titulo) = 0;
    virtual void defineSelecao(const std::optional<SelecaoRelatorio>& s) = 0;
    virtual void defineDados(const QList<ConsultaRelatorio>& consultas, int qtdFirstRel) = 0;
    // Rows a preparation built in memory for the main data set (no table behind them).
    virtual bool defineLinhas(const QStringList& colunas, const QList<QVariantList>& linhas);
    // Rows a preparation built in memory as compact columns for the main data set, shared
    // with the report, never copied. False when the engine takes no such table (the
    // preparation then fills the work table the data set reads).
    virtual bool defineTabela(std::shared_ptr<const motor::TabelaInstantaneo> tabela);
    // The columns of the main data set the layout reads with the formulas defined so far
    // (names in capitals), so a preparation builds no other; nullopt when not known.
    virtual std::optional<QSet<QString>> colunasUsadas() const;
    // A picture drawn by the preparation (a chart) for the layout's image of that name.
    virtual bool defineImagem(const QString& nome, const QImage& imagem);
    // Reads the data sets once and shows them in a new preview, child of the main window,
    // captioned with the title (and "(n)" when n-1 previews of it are open). Null when
    // nothing is shown: no record in the range or a data set that cannot be read (the
    // engine has told the user).
    virtual QWidget* dispara(QWidget* principal) = 0;
};
std::unique_ptr<MotorRelatorio> CriaMotorPadrao();

enum class FimRelatorio {
    Mantido,     // a check failed: the dialog stays with the user's entries
    Falha,       // failure path: the dialog comes back for another try
    ErroMotor,   // the engine refused: reported, the dialog closes
    Mostrado,    // the preview is open
};

// The steps of the run after the options or tariffs have been stored (the dialog does
// that first). principal: the main window. estat: the statistics list's ticks when in
// use. escolheVariante: the layout choice.
struct ExecucaoRelatorio {
    EstadoRelatorio& r;
    EntradaFaixa entrada{};
    std::optional<QList<bool>> estat{};
    // The demand integration interval as the user has it (the one the options stored, for
    // a report that asks it): the interval the run integrates over.
    std::chrono::minutes integra{0};
    std::function<QString(const QString&)> escolheVariante{};
    QWidget* principal = nullptr;
    QWidget** preview = nullptr;  // receives the preview window
    // What the run shows while it prepares the data, and its cancel request.
    ProgressoRelatorio progresso{};
    // The range is confirmed (r holds it) and the data are about to be prepared, for the
    // report of the title given: the dialog remembers the range, hides and shows its
    // progress.
    std::function<void(const QString& titulo)> confirmada{};
    // The data are prepared: the progress closes before the report reads them.
    std::function<void()> preparada{};
};
// The run of the report of x.r.vgNomeRel, as its row says (a code without one stops
// with the missing-layout message once its layout is open).
FimRelatorio ExecutaRelatorio(ExecucaoRelatorio& x, Dialogos& dialogos);

// "Title", or "Title(n+1)" when n child windows already bear the title.
QString LegendaPreview(const QString& titulo, int abertas);

}  // namespace modRelat
