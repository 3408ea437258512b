/*
 * Walks a FonteLinhas step by step, plainly or through Procura when conditions are set, and builds
 * pages, skips and positions out of those steps. Le, Pula and Ordem share one pattern: guarda
 * notes where the source stands, the walk moves it, and the position is put back afterwards, also
 * when the walk threw a std::exception. Only Le uses restaura for a source that stood on a row, so
 * only Le runs aposRestaurar.
 */
#include "LeitorLinhas.h"

#include <exception>

namespace Tarrow {

FonteLinhas::~FonteLinhas() = default;

// MoveFirst may land on a row the filter excludes, so Procura gets pulaAtual false and may stay
// there. proxima passes true, or it would find the current row again and never advance.
bool LeitorLinhas::primeira()
{
    fonte->MoveFirst();
    if (!condicoes.isEmpty() && fonte->NoRegistro())
        return fonte->Procura(condicoes, true, false);
    return fonte->NoRegistro();
}

bool LeitorLinhas::ultima()
{
    fonte->MoveLast();
    if (!condicoes.isEmpty() && fonte->NoRegistro())
        return fonte->Procura(condicoes, false, false);
    return fonte->NoRegistro();
}

bool LeitorLinhas::proxima()
{
    if (!condicoes.isEmpty())
        return fonte->Procura(condicoes, true, true);
    fonte->MoveNext();
    return fonte->NoRegistro();
}

bool LeitorLinhas::anterior()
{
    if (!condicoes.isEmpty())
        return fonte->Procura(condicoes, false, true);
    fonte->MovePrevious();
    return fonte->NoRegistro();
}

// At BOF or EOF marca stays -1, and restaura then relies on the two flags.
LeitorLinhas::Posicao LeitorLinhas::guarda() const
{
    Posicao p;
    p.bof = fonte->Bof();
    p.eof = fonte->Eof();
    if (!p.bof && !p.eof)
        p.marca = fonte->bookmark();
    return p;
}

void LeitorLinhas::restaura(const Posicao& p)
{
    if (p.marca >= 0) {
        if (fonte->IrPara(p.marca) && aposRestaurar)
            aposRestaurar();
    } else if (p.eof && !fonte->Vazio()) {
        // EOF has no bookmark to return to, so it is reached again by stepping once off the last
        // row; BOF likewise from the first.
        fonte->MoveLast();
        fonte->MoveNext();
    } else if (p.bof && !fonte->Vazio()) {
        fonte->MoveFirst();
        fonte->MovePrevious();
    }
}

QList<LeitorLinhas::Linha> LeitorLinhas::Le(std::optional<Marca> inicio, int quantas, bool anteriores, bool incluiInicio)
{
    QList<Linha> r;
    if (!fonte || quantas <= 0)
        return r;
    const Posicao antes = guarda();
    try {
        if (!fonte->Vazio()) {
            bool ok;
            if (!inicio)
                ok = anteriores ? ultima() : primeira();
            else {
                ok = fonte->IrPara(*inicio);
                if (ok && !incluiInicio)
                    ok = anteriores ? anterior() : proxima();
            }
            // a start at the last (first) row delivers nothing: the row is not read twice
            while (ok && r.size() < quantas && fonte->NoRegistro()) {
                Linha l;
                l.marca = fonte->bookmark();
                if (montaLinha)
                    l.celulas = montaLinha();
                r << l;
                ok = anteriores ? anterior() : proxima();
            }
        }
    } catch (const std::exception&) {
        // a failing row ends the read with the rows delivered so far
    }
    try {
        restaura(antes);
    } catch (const std::exception&) {
    }
    return r;
}

// With 3 rows left after inicio and n 5, the fourth step fails: andados gets 3 and the result is
// empty. When the walk throws, andados stays 0.
std::optional<LeitorLinhas::Marca> LeitorLinhas::Pula(std::optional<Marca> inicio, qint64 n, qint64* andados)
{
    if (andados)
        *andados = 0;
    if (!fonte || fonte->Vazio())
        return std::nullopt;
    const Posicao antes = guarda();
    std::optional<Marca> r;
    try {
        bool ok = inicio ? fonte->IrPara(*inicio) : primeira();
        qint64 k = 0;
        while (ok && k < n) {
            ok = proxima();
            if (ok)
                ++k;
        }
        if (andados)
            *andados = k;
        if (ok && fonte->NoRegistro())
            r = fonte->bookmark();
    } catch (const std::exception&) {
    }
    try {
        // IrPara is called directly because restaura would run aposRestaurar here.
        if (antes.marca >= 0)
            fonte->IrPara(antes.marca);
        else
            restaura(antes);
    } catch (const std::exception&) {
    }
    return r;
}

// Counts backward steps until one fails: the third admitted row takes two, so the result is 2. The
// cost grows with the row's distance from the start.
qint64 LeitorLinhas::Ordem(Marca marca)
{
    if (!fonte || marca < 0 || fonte->Vazio())
        return -1;
    const Posicao antes = guarda();
    qint64 r = -1;
    try {
        bool ok = fonte->IrPara(marca) && fonte->NoRegistro();
        // a row the filter leaves out is not one of the grid's rows
        if (ok && !condicoes.isEmpty())
            ok = fonte->Procura(condicoes, true, false) && fonte->bookmark() == marca;
        if (ok) {
            qint64 n = 0;
            while (anterior())
                ++n;
            r = n;
        }
    } catch (const std::exception&) {
        r = -1;
    }
    try {
        if (antes.marca >= 0)
            fonte->IrPara(antes.marca);
        else
            restaura(antes);
    } catch (const std::exception&) {
    }
    return r;
}

} // namespace Tarrow
