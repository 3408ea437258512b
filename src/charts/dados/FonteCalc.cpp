/*
 * Builds one SELECT over a register table and hands its rows out one at a time. AbreCalc checks
 * the columns, writes the text and runs it through AbreConsultaPeriodo, then wraps whichever
 * reader came back, native or QSqlQuery, behind the FonteCalc interface. Both readers keep one row
 * fetched ahead, which lets Vazia answer before anything is read. They rely on a fixed column
 * layout: seconds, code, port, then the requested values from position 3.
 */
#include "FonteCalc.h"

#include "ConsultaPeriodo.h"

#include "Dialeto.h"
#include "Nativo.h"
#include "TrataErro.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace dadosGraf {

namespace {

// The name goes straight into the SQL text, so it comes from the enum and not from a caller's
// string.
const char* NomeTabela(TabelaCalc t)
{
    switch (t) {
    case TabelaCalc::Medidas: return "MEDIDAS";
    case TabelaCalc::CH: return "CH";
    case TabelaCalc::MedConsumo: return "MED_CONSUMO";
    case TabelaCalc::MovEd: return "MOV_ED";
    }
    return "";
}

class FonteQuery : public FonteCalc
{
public:
    FonteQuery(QSqlQuery q, int nColunas) : q_(std::move(q)), n_(nColunas) { temLinha_ = q_.next(); }
    // Stays false once a row has been handed out, even after the last one is consumed.
    bool Vazia() override { return !temLinha_ && !lida_; }
    bool Proxima(LinhaCalc& l) override
    {
        if (!temLinha_)
            return false;
        l.segundos = q_.value(0).toLongLong();
        l.codigo = q_.value(1).toString();
        l.porta = q_.value(2).toInt();
        l.v.resize(size_t(n_));
        for (int i = 0; i < n_; ++i) {
            const QVariant v = q_.value(3 + i);
            bool ok = false;
            const double d = v.isNull() ? 0 : v.toDouble(&ok);
            l.v[size_t(i)] = ok ? d : 0;  // Null or not a number counts as 0
        }
        lida_ = true;
        // Fetched only after the copy, because moving the query on replaces the current values.
        temLinha_ = q_.next();
        return true;
    }

private:
    QSqlQuery q_;
    int n_;
    bool temLinha_ = false;
    bool lida_ = false;
};

// The same rows of a Firebird connection, straight from the client library's buffers.
class FonteCalcNativa : public FonteCalc
{
public:
    // The first fetch happens here, so construction can throw; AbreCalc catches that and reports
    // it as a failed open.
    FonteCalcNativa(std::unique_ptr<nativo::Leitura> r, int nColunas) : r_(std::move(r)), n_(nColunas)
    {
        temLinha_ = avanca();
    }
    bool Vazia() override { return !temLinha_ && !lida_; }
    bool Proxima(LinhaCalc& l) override
    {
        if (!temLinha_)
            return false;
        l.segundos = r_->inteiro(0);
        l.codigo = r_->texto(1);
        l.porta = int(r_->inteiro(2));
        l.v.resize(size_t(n_));
        for (int i = 0; i < n_; ++i)
            l.v[size_t(i)] = r_->nulo(3 + i) ? 0 : r_->real(3 + i);  // Null counts as 0
        lida_ = true;
        // An error on the following row is thrown from this call, so the caller does not get a
        // normal return for the row just copied.
        temLinha_ = avanca();
        return true;
    }

private:
    // The next row. A fetch that fails is the engine's error, thrown as the reports throw
    // it, never the end of the rows: a chart cut short would look whole.
    bool avanca()
    {
        if (r_->proxima())
            return true;
        if (r_->erro().isValid())
            throw ErroBanco(r_->erro());
        return false;
    }

    std::unique_ptr<nativo::Leitura> r_;
    int n_;
    bool temLinha_ = false;
    bool lida_ = false;
};

}  // namespace

