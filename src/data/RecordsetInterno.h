#pragma once
// What the sources of Recordset share (Recordset.cpp: opening, navigation, fields, filter,
// sort and search; RecordsetEdicao.cpp: editing and saving; RecordsetPaginado.cpp: the
// paged mode): its private parts and the comparisons of values. Only they include it.
#include "Recordset.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

struct Recordset::Pagina {
    int espaco = 0;  // 0: places in the order; 1: places in the reversed order; 2: read by key
    qint64 inicio = 0;
    std::vector<QVector<QVariant>> linhas;
    QHash<qint64, int> porMarca;
    quint64 uso = 0;
};

struct Recordset::Paginacao {
    QString tabela;
    QString lista;            // the columns read, in the table's order
    QString condicao;
    QVariantList parametros;
    QString ordemAberta;      // as OpenPaginado got it
    QList<Ordem> ordemBase;   // the same, parsed
    QList<Ordem> ordem;       // what the reads use: the chosen columns, then the key
    QSet<QString> fixas;      // columns the condition holds to one value
    // the bounds the condition gives other columns ("COL >= ?", "COL BETWEEN ? AND ?"):
    // the places of their values among the condition's
    struct Limites {
        QList<int> minimos, maximos;
    };
    QHash<QString, Limites> limites;
    QList<int> chave;         // places of the key's columns in a row
    int colData = -1;         // the key's timestamp column, -1 when it has none
    QList<int> prefixo;       // the key's other columns
    QHash<QByteArray, int> prefixos;
    std::vector<QVector<QVariant>> valoresPrefixo;
    static constexpr int porPagina = Recordset::kLinhasPorPagina;
    static constexpr int maxPaginas = Recordset::kPaginasGuardadas;
    std::vector<Pagina> paginas;
    quint64 relogio = 0;
    qint64 contagem = -1;     // asked once, when first needed
    qint64 lidasFrente = 0;   // rows known from the first one on
    bool fimFrente = false;   // a read in order reached the last row
    bool vazio = false;
    // statements prepared once and run again with new values (preparing costs more
    // than reading a page)
    QHash<QString, std::shared_ptr<QSqlQuery>> preparadas;
    // the last key prefix seen, so most rows find their bookmark without a lookup
    QVector<QVariant> ultimoPrefixo;
    int ultimoId = -1;
    // indexes of the table: name, descending or not, and their columns
    struct Indice {
        QString nome;
        bool descendente = false;
        QStringList colunas;
    };
    QList<Indice> indices;
};

struct Recordset::Dados {
    QSqlDatabase db;
    std::unique_ptr<Paginacao> pag;
    QString sql;
    std::unique_ptr<QSqlQuery> cursor;  // still holding rows not fetched yet
    QStringList nomes;
    QHash<QString, int> indices;  // upper-case field name -> column
    QVector<QMetaType> tipos;
    QVector<int> tamanhos;
    std::vector<QVector<QVariant>> linhas;
    std::vector<char> excluida;
    qint64 excluidas = 0;
    QString tabela;
    QStringList chave;
    QSet<QString> colunasTabela;
    QSqlError erro;
    TipoErroBanco tipoErro = TipoErroBanco::Nenhum;  // when the write itself found the fault
    // Scaled numbers wider than a double holds (NUMERIC(16..18,s)): the driver reads them
    // as doubles, so a row's check before a write compares their stored text instead,
    // taken when the edit of that row began (empty text: not taken, compare the double).
    QVector<bool> largas;
    std::unordered_map<int, QVector<QString>> exatas;
};

struct Recordset::Visao {
    bool natural = true;
    std::vector<int> indices;
    qint64 pos = -1;
    Predicado filtro;
    QList<Ordem> ordem;
    Estado estado = Estado::Navegando;
    QVector<QVariant> buffer;
    QVector<bool> alterado;
    // paged mode: the current row is kept here, so it outlives its page
    int espaco = 0;
    bool eofPag = false;
    QVector<QVariant> linhaPag;
    Bookmark marcaPag = -1;
    std::vector<qint64> marcasFiltro;
};

namespace RecordsetApoio {

inline bool EhValorData(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

inline bool EhNumero(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

inline bool SemValor(const QVariant& v) { return !v.isValid() || v.isNull(); }

inline QDateTime ComoDataHora(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

// Typed three-way comparison; Null sorts before every value.
inline int Compara(const QVariant& a, const QVariant& b)
{
    if (SemValor(a) || SemValor(b))
        return SemValor(a) == SemValor(b) ? 0 : (SemValor(a) ? -1 : 1);
    if (EhNumero(a) && EhNumero(b)) {
        if (a.metaType().id() != QMetaType::Double && b.metaType().id() != QMetaType::Double
            && a.metaType().id() != QMetaType::Float && b.metaType().id() != QMetaType::Float) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (EhValorData(a) || EhValorData(b)) {
        const QDateTime x = ComoDataHora(a), y = ComoDataHora(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// The driver has no query for it: a second begin fails while one is open (and an
// empty transaction begun here is undone at once).
inline bool EmTransacao(QSqlDatabase db)
{
    if (db.driverName() != QLatin1String("QIBASE"))
        return false;
    if (!db.transaction())
        return true;
    db.rollback();
    return false;
}

inline bool NomeValido(const QString& nome)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return ident.match(nome).hasMatch();
}

}  // namespace RecordsetApoio
