#include "ServicosBanco.h"

#include "Estrutura.h"
#include "Relogio.h"
#include "Textos.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <ibase.h>

namespace modArquivo {

namespace {

void AnotaFalha(QString* erro, const QString& t)
{
    if (erro)
        *erro = t;
}

QString TextoStatus(const ISC_STATUS* status)
{
    QStringList partes;
    char buf[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p))
        partes << QString::fromLocal8Bit(buf);
    return partes.join(QStringLiteral("; "));
}

void Acrescenta(QByteArray& b, char codigo, const QByteArray& valor, bool tamanhoDuplo)
{
    b.append(codigo);
    if (tamanhoDuplo) {
        b.append(char(valor.size() & 0xFF));
        b.append(char((valor.size() >> 8) & 0xFF));
    } else {
        b.append(char(valor.size()));
    }
    b.append(valor);
}

void Acrescenta32(QByteArray& b, char codigo, quint32 v)
{
    b.append(codigo);
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// The services' buffers are counted in 16 bits.
constexpr qint64 kMaxBloco = 65535;
// Each query returns within this many seconds even when the service says nothing (an
// index being built): a cancel is seen that soon.
constexpr quint32 kEsperaConsultaS = 1;
// The restore's and the embedded backup's lines: one each this many rows of a table.
constexpr quint32 kLinhaACada = 100000;

quint32 U16(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8);
}

quint32 U32(const char* p)
{
    return U16(p) | (U16(p + 2) << 16);
}

FalhaServico Classifica(ISC_STATUS codigo)
{
    switch (codigo) {
    case isc_login:
    case isc_login_error:
        return FalhaServico::Recusado;
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_lookup_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_unavailable:
    case isc_conn_lost:
    case isc_lost_db_connection:
    case isc_net_server_shutdown:
        return FalhaServico::Inacessivel;
    case isc_no_priv:
        return FalhaServico::SemPermissao;
    case isc_gbak_db_in_use:
    case isc_obj_in_use:
        return FalhaServico::EmUso;
    default:
        return FalhaServico::Outra;
    }
}

QByteArray Caminho(const AcessoServico& a, const QString& banco)
{
    const QString servidor = a.servidor.trimmed();
    return (servidor.isEmpty() ? QString() : servidor + QLatin1Char(':')).toLocal8Bit() + QFile::encodeName(banco);
}

// An attachment with the service's credentials and the database triggers off (the
// database's owner or an administrator may ask for that).
bool Anexa(const AcessoServico& a, const QString& banco, isc_db_handle* db, ISC_STATUS* status)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    Acrescenta(dpb, isc_dpb_user_name, a.usuario.toUtf8(), false);
    if (!a.senha.isEmpty())
        Acrescenta(dpb, isc_dpb_password, a.senha.toUtf8(), false);
    Acrescenta(dpb, isc_dpb_no_db_triggers, QByteArray(1, '\1'), false);
    const QByteArray caminho = Caminho(a, banco);
    return !isc_attach_database(status, 0, caminho.constData(), db, static_cast<short>(dpb.size()), dpb.constData());
}

// One integer from a singleton SELECT, through the client library (the attachment
// has the database triggers off, which the Qt driver cannot ask for).
bool Inteiro(isc_db_handle* db, const char* sql, qint64* valor, QString* erro)
{
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, db, 0, nullptr)) {
        AnotaFalha(erro, TextoStatus(status));
        return false;
    }
    XSQLDA* sqlda = static_cast<XSQLDA*>(calloc(1, XSQLDA_LENGTH(1)));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = 1;
    sqlda->sqld = 1;
    ISC_INT64 v = 0;
    short nulo = 0;
    sqlda->sqlvar[0].sqltype = SQL_INT64 + 1;
    sqlda->sqlvar[0].sqllen = sizeof(ISC_INT64);
    sqlda->sqlvar[0].sqldata = reinterpret_cast<char*>(&v);
    sqlda->sqlvar[0].sqlind = &nulo;
    const bool ok = !isc_dsql_exec_immed2(status, db, &tr, 0, sql, SQL_DIALECT_V6, nullptr, sqlda);
    if (!ok)
        AnotaFalha(erro, TextoStatus(status));
    free(sqlda);
    ISC_STATUS_ARRAY s2{};
    isc_rollback_transaction(s2, &tr);
    *valor = nulo ? 0 : v;
    return ok;
}

