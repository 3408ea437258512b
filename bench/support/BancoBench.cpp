#include "BancoBench.h"

#include "Banco.h"
#include "Estrutura.h"
#include "Globais.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

QString ScriptFonte()
{
    const QString fonte = qEnvironmentVariable("QUELMAR_SOURCE_DIR", QStringLiteral(QUELMAR_SOURCE_DIR_PADRAO));
    return QDir(fonte).filePath(QStringLiteral("resources/KESTR.def"));
}

void FalhaBench(const char* oque, const QSqlError& e)
{
    std::fprintf(stderr, "%s: %s\n", oque, qPrintable(e.text()));
    std::exit(1);
}

void PreencheMedidasPorMinuto(QSqlDatabase db, int linhas, const QString& colunas, const QString& valores)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    db.transaction();
    if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                               "INSERT INTO MEDIDAS (%2) VALUES (%3); I = I + 1; END END")
                    .arg(linhas)
                    .arg(colunas, valores)))
        FalhaBench("rows", q.lastError());
    db.commit();
    std::printf("preparation: %d rows in MEDIDAS: %.1f s\n", linhas, Ms(t) / 1000.0);
}

QSqlDatabase ConectaBench(const QString& caminho)
{
    FechaBanco();
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = caminho;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
    modData::ConfiguraConexao(db);
    db.setDatabaseName(caminho);
    if (!db.open())
        FalhaBench("open failed", db.lastError());
    return db;
}

QSqlDatabase NovoBancoBench(const QString& caminho)
{
    FechaBanco();
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = caminho;
    QString motivo;
    if (!CriaBancoFDB(&motivo)) {
        std::fprintf(stderr, "creation failed: %s\n", qPrintable(motivo));
        std::exit(1);
    }
    QSqlDatabase db = ConectaBench(caminho);
    if (!ExecutaAdaptacao(db, ScriptFonte(), QStringLiteral("000.000.000"), true, nullptr).completo) {
        std::fprintf(stderr, "structure script failed\n");
        std::exit(1);
    }
    return db;
}

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

qint64 Ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

long PicoKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

AmbienteBench::AmbienteBench()
{
    for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, pasta_.path().toLocal8Bit());
    RegistroLocal::instala(&registro_);
    modData::avisos().pausa = [](int) {};
}

AmbienteBench::~AmbienteBench() { RegistroLocal::instala(nullptr); }

// ---------------------------------------------------------------------------------------
// Direct loops on the client library
// ---------------------------------------------------------------------------------------

#include <QSqlDriver>
#include <cmath>
#include <cstring>
#include <ibase.h>
#include <vector>

namespace direto {

namespace {

[[noreturn]] void Falha(const char* oque, const ISC_STATUS* st)
{
    char buf[512];
    const ISC_STATUS* p = st;
    std::fprintf(stderr, "%s:", oque);
    while (fb_interpret(buf, sizeof buf, &p))
        std::fprintf(stderr, " %s", buf);
    std::fprintf(stderr, "\n");
    std::exit(1);
}

isc_db_handle Anexo(const QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    isc_db_handle a = 0;
    std::memcpy(&a, h.constData(), sizeof a);
    return a;
}

XSQLDA* Descricao(int n)
{
    auto* x = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(std::max(n, 1))));
    x->version = SQLDA_VERSION1;
    x->sqln = short(std::max(n, 1));
    return x;
}

// A prepared statement with one buffer per column and per parameter.
struct Comando {
    isc_db_handle banco;
    isc_stmt_handle stmt = 0;
    XSQLDA* entrada = nullptr;
    XSQLDA* saida = nullptr;
    std::vector<std::vector<char>> bufs;
    std::vector<short> inds;
    ISC_STATUS_ARRAY st{};

    Comando(isc_db_handle b, isc_tr_handle* tr, const QString& sql) : banco(b)
    {
        const QByteArray texto = sql.toUtf8();
        if (isc_dsql_allocate_statement(st, &banco, &stmt))
            Falha("allocate", st);
        saida = Descricao(1);
        if (isc_dsql_prepare(st, tr, &stmt, 0, texto.constData(), SQL_DIALECT_V6, saida))
            Falha("prepare", st);
        if (saida->sqld > saida->sqln) {
            const int n = saida->sqld;
            std::free(saida);
            saida = Descricao(n);
            isc_dsql_describe(st, &stmt, SQL_DIALECT_V6, saida);
        }
        entrada = Descricao(1);
        isc_dsql_describe_bind(st, &stmt, SQL_DIALECT_V6, entrada);
        if (entrada->sqld > entrada->sqln) {
            const int n = entrada->sqld;
            std::free(entrada);
            entrada = Descricao(n);
            isc_dsql_describe_bind(st, &stmt, SQL_DIALECT_V6, entrada);
        }
        inds.assign(size_t(saida->sqld + entrada->sqld + 1), 0);
        bufs.resize(size_t(saida->sqld + entrada->sqld));
        for (int i = 0; i < saida->sqld; ++i) {
            XSQLVAR& v = saida->sqlvar[i];
            bufs[size_t(i)].assign(size_t(v.sqllen) + 2 + 8, 0);
            v.sqldata = bufs[size_t(i)].data();
            v.sqltype |= 1;
            v.sqlind = &inds[size_t(i)];
        }
        for (int i = 0; i < entrada->sqld; ++i) {
            XSQLVAR& v = entrada->sqlvar[i];
            const size_t k = size_t(saida->sqld + i);
            bufs[k].assign(size_t(std::max<int>(v.sqllen, 8)) + 2 + 8, 0);
            v.sqldata = bufs[k].data();
            v.sqltype |= 1;
            v.sqlind = &inds[k];
        }
    }
    ~Comando()
    {
        isc_dsql_free_statement(st, &stmt, DSQL_drop);
        std::free(entrada);
        std::free(saida);
    }

