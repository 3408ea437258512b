#include "NativoInterno.h"

#include "Transacoes.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <firebird/Interface.h>

namespace nativo {

XSQLDA* NovaDescricao(int n)
{
    n = std::max(n, 1);
    auto* x = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    x->version = SQLDA_VERSION1;
    x->sqln = short(n);
    return x;
}

namespace {

// The codes and named texts of a status vector, up to its end or its warnings.
Diagnostico DiagnosticoDe(const ISC_STATUS* situacao)
{
    Diagnostico d;
    for (const ISC_STATUS* p = situacao; *p != isc_arg_end && *p != isc_arg_warning;) {
        switch (*p) {
        case isc_arg_gds:
            d.codigos.push_back(long(p[1]));
            p += 2;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
            d.nomes << QString::fromUtf8(reinterpret_cast<const char*>(p[1]));
            p += 2;
            break;
        case isc_arg_cstring:
            d.nomes << QString::fromUtf8(reinterpret_cast<const char*>(p[2]), int(p[1]));
            p += 3;
            break;
        default:  // a number, an SQL state, an OS code: nothing named
            p += 2;
            break;
        }
    }
    return d;
}

// A named placeholder: ':' then letters, digits or '_' (outside quotes).
bool CaractereNome(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A value refused on the client, told as the engine tells the same value bound to a
// parameter: a number past its column or a text too long, SQL code -303 (its conversion
// of a parameter failed: arithmetic exception, then the kind); an instant past every
// date, -833. So ClassificaErro and the diagnostic's codes take it as the engine's own.
void RecusaComoOMotor(const Parametro& p, QSqlError* erro, Diagnostico* diag)
{
    QString codigo;
    switch (p.motivoRecusa) {
    case isc_numeric_out_of_range:
        codigo = QStringLiteral("-303");
        diag->codigos = {isc_dsql_error, isc_sqlerr, isc_arith_except, isc_numeric_out_of_range};
        break;
    case isc_string_truncation:
        codigo = QStringLiteral("-303");
        diag->codigos = {isc_dsql_error, isc_sqlerr, isc_arith_except, isc_string_truncation, isc_trunc_limits};
        break;
    case isc_datetime_range_exceeded:
        codigo = QStringLiteral("-833");
        diag->codigos = {isc_datetime_range_exceeded};
        break;
    default: break;  // no refusal of the engine's own (a scale it has no type for)
    }
    *erro = QSqlError(p.recusa, QString(), QSqlError::StatementError, codigo);
}

}  // namespace

// The engine's messages of a status vector, as the Qt driver joins them.
QSqlError ErroMotor(const ISC_STATUS* situacao, const char* contexto, QSqlError::ErrorType tipo)
{
    const ISC_LONG codigo = isc_sqlcode(situacao);
    QString msg;
    const ISC_STATUS* p = situacao;
    char buf[512];
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!msg.isEmpty())
            msg += QLatin1String(" - ");
        msg += QString::fromUtf8(buf);
    }
    return QSqlError(QCoreApplication::translate("QIBaseResult", contexto), msg, tipo, QString::number(codigo));
}

bool Comando::Dados::semRecusas()
{
    if (!comRecusa)
        return true;
    for (const Parametro& p : params)
        if (!p.recusa.isEmpty()) {
            RecusaComoOMotor(p, &erro, &diag);
            return false;
        }
    comRecusa = false;
    return true;
}

bool Comando::Dados::falha(const char* contexto, QSqlError::ErrorType tipo, const ISC_STATUS* vetor)
{
    erro = ErroMotor(vetor ? vetor : st, contexto, tipo);
    diag = DiagnosticoDe(vetor ? vetor : st);
    return false;
}

