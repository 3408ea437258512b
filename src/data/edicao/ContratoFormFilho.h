#pragma once
// The members every data window (an MDI child showing records) offers to the
// record-editing framework. The toolbar never knows which window is in front; it
// works on the active child only through this contract.
#include <QList>
#include <QString>
#include <optional>

class QWidget;
class QAbstractItemView;
class FonteRegistros;
class GradeDados;

// Window kinds (vgTipo) the framework branches on.
namespace TipoJanela {
constexpr int Principal = 0;   // also the report preview (characteristic 7)
constexpr int Cadastro = 1;    // registry windows
constexpr int Grafico = 3;     // chart screens drawn by the chart class
constexpr int Consulta = 5;    // query windows
constexpr int GraficoControle = 12;  // chart screen drawn on a chart control

// Either kind of chart screen.
inline bool EhGrafico(int tipo)
{
    return tipo == Grafico || tipo == GraficoControle;
}
}

namespace Situacao {
constexpr int Navegando = 1;
constexpr int Incluindo = 2;
constexpr int Modificando = 3;
// The progress window of a grid tool (total, export, listing) walks the rows.
constexpr int Ocupada = 5;
}

class ContratoFormFilho {
public:
    virtual ~ContratoFormFilho() = default;

    // The window itself (caption, focus, state, controls) and its form name, which
    // names its layout section.
    virtual QWidget* formulario() = 0;
    virtual QString nomeForm() const = 0;

    int vgSituacao = Situacao::Navegando;
    int vgTipo = TipoJanela::Principal;
    int vgCaracteristica = 0;
    // Not declared (nullopt) counts as allowed.
    std::optional<bool> vgTemInclusao;
    std::optional<bool> vgTemAlteracao;
    std::optional<bool> vgTemExclusao;
    // True while the framework or the window's load moves or rewrites the current
    // row: the window's own row-move handler must then do nothing.
    bool vgPriVez = false;
    QString vgTitulo;
    int vgUltimoTabIndex = 0;
    bool vgEmBrowse = false;
    QString vgNomeTxt;
    int Ctrl_Error = -1;
    // Size before the last view switch: "width|height" in twips, empty before the first.
    QString Tag;

    virtual FonteRegistros* rData() { return nullptr; }
    virtual QAbstractItemView* grid() { return nullptr; }
    // The data grid as the layout, the grid tools and the main window see it. By default
    // grid() itself when it is one; a window hosting another grid control (whose view
    // grid() returns) hands its adapter here.
    virtual GradeDados* gradeDados();
    virtual QWidget* Painel() { return nullptr; }
    // Edit fields; a field bound to a column carries the column name in its
    // dynamic property "campo". Ctrl_Error indexes this list.
    virtual QList<QWidget*> EdBox() { return {}; }

    // The window's share of each record action; empty text when all is well.
    // 0 validate, 1 before delete, 2 after the row is written, 3 reload before a
    // modification, 4 defaults of a new row, 16 fields ready for editing.
    virtual QString Executar(int codigo) { return {}; }

    // Completes the mask of the field that last had the focus (as on leaving it).
    virtual void AjustaMascaraAtual() {}
    // Child windows (characteristic 4) put the focus on their first field themselves.
    virtual void FocoNoAfilhado() {}
    // Chart screens (kinds 3 and 12): write the chart's picture / print it.
    virtual bool SalvaFigura(const QString& arquivo) { return false; }
    virtual void ImprimeGrafico() {}
};
