#pragma once
// What the archive's files share (Arquivamento.cpp: the selections, the counting and the
// cabinet's steps; ArquivamentoCopia.cpp: copying the rows into the SQLite copy;
// ArquivamentoExclusao.cpp: deleting the rows copied). Only they include it.
#include "Arquivamento.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <vector>

namespace modArquivo {

// Rows between two looks at the operator's cancel, in the copy and in the deletion.
constexpr int LinhasEntreCancelamentos = 500;

// Copied rows that follow one another as the copy read them: of one equipment, instants
// from `de` to `ate` (1/10000 s from 1970, the wall clock taken as UTC), each as one
// transaction wrote it (the engine's record version of the row the copy read), lying in
// the copy's table at rowids `primeira` to primeira + quantas − 1.
struct TrechoCopiado {
    qint32 equip = 0;
    int selecao = 0;  // the run's selection whose clause read them
    qint64 de = 0, ate = 0;
    qint64 versao = 0;
    qint64 primeira = 0, quantas = 0;
};

// What the deletion needs to take a table's copied rows by ranges of the key rather than
// one by one: the runs of copied rows and the client each selection was limited to. Kept
// only for the tables whose key begins with the equipment and the instant, and only when
// the copy read one snapshot of the database: then a row whose record version is still
// the one the copy read holds what was copied (any later write makes a version of another
// transaction), and a row of that version within a range of instants of the equipment
// that the copy read (and of its client, for a chosen collection) was copied, since the
// copy saw everything that transaction wrote.
struct TrechosCopia {
    struct Tabela {
        std::vector<TrechoCopiado> trechos;
        QList<QVariant> clientes;  // by selection: its client, or none (every client)
    };
    QMap<QString, Tabela> tabelas;
};

}  // namespace modArquivo