// One short text from a singleton SELECT (NULL: empty), as Inteiro.
bool Texto(isc_db_handle* db, const char* sql, QString* valor, QString* erro)
{
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, db, 0, nullptr)) {
        AnotaFalha(erro, TextoStatus(status));
        return false;
    }
    XSQLDA* sqlda = static_cast<XSQLDA*>(calloc(1, XSQLDA_LENGTH(1)));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = 1;
    sqlda->sqld = 1;
    constexpr short kMax = 16000;
    QByteArray buf(kMax + 2, '\0');
    short nulo = 0;
    sqlda->sqlvar[0].sqltype = SQL_VARYING + 1;
    sqlda->sqlvar[0].sqllen = kMax;
    sqlda->sqlvar[0].sqlsubtype = 0;
    sqlda->sqlvar[0].sqldata = buf.data();
    sqlda->sqlvar[0].sqlind = &nulo;
    const bool ok = !isc_dsql_exec_immed2(status, db, &tr, 0, sql, SQL_DIALECT_V6, nullptr, sqlda);
    if (!ok)
        AnotaFalha(erro, TextoStatus(status));
    free(sqlda);
    ISC_STATUS_ARRAY s2{};
    isc_rollback_transaction(s2, &tr);
    const int n = std::min<int>(U16(buf.constData()), kMax);
    *valor = ok && !nulo ? QString::fromUtf8(buf.constData() + 2, n) : QString();
    return ok;
}

// A statement run and committed in a transaction of its own.
bool Executa(isc_db_handle* db, const QByteArray& sql, QString* erro)
{
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, db, 0, nullptr)) {
        AnotaFalha(erro, TextoStatus(status));
        return false;
    }
    if (isc_dsql_execute_immediate(status, db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr)
        || isc_commit_transaction(status, &tr)) {
        AnotaFalha(erro, TextoStatus(status));
        ISC_STATUS_ARRAY s2{};
        isc_rollback_transaction(s2, &tr);
        return false;
    }
    return true;
}

constexpr char kSqlIndicesInativos[] = "SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"
                                       " AND COALESCE(RDB$INDEX_INACTIVE,0)<>0";

// The tables every database of this program has from its first version on.
const char* const kTabelasProprias[] = {"CLIENTES", "EQUIP", "MEDIDAS"};