    // A parameter in the parameter's own type (numbers scaled, texts as VARYING).
    void poe(int i, const QVariant& valor)
    {
        XSQLVAR& v = entrada->sqlvar[i];
        const size_t k = size_t(saida->sqld + i);
        *v.sqlind = valor.isNull() ? -1 : 0;
        if (valor.isNull())
            return;
        switch (v.sqltype & ~1) {
        case SQL_SHORT: {
            const short x = short(std::lround(valor.toDouble() * std::pow(10.0, -v.sqlscale)));
            std::memcpy(v.sqldata, &x, sizeof x);
            break;
        }
        case SQL_LONG: {
            const ISC_LONG x = ISC_LONG(std::llround(valor.toDouble() * std::pow(10.0, -v.sqlscale)));
            std::memcpy(v.sqldata, &x, sizeof x);
            break;
        }
        case SQL_INT64: {
            const ISC_INT64 x = ISC_INT64(std::llround(valor.toDouble() * std::pow(10.0, -v.sqlscale)));
            std::memcpy(v.sqldata, &x, sizeof x);
            break;
        }
        case SQL_DOUBLE: {
            const double x = valor.toDouble();
            std::memcpy(v.sqldata, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime t = valor.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = ISC_DATE(t.date().toJulianDay() - 2400001);
            ts.timestamp_time = ISC_TIME(t.time().msecsSinceStartOfDay() * 10);
            std::memcpy(v.sqldata, &ts, sizeof ts);
            break;
        }
        default: {
            const QByteArray b = valor.toString().toUtf8();
            bufs[k].resize(size_t(b.size()) + 2);
            v.sqldata = bufs[k].data();
            v.sqltype = SQL_VARYING | 1;
            v.sqllen = short(b.size());
            const quint16 n = quint16(b.size());
            std::memcpy(v.sqldata, &n, 2);
            std::memcpy(v.sqldata + 2, b.constData(), size_t(b.size()));
            break;
        }
        }
    }
};

}  // namespace

qint64 LeTudo(QSqlDatabase db, const QString& sql, const QVariantList& parametros, double* ms)
{
    QElapsedTimer t;
    t.start();
    isc_db_handle banco = Anexo(db);
    isc_tr_handle tr = 0;
    ISC_STATUS_ARRAY st{};
    if (isc_start_transaction(st, &tr, 1, &banco, 0, nullptr))
        Falha("start", st);
    qint64 linhas = 0;
    double soma = 0;
    {
        Comando c(banco, &tr, sql);
        for (int i = 0; i < parametros.size(); ++i)
            c.poe(i, parametros[i]);
        if (isc_dsql_execute(st, &tr, &c.stmt, SQL_DIALECT_V6, c.entrada))
            Falha("execute", st);
        const int n = c.saida->sqld;
        while (isc_dsql_fetch(st, &c.stmt, SQL_DIALECT_V6, c.saida) == 0) {
            ++linhas;
            for (int i = 0; i < n; ++i) {
                const XSQLVAR& v = c.saida->sqlvar[i];
                if (*v.sqlind < 0)
                    continue;
                switch (v.sqltype & ~1) {
                case SQL_SHORT: soma += *reinterpret_cast<short*>(v.sqldata) * std::pow(10.0, v.sqlscale); break;
                case SQL_LONG: soma += *reinterpret_cast<ISC_LONG*>(v.sqldata) * std::pow(10.0, v.sqlscale); break;
                case SQL_INT64: soma += double(*reinterpret_cast<ISC_INT64*>(v.sqldata)) * std::pow(10.0, v.sqlscale); break;
                case SQL_DOUBLE: soma += *reinterpret_cast<double*>(v.sqldata); break;
                case SQL_TIMESTAMP: soma += reinterpret_cast<ISC_TIMESTAMP*>(v.sqldata)->timestamp_time; break;
                case SQL_VARYING: soma += *reinterpret_cast<quint16*>(v.sqldata); break;
                default: soma += 1; break;
                }
            }
        }
    }
    if (isc_commit_transaction(st, &tr))
        Falha("commit", st);
    *ms = Ms(t);
    if (soma == -1)
        std::printf(" ");
    return linhas;
}