size_t Comando::Dados::comoMensagem()
{
    const int n = saida->sqld;
    if (n <= 0)
        return 0;
    Firebird::IMaster* mestre = Firebird::fb_get_master_interface();
    Firebird::CheckStatusWrapper situacao(mestre->getStatus());
    Firebird::IMetadataBuilder* b = mestre->getMetadataBuilder(&situacao, unsigned(n));
    Firebird::IMessageMetadata* m = nullptr;
    bool ok = !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
    for (int i = 0; ok && i < n; ++i) {
        const XSQLVAR& v = saida->sqlvar[i];
        b->setType(&situacao, unsigned(i), unsigned(v.sqltype | 1));
        b->setLength(&situacao, unsigned(i), unsigned(v.sqllen));
        ok = !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
    }
    if (ok) {
        m = b->getMetadata(&situacao);
        ok = m && !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
    }
    size_t tamanho = 0;
    for (int i = 0; ok && i < n; ++i) {
        cols[size_t(i)].pos = m->getOffset(&situacao, unsigned(i));
        cols[size_t(i)].ind = m->getNullOffset(&situacao, unsigned(i));
        ok = !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
    }
    if (ok) {
        tamanho = m->getMessageLength(&situacao);
        ok = !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
    }
    if (m)
        m->release();
    if (b)
        b->release();
    situacao.dispose();
    return ok ? tamanho : 0;
}

void Comando::Dados::preparaSaida()
{
    const int n = saida->sqld;
    cols.assign(size_t(n), {});
    size_t total = 0;
    std::vector<size_t> pos(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = saida->sqlvar[i];
        Saida& c = cols[size_t(i)];
        c.tipo = short(v.sqltype & ~1);
        c.escala = v.sqlscale;
        c.subtipo = v.sqlsubtype;
        c.tamanho = v.sqllen;
        c.nome = QString::fromUtf8(v.aliasname, v.aliasname_length);
        size_t tam = size_t(v.sqllen);
        switch (c.tipo) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: c.kind = c.escala < 0 ? Tipo::Real : Tipo::Inteiro; break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: c.kind = Tipo::Real; break;
        case SQL_TIMESTAMP: c.kind = Tipo::DataHora; break;
        case SQL_TYPE_DATE: c.kind = Tipo::Data; break;
        case SQL_TYPE_TIME: c.kind = Tipo::Hora; break;
        case SQL_BOOLEAN: c.kind = Tipo::Logico; break;
        case SQL_VARYING:
            tam += 2;
            [[fallthrough]];
        case SQL_TEXT: c.kind = (v.sqlsubtype & 0xff) == 1 ? Tipo::Binario : Tipo::Texto; break;
        case SQL_BLOB: c.kind = v.sqlsubtype == 1 ? Tipo::Texto : Tipo::Binario; break;
        default: c.kind = Tipo::Nulo; break;
        }
        total = (total + 7) & ~size_t(7);
        pos[size_t(i)] = total;
        total += std::max<size_t>(tam, 1);
    }
    // One block holds the whole row. Laid out as the engine lays out its message, the
    // client library fetches straight into it; any other layout (when the engine's
    // cannot be had) costs a copy of every value on each fetch.
    const size_t mensagem = comoMensagem();
    if (mensagem == 0) {
        total = (total + 1) & ~size_t(1);
        for (int i = 0; i < n; ++i) {
            cols[size_t(i)].pos = pos[size_t(i)];
            cols[size_t(i)].ind = total + size_t(i) * sizeof(short);
        }
        total += size_t(n) * sizeof(short);
    } else {
        total = mensagem;
    }
    tamanhoLinha = (total + 7) & ~size_t(7);
    buf.assign(tamanhoLinha + 8, 0);
    for (int i = 0; i < n; ++i) {
        const short nulo = -1;
        std::memcpy(buf.data() + cols[size_t(i)].ind, &nulo, sizeof nulo);
        saida->sqlvar[i].sqltype |= 1;  // every column with its indicator
        saida->sqlvar[i].sqldata = buf.data() + cols[size_t(i)].pos;
        saida->sqlvar[i].sqlind = reinterpret_cast<short*>(buf.data() + cols[size_t(i)].ind);
        Saida& c = cols[size_t(i)];
        using F = LugarColuna::Forma;
        c.lugar.valor = quint32(c.pos);
        c.lugar.indicador = quint32(c.ind);
        c.lugar.tamanho = quint16(c.tamanho);
        switch (c.tipo) {
        case SQL_SHORT: c.lugar.forma = F::Curto; break;
        case SQL_LONG: c.lugar.forma = F::Longo; break;
        case SQL_INT64: c.lugar.forma = F::Longo64; break;
        case SQL_TIMESTAMP: c.lugar.forma = F::DataHora; break;
        case SQL_TYPE_DATE: c.lugar.forma = F::Data; break;
        case SQL_TYPE_TIME: c.lugar.forma = F::Hora; break;
        case SQL_TEXT: c.lugar.forma = F::Fixo; break;
        case SQL_VARYING: c.lugar.forma = F::Variavel; break;
        default: c.lugar.forma = F::Outra; break;
        }
    }
    // Only while the first column's value and indicator sit where a message of that column
    // alone has them does the client hand the row's block itself to the engine: otherwise
    // it would take a buffer of that one column for the whole row.
    if (n > 0) {
        const XSQLVAR& v = saida->sqlvar[0];
        const size_t tam = size_t(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? sizeof(short) : 0);
        linhaComoMensagem = mensagem != 0 && cols[0].pos == 0 && cols[0].ind == ((tam + 1) & ~size_t(1));
    } else {
        linhaComoMensagem = false;
    }
    primeiraColuna = {};
    if (linhaComoMensagem) {
        primeiraColuna.version = SQLDA_VERSION1;
        primeiraColuna.sqln = primeiraColuna.sqld = 1;
        primeiraColuna.sqlvar[0] = saida->sqlvar[0];
    }
}