// What is missing from a database for it to be one of this program's, whole: the version
// table and its row, its own tables, its indexes active. Empty when nothing is.
QString Incompleto(isc_db_handle* db, QString* erro)
{
    qint64 n = 0;
    if (!Inteiro(db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='O_T2_VERSAO'", &n, erro))
        return QStringLiteral("?");
    qint64 proprias = 0;
    QStringList faltam;
    for (const char* t : kTabelasProprias) {
        qint64 existe = 0;
        const QByteArray sql = QByteArray("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='") + t + "'";
        if (!Inteiro(db, sql.constData(), &existe, erro))
            return QStringLiteral("?");
        if (existe > 0)
            ++proprias;
        else
            faltam << QString::fromLatin1(t);
    }
    qint64 tabelas = 0;
    if (!Inteiro(db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0", &tabelas, erro))
        return QStringLiteral("?");
    if (n == 0)
        return tabelas == 0 ? TextoRes(22110)
                            : TextoRes(22111).arg(tabelas);
    qint64 versoes = 0;
    if (!Inteiro(db, "SELECT COUNT(*) FROM O_T2_VERSAO", &versoes, erro))
        return QStringLiteral("?");
    if (proprias == 0)
        return TextoRes(22112).arg(faltam.join(QStringLiteral(", ")));
    if (!faltam.isEmpty())
        return TextoRes(22113).arg(faltam.join(QStringLiteral(", ")));
    if (versoes == 0)
        return TextoRes(22114);
    qint64 inativos = 0;
    if (!Inteiro(db, kSqlIndicesInativos, &inativos, erro))
        return QStringLiteral("?");
    if (inativos > 0)
        return TextoRes(22115).arg(inativos);
    return QString();
}

constexpr char kPrefixoMarca[] = "QUELMAR-RESTAURACAO;";
constexpr char kPrefixoPedido[] = "QUELMAR-EXCLUSIVO;";
constexpr char kSqlAgora[] = "CAST(DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01 00:00:00' TO CURRENT_TIMESTAMP) AS BIGINT)";

// The database's note (its comment): a restore's mark or a request for it alone.
void LeNota(const QString& texto, MarcaRestauracao* m)
{
    if (texto.startsWith(QLatin1String(kPrefixoMarca))) {
        const QStringList partes = texto.mid(int(qstrlen(kPrefixoMarca))).split(QLatin1Char(';'));
        m->presente = true;
        m->criacaoMarcada = partes.value(0).toLongLong();
        m->anterior = partes.mid(1).join(QLatin1Char(';'));
    } else if (texto.startsWith(QLatin1String(kPrefixoPedido))) {
        bool ok = false;
        const qint64 ate = texto.mid(int(qstrlen(kPrefixoPedido))).trimmed().toLongLong(&ok);
        m->pedidoAte = ok ? ate : 0;
    }
}

// The request written in one transaction with the look at what the note is, so that it
// never takes the place of a mark written meanwhile.
QByteArray SqlPedido(std::chrono::seconds validade)
{
    return QByteArray("EXECUTE BLOCK AS DECLARE D BLOB SUB_TYPE TEXT; BEGIN "
                      "SELECT RDB$DESCRIPTION FROM RDB$DATABASE INTO :D; "
                      "IF (D IS NULL OR CHAR_LENGTH(D) = 0 OR D STARTING WITH '")
           + kPrefixoPedido + "') THEN EXECUTE STATEMENT 'COMMENT ON DATABASE IS ''" + kPrefixoPedido + "' || ("
           + kSqlAgora + " + " + QByteArray::number(qint64(validade.count()) * 1000) + ") || ''''; END";
}

QByteArray SqlRetiraPedido()
{
    return QByteArray("EXECUTE BLOCK AS DECLARE D BLOB SUB_TYPE TEXT; BEGIN "
                      "SELECT RDB$DESCRIPTION FROM RDB$DATABASE INTO :D; IF (D STARTING WITH '")
           + kPrefixoPedido + "') THEN EXECUTE STATEMENT 'COMMENT ON DATABASE IS NULL'; END";
}

// The tables and columns the structure script makes up to a version (the blocks of that
// version and before): what a database of that version has, whole.
QMap<QString, QStringList> EstruturaExigida(const QString& versao)
{
    static const QRegularExpression criaTabela(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+([A-Z0-9_$]+)\\s*\\((.*)\\)\\s*$"),
                                               QRegularExpression::DotMatchesEverythingOption
                                                   | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression poeColuna(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+([A-Z0-9_$]+)\\s+ADD\\s+(?!CONSTRAINT\\b)([A-Z0-9_$]+)\\s"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression naoColuna(QStringLiteral("^(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|CHECK)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QMap<QString, QStringList> r;
    for (const BlocoScript& b : LeScript(ScriptEstruturaEmbutido()).blocos) {
        if (b.versao > versao)
            continue;
        if (const auto m = criaTabela.match(b.sql); m.hasMatch()) {
            QStringList& colunas = r[m.captured(1).toUpper()];
            // one column a line, each line's first word
            for (const QString& linha : m.captured(2).split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
                const QString nome = linha.trimmed().section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(','));
                if (!nome.isEmpty() && !naoColuna.match(nome).hasMatch())
                    colunas << nome.toUpper();
            }
        } else if (const auto a = poeColuna.match(b.sql); a.hasMatch()) {
            r[a.captured(1).toUpper()] << a.captured(2).toUpper();
        }
    }
    return r;
}

// What of the structure of its version the database lacks ("TABLE" or "TABLE.COLUMN"),
// its version row read and checked first; empty when nothing. The version row: one or
// more, each of the form "nnn.nnn.nnn".
QString FaltaEstrutura(isc_db_handle* db, QString* erro)
{
    qint64 n = 0, ruins = 0;
    if (!Inteiro(db, "SELECT COUNT(*) FROM O_T2_VERSAO", &n, erro)
        || !Inteiro(db, "SELECT COUNT(*) FROM O_T2_VERSAO WHERE VER_CON IS NULL"
                        " OR NOT (VER_CON SIMILAR TO '[0-9]{3}[.][0-9]{3}[.][0-9]{3}')",
                    &ruins, erro))
        return QStringLiteral("?");
    if (n == 0 || ruins > 0)
        return TextoRes(22116).arg(n == 0 ? 1 : ruins).arg(n);
    QString versao;
    if (!Texto(db, "SELECT FIRST 1 VER_CON FROM O_T2_VERSAO", &versao, erro))
        return QStringLiteral("?");
    const QMap<QString, QStringList> exigida = EstruturaExigida(versao);
    QStringList faltam;
    for (auto it = exigida.cbegin(); it != exigida.cend(); ++it) {
        QString lista;
        const QByteArray sql = "SELECT CAST(LIST(TRIM(RDB$FIELD_NAME), ',') AS VARCHAR(16000)) FROM RDB$RELATION_FIELDS"
                               " WHERE RDB$RELATION_NAME='" + it.key().toLatin1() + "'";
        if (!Texto(db, sql.constData(), &lista, erro))
            return QStringLiteral("?");
        if (lista.isEmpty()) {
            faltam << it.key();
            continue;
        }
        const QStringList tem = lista.split(QLatin1Char(','));
        for (const QString& c : it.value())
            if (!tem.contains(c))
                faltam << it.key() + QLatin1Char('.') + c;
    }
    if (faltam.isEmpty())
        return QString();
    const int mostradas = 10;
    QString t = faltam.mid(0, mostradas).join(QStringLiteral(", "));
    if (faltam.size() > mostradas)
        t += TextoRes(22121).arg(faltam.size() - mostradas);
    return TextoRes(22117).arg(versao, t);
}

}  // namespace

AcessoServico AcessoDaConexao(const QSqlDatabase& db)
{
    AcessoServico a;
    a.servidor = db.hostName().trimmed();
    if (!a.servidor.isEmpty() && db.port() > 0)
        a.servidor += QLatin1Char('/') + QString::number(db.port());
    if (!db.userName().trimmed().isEmpty())
        a.usuario = db.userName().trimmed();
    if (!a.servidor.isEmpty())
        a.senha = db.password();
    return a;
}

ServicosBanco::ServicosBanco(const AcessoServico& acesso) : acesso_(acesso) {}

void ServicosBanco::falhou(const intptr_t* status)
{
    erro_ = TextoStatus(status);
    falha_ = status[0] == isc_arg_gds ? Classifica(status[1]) : FalhaServico::Outra;
    // the refused right is named by the status's own arguments: "CREATE" access to "DATABASE"
    auto argumento = [status](int i) {
        return status[2 * i + 2] == isc_arg_string ? QByteArray(reinterpret_cast<const char*>(status[2 * i + 3]))
                                                   : QByteArray();
    };
    if (falha_ == FalhaServico::SemPermissao && argumento(0) == "CREATE" && argumento(1) == "DATABASE")
        falha_ = FalhaServico::SemCriacao;
}

bool ServicosBanco::executa(const QByteArray& pedido, const std::function<bool()>& cancelado,
                            const AndamentoServico& andamento, QFile* dados, QFile* entrada)
{
    erro_.clear();
    falha_ = FalhaServico::Nenhuma;
    saida_.clear();
    auto falhaPropria = [this](const QString& t) {
        erro_ = t;
        falha_ = FalhaServico::Outra;
        return false;
    };
    ISC_STATUS_ARRAY status{};
    isc_svc_handle svc = 0;
    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    Acrescenta(spb, isc_spb_user_name, acesso_.usuario.toUtf8(), false);
    if (!acesso_.senha.isEmpty())
        Acrescenta(spb, isc_spb_password, acesso_.senha.toUtf8(), false);
    const QByteArray nome = (embutido() ? QString() : acesso_.servidor.trimmed() + QLatin1Char(':')).toLocal8Bit()
                            + QByteArray("service_mgr");
    if (isc_service_attach(status, 0, nome.constData(), &svc, static_cast<unsigned short>(spb.size()), spb.constData())) {
        falhou(status);
        return false;
    }
    bool ok = !isc_service_start(status, &svc, nullptr, static_cast<unsigned short>(pedido.size()), pedido.constData());
    if (!ok)
        falhou(status);
    // the backup's bytes come as data, the engine's lines one a query; a restore from
    // here is asked for its data
    QByteArray itens(1, char(dados ? isc_info_svc_to_eof : isc_info_svc_line));
    if (entrada)
        itens.append(char(isc_info_svc_stdin));
    QByteArray resposta(kMaxBloco, '\0');
    QByteArray envio;
    qint64 bytes = 0;
    quint32 pedidoEntrada = 0;
    while (ok) {
        if (cancelado && cancelado()) {
            erro_ = TextoRes(22109);
            falha_ = FalhaServico::Cancelado;
            ok = false;
            break;
        }
        envio.clear();
        envio.append(char(isc_info_svc_timeout));
        envio.append(char(4));
        envio.append(char(0));
        for (int i = 0; i < 4; ++i)
            envio.append(char((kEsperaConsultaS >> (8 * i)) & 0xFF));
        if (pedidoEntrada > 0) {
            // never more than the service asked for, nor than the block holds
            const qint64 cabe = kMaxBloco - 1 - envio.size() - 3 - 1;
            const QByteArray bloco = entrada->read(std::min<qint64>(pedidoEntrada, cabe));
            if (bloco.isEmpty() && !entrada->atEnd()) {
                ok = falhaPropria(TextoRes(22078).arg(entrada->fileName(), entrada->errorString()));
                break;
            }
            // an empty block once the file is read whole tells the service it has all
            Acrescenta(envio, isc_info_svc_line, bloco, true);
            bytes += bloco.size();
            pedidoEntrada = 0;
            if (andamento)
                andamento(bytes, QString());
        }
        envio.append(char(isc_info_end));
        if (isc_service_query(status, &svc, nullptr, static_cast<unsigned short>(envio.size()), envio.constData(),
                              static_cast<unsigned short>(itens.size()), itens.constData(),
                              static_cast<unsigned short>(resposta.size()), resposta.data())) {
            falhou(status);
            ok = false;
            break;
        }
        // the service goes on while it sends something, asks for data or only let the
        // query's time pass; an answer with none of these says it has ended
        bool segue = false, fimResposta = false;
        const char* p = resposta.constData();
        const char* const fim = p + resposta.size();
        while (ok && !fimResposta && p < fim) {
            const char item = *p++;
            switch (item) {
            case isc_info_end:
                fimResposta = true;
                break;
            case isc_info_svc_line:
            case isc_info_svc_to_eof: {
                const qint64 n = fim - p >= 2 ? qint64(U16(p)) : -1;
                if (n < 0 || n > fim - p - 2) {
                    ok = falhaPropria(TextoRes(22105));
                    break;
                }
                p += 2;
                if (n > 0) {
                    segue = true;
                    if (item == isc_info_svc_to_eof) {
                        if (!dados || dados->write(p, n) != n) {
                            ok = falhaPropria(TextoRes(22106).arg(dados ? dados->errorString() : QString()));
                            break;
                        }
                        bytes += n;
                        if (andamento)
                            andamento(bytes, QString());
                    } else {
                        const QString linha = QString::fromLocal8Bit(p, int(n)).trimmed();
                        saida_ << linha;
                        if (andamento)
                            andamento(bytes, linha);
                    }
                }
                p += n;
                break;
            }
            case isc_info_svc_stdin:
                if (fim - p < 4) {
                    ok = falhaPropria(TextoRes(22105));
                    break;
                }
                pedidoEntrada = U32(p);
                p += 4;
                segue = segue || pedidoEntrada > 0;
                break;
            case isc_info_svc_timeout:
            case isc_info_data_not_ready:
                segue = true;
                break;
            case isc_info_truncated:
                segue = true;
                fimResposta = true;
                break;
            default:
                ok = falhaPropria(TextoRes(22107).arg(int(quint8(item))));
                break;
            }
        }
        if (!segue)
            break;
    }
    ISC_STATUS_ARRAY status2{};
    isc_service_detach(status2, &svc);
    return ok;
}

bool ServicosBanco::Backup(const QString& banco, const QString& arquivoFbk, const std::function<bool()>& cancelado,
                           const AndamentoServico& andamento)
{
    if (embutido())
        return BackupNoMotor(banco, arquivoFbk, cancelado, andamento);
    // the server sends the backup here (it cannot say its lines meanwhile)
    QFile::remove(arquivoFbk);
    QByteArray pedido;
    pedido.append(char(isc_action_svc_backup));
    Acrescenta(pedido, isc_spb_dbname, QFile::encodeName(banco), true);
    Acrescenta(pedido, isc_spb_bkp_file, QByteArrayLiteral("stdout"), true);
    QFile saida(arquivoFbk);
    bool ok = saida.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!ok) {
        erro_ = TextoRes(22081).arg(arquivoFbk, saida.errorString());
        falha_ = FalhaServico::Outra;
    }
    ok = ok && executa(pedido, cancelado, andamento, &saida);
    if (ok && !saida.flush()) {
        erro_ = TextoRes(22081).arg(arquivoFbk, saida.errorString());
        falha_ = FalhaServico::Outra;
        ok = false;
    }
    saida.close();
    if (ok && QFileInfo(arquivoFbk).size() <= 0) {
        erro_ = TextoRes(22108);
        falha_ = FalhaServico::Outra;
        ok = false;
    }
    if (!ok)
        QFile::remove(arquivoFbk);
    return ok;
}

bool ServicosBanco::BackupNoMotor(const QString& banco, const QString& arquivoNoMotor, const std::function<bool()>& cancelado,
                                  const AndamentoServico& andamento)
{
    if (embutido())
        QFile::remove(arquivoNoMotor);
    QByteArray pedido;
    pedido.append(char(isc_action_svc_backup));
    Acrescenta(pedido, isc_spb_dbname, QFile::encodeName(banco), true);
    Acrescenta(pedido, isc_spb_bkp_file, QFile::encodeName(arquivoNoMotor), true);
    Acrescenta32(pedido, isc_spb_verbint, kLinhaACada);
    bool ok = executa(pedido, cancelado, andamento);
    if (ok && embutido() && QFileInfo(arquivoNoMotor).size() <= 0) {
        // what the service said last tells where it stopped
        erro_ = TextoRes(22108);
        if (!saida_.isEmpty())
            erro_ += QStringLiteral(" (") + saida_.constLast() + QLatin1Char(')');
        falha_ = FalhaServico::Outra;
        ok = false;
    }
    if (!ok && embutido())
        QFile::remove(arquivoNoMotor);
    return ok;
}

bool ServicosBanco::Restaura(const QString& arquivoFbk, const QString& novoBanco, const std::function<bool()>& cancelado,
                             const AndamentoServico& andamento, OpcoesRestauracao opcoes)
{
    return restaura(arquivoFbk, true, novoBanco, cancelado, andamento, opcoes);
}

bool ServicosBanco::RestauraDoMotor(const QString& arquivoNoMotor, const QString& banco, OpcoesRestauracao opcoes,
                                    const AndamentoServico& andamento)
{
    return restaura(arquivoNoMotor, false, banco, {}, andamento, opcoes);
}

bool ServicosBanco::restaura(const QString& origem, bool daqui, const QString& banco, const std::function<bool()>& cancelado,
                             const AndamentoServico& andamento, OpcoesRestauracao opcoes)
{
    // create only: a restore writes over no database it was not told to replace
    if (!opcoes.substitui && (embutido() ? QFileInfo::exists(banco) : MarcaCriacao(banco) >= 0)) {
        erro_ = TextoRes(22052).arg(banco);
        falha_ = FalhaServico::Outra;
        return false;
    }
    QFile entrada(origem);
    if (daqui && !entrada.open(QIODevice::ReadOnly)) {
        erro_ = TextoRes(22078).arg(origem, entrada.errorString());
        falha_ = FalhaServico::Outra;
        return false;
    }
    QByteArray pedido;
    pedido.append(char(isc_action_svc_restore));
    // from here the service reads the backup as it is sent: a cancel ends its input
    Acrescenta(pedido, isc_spb_bkp_file, daqui ? QByteArrayLiteral("stdin") : QFile::encodeName(origem), true);
    Acrescenta(pedido, isc_spb_dbname, QFile::encodeName(banco), true);
    Acrescenta32(pedido, isc_spb_verbint, kLinhaACada);
    quint32 opcoesServico = opcoes.substitui ? isc_spb_res_replace : isc_spb_res_create;
    if (opcoes.soEstrutura)
        opcoesServico |= isc_spb_res_metadata_only;
    Acrescenta32(pedido, isc_spb_options, opcoesServico);
    const bool ok = executa(pedido, cancelado, andamento, nullptr, daqui ? &entrada : nullptr);
    if (!ok && !opcoes.substitui) {
        // what it made goes; after a cancel the service may hold it a moment longer
        const QString erro = erro_;
        const FalhaServico falha = falha_;
        for (int i = 0; i < 20 && !Remove(banco); ++i)
            QThread::msleep(500);
        erro_ = erro;
        falha_ = falha;
    }
    return ok;
}

bool ServicosBanco::Remove(const QString& banco)
{
    if (embutido())
        return !QFileInfo::exists(banco) || QFile::remove(banco);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!Anexa(acesso_, banco, &db, status)) {
        if (status[1] == isc_io_error)
            return true;  // not there
        falhou(status);
        return false;
    }
    if (isc_drop_database(status, &db)) {
        falhou(status);
        ISC_STATUS_ARRAY s2{};
        isc_detach_database(s2, &db);
        return false;
    }
    return true;
}

qint64 ServicosBanco::MarcaCriacao(const QString& banco)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!Anexa(acesso_, banco, &db, status))
        return -1;
    qint64 v = -1;
    if (!Inteiro(&db, "SELECT DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01 00:00:00' TO MON$CREATION_DATE)"
                      " FROM MON$DATABASE",
                 &v, nullptr))
        v = -1;
    ISC_STATUS_ARRAY s2{};
    isc_detach_database(s2, &db);
    return v;
}

