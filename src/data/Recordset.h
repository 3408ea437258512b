#pragma once
// Client-side rows over a query: rows are fetched from the cursor as they are first
// needed; RecordCount, MoveLast, Sort and Filter fetch the rest. Edits are written
// as parameterised statements keyed on the table's primary key.
//
// Paged mode (OpenPaginado): read-only rows of one table, addressed by its primary key.
// Pages are read on demand by bound queries (after or before a known row in the current
// order, or by place for a jump), a fixed number of them is kept (the least used goes
// first), bookmarks encode the row's key and stay valid after its page is gone,
// RecordCount is one SELECT COUNT(*) asked when first needed, MoveLast reads the last
// page in the reversed order and Sort asks the server again. A page is read by walking
// the index that holds the order from where the page starts (the engine is told which),
// so it costs the same wherever it lies in the table.
#include "Dialeto.h"

#include <QHash>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Recordset
{
public:
    using Bookmark = qint64;  // stable identity of a row for the life of the rows

    // Read access to one row, handed to filter and search predicates.
    class Registro
    {
    public:
        QVariant valor(const QString& campo) const;
        QVariant valor(int indice) const;
    private:
        friend class Recordset;
        Registro(const QVector<QVariant>* valores, const QHash<QString, int>* indices)
            : valores_(valores), indices_(indices) {}
        const QVector<QVariant>* valores_;
        const QHash<QString, int>* indices_;
    };
    using Predicado = std::function<bool(const Registro&)>;

    enum class Operador { Igual, Diferente, Menor, MenorIgual, Maior, MaiorIgual, ComecaCom, Contem, Nulo };
    // A typed comparison of one field with a value: numbers as numbers, dates as
    // dates, texts without regard to letter case.
    static Predicado Criterio(const QString& campo, Operador op, const QVariant& valor = {});

    struct Ordem {
        QString campo;
        bool descendente = false;
    };

    enum class Estado { Fechado, Navegando, Editando, Incluindo };

    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Opens on the main connection or on the given one; values as bound parameters.
    bool Open(const QString& sql, const QVariantList& parametros = {});
    bool Open(QSqlDatabase db, const QString& sql, const QVariantList& parametros = {});
    // Read-only rows of one table that can hold millions of them: "SELECT * FROM tabela
    // WHERE condicao ORDER BY ordem" (condicao with ? placeholders, values bound; ordem
    // "COL [DESC], ..." of the table's columns, the table's key when empty).
    bool OpenPaginado(const QString& tabela, const QString& condicao, const QVariantList& parametros,
                      const QString& ordem = {});
    bool OpenPaginado(QSqlDatabase db, const QString& tabela, const QString& condicao,
                      const QVariantList& parametros, const QString& ordem = {});
    bool Paginado() const;
    // Paged mode: rows per page and pages kept.
    static constexpr int kLinhasPorPagina = 200;
    static constexpr int kPaginasGuardadas = 12;
    // Rows a grid may show without asking the count: plain mode, the count; paged mode,
    // the count once known, else the rows read in order from the first (FimConhecido
    // tells whether the end was seen).
    qint64 LinhasConhecidas() const;
    bool FimConhecido() const;
    // Paged mode: the statement that reads every row in the current order, forward from
    // the first, the fields in the recordset's order, with its values and connection (a
    // walk of all the rows in one read); false in plain mode.
    bool LeituraDeTodas(QSqlDatabase* db, QString* sql, QVariantList* parametros) const;
    void Close();
    bool IsOpen() const;
    QString Source() const;
    // The table that edits write to; by default the single table of the FROM clause.
    // Only a table the database has is accepted.
    bool DefineTabela(const QString& tabela);

    bool Bof() const;
    bool Eof() const;
    bool Vazio() const;  // no row at all
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(qint64 linhas);
    // The rows, the one being added among them (a grid's rows are LinhasConhecidas).
    qint64 RecordCount();
    qint64 AbsolutePosition() const;  // 1 for the first row; -1 at BOF or EOF
    Bookmark bookmark() const;        // -1 at BOF or EOF
    bool IrPara(Bookmark marca);
    // The row at a 0-based place of the current order and filter, read without moving
    // (a grid painting its rows must not cancel a pending edit); -1 past the end.
    Bookmark MarcaDaLinha(qint64 linha) const;
    // A field of the row a bookmark names, as stored (the current row as typed while it
    // is edited; a row being added is not among them), without moving.
    QVariant ValorDaMarca(Bookmark marca, int indice) const;

    int FieldCount() const;
    QString FieldName(int indice) const;
    int IndiceCampo(const QString& campo) const;  // -1 when unknown
    QMetaType FieldType(int indice) const;
    int FieldSize(int indice) const;
    QVariant Valor(const QString& campo) const;
    QVariant Valor(int indice) const;
    QVariant operator[](const QString& campo) const { return Valor(campo); }
    bool IsNull(const QString& campo) const { return Valor(campo).isNull(); }
    // Changes a field of the current row (starting an edit) or of the row being added.
    bool SetValor(const QString& campo, const QVariant& valor);

    void Filter(Predicado filtro);  // an empty predicate removes the filter
    bool Filtrado() const;
    bool Sort(const QList<Ordem>& ordem);
    // "COL1 DESC, COL2": names must be fields of the recordset; false otherwise.
    bool Sort(const QString& ordem);
    QList<Ordem> SortAtual() const;
    // Moves to the next (or previous) row that satisfies the predicate, starting at
    // the current row or after it; at EOF (BOF) when none does.
    bool Find(const Predicado& predicado, bool paraFrente = true, bool pulaAtual = false);

    void AddNew();
    bool Update();
    // Reads the current row again from its table by its key (after a statement of the
    // program's own changed it behind the rows); false when it is gone or has no key.
    bool Resync();
    bool Delete();
    void CancelUpdate();
    void CancelBatch() { CancelUpdate(); }
    Estado EstadoEdicao() const;

    QSqlError UltimoErro() const;
    // A row changed or deleted meanwhile by another attachment is reported as
    // AlteradoPorOutro or ExcluidoPorOutro; the edit stays pending.
    TipoErroBanco TipoUltimoErro() const;

private:
    struct Dados;
    struct Visao;
    struct Paginacao;
    struct Pagina;
    std::shared_ptr<Dados> dados_;
    std::unique_ptr<Visao> visao_;

    const QVector<QVariant>* LinhaAtual() const;
    int IndiceArmazenado() const;
    bool Busca(qint64 quantas) const;
    void BuscaTudo() const;
    qint64 TamanhoSequencia() const;
    qint64 ContagemArmazenada();
    int ArmazenadoEm(qint64 posicao) const;
    void Ajusta(int direcao);
    void RefazVisao();
    bool PreparaEscrita();
    void GuardaExatas(int linha);
    bool Falha(const QSqlError& erro, TipoErroBanco tipo = TipoErroBanco::Nenhum);
    bool CondicaoDaLinha(int linha, QString& condicao, QVariantList& valores, const QStringList& comparar = {});
    bool FalhaSemLinha(int linha, bool alteracao);

    // paged mode
    bool SomenteLeitura();
    class QSqlQuery* PagExecuta(const QString& sql, const QVariantList& valores) const;
    const QVector<QVariant>* PagAcha(int espaco, qint64 indice, Bookmark* marca = nullptr) const;
    const QVector<QVariant>* PagLinha(int espaco, qint64 indice, Bookmark* marca = nullptr) const;
    const QVector<QVariant>* PagPorMarca(Bookmark marca) const;
    bool PagLe(bool reverso, const QVector<QVariant>* depoisDe, bool inclusive, qint64 pular, qint64 quantas,
               std::vector<QVector<QVariant>>& linhas) const;
    void PagGuarda(int espaco, qint64 inicio, std::vector<QVector<QVariant>>&& linhas) const;
    Bookmark PagMarca(const QVector<QVariant>& linha) const;
    bool PagChaveDaMarca(Bookmark marca, QVector<QVariant>& linha) const;
    qint64 PagPosicaoDaMarca(Bookmark marca) const;
    qint64 PagContagem() const;
    bool PagPosiciona(int espaco, qint64 indice);
    void PagPasso(int direcao);
    void PagRefazFiltro();
};
