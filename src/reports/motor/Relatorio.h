#pragma once
// The report engine: a report layout opened by code, its formula fields, its typed
// record selection and its data sets. Reading the data gives a Documento (the snapshot
// of the rows, paginated lazily), which the preview shows, prints and writes as PDF.
//
//   QString erro;
//   auto rel = motor::Relatorio::Abre("OCORRE", &erro);    // nullptr: erro says why
//   rel->defineLiteral("FAIXA", textoFaixa + ".");           // printed as typed
//   rel->defineFormula("Grupo", "ToText({Medidas.DATA},'yyyy/MM/dd')");
//   rel->defineSelecao({codEquip, inicio, fim, std::nullopt});
//   rel->defineConsulta("Medidas", {sql, {{":equip", codEquip}}});
//   auto doc = rel->leDados(modData::vgConexao(), &falha);  // each data set read once
#include "PaginaModelo.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace motor {

class Layout;
class Documento;
struct TabelaInstantaneo;

// Paper orientation, numbered as the printer set-up stores it.
enum class Orientacao { Retrato = 1, Paisagem = 2 };

// The typed record selection. A layout's SQL binds these as :equip, :inicio, :fim and
// :cliente (Null when no client is given); nothing of it is ever spliced into the text.
struct SelecaoRegistros {
    int equipamento = 0;
    QDateTime inicio;
    QDateTime fim;
    std::optional<QString> cliente;
};

// A prepared query handed to a data set: the text with placeholders and its values,
// by name (":nome") and/or by position ("?").
struct Consulta {
    QString sql;
    QVariantMap nomeados;
    QVariantList posicionais;
};

// Rows handed over to a data set (a record set the caller built): column names and the
// rows, one value per column.
struct Linhas {
    QStringList colunas;
    QList<QVariantList> linhas;
};

// Why opening a layout failed.
struct ErroAbertura {
    bool ausente = false;  // no layout of that code or variant: the caller names it (5590/5575/5595)
    QString mensagem;      // broken layout: file, element and cause
};

// Why reading the data failed: the data set, the driver's error and the statement.
struct ErroDados {
    QString conjunto;
    QString descricao;
    QString numero;  // the driver's native code
    QString sql;
};

class Relatorio {
public:
    ~Relatorio();
    Relatorio(const Relatorio&) = delete;
    Relatorio& operator=(const Relatorio&) = delete;

    // Opens the layout of a report code (after the variant choice: "MED1", "DEMANDA2"…),
    // compiled in as :/relatorios/<CODE>.json. nullptr on failure, with the reason.
    static std::unique_ptr<Relatorio> Abre(const QString& codigo, ErroAbertura* erro = nullptr);
    // Opens a layout from a file or a text (tests, tools). `nome` names it in messages.
    static std::unique_ptr<Relatorio> AbreArquivo(const QString& caminho, ErroAbertura* erro = nullptr);
    static std::unique_ptr<Relatorio> AbreTexto(const QByteArray& json, const QString& nome,
                                                ErroAbertura* erro = nullptr);

    QString codigo() const;
    QString titulo() const;
    void defineTitulo(const QString& titulo);
    Orientacao orientacao() const;
    void defineOrientacao(Orientacao o);

    // Formula fields, looked up without regard to case. BuscaFormula gives the 1-based
    // number of the field, −1 when the layout has none of that name.
    int BuscaFormula(const QString& nome) const;
    QStringList nomesFormulas() const;
    // A literal is printed exactly as given (quotes, braces and all), never parsed.
    // False when the layout has no field of that name.
    bool defineLiteral(const QString& nome, const QString& texto);
    // A formula text of the report language. False when the field is missing or the text
    // does not parse (or refers to something the layout lacks); *erro then says why and
    // the field keeps its former text.
    bool defineFormula(const QString& nome, const QString& texto, QString* erro = nullptr);
    // Checks a formula text without storing it (empty: fine).
    QString verificaFormula(const QString& texto) const;

    void defineSelecao(const SelecaoRegistros& s);
    const SelecaoRegistros& selecao() const;

    // Data sets by alias (case-insensitive), in the layout's order: the main report's
    // first, then the sub-reports'. A data set whose layout gives SQL reads it bound from
    // the selection unless the caller hands a query or rows; a data set without SQL needs
    // one of them. False when the layout has no such data set.
    QStringList conjuntos() const;
    bool defineConsulta(const QString& conjunto, const Consulta& c);
    bool defineLinhas(const QString& conjunto, const Linhas& l);
    // A table the run built in memory (compact columns, see InstantaneoRelatorio.h), shared, never
    // copied: the document takes the columns the layout uses, found by name without regard
    // to case. A table without rows may come without columns. Once read, the report keeps
    // only the columns its layout used then.
    bool defineTabela(const QString& conjunto, std::shared_ptr<const TabelaInstantaneo> tabela);
    // The columns of a data set the layout reads, with the formulas defined so far (names
    // in capitals); empty for an unknown data set.
    QSet<QString> colunasUsadas(const QString& conjunto) const;
    // A picture drawn by the run (a chart) for the layout's image elements of that name;
    // it stays in memory. False when the layout has no image of that name.
    bool defineImagem(const QString& nome, const QImage& imagem);

    // Reads every data set once (on `db`, the open main connection) into a snapshot of
    // the columns the layout uses, and gives the document to paginate. The document
    // keeps its own rows: later changes to the tables or to this report do not reach it.
    // nullptr on failure, with the reason.
    std::unique_ptr<Documento> leDados(const QSqlDatabase& db, ErroDados* erro = nullptr) const;

    const Layout& layout() const;

private:
    Relatorio();
    struct Dados;
    std::unique_ptr<Dados> d;
    friend class Documento;
};

// A report filled with its rows: the snapshot, the formula values at the time of the
// reading and the pagination, laid out lazily page by page.
class Documento {
public:
    ~Documento();
    Documento(const Documento&) = delete;
    Documento& operator=(const Documento&) = delete;

    QString codigo() const;
    QString titulo() const;
    // Rows read into the main report (the engine's "records read").
    qint64 registrosLidos() const;
    // Rows of a data set in the snapshot (−1 for an unknown alias).
    qint64 linhasDoConjunto(const QString& conjunto) const;

    Orientacao orientacao() const;
    // A new orientation re-paginates from the snapshot.
    void defineOrientacao(Orientacao o);
    // The orientation the report's layout gives itself ("orientacao" of its file).
    Orientacao orientacaoDoLayout() const;
    // Page size in mm (A4 turned by the orientation).
    QSizeF tamanhoPagina() const;

    // Pages laid out so far, and whether the last one has been reached.
    int paginasProntas() const;
    bool paginacaoCompleta() const;
    // Lays out pages until `n` exist or the report ends; gives the number that exist.
    int preparaAte(int n);
    // Lays out every page; gives the count.
    int totalPaginas();
    // Page i (0-based) of the model; an empty page past the end.
    Pagina pagina(int i);

    // Draws pages on any paint device (printer, PDF writer): one document page per page.
    // `primeira`..`ultima` 0-based, inclusive; −1 for the last page.
    bool imprime(QPagedPaintDevice& destino, int primeira = 0, int ultima = -1);
    // Writes the whole report as a PDF file; false when the file cannot be written.
    bool salvaPdf(const QString& caminho);

private:
    Documento();
    struct Dados;
    std::unique_ptr<Dados> d;
    friend class Relatorio;
};

}  // namespace motor