// Column names cannot be bound as parameters, so this exact, case-sensitive match decides what may
// enter the SQL text.
bool ColunaPermitida(TabelaCalc tabela, const QString& c)
{
    switch (tabela) {
    case TabelaCalc::Medidas: {
        static const QStringList l{QStringLiteral("VR"), QStringLiteral("VS"), QStringLiteral("VT"),
                                   QStringLiteral("CR"), QStringLiteral("CS"), QStringLiteral("CT"),
                                   QStringLiteral("FPR"), QStringLiteral("FPS"), QStringLiteral("FPT"),
                                   QStringLiteral("DEM_ATIVA"), QStringLiteral("DEM_REATIVA")};
        return l.contains(c);
    }
    case TabelaCalc::CH: {
        // CHV_/CHC_ with the total (T) or an odd order 1..49, then the phase
        static const QRegularExpression re(QStringLiteral("^CH[VC]_(T|[0-9]{1,2})[RST]$"));
        const auto m = re.match(c);
        if (!m.hasMatch())
            return false;
        if (m.captured(1) == QLatin1String("T"))
            return true;
        const int ordem = m.captured(1).toInt();
        // CHC_13S passes; CHV_12R fails as even, CHV_51R as too high and CHV_05R for its leading
        // zero.
        return ordem >= 1 && ordem <= 49 && ordem % 2 == 1 && !m.captured(1).startsWith(u'0');
    }
    case TabelaCalc::MedConsumo: {
        static const QStringList l{QStringLiteral("CONS_ATIVO"), QStringLiteral("CONS_REATIVO"),
                                   QStringLiteral("CONS_ATIVO_FORNECIDO"), QStringLiteral("CONS_REATIVO_FORNECIDO")};
        return l.contains(c);
    }
    case TabelaCalc::MovEd: {
        static const QStringList l{QStringLiteral("VOLUME_1"), QStringLiteral("VAZAO_1"), QStringLiteral("VOLUME_2"),
                                   QStringLiteral("VAZAO_2")};
        return l.contains(c);
    }
    }
    return false;
}

std::unique_ptr<FonteCalc> AbreCalc(const QSqlDatabase& db, TabelaCalc tabela, const Equipamento& equip,
                                    const QDateTime& inicio, const QDateTime& fim, const QStringList& colunas,
                                    QString* erro)
{
    // Every column is checked before any SQL is built, and the first refusal ends the call with no
    // query run.
    for (const QString& c : colunas)
        if (!ColunaPermitida(tabela, c)) {
            if (erro)
                *erro = QStringLiteral("column not allowed: ") + c;
            return {};
        }
    QString sql = QStringLiteral("SELECT DATEDIFF(SECOND FROM CAST(? AS TIMESTAMP) TO DATA), ");
    // Tables without a code or port select constants in those places, so the readers use the same
    // positions for each table.
    sql += tabela == TabelaCalc::Medidas ? QStringLiteral("CODIGO, 0") : tabela == TabelaCalc::MedConsumo
                                                                              ? QStringLiteral("'', PORTA")
                                                                              : QStringLiteral("'', 0");
    for (const QString& c : colunas)
        sql += QStringLiteral(", ") + c;
    sql += QStringLiteral(" FROM ") + QLatin1String(NomeTabela(tabela)) +
           QStringLiteral(" WHERE COD_EQUIP=? AND DATA>=? AND DATA<=?");
    // The client placeholder comes last and appears only when a client is set, which keeps the
    // placeholders in the order AbreConsultaPeriodo binds them.
    if (!equip.cliente.isEmpty())
        sql += QStringLiteral(" AND CLIENTE=?");
    // The second key gives rows with the same DATA a repeatable order by code or port.
    sql += tabela == TabelaCalc::Medidas      ? QStringLiteral(" ORDER BY DATA, CODIGO")
           : tabela == TabelaCalc::MedConsumo ? QStringLiteral(" ORDER BY DATA, PORTA")
                                              : QStringLiteral(" ORDER BY DATA");
    ConsultaPeriodo c = AbreConsultaPeriodo(db, sql, equip, inicio, fim, erro);
    if (!c.ok)
        return {};
    // Ownership of the open reader moves into the returned source, which keeps it alive while rows
    // are read.
    if (c.nativa) {
        try {
            return std::make_unique<FonteCalcNativa>(std::move(c.nativa), int(colunas.size()));
        } catch (const ErroQuelmar& e) {  // the first row's fetch failed
            if (erro)
                *erro = e.descricao;
            return {};
        }
    }
    return std::make_unique<FonteQuery>(std::move(c.q), int(colunas.size()));
}

std::unique_ptr<FonteCalc> AbreCalcOuFalha(const QSqlDatabase& db, TabelaCalc tabela, const Equipamento& equip,
                                           const QDateTime& inicio, const QDateTime& fim, const QStringList& colunas)
{
    QString erro;
    // Only opening failures are turned into an exception here; later fetch errors come from
    // Proxima itself.
    auto f = AbreCalc(db, tabela, equip, inicio, fim, colunas, &erro);
    if (!f)
        throw ErroQuelmar(-1, erro);
    return f;
}

}  // namespace dadosGraf