double InsereEmBlocos(QSqlDatabase db, const QString& sql, const QList<QVariantList>& linhas, int porBloco,
                      const QString& posicao, int porGrupo, qint64 msGrupo)
{
    isc_db_handle banco = Anexo(db);
    isc_tr_handle tr = 0;
    ISC_STATUS_ARRAY st{};
    if (isc_start_transaction(st, &tr, 1, &banco, 0, nullptr))
        Falha("start", st);
    Comando ins(banco, &tr, sql);
    Comando pos(banco, &tr, posicao);
    Comando ponto(banco, &tr, QStringLiteral("SAVEPOINT BLOCO"));
    XSQLDA* e = ins.entrada;
    const int n = e->sqld;
    XSQLVAR& bloco = pos.entrada->sqlvar[0];
    if (pos.entrada->sqld != 1 || (bloco.sqltype & ~1) != SQL_LONG || bloco.sqlscale != 0) {
        std::fprintf(stderr, "position: one integer parameter expected\n");
        std::exit(1);
    }
    *bloco.sqlind = 0;

    // Every value in the parameter's own layout before the clock starts: each row one
    // run of bytes the statement's buffers then point into, as a writer holding its
    // values ready (a collection's decoded records) would pass them.
    std::vector<bool> texto(static_cast<size_t>(n), false);
    for (int k = 0; k < n; ++k) {
        const int tipo = e->sqlvar[k].sqltype & ~1;
        texto[size_t(k)] = tipo != SQL_SHORT && tipo != SQL_LONG && tipo != SQL_INT64 && tipo != SQL_DOUBLE
                           && tipo != SQL_TIMESTAMP;
    }
    std::vector<std::vector<char>> dados(size_t(linhas.size()));
    std::vector<std::vector<short>> nulos(size_t(linhas.size()), std::vector<short>(size_t(n)));
    std::vector<std::vector<int>> inicios(size_t(linhas.size()), std::vector<int>(size_t(n)));
    std::vector<short> maiorTexto(size_t(n), 0);
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QVariantList& l = linhas[i];
        std::vector<char>& d = dados[size_t(i)];
        for (int k = 0; k < n; ++k) {
            XSQLVAR& v = e->sqlvar[k];
            ins.poe(k, k < l.size() ? l[k] : QVariant());
            nulos[size_t(i)][size_t(k)] = *v.sqlind;
            inicios[size_t(i)][size_t(k)] = int(d.size());
            if (*v.sqlind < 0)
                continue;
            const int tamanho = texto[size_t(k)] ? 2 + v.sqllen : v.sqllen;
            if (texto[size_t(k)])
                maiorTexto[size_t(k)] = std::max(maiorTexto[size_t(k)], v.sqllen);
            d.insert(d.end(), v.sqldata, v.sqldata + tamanho);
        }
    }
    for (int k = 0; k < n; ++k)
        if (texto[size_t(k)]) {
            e->sqlvar[k].sqltype = SQL_VARYING | 1;
            e->sqlvar[k].sqllen = maiorTexto[size_t(k)];
        }

    QElapsedTimer t;
    t.start();
    int noGrupo = 0;
    QElapsedTimer grupo;
    grupo.start();
    for (qsizetype b = 0; b < linhas.size(); b += porBloco) {
        if (!tr) {
            if (isc_start_transaction(st, &tr, 1, &banco, 0, nullptr))
                Falha("start", st);
            grupo.restart();
        }
        if (noGrupo > 0 && isc_dsql_execute(st, &tr, &ponto.stmt, SQL_DIALECT_V6, nullptr))
            Falha("savepoint", st);
        const qsizetype fim = std::min<qsizetype>(b + porBloco, linhas.size());
        for (qsizetype i = b; i < fim; ++i) {
            char* d = dados[size_t(i)].data();
            short* nulo = nulos[size_t(i)].data();
            const int* inicio = inicios[size_t(i)].data();
            for (int k = 0; k < n; ++k) {
                e->sqlvar[k].sqlind = nulo + k;
                e->sqlvar[k].sqldata = d + inicio[k];
            }
            if (isc_dsql_execute(st, &tr, &ins.stmt, SQL_DIALECT_V6, e))
                Falha("insert", st);
        }
        const ISC_LONG numero = ISC_LONG(b / porBloco);
        std::memcpy(bloco.sqldata, &numero, sizeof numero);
        if (isc_dsql_execute(st, &tr, &pos.stmt, SQL_DIALECT_V6, pos.entrada))
            Falha("position", st);
        noGrupo += int(fim - b);
        if (noGrupo >= porGrupo || grupo.elapsed() >= msGrupo) {
            if (isc_commit_transaction(st, &tr))
                Falha("commit", st);
            tr = 0;
            noGrupo = 0;
        }
    }
    if (tr && isc_commit_transaction(st, &tr))
        Falha("commit", st);
    return Ms(t);
}

}  // namespace direto
