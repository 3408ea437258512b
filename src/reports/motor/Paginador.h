#pragma once
// Lays out the report's bands into pages, lazily: each page starts from a saved state
// of the walk over the snapshot, so any page can be laid out again without the others.
#include "Layout.h"
#include "Instantaneo.h"
#include "PaginaModelo.h"

#include <memory>

namespace motor {

class Paginador {
public:
    Paginador(std::shared_ptr<const Layout> layout, std::shared_ptr<const Instantaneo> dados,
              QList<CampoFormula> formulas, int orientacao);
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