bool VerificaRestaurado(const QString& arquivo, const QString& versaoPrograma, QString* erro, const AcessoServico& acesso)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!Anexa(acesso, arquivo, &db, status)) {
        AnotaFalha(erro, TextoStatus(status));
        return false;
    }
    bool ok = true;
    qint64 n = 0;
    // what it is, read from the restored rows: this program's database, whole
    const QString falta = Incompleto(&db, erro);
    if (!falta.isEmpty()) {
        if (falta != QLatin1String("?"))
            AnotaFalha(erro, TextoRes(22122).arg(falta));
        ISC_STATUS_ARRAY s2{};
        isc_detach_database(s2, &db);
        return false;
    }
    // every table and column of its version, its version row one of a version
    const QString semEstrutura = FaltaEstrutura(&db, erro);
    if (!semEstrutura.isEmpty()) {
        if (semEstrutura != QLatin1String("?"))
            AnotaFalha(erro, TextoRes(22122).arg(semEstrutura));
        ISC_STATUS_ARRAY s2{};
        isc_detach_database(s2, &db);
        return false;
    }
    // "001.000.000" compares as text in the order of the versions
    const QByteArray versao = QByteArray("SELECT COUNT(*) FROM O_T2_VERSAO WHERE VER_CON > '")
                              + versaoPrograma.toLatin1().replace('\'', "") + "'";
    if (!Inteiro(&db, versao.constData(), &n, erro))
        ok = false;
    else if (n > 0) {
        AnotaFalha(erro, TextoRes(22118));
        ok = false;
    }
    if (ok && (!Inteiro(&db, "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"
                             " AND RDB$MODULE_NAME IS NOT NULL", &n, erro) || n > 0)) {
        if (n > 0)
            AnotaFalha(erro, TextoRes(22119));
        ok = false;
    }
    if (ok && (!Inteiro(&db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"
                             " AND BIN_AND(RDB$TRIGGER_TYPE, 8192)=8192", &n, erro) || n > 0)) {
        if (n > 0)
            AnotaFalha(erro, TextoRes(22120));
        ok = false;
    }
    ISC_STATUS_ARRAY s2{};
    isc_detach_database(s2, &db);
    return ok;
}

