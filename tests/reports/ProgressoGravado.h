#pragma once
// A progress window without a display: what its lines, gauge, second bar and Cancel show
// while a preparation runs, kept as the user would have seen it, step by step.
#include "ProgressoRelatorio.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

struct ProgressoGravado {
    QString linha1, linha2;
    QStringList linhas1, linhas2;  // every text shown in each line, in order
    QList<int> gauges;
    QList<std::pair<int, int>> barras;  // value and maximum of the second bar
    bool cancelavel = false;
    QList<bool> cancelaveis;
    bool cancelar = false;  // the cancel request the run is handed

    modRelat::ProgressoRelatorio progresso(const QString& titulo)
    {
        modRelat::ProgressoRelatorio g;
        g.titulo = titulo;
        g.texto = [this](const QString& t) { linhas2 << (linha2 = t); };
        g.legenda = [this](const QString& t) { linhas1 << (linha1 = t); };
        g.gauge = [this](int v) { gauges << v; };
        g.equipamentos = [this](int v, int m) { barras << std::pair{v, m}; };
        g.cancelavel = [this](bool b) { cancelaveis << (cancelavel = b); };
        g.eventos = [] {};
        g.cancelado = [this] { return cancelar; };
        return g;
    }
};