void Comando::Dados::preparaEntrada()
{
    const int n = entrada->sqld;
    params.assign(size_t(n), {});
    foraDaMensagem = true;
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = entrada->sqlvar[i];
        Parametro& p = params[size_t(i)];
        p.anulavel = (v.sqltype & 1) != 0;
        p.tipo = short(v.sqltype & ~1);
        p.escala = v.sqlscale;
        p.subtipo = v.sqlsubtype;
        if (p.tipo == SQL_VARYING && v.sqllen > 0 && v.sqllen < kTextoMaximo) {
            // sent in the connection's UTF-8 (up to 4 bytes a letter), or in the column's
            // own NONE or OCTETS (a byte each); any other set keeps the older description,
            // and so does a place with no longer one beside it
            const int conjunto = v.sqlsubtype & 0xff;
            const int porLetra = conjunto == 4 ? 4 : (conjunto == 0 || conjunto == 1) ? 1 : 0;
            if (porLetra > 0) {
                p.tamanho = v.sqllen;
                p.cabem = short(v.sqllen / porLetra);
                p.utf8 = conjunto == 4;
            }
        }
        p.nulo = -1;
        v.sqltype = short(p.tipo | 1);
        v.sqldata = p.fixo;
        v.sqlind = &p.nulo;
        if (v.sqllen > short(sizeof p.fixo)) {
            // a NULL until set: an empty text, so no description points past a buffer
            p.texto = QByteArray(2, '\0');
            v.sqltype = SQL_VARYING | 1;
            v.sqllen = 0;
            v.sqldata = p.texto.data();
        }
    }
}

Comando::Comando(const QSqlDatabase& db) : d(std::make_unique<Dados>()) { d->conexao = db.connectionName(); }

Comando::Comando(AnexoProprio& anexo) : d(std::make_unique<Dados>()) { d->proprio = anexo.e_; }

Leitura::Leitura(AnexoProprio& anexo, Visao visao) : Comando(anexo) { d->visao = visao; }

Comando::~Comando() = default;

const QSqlError& Comando::erro() const { return d->erro; }

const Diagnostico& Comando::diagnostico() const { return d->diag; }

bool Comando::preparado() const { return d->stmt != 0 || d->declaracao; }

int Comando::parametros() const { return int(d->params.size()); }