qint64 OutrasConexoes(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION"
                               " AND MON$SYSTEM_FLAG=0"))
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

bool UsoExclusivo(QSqlDatabase db, QString* erro)
{
    if (modArquivo::OutrasConexoes(db) != 0) {
        AnotaFalha(erro, TextoRes(410));
        return false;
    }
    return true;
}

MarcaRestauracao LeMarcaRestauracao(const AcessoServico& acesso, const QString& banco, bool* anexado, QString* erro)
{
    MarcaRestauracao m;
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!Anexa(acesso, banco, &db, status)) {
        if (anexado)
            *anexado = false;
        m.ausente = status[1] == isc_io_error;
        m.ocupado = status[1] == isc_shutdown;
        AnotaFalha(erro, TextoStatus(status));
        return m;
    }
    if (anexado)
        *anexado = true;
    QString texto;
    Texto(&db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 500) AS VARCHAR(500) CHARACTER SET UTF8)"
               " FROM RDB$DATABASE", &texto, erro);
    Inteiro(&db, "SELECT DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01 00:00:00' TO MON$CREATION_DATE)"
                 " FROM MON$DATABASE", &m.criacaoAtual, erro);
    LeNota(texto, &m);
    Inteiro(&db, (QByteArray("SELECT ") + kSqlAgora + " FROM RDB$DATABASE").constData(), &m.agora, erro);
    qint64 desligamento = 0;
    Inteiro(&db, "SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE", &desligamento, erro);
    m.desligado = desligamento != 0;
    m.incompleto = Incompleto(&db, erro);
    Inteiro(&db, kSqlIndicesInativos, &m.indicesInativos, erro);
    ISC_STATUS_ARRAY s2{};
    isc_detach_database(s2, &db);
    return m;
}

