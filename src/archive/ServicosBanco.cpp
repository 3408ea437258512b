#include "ServicosBanco.h"

#include "Relogio.h"
#include "Textos.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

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
            erro_ = QStringLiteral("cancelled");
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
                ok = falhaPropria(QStringLiteral("cannot read '%1': %2").arg(entrada->fileName(), entrada->errorString()));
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
                    ok = falhaPropria(QStringLiteral("the service's answer is cut short"));
                    break;
                }
                p += 2;
                if (n > 0) {
                    segue = true;
                    if (item == isc_info_svc_to_eof) {
                        if (!dados || dados->write(p, n) != n) {
                            ok = falhaPropria(QStringLiteral("cannot write the backup: %1").arg(dados ? dados->errorString() : QString()));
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
                    ok = falhaPropria(QStringLiteral("the service's answer is cut short"));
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
                ok = falhaPropria(QStringLiteral("unexpected item %1 in the service's answer").arg(int(quint8(item))));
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
        erro_ = QStringLiteral("cannot write '%1': %2").arg(arquivoFbk, saida.errorString());
        falha_ = FalhaServico::Outra;
    }
    ok = ok && executa(pedido, cancelado, andamento, &saida);
    if (ok && !saida.flush()) {
        erro_ = QStringLiteral("cannot write '%1': %2").arg(arquivoFbk, saida.errorString());
        falha_ = FalhaServico::Outra;
        ok = false;
    }
    saida.close();
    if (ok && QFileInfo(arquivoFbk).size() <= 0) {
        erro_ = QStringLiteral("the backup made no file");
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
        erro_ = QStringLiteral("the backup made no file");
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
        erro_ = QStringLiteral("'%1' exists already").arg(banco);
        falha_ = FalhaServico::Outra;
        return false;
    }
    QFile entrada(origem);
    if (daqui && !entrada.open(QIODevice::ReadOnly)) {
        erro_ = QStringLiteral("cannot read '%1': %2").arg(origem, entrada.errorString());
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
    // "001.000.000" compares as text in the order of the versions
    const QByteArray versao = QByteArray("SELECT COUNT(*) FROM O_T2_VERSAO WHERE VER_CON > '")
                              + versaoPrograma.toLatin1().replace('\'', "") + "'";
    if (!Inteiro(&db, versao.constData(), &n, erro))
        ok = false;
    else if (n > 0) {
        AnotaFalha(erro, QStringLiteral("the backup's structure is newer than this program"));
        ok = false;
    }
    if (ok && (!Inteiro(&db, "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"
                             " AND RDB$MODULE_NAME IS NOT NULL", &n, erro) || n > 0)) {
        if (n > 0)
            AnotaFalha(erro, QStringLiteral("the backup declares external functions"));
        ok = false;
    }
    if (ok && (!Inteiro(&db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"
                             " AND BIN_AND(RDB$TRIGGER_TYPE, 8192)=8192", &n, erro) || n > 0)) {
        if (n > 0)
            AnotaFalha(erro, QStringLiteral("the backup declares database triggers"));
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
    if (OutrasConexoes(db) != 0) {
        AnotaFalha(erro, TextoRes(410));
        return false;
    }
    return true;
}

bool TrocaBanco(const QString& vivo, const QString& novo, QString* anterior, QString* erro)
{
    const QString guarda = vivo + QStringLiteral(".anterior-")
                           + Relogio::atual().agora().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFileInfo::exists(guarda) || !QFile::rename(vivo, guarda)) {
        AnotaFalha(erro, QStringLiteral("cannot keep '%1'").arg(vivo));
        return false;
    }
    if (!QFile::rename(novo, vivo)) {
        QFile::rename(guarda, vivo);
        AnotaFalha(erro, QStringLiteral("cannot put '%1' in place").arg(novo));
        return false;
    }
    if (anterior)
        *anterior = guarda;
    return true;
}

}  // namespace modArquivo
