#pragma once
// Walks the admitted rows of the host's source (all rows, or those meeting the filter's
// conditions) and reads them in pages. Every read puts the source back where it stood.
#include "FonteLinhas.h"

#include <QList>
#include <QVector>
#include <functional>
#include <optional>

namespace Tarrow {

class TARROW_EXPORT LeitorLinhas {
public:
    using Marca = FonteLinhas::Marca;
    struct Linha {
        Marca marca = -1;
        QVector<QVariant> celulas;
    };

    FonteLinhas* fonte = nullptr;
    QList<Condicao> condicoes;
    // Builds a row's cells with the source standing on it (the host's FillRecord runs
    // here); a throw ends the read with the rows delivered so far.
    std::function<QVector<QVariant>()> montaLinha;
    // Runs after a read has put the source back on the row it stood on.
    std::function<void()> aposRestaurar;

    // Up to quantas rows from inicio (included when incluiInicio) forward, or backward when
    // anteriores; no inicio: from the first (last) admitted row.
    QList<Linha> Le(std::optional<Marca> inicio, int quantas, bool anteriores = false, bool incluiInicio = false);
    // The bookmark n admitted rows after inicio (inicio itself for n 0; no inicio: the
    // first row); nothing beyond the end. Raises no host event; the source is put back.
    std::optional<Marca> Pula(std::optional<Marca> inicio, qint64 n, qint64* andados = nullptr);
    // Place of a bookmark among the admitted rows (0 the first); -1 when it is not one of
    // them. Raises no host event; the source is put back.
    qint64 Ordem(Marca marca);

    // Moves of the source over admitted rows.
    bool primeira();
    bool ultima();
    bool proxima();
    bool anterior();

private:
    struct Posicao {
        Marca marca = -1;
        bool bof = false, eof = false;
    };
    Posicao guarda() const;
    void restaura(const Posicao& p);
};

} // namespace Tarrow