bool PoeMarcaRestauracao(const AcessoServico& acesso, const QString& banco, const QString& anterior, QString* erro)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!Anexa(acesso, banco, &db, status)) {
        AnotaFalha(erro, TextoStatus(status));
        return false;
    }
    qint64 criacao = -1;
    bool ok = Inteiro(&db, "SELECT DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01 00:00:00' TO MON$CREATION_DATE)"
                           " FROM MON$DATABASE", &criacao, erro);
    if (ok) {
        QByteArray texto = (QString::fromLatin1(kPrefixoMarca) + QString::number(criacao) + QLatin1Char(';') + anterior)
                               .toUtf8()
                               .replace('\'', "''");
        ok = Executa(&db, "COMMENT ON DATABASE IS '" + texto + "'", erro);
    }
    ISC_STATUS_ARRAY s2{};
    isc_detach_database(s2, &db);
    return ok;
}

bool TiraMarcaRestauracao(const AcessoServico& acesso, const QString& banco, QString* erro)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!Anexa(acesso, banco, &db, status)) {
        AnotaFalha(erro, TextoStatus(status));
        return false;
    }
    const bool ok = Executa(&db, "COMMENT ON DATABASE IS NULL", erro);
    ISC_STATUS_ARRAY s2{};
    isc_detach_database(s2, &db);
    return ok;
}

