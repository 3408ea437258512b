#pragma once
// The formula fields a report run fills: label translation, range text, the texts of the
// report code, the header, and the clearing of the work tables.
#include <QList>
#include <QString>
#include <QStringList>

namespace modRelat {

struct EstadoRelatorio;
struct LinhaRelatorio;

// A formula field's content: a literal is printed as it stands (text from data, the
// string table or the user, never parsed); otherwise a formula of the layout's language.
struct Formula {
    QString nome;
    bool literal = true;
    QString texto;
    bool operator==(const Formula&) const = default;
};
inline Formula Literal(const QString& nome, const QString& texto) { return {nome, true, texto}; }
inline Formula Expressao(const QString& nome, const QString& texto) { return {nome, false, texto}; }

// 1-based position of the field named (case-insensitive) among the names; -1 when absent.
int BuscaFormula(const QStringList& nomes, const QString& nome);

// A label of a report's layout: text n as it stands (Texto) or followed by ':' (Rotulo);
// Escolha follows the tariff group of the cost row: text n below group `grupo`, text
// `outro` from it on.
struct RotuloRelatorio {
    enum Tipo { Texto, Rotulo, Escolha };
    QString nome;
    int texto = 0;
    Tipo tipo = Texto;
    int grupo = 0, outro = 0;
};
Formula FormulaDoRotulo(const RotuloRelatorio& r);

// A report's own formulas, between FAIXA and SOFTWARE.
using FormulasProprias = QList<Formula> (*)(const EstadoRelatorio& r);
QList<Formula> FormulasConsumos(const EstadoRelatorio& r);
QList<Formula> FormulasEntradas(const EstadoRelatorio& r);
QList<Formula> FormulasEstatistica(const EstadoRelatorio& r);
QList<Formula> FormulasMedicoes(const EstadoRelatorio& r);
QList<Formula> FormulasOcorrencias(const EstadoRelatorio& r);
QList<Formula> FormulasInstalacao(const EstadoRelatorio& r);
// The electrical cost reports: the peak window (none in group B), the period of the
// dialog's dates, the main meter of the apportionment and the reading labels.
QList<Formula> FormulasCusto(const EstadoRelatorio& r);            // RELCUSTO
QList<Formula> FormulasRateio(const EstadoRelatorio& r);           // RELCUSTO2
QList<Formula> FormulasCustoInstalacao(const EstadoRelatorio& r);  // RELCUSTO3
QList<Formula> FormulasCustoPonta(const EstadoRelatorio& r);       // RELCUSTO_P

// Label formulas of the report (its row's).
QList<Formula> TraduzRelatorio(const QString& nomeRel);
QList<Formula> TraduzRelatorio(const LinhaRelatorio& linha);
// FAIXA and the formulas of the report, then SOFTWARE (the pipeline's order).
QList<Formula> FormulasDoRelatorio(const QString& nomeRel, const EstadoRelatorio& r, const QString& versao);
QList<Formula> FormulasDoRelatorio(const LinhaRelatorio& linha, const EstadoRelatorio& r, const QString& versao);
// Header: the client's data for a portable equipment whose client exists, else the
// company's; LOCALCOL, the chosen collection's location; LIGACAO, the wiring.
QList<Formula> PreencheCabecalho(const EstadoRelatorio& r);

void LimpaTmpMed();
void LimpaTmpConsumo();

}  // namespace modRelat
