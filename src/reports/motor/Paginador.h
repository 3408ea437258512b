#pragma once
// Lays out the report's bands into pages, lazily: each page starts from a saved state
// of the walk over the snapshot, so any page can be laid out again without the others.
#include "InstantaneoRelatorio.h"
#include "LayoutRelatorio.h"
#include "PaginaModelo.h"

#include <QSet>
#include <memory>

namespace motor {

// A private copy of the layout's trees with the formula fields as they stand now, so a
// document never changes when its report is changed afterwards.
std::shared_ptr<Layout> CopiaLayout(const Layout& base, const QList<CampoFormula>& formulas);
// The columns the layout reads from each data set (upper case), link columns included.
QList<QSet<QString>> ColunasUsadas(const Layout& l);
// Points every field of the copy at its column in the snapshot; empty, or the first
// field the snapshot lacks as "Alias.CAMPO".
QString LigaColunas(Layout& l, const Instantaneo& dados);

class Paginador {
public:
    Paginador(std::shared_ptr<const Layout> layout, std::shared_ptr<const Instantaneo> dados, int orientacao);
    ~Paginador();

    QSizeF tamanhoPagina() const;
    int paginasProntas() const;
    bool completo() const;
    int preparaAte(int n);
    Pagina pagina(int i);

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

}  // namespace motor
