#include "NativoInterno.h"

#include "Transacoes.h"

#include <QSqlDatabase>
#include <algorithm>
#include <cstring>

namespace nativo {

namespace {

// The bytes of a value of the number and timestamp types a row's value goes into the
// message as (see Comando::Dados::PoeNaMensagem); 0 for any other type.
short TamanhoProprio(short tipo)
{
    switch (tipo) {
    case SQL_SHORT: return sizeof(qint16);
    case SQL_LONG: return sizeof(qint32);
    case SQL_INT64: return sizeof(qint64);
    case SQL_DOUBLE: return sizeof(double);
    case SQL_TIMESTAMP: return sizeof(ISC_TIMESTAMP);
    default: return 0;
    }
}

// A failure of the newer interface as the Qt driver tells the same code.
QSqlError ErroDe(const Situacao& s, const char* contexto, QSqlError::ErrorType tipo)
{
    return ErroMotor(s.erros(), contexto, tipo);
}

// Ends an object of the newer interface with `fim` (detach, rollback, free), which
// releases it when it succeeds; when it fails the object is released all the same.
template <typename T, typename Fim>
void Encerra(T* objeto, Fim fim)
{
    Situacao s;
    fim(objeto, s());
    if (s.falhou())
        objeto->release();
}

void Desanexa(Firebird::IAttachment* a)
{
    Encerra(a, [](auto* o, auto* st) { o->detach(st); });
}

void Desfaz(Firebird::ITransaction* t)
{
    Encerra(t, [](auto* o, auto* st) { o->rollback(st); });
}

// An option of the connection as the Qt driver reads it: "KEY=value" separated by ';'.
QString Opcao(const QString& opcoes, QLatin1String chave)
{
    for (const QString& o : opcoes.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype igual = o.indexOf(u'=');
        if (igual > 0 && o.left(igual).trimmed().compare(chave, Qt::CaseInsensitive) == 0)
            return o.mid(igual + 1).trimmed();
    }
    return {};
}

}  // namespace

AnexoProprio::Estado::~Estado()
{
    terminaTransacao(false);
    if (anexo) {
        Desanexa(anexo);
        anexo = nullptr;
    }
}

bool AnexoProprio::Estado::anexa()
{
    if (anexo)
        return true;
    Firebird::IMaster* mestre = Firebird::fb_get_master_interface();
    Firebird::IProvider* provedor = mestre->getDispatcher();
    Situacao s;
    Firebird::IAttachment* a = provedor->attachDatabase(s(), alvo.constData(), unsigned(dpb.size()),
                                                        reinterpret_cast<const unsigned char*>(dpb.constData()));
    provedor->release();
    if (s.falhou()) {
        erro = ErroDe(s, "Error opening database", QSqlError::ConnectionError);
        return false;
    }
    ISC_STATUS_ARRAY st{};
    isc_db_handle h = 0;
    if (fb_get_database_handle(st, &h, a)) {
        erro = ErroMotor(st, "Error opening database", QSqlError::ConnectionError);
        Desanexa(a);
        return false;
    }
    anexo = a;
    banco = h;
    return true;
}

void AnexoProprio::Estado::terminaTransacao(bool confirma)
{
    if (!transacao)
        return;
    Situacao s;
    if (confirma) {
        transacao->commit(s());
        if (!s.falhou()) {
            transacao = nullptr;
            antiga = 0;
            return;
        }
        erro = ErroDe(s, "Unable to commit transaction", QSqlError::TransactionError);
    }
    Desfaz(transacao);
    transacao = nullptr;
    antiga = 0;
}

AnexoProprio::AnexoProprio(const QSqlDatabase& db) : e_(std::make_shared<Estado>())
{
    QByteArray alvo;
    if (!db.hostName().isEmpty()) {
        alvo = db.hostName().toLocal8Bit();
        if (db.port() > 0)
            alvo += '/' + QByteArray::number(db.port());
        alvo += ':';
    }
    alvo += db.databaseName().toLocal8Bit();
    e_->alvo = alvo;
    QByteArray& dpb = e_->dpb;
    dpb = QByteArray(1, char(isc_dpb_version1));
    auto item = [&dpb](char chave, const QByteArray& valor) {
        dpb += chave;
        dpb += char(std::min<qsizetype>(valor.size(), 255));
        dpb += valor.left(255);
    };
    item(isc_dpb_user_name, db.userName().toLocal8Bit());
    item(isc_dpb_password, db.password().toLocal8Bit());
    const QString opcoes = db.connectOptions();
    if (const QString papel = Opcao(opcoes, QLatin1String("ISC_DPB_SQL_ROLE_NAME")); !papel.isEmpty())
        item(isc_dpb_sql_role_name, papel.toLocal8Bit());
    // texts in UTF-8 whatever the options say, as the Qt driver attaches (see Codifica)
    item(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // the newer interface does not pass through the program's attach routine
    dpb = modData::ParametrosDeAnexo(alvo, dpb);
}

AnexoProprio::~AnexoProprio()
{
    // the attachment itself ends with the last statement on it
    e_->terminaTransacao(false);
}

bool AnexoProprio::inicia()
{
    e_->erro = QSqlError();
    if (e_->transacao) {
        e_->erro = QSqlError(QStringLiteral("A transaction is already open on the attachment"), QString(),
                             QSqlError::TransactionError);
        return false;
    }
    if (!e_->anexa())
        return false;
    const QByteArray tpb = modData::ParametrosTransacao();
    Situacao s;
    Firebird::ITransaction* t = e_->anexo->startTransaction(s(), unsigned(tpb.size()),
                                                            reinterpret_cast<const unsigned char*>(tpb.constData()));
    if (s.falhou()) {
        e_->erro = ErroDe(s, "Could not start transaction", QSqlError::TransactionError);
        return false;
    }
    ISC_STATUS_ARRAY st{};
    isc_tr_handle h = 0;
    if (fb_get_transaction_handle(st, &h, t)) {
        e_->erro = ErroMotor(st, "Could not start transaction", QSqlError::TransactionError);
        Desfaz(t);
        return false;
    }
    e_->transacao = t;
    e_->antiga = h;
    return true;
}

bool AnexoProprio::confirma()
{
    e_->erro = QSqlError();
    if (!e_->transacao) {
        e_->erro = QSqlError(QStringLiteral("No transaction open on the attachment"), QString(),
                             QSqlError::TransactionError);
        return false;
    }
    e_->terminaTransacao(true);
    return !e_->erro.isValid();
}

void AnexoProprio::desfaz() { e_->terminaTransacao(false); }

bool AnexoProprio::emTransacao() const { return e_->transacao != nullptr; }

const QSqlError& AnexoProprio::erro() const { return e_->erro; }

// Prepared in the open transaction, or in one begun for it alone. The parameters are
// described as the older interface describes them (type and nullability, length, scale,
// subtype; a text's character set as its subtype), so every binding sets them alike.
bool Comando::Dados::preparaProprio(const QByteArray& texto)
{
    if (!situacao)
        situacao = std::make_unique<Situacao>();
    Situacao& s = *situacao;
    Firebird::ITransaction* tr = proprio->transacao;
    Firebird::ITransaction* so = nullptr;
    if (!tr) {
        const QByteArray tpb = modData::ParametrosTransacao();
        so = proprio->anexo->startTransaction(s(), unsigned(tpb.size()),
                                              reinterpret_cast<const unsigned char*>(tpb.constData()));
        if (s.falhou()) {
            erro = ErroDe(s, "Could not start transaction", QSqlError::TransactionError);
            return false;
        }
        tr = so;
    }
    auto terminaSo = [&] {
        if (so)
            Desfaz(so);
    };
    declaracao = proprio->anexo->prepare(s(), tr, 0, texto.constData(), SQL_DIALECT_V6,
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    if (s.falhou()) {
        declaracao = nullptr;
        falha("Could not prepare statement", QSqlError::StatementError, s.erros());
        terminaSo();
        return false;
    }
    terminaSo();
    auto recusa = [&](const QString& texto) {
        erro = QSqlError(texto, QString(), QSqlError::StatementError);
        liberaComando();
        return false;
    };
    Firebird::IMessageMetadata* saidaOO = declaracao->getOutputMetadata(s());
    const unsigned colunas = s.falhou() ? 0 : saidaOO->getCount(s());
    if (saidaOO)
        saidaOO->release();
    if (colunas > 0)
        return recusa(QStringLiteral("A statement on an attachment of its own returns nothing: read on the connection"));
    Firebird::IMessageMetadata* in = declaracao->getInputMetadata(s());
    if (s.falhou()) {
        falha("Could not describe input statement", QSqlError::StatementError, s.erros());
        liberaComando();
        return false;
    }
    const int n = int(in->getCount(s()));
    std::free(entrada);
    entrada = NovaDescricao(n);
    entrada->sqld = short(n);
    formas.assign(size_t(n), {});
    for (int i = 0; i < n && !s.falhou(); ++i) {
        XSQLVAR& v = entrada->sqlvar[i];
        const unsigned k = unsigned(i);
        const short tipo = short(in->getType(s(), k) & ~1u);
        const bool anulavel = in->isNullable(s(), k);
        v.sqltype = short(tipo | (anulavel ? 1 : 0));
        v.sqllen = short(in->getLength(s(), k));
        v.sqlscale = short(in->getScale(s(), k));
        const bool texto = tipo == SQL_TEXT || tipo == SQL_VARYING;
        v.sqlsubtype = short(texto ? int(in->getCharSet(s(), k)) : in->getSubType(s(), k));
    }
    const bool descrita = !s.falhou();
    in->release();
    if (!descrita) {
        falha("Could not describe input statement", QSqlError::StatementError, s.erros());
        liberaComando();
        return false;
    }
    const unsigned tipoOO = declaracao->getType(s());
    tipoComando = s.falhou() ? 0 : int(tipoOO);
    select = false;
    if (!saida)
        saida = NovaDescricao(1);
    saida->sqld = 0;
    preparaSaida();
    preparaEntrada();
    return true;
}

// The message as the parameters now stand: described anew only when a parameter's type,
// scale or subtype changed or a text needs a longer place (a VARCHAR's place is the
// engine's own length while its texts go there as they are, then one byte longer or as
// long as the longest text so far; a shorter text sends only its own bytes).
bool Comando::Dados::montaMensagem()
{
    // every value went straight into the message, or was there already
    if (formato && !foraDaMensagem)
        return true;
    const size_t n = params.size();
    bool muda = formato == nullptr;
    for (size_t k = 0; k < n; ++k) {
        // a value the message holds is described as it was when it went there
        if (params[k].naMensagem)
            continue;
        const XSQLVAR& v = entrada->sqlvar[k];
        FormaParametro& f = formas[k];
        const short tipo = short(v.sqltype & ~1);
        short tamanho = v.sqllen;
        const Parametro& p = params[k];
        if (tipo == SQL_VARYING && p.tamanho > 0 && v.sqlsubtype == p.subtipo) {
            // the engine's own place for a text it takes as it is (and a NULL); one byte
            // longer, where it converts each text, for any other
            quint16 len = 0;
            if (!*v.sqlind)
                std::memcpy(&len, v.sqldata, sizeof len);
            const bool comoEsta = *v.sqlind || NoLugarDoMotor(p.cabem, p.utf8, v.sqldata + sizeof len, len);
            tamanho = std::max(tamanho, comoEsta ? p.tamanho : short(p.tamanho + 1));
        }
        if (f.tipo != tipo || f.escala != v.sqlscale || f.subtipo != v.sqlsubtype
            || (tipo == SQL_VARYING ? tamanho > f.tamanho : tamanho != f.tamanho)) {
            muda = true;
            f.tamanho = tipo == SQL_VARYING && f.tipo == SQL_VARYING ? std::max(f.tamanho, tamanho) : tamanho;
            f.tipo = tipo;
            f.escala = v.sqlscale;
            f.subtipo = v.sqlsubtype;
        }
    }
    if (muda && n > 0) {
        // the places change: what only the message holds goes back first
        devolveDaMensagem();
        Situacao& s = *situacao;
        Firebird::IMaster* mestre = Firebird::fb_get_master_interface();
        Firebird::IMetadataBuilder* b = mestre->getMetadataBuilder(s(), unsigned(n));
        if (s.falhou())
            return falha("Unable to execute query", QSqlError::StatementError, s.erros());
        for (size_t k = 0; k < n && !s.falhou(); ++k) {
            const FormaParametro& f = formas[k];
            const unsigned i = unsigned(k);
            b->setType(s(), i, unsigned(f.tipo | 1));
            if (!s.falhou())
                b->setLength(s(), i, unsigned(std::max<short>(f.tamanho, 0)));
            if (!s.falhou())
                b->setScale(s(), i, f.escala);
            // a text's subtype is its character set; a text bound where the engine gave
            // no text goes as the older interface sends it, with none
            const bool texto = f.tipo == SQL_TEXT || f.tipo == SQL_VARYING;
            if (!s.falhou())
                b->setCharSet(s(), i, texto ? unsigned(std::max<short>(f.subtipo, 0)) : 0);
            if (!s.falhou())
                b->setSubType(s(), i, texto ? 0 : f.subtipo);
        }
        Firebird::IMessageMetadata* m = s.falhou() ? nullptr : b->getMetadata(s());
        b->release();
        if (!m || s.falhou()) {
            if (m)
                m->release();
            return falha("Unable to execute query", QSqlError::StatementError, s.erros());
        }
        for (size_t k = 0; k < n && !s.falhou(); ++k) {
            FormaParametro& f = formas[k];
            f.valor = m->getOffset(s(), unsigned(k));
            if (!s.falhou())
                f.nulo = m->getNullOffset(s(), unsigned(k));
            const Parametro& p = params[k];
            f.propria = f.tipo == p.tipo && f.escala == p.escala && f.tamanho == TamanhoProprio(f.tipo);
        }
        const unsigned tamanho = s.falhou() ? 0 : m->getMessageLength(s());
        if (s.falhou()) {
            m->release();
            return falha("Unable to execute query", QSqlError::StatementError, s.erros());
        }
        if (formato)
            formato->release();
        formato = m;
        ++geracaoFormato;
        mensagem.assign(tamanho, 0);
    }
    char* msg = mensagem.data();
    for (size_t k = 0; k < n; ++k) {
        Parametro& p = params[k];
        if (p.naMensagem)
            continue;
        // there until the parameter takes another value
        p.naMensagem = true;
        const XSQLVAR& v = entrada->sqlvar[k];
        const FormaParametro& f = formas[k];
        const short nulo = *v.sqlind ? -1 : 0;
        std::memcpy(msg + f.nulo, &nulo, sizeof nulo);
        if (nulo)
            continue;
        size_t bytes = size_t(std::max<short>(v.sqllen, 0));
        if (f.tipo == SQL_VARYING) {
            quint16 len = 0;
            std::memcpy(&len, v.sqldata, sizeof len);
            bytes = sizeof len + std::min<size_t>(len, size_t(std::max<short>(f.tamanho, 0)));
        }
        std::memcpy(msg + f.valor, v.sqldata, bytes);
    }
    foraDaMensagem = false;
    return true;
}

bool Comando::Dados::executaProprio()
{
    if (!declaracao) {
        erro = QSqlError(QStringLiteral("Statement not prepared"), QString(), QSqlError::StatementError);
        return false;
    }
    if (!semRecusas())
        return false;
    if (!proprio->transacao) {
        erro = QSqlError(QStringLiteral("No transaction open on the attachment"), QString(),
                         QSqlError::TransactionError);
        return false;
    }
    if (!escreveBlobs(proprio->antiga) || !montaMensagem())
        return false;
    Situacao& s = *situacao;
    declaracao->execute(s(), proprio->transacao, formato, params.empty() ? nullptr : mensagem.data(), nullptr,
                        nullptr);
    if (s.falhou())
        return falha("Unable to execute query", QSqlError::StatementError, s.erros());
    return true;
}

void Comando::Dados::liberaProprio()
{
    devolveDaMensagem();
    if (formato) {
        formato->release();
        formato = nullptr;
    }
    formas.clear();
    mensagem.clear();
    if (declaracao) {
        Encerra(declaracao, [](auto* o, auto* st) { o->free(st); });
        declaracao = nullptr;
    }
}

bool Comando::mensagemDireta(MensagemDireta* m) const
{
    const Dados& dd = *d;
    if (!dd.escritaPropria() || !dd.declaracao || !dd.formato || dd.foraDaMensagem
        || dd.formas.size() != dd.params.size())
        return false;
    using L = LugarParametro::Forma;
    std::vector<LugarParametro> lugares(dd.params.size());
    for (size_t k = 0; k < dd.params.size(); ++k) {
        const Parametro& p = dd.params[k];
        const Dados::FormaParametro& f = dd.formas[k];
        // the value kept must be in the message itself, and stay valid for every row
        if (p.blob || !p.naMensagem)
            return false;
        LugarParametro& l = lugares[k];
        l.anulavel = p.anulavel;
        l.valor = f.valor;
        l.indicador = f.nulo;
        if (f.propria && TamanhoProprio(f.tipo) > 0) {
            l.escala = f.escala;
            switch (f.tipo) {
            case SQL_SHORT: l.forma = L::Curto; break;
            case SQL_LONG: l.forma = L::Longo; break;
            case SQL_INT64: l.forma = L::Longo64; break;
            case SQL_DOUBLE: l.forma = L::Real; break;
            case SQL_TIMESTAMP: l.forma = L::DataHora; break;
            default: break;
            }
        } else if ((p.tipo == SQL_TEXT || p.tipo == SQL_VARYING) && f.tipo == SQL_VARYING && f.escala == 0
                   && f.subtipo == p.subtipo) {
            l.forma = L::Texto;
            l.tamanho = quint16(std::clamp<qsizetype>(f.tamanho, 0, kTextoMaximo));
            l.cabem = f.doMotor(p) ? quint16(p.cabem) : l.tamanho;
            l.utf8 = f.doMotor(p) && p.utf8;
        }
    }
    // the places as the writer's own message describes them: a text goes in as it would go
    // there (no longer than its place, and as the engine takes it as it is into a place of
    // its own length)
    Situacao s;
    const unsigned tamanho = dd.formato->getMessageLength(s());
    if (s.falhou() || tamanho != dd.mensagem.size())
        return false;
    dd.formato->addRef();
    m->formato_ = std::shared_ptr<void>(dd.formato, [](void* f) { static_cast<Firebird::IMessageMetadata*>(f)->release(); });
    m->geracao_ = dd.geracaoFormato;
    m->lugares_ = std::move(lugares);
    m->modelo_ = dd.mensagem;
    return true;
}

bool Comando::mensagemAtual(const MensagemDireta& m) const
{
    return m.formato_ && d->formato && m.geracao_ == d->geracaoFormato;
}

bool Comando::executaMensagem(const MensagemDireta& m, const char* mensagem)
{
    Dados& dd = *d;
    // cleared only when set: a restore runs millions of rows through here
    if (dd.erro.isValid())
        dd.erro = QSqlError();
    if (!dd.diag.codigos.empty() || !dd.diag.nomes.isEmpty())
        dd.diag = {};
    if (!dd.escritaPropria() || !dd.declaracao || !m.formato_) {
        dd.erro = QSqlError(QStringLiteral("Statement not prepared"), QString(), QSqlError::StatementError);
        return false;
    }
    if (!dd.proprio->transacao) {
        dd.erro = QSqlError(QStringLiteral("No transaction open on the attachment"), QString(),
                            QSqlError::TransactionError);
        return false;
    }
    if (!dd.situacao)
        dd.situacao = std::make_unique<Situacao>();
    Situacao& s = *dd.situacao;
    // the engine only reads the input message, though its interface takes it as writable
    dd.declaracao->execute(s(), dd.proprio->transacao, static_cast<Firebird::IMessageMetadata*>(m.formato_.get()),
                           const_cast<char*>(mensagem), nullptr, nullptr);
    if (s.falhou())
        return dd.falha("Unable to execute query", QSqlError::StatementError, s.erros());
    return true;
}

}  // namespace nativo