bool Comando::prepara(const QString& sql)
{
    d->erro = QSqlError();
    d->diag = {};
    d->sql = sql;
    d->liberaComando();
    d->nomes.clear();
    d->params.clear();
    d->cols.clear();
    if (!d->anexa())
        return false;
    // named placeholders become positional ones
    QString texto;
    texto.reserve(sql.size());
    QChar aspas;
    int posicao = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!aspas.isNull()) {
            texto += c;
            if (c == aspas)
                aspas = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            aspas = c;
            texto += c;
        } else if (c == u'?') {
            ++posicao;
            texto += c;
        } else if (c == u':' && i + 1 < sql.size() && CaractereNome(sql.at(i + 1))
                   && (i == 0 || sql.at(i - 1) != u':')) {
            qsizetype j = i + 1;
            while (j < sql.size() && CaractereNome(sql.at(j)))
                ++j;
            d->nomes[sql.mid(i + 1, j - i - 1).toUpper()].append(posicao++);
            texto += u'?';
            i = j - 1;
        } else {
            texto += c;
        }
    }
    const QByteArray bytes = Codifica(texto);
    if (d->escritaPropria())
        return d->preparaProprio(bytes);
    if (isc_dsql_allocate_statement(d->st, &d->banco, &d->stmt)) {
        d->stmt = 0;
        return d->falha("Could not allocate statement", QSqlError::StatementError);
    }
    isc_tr_handle tr = d->transacao(true);
    if (!tr)
        return false;
    if (!d->saida)
        d->saida = NovaDescricao(1);
    if (isc_dsql_prepare(d->st, &tr, &d->stmt, 0, bytes.constData(), SQL_DIALECT_V6, d->saida)) {
        d->falha("Could not prepare statement", QSqlError::StatementError);
        d->liberaComando();
        return false;
    }
    // A description too small for the statement's columns (or parameters) is made anew at
    // their number and described again.
    auto cresce = [&](XSQLDA*& desc, bool entrada) {
        if (desc->sqld <= desc->sqln)
            return true;
        const int n = desc->sqld;
        std::free(desc);
        desc = NovaDescricao(n);
        const bool falhou = entrada ? isc_dsql_describe_bind(d->st, &d->stmt, SQL_DIALECT_V6, desc)
                                    : isc_dsql_describe(d->st, &d->stmt, SQL_DIALECT_V6, desc);
        if (falhou) {
            d->falha(entrada ? "Could not describe input statement" : "Could not describe statement",
                     QSqlError::StatementError);
            d->liberaComando();
            return false;
        }
        return true;
    };
    if (!cresce(d->saida, false))
        return false;
    if (!d->entrada)
        d->entrada = NovaDescricao(1);
    d->entrada->sqld = 0;
    if (isc_dsql_describe_bind(d->st, &d->stmt, SQL_DIALECT_V6, d->entrada)) {
        d->falha("Could not describe input statement", QSqlError::StatementError);
        d->liberaComando();
        return false;
    }
    if (!cresce(d->entrada, true))
        return false;
    // the kind of statement
    char item = isc_info_sql_stmt_type;
    char res[16] = {};
    if (isc_dsql_sql_info(d->st, &d->stmt, 1, &item, sizeof res, res) == 0 && res[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(res + 1, 2));
        d->tipoComando = int(isc_vax_integer(res + 3, len));
    }
    d->select = d->tipoComando == isc_info_sql_stmt_select || d->tipoComando == isc_info_sql_stmt_select_for_upd;
    d->preparaSaida();
    d->preparaEntrada();
    // a transaction begun only to prepare in ends here; executa begins the one it runs in
    return d->terminaPropria();
}

bool Comando::executa()
{
    d->erro = QSqlError();
    d->diag = {};
    if (d->escritaPropria())
        return d->executaProprio();
    if (d->sql.isEmpty() || (!d->stmt && !d->desanexado)) {
        d->erro = QSqlError(QStringLiteral("Statement not prepared"), QString(), QSqlError::StatementError);
        return false;
    }
    if (!d->emPe() && !preparaDeNovo())
        return false;
    d->fechaCursor();
    if (!d->semRecusas())
        return false;
    if (d->exigeQt && !modData::TransacaoDoDriver(d->banco)) {
        d->erro = QSqlError(QStringLiteral("No transaction open on the connection"), QString(),
                            QSqlError::TransactionError);
        return false;
    }
    isc_tr_handle tr = d->transacao();
    if (!tr)
        return false;
    // a statement of its own transaction began while no Qt transaction was open: with
    // one open now, the earlier is done
    if (tr != d->propria && !d->terminaPropria())
        return false;
    if (!d->escreveBlobs(tr)) {
        if (tr == d->propria) {
            ISC_STATUS_ARRAY s2{};
            isc_rollback_transaction(s2, &d->propria);
            d->propria = 0;
        }
        return false;
    }
    XSQLDA* entrada = d->params.empty() ? nullptr : d->entrada;
    if (d->select) {
        if (isc_dsql_execute(d->st, &tr, &d->stmt, SQL_DIALECT_V6, entrada)) {
            d->falha("Unable to execute query", QSqlError::StatementError);
            if (tr == d->propria) {
                ISC_STATUS_ARRAY s2{};
                isc_rollback_transaction(s2, &d->propria);
                d->propria = 0;
            }
            return false;
        }
        d->cursor = true;
        d->formatoFixado = false;
        d->emUso = tr;
        return true;
    }
    XSQLDA* saida = d->cols.empty() ? nullptr : d->saida;
    if (isc_dsql_execute2(d->st, &tr, &d->stmt, SQL_DIALECT_V6, entrada, saida)) {
        d->falha("Unable to execute query", QSqlError::StatementError);
        if (tr == d->propria) {
            ISC_STATUS_ARRAY s2{};
            isc_rollback_transaction(s2, &d->propria);
            d->propria = 0;
        }
        return false;
    }
    if (tr == d->propria)
        return d->terminaPropria();
    return true;
}