QString MarcaRestauracao::impedimento() const
{
    if (ocupado)
        return TextoRes(22123);
    if (inacabada())
        return TextoRes(22124).arg(anterior);
    if (presente)
        return TextoRes(22125);
    if (desligado)
        return TextoRes(22126);
    if (!incompleto.isEmpty())
        return TextoRes(22127).arg(incompleto);
    if (pedido())
        return TextoRes(22128);
    return QString();
}

bool PedeUsoExclusivo(const AcessoServico& acesso, const QString& banco, std::chrono::seconds validade, QString* erro)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!Anexa(acesso, banco, &db, status)) {
        AnotaFalha(erro, TextoStatus(status));
        return false;
    }
    const bool ok = Executa(&db, SqlPedido(validade), erro);
    ISC_STATUS_ARRAY s2{};
    isc_detach_database(s2, &db);
    return ok;
}

bool PedeUsoExclusivo(QSqlDatabase db, std::chrono::seconds validade)
{
    QSqlQuery q(db);
    return db.isOpen() && q.exec(QString::fromLatin1(SqlPedido(validade)));
}

bool RetiraPedidoExclusivo(const AcessoServico& acesso, const QString& banco, QString* erro)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!Anexa(acesso, banco, &db, status)) {
        AnotaFalha(erro, TextoStatus(status));
        return false;
    }
    const bool ok = Executa(&db, SqlRetiraPedido(), erro);
    ISC_STATUS_ARRAY s2{};
    isc_detach_database(s2, &db);
    return ok;
}

bool RetiraPedidoExclusivo(QSqlDatabase db)
{
    QSqlQuery q(db);
    return db.isOpen() && q.exec(QString::fromLatin1(SqlRetiraPedido()));
}

QString ImpedimentoNaConexao(QSqlDatabase db, bool* ok)
{
    QSqlQuery q(db);
    const bool lido = db.isOpen()
                      && q.exec(QStringLiteral("SELECT CAST(SUBSTRING(D.RDB$DESCRIPTION FROM 1 FOR 500) AS VARCHAR(500) CHARACTER SET UTF8), ")
                                + QLatin1String(kSqlAgora)
                                + QStringLiteral(", M.MON$SHUTDOWN_MODE FROM RDB$DATABASE D CROSS JOIN MON$DATABASE M"))
                      && q.next();
    if (ok)
        *ok = lido;
    if (!lido)
        return QString();
    MarcaRestauracao m;
    LeNota(q.value(0).toString(), &m);
    m.agora = q.value(1).toLongLong();
    m.desligado = q.value(2).toInt() != 0;
    // the creation is not read here: a mark keeps the service away whatever its moment
    m.criacaoAtual = m.criacaoMarcada;
    return m.impedimento();
}

}  // namespace modArquivo
