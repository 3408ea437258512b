#pragma once
// A report layout as read from its JSON file and checked: page, fonts, data sets,
// formula fields, bands, groups, sub-reports and images.
#include "Formula.h"
#include "PaginaModelo.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QStringList>

namespace motor {

struct Elemento {
    enum Tipo { Texto, Linha, Caixa, Imagem, Subrelatorio };
    Tipo tipo = Texto;
    QRectF area;             // mm, relative to the band (a line goes from topLeft to bottomRight)
    QString expressao;       // Texto: formula text (or the literal, when `literal`)
    bool literal = false;
    NoPtr no;
    FonteTexto fonte;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    int decimais = 2;
    QString formatoData;     // empty: the default
    double espessura = 0.2;
    QImage imagem;
    QString nomeImagem;      // Imagem: a picture the run hands over by this name (no file)
    int subrelatorio = -1;   // Subrelatorio: number in Layout::subrelatorios
};

struct Banda {
    double altura = 0;       // mm
    QList<Elemento> elementos;
    bool vazia() const { return altura <= 0 && elementos.isEmpty(); }
};

struct Grupo {
    QString nome;
    QString chave;           // formula text whose value change starts a new group
    NoPtr no;
    Banda cabecalho, rodape;
};

// The bands of one report (the main one or a sub-report) over one data set.
struct Corpo {
    int conjunto = -1;
    Banda cabecalhoRelatorio, cabecalhoPagina, detalhe, rodapeRelatorio, rodapePagina;
    QList<Grupo> grupos;
};

struct Subrelatorio {
    QString nome;
    Corpo corpo;             // its page bands are not used
    // Linked: only the rows whose column `campoVinculo` equals the main report's
    // `vinculo` value where the sub-report is placed.
    QString campoVinculo;
    QString vinculo;
    NoPtr noVinculo;
    int colunaVinculo = -1;
};

struct Conjunto {
    QString alias;
    // Further names the same rows answer to: a joined query whose rows carry the columns
    // of several tables, each addressed by its own table name in the formulas.
    QStringList apelidos;
    QString sql;             // empty: the caller hands a query or rows
    QStringList colunas;     // declared columns (upper case); empty: not checked at load
};

struct CampoFormula {
    QString nome;
    QString texto;
    bool literal = false;
    NoPtr no;                // formula only
};

class Layout {
public:
    QString arquivo;
    QString codigo;
    QString titulo;
    int orientacao = 1;      // 1 portrait, 2 landscape
    QMarginsF margens{10, 10, 10, 10};  // mm
    FonteTexto fonte;
    QList<Conjunto> conjuntos;
    QList<CampoFormula> formulas;
    Corpo principal;
    QList<Subrelatorio> subrelatorios;

    // Reads and checks a layout; false with a message naming the file, element and cause.
    bool le(const QByteArray& json, const QString& arquivo, QString* erro);

    int conjuntoPorAlias(const QString& alias) const;   // −1 when none
    int formulaPorNome(const QString& nome) const;      // 0-based, −1 when none
    ContextoAnalise contextoAnalise() const;
    // Every tree of the layout (formula fields, elements, group keys, links).
    QList<NoPtr> arvores() const;
};

}  // namespace motor