// The connection was closed and opened again (or removed and added again) since the
// statement was prepared: the same text on the connection's attachment now, with the
// values set so far.
bool Comando::preparaDeNovo()
{
    std::vector<Parametro> antes = std::move(d->params);
    std::vector<XSQLVAR> descricao;
    if (d->entrada && !antes.empty())
        descricao.assign(d->entrada->sqlvar, d->entrada->sqlvar + antes.size());
    if (!prepara(d->sql)) {
        // the values stay for a later try (the buffers moved whole, so the description
        // still points into them)
        if (d->entrada && size_t(d->entrada->sqln) >= antes.size()) {
            std::copy(descricao.begin(), descricao.end(), d->entrada->sqlvar);
            d->entrada->sqld = short(antes.size());
            d->params = std::move(antes);
        }
        d->desanexado = true;
        return false;
    }
    bool iguais = d->params.size() == antes.size();
    for (size_t k = 0; iguais && k < antes.size(); ++k) {
        const Parametro& p = d->params[k];
        const Parametro& a = antes[k];
        iguais = p.tipo == a.tipo && p.escala == a.escala && p.subtipo == a.subtipo && p.anulavel == a.anulavel;
    }
    if (!iguais) {
        d->erro = QSqlError(QStringLiteral("The connection was opened again and the statement's parameters changed:"
                                           " set them again"),
                            QString(), QSqlError::StatementError);
        return false;
    }
    for (size_t k = 0; k < antes.size(); ++k) {
        Parametro& p = d->params[k];
        Parametro& a = antes[k];
        const bool fixo = descricao[k].sqldata == a.fixo;
        p.nulo = a.nulo;
        std::memcpy(p.fixo, a.fixo, sizeof p.fixo);
        p.texto = std::move(a.texto);
        p.recusa = std::move(a.recusa);
        d->comRecusa = d->comRecusa || !p.recusa.isEmpty();
        d->comBlob = d->comBlob || a.blob;
        p.motivoRecusa = a.motivoRecusa;
        p.blob = a.blob;
        p.direto = a.direto;
        XSQLVAR& v = d->entrada->sqlvar[k];
        v.sqltype = descricao[k].sqltype;
        v.sqllen = descricao[k].sqllen;
        v.sqlscale = descricao[k].sqlscale;
        v.sqlsubtype = descricao[k].sqlsubtype;
        v.sqldata = fixo ? p.fixo : p.texto.data();
    }
    return true;
}

void Comando::exigeTransacaoAberta(bool exige) { d->exigeQt = exige; }

void Comando::foraDaFaixaComoNulo(bool nulo) { d->foraNulo = nulo; }

qint64 Comando::linhasAfetadas()
{
    if (d->escritaPropria()) {
        if (!d->declaracao)
            return -1;
        const ISC_UINT64 n = d->declaracao->getAffectedRecords((*d->situacao)());
        return d->situacao->falhou() ? -1 : qint64(n);
    }
    if (!d->stmt)
        return -1;
    char item = isc_info_sql_records;
    char res[64] = {};
    if (isc_dsql_sql_info(d->st, &d->stmt, 1, &item, sizeof res, res) || res[0] != isc_info_sql_records)
        return -1;
    qint64 n = 0;
    const char* p = res + 3;
    while (p < res + sizeof res - 7 && *p != isc_info_end) {
        const char tipo = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const qint64 v = isc_vax_integer(p, len);
        p += len;
        if (tipo == isc_info_req_insert_count || tipo == isc_info_req_update_count
            || tipo == isc_info_req_delete_count)
            n += v;
    }
    return n;
}

}  // namespace nativo
