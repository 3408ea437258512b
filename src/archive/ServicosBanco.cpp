#include "ServicosBanco.h"

#include "Relogio.h"
#include "Textos.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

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

}  // namespace

ServicosBanco::ServicosBanco(const AcessoServico& acesso) : acesso_(acesso) {}

bool ServicosBanco::executa(const QByteArray& pedido, const std::function<bool()>& cancelado)
{
    erro_.clear();
    saida_.clear();
    ISC_STATUS_ARRAY status{};
    isc_svc_handle svc = 0;
    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    Acrescenta(spb, isc_spb_user_name, acesso_.usuario.toUtf8(), false);
    if (!acesso_.senha.isEmpty())
        Acrescenta(spb, isc_spb_password, acesso_.senha.toUtf8(), false);
    const QByteArray nome = (acesso_.servidor.isEmpty() ? QString() : acesso_.servidor + QLatin1Char(':')).toUtf8()
                            + QByteArray("service_mgr");
    if (isc_service_attach(status, 0, nome.constData(), &svc, static_cast<unsigned short>(spb.size()), spb.constData())) {
        erro_ = TextoStatus(status);
        return false;
    }
    bool ok = !isc_service_start(status, &svc, nullptr, static_cast<unsigned short>(pedido.size()), pedido.constData());
    if (!ok)
        erro_ = TextoStatus(status);
    const char item = isc_info_svc_line;
    char buf[4096];
    while (ok) {
        if (cancelado && cancelado()) {
            erro_ = QStringLiteral("cancelled");
            ok = false;
            break;
        }
        // each query waits for the next line of the service's output
        if (isc_service_query(status, &svc, nullptr, 0, nullptr, 1, &item, sizeof buf, buf)) {
            erro_ = TextoStatus(status);
            ok = false;
            break;
        }
        if (buf[0] != isc_info_svc_line)
            break;
        const int n = isc_vax_integer(buf + 1, 2);
        if (n == 0)
            break;  // the service has ended
        saida_ << QString::fromLocal8Bit(buf + 3, n);
    }
    ISC_STATUS_ARRAY status2{};
    isc_service_detach(status2, &svc);
    return ok;
}

bool ServicosBanco::Backup(const QString& banco, const QString& arquivoFbk, const std::function<bool()>& cancelado)
{
    QFile::remove(arquivoFbk);
    QByteArray pedido;
    pedido.append(char(isc_action_svc_backup));
    Acrescenta(pedido, isc_spb_dbname, QFile::encodeName(banco), true);
    Acrescenta(pedido, isc_spb_bkp_file, QFile::encodeName(arquivoFbk), true);
    pedido.append(char(isc_spb_verbose));
    const bool ok = executa(pedido, cancelado) && QFileInfo(arquivoFbk).size() > 0;
    if (!ok) {
        if (erro_.isEmpty()) {
            // what the service said last tells where it stopped
            erro_ = QStringLiteral("the backup made no file");
            if (!saida_.isEmpty())
                erro_ += QStringLiteral(" (") + saida_.constLast().trimmed() + QLatin1Char(')');
        }
        QFile::remove(arquivoFbk);
    }
    return ok;
}

bool ServicosBanco::Restaura(const QString& arquivoFbk, const QString& novoBanco, const std::function<bool()>& cancelado)
{
    if (QFileInfo::exists(novoBanco)) {
        erro_ = QStringLiteral("'%1' exists already").arg(novoBanco);
        return false;
    }
    QByteArray pedido;
    pedido.append(char(isc_action_svc_restore));
    Acrescenta(pedido, isc_spb_bkp_file, QFile::encodeName(arquivoFbk), true);
    Acrescenta(pedido, isc_spb_dbname, QFile::encodeName(novoBanco), true);
    pedido.append(char(isc_spb_verbose));
    // create only: a restore never writes over a database
    Acrescenta32(pedido, isc_spb_options, isc_spb_res_create);
    const bool ok = executa(pedido, cancelado);
    if (!ok)
        QFile::remove(novoBanco);
    return ok;
}

namespace {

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

bool VerificaRestaurado(const QString& arquivo, const QString& versaoPrograma, QString* erro)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    Acrescenta(dpb, isc_dpb_user_name, QByteArrayLiteral("SYSDBA"), false);
    Acrescenta(dpb, isc_dpb_no_db_triggers, QByteArray(1, '\1'), false);
    const QByteArray caminho = QFile::encodeName(arquivo);
    if (isc_attach_database(status, 0, caminho.constData(), &db, static_cast<short>(dpb.size()), dpb.constData())) {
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
