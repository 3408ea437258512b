// Figures of the restore of a dead archive of N MEDIDAS and N full CH rows (every value of
// a CH row filled) into an empty database, as the user meets it (Restauracao: the cabinet
// unpacked, the copy merged), beside a reference that shares none of the program's code:
// Firebird's own OO API (its own attachment, one prepared INSERT per table, a message
// buffer in the statement's own layout, one execute a row, a commit every 5,000 rows as
// the program commits) reading the same SQLite copy through SQLite's C API, each value
// converted straight into the message (a decimal's text to its stored whole number, an
// instant's text to the engine's timestamp, a text's bytes as they are). The reference
// runs on one thread and with the SQLite read and conversion on a second thread; the
// faster of the two is the reference. Beside the clock's figures, the rows per second of
// processor time, which swing far less with the machine's load: of the inserting thread
// (the embedded engine works in that thread) and of the whole process, the program's (its
// copy read and converted on a thread of its own) against the reference's on two threads.
//
// Both databases must end equal: their rows are counted and summed up by a hash of every
// value, table by table. The copy is made with the program's own archive code (set-up,
// not timed).
//
// Both sides meet the disk alike. Each timed restore starts once every earlier write (the
// set-up's, the restore before) has reached the disk. The program unpacks its copy of the
// cabinet as it restores; the reference's copy is unpacked (not timed) right before it
// inserts, and it inserts in the program's order (CH, then MEDIDAS). So the system's
// write-back of a freshly unpacked copy, which lands while the first table goes in, falls
// on the same table on both sides, and never on one side only.
//
//   bench_restauro [rows] [rounds]    (default 1000000 rows in each table, 3 rounds)
//   bench_restauro rapido             (2,000 rows, 1 round: a smoke run)
//
// Each round restores into fresh copies of one empty database, the program first in one
// round and the reference first in the next (so that neither always meets the machine's
// load first); the ratios are printed per round, then their least and median, and the
// program's median rows a second beside the median of the faster form of the reference.
#include "Alocador.h"
#include "Arquivamento.h"
#include "BancoBench.h"
#include "Banco.h"
#include "Cabine.h"
#include "PreencheArquivo.h"
#include "Restauracao.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <firebird/Interface.h>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace modArquivo;

namespace {

constexpr int LinhasPorTransacaoBench = 5000;

// The calling thread's processor time in ns (the embedded engine works in it too): a
// figure the other programs on the machine disturb far less than the clock's.
qint64 NsProcessador(clockid_t relogio = CLOCK_THREAD_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(relogio, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The same for every thread of the process.
qint64 NsProcesso()
{
    return NsProcessador(CLOCK_PROCESS_CPUTIME_ID);
}

// N MEDIDAS rows and N CH rows with every CH value, one a minute, for equipment 1.
void Preenche(QSqlDatabase db, int linhas)
{
    QSqlQuery q(db);
    QStringList colunas;
    if (!q.exec(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='CH'"
                               " AND RDB$FIELD_NAME STARTING WITH 'CH' ORDER BY RDB$FIELD_POSITION")))
        FalhaBench("CH columns", q.lastError());
    while (q.next())
        colunas << q.value(0).toString();
    const qint64 cpu = NsProcesso();
    const double s = PreencheArquivoMorto(db, linhas, colunas);
    std::printf("preparation: %d MEDIDAS + %d CH rows (%lld CH values each): %.1f s (processor %.1f s)\n", linhas,
                linhas, static_cast<long long>(colunas.size()), s, (NsProcesso() - cpu) / 1e9);
    std::fflush(stdout);
}

// Rows and the sum of a hash of every value of each row (every column as its text), so
// two databases holding the same rows give the same figures.
struct Soma {
    qint64 linhas = -1;
    qint64 hash = 0;
    bool operator==(const Soma&) const = default;
};

Soma SomaTabela(QSqlDatabase db, const QString& tabela)
{
    QSqlQuery q(db);
    QStringList partes;
    if (!q.exec(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='%1'"
                               " ORDER BY RDB$FIELD_POSITION")
                    .arg(tabela)))
        FalhaBench("columns", q.lastError());
    while (q.next())
        partes << QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(40)),'~')").arg(q.value(0).toString());
    if (!q.exec(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(MOD(HASH(%1), 1000000007)), 0) FROM %2")
                    .arg(partes.join(QStringLiteral("||'|'||")), tabela))
        || !q.next())
        FalhaBench("checksum", q.lastError());
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}

// ---------------------------------------------------------------------------------------
// The reference: Firebird's OO API and SQLite's C API, nothing of the program's.
// ---------------------------------------------------------------------------------------
namespace referencia {

using namespace Firebird;

[[noreturn]] void Sai(const char* oque, const std::string& texto)
{
    std::fprintf(stderr, "reference, %s: %s\n", oque, texto.c_str());
    std::exit(1);
}

std::string TextoStatus(IMaster* master, IStatus* s)
{
    char buf[1024];
    master->getUtilInterface()->formatStatus(buf, sizeof buf, s);
    return buf;
}

// Days from the engine's day 0 (17/11/1858) to y-m-d (proleptic Gregorian).
int DiaMotor(int y, int m, int d)
{
    // days from 1970-01-01 (Howard Hinnant's days_from_civil)
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int(doe) - 719468 + 40587;
}

inline int Digitos(const unsigned char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// "yyyy-mm-dd hh:mm:ss[.f…]" as the engine's timestamp; false for anything else.
bool Instante(const unsigned char* p, int n, ISC_TIMESTAMP* ts)
{
    if (n < 19 || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return false;
    int fracao = 0, casas = 0;
    if (n > 19) {
        if (p[19] != '.')
            return false;
        for (int i = 20; i < n && casas < 4; ++i, ++casas)
            fracao = fracao * 10 + (p[i] - '0');
    }
    for (; casas < 4; ++casas)
        fracao *= 10;
    ts->timestamp_date = DiaMotor(Digitos(p, 4), Digitos(p + 5, 2), Digitos(p + 8, 2));
    ts->timestamp_time = ISC_TIME(((Digitos(p + 11, 2) * 60 + Digitos(p + 14, 2)) * 60 + Digitos(p + 17, 2)) * 10000 + fracao);
    return true;
}

// A decimal's text (sign, digits, a point, no more decimals than `escala`) as its stored
// whole number; false for anything else.
bool Decimal(const unsigned char* p, int n, int escala, long long* v)
{
    int i = 0;
    const bool negativo = n > 0 && p[0] == '-';
    if (negativo)
        ++i;
    long long x = 0;
    int decimais = -1;
    for (; i < n; ++i) {
        if (p[i] == '.' && decimais < 0) {
            decimais = 0;
            continue;
        }
        if (p[i] < '0' || p[i] > '9' || decimais >= escala)
            return false;
        x = x * 10 + (p[i] - '0');
        if (decimais >= 0)
            ++decimais;
    }
    for (int k = std::max(decimais, 0); k < escala; ++k)
        x *= 10;
    *v = negativo ? -x : x;
    return true;
}

// How each value of the copy goes into the message.
struct Campo {
    unsigned tipo;
    int escala;
    unsigned tamanho, posicao, posicaoNulo;
};

class Tabela
{
public:
    Tabela(IMaster* master, IAttachment* att, ITransaction* tra, sqlite3* copia, const std::string& tabela)
        : master_(master)
    {
        CheckStatusWrapper st(master->getStatus());
        const std::string sql = "SELECT * FROM " + tabela;
        if (sqlite3_prepare_v2(copia, sql.c_str(), -1, &leitura_, nullptr) != SQLITE_OK)
            Sai("sqlite prepare", sqlite3_errmsg(copia));
        colunas_ = sqlite3_column_count(leitura_);
        std::string nomes, marcas;
        for (int i = 0; i < colunas_; ++i) {
            nomes += (i ? "," : "") + std::string(sqlite3_column_name(leitura_, i));
            marcas += i ? ",?" : "?";
        }
        const std::string ins = "INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + marcas + ")";
        insere_ = att->prepare(&st, tra, 0, ins.c_str(), SQL_DIALECT_V6, 0);
        if (st.getState() & IStatus::STATE_ERRORS)
            Sai("prepare", TextoStatus(master, &st));
        meta_ = insere_->getInputMetadata(&st);
        tamanho_ = meta_->getMessageLength(&st);
        for (int i = 0; i < colunas_; ++i)
            campos_.push_back({meta_->getType(&st, unsigned(i)) & ~1u, meta_->getScale(&st, unsigned(i)),
                               meta_->getLength(&st, unsigned(i)), meta_->getOffset(&st, unsigned(i)),
                               meta_->getNullOffset(&st, unsigned(i))});
        st.dispose();
    }
    ~Tabela()
    {
        sqlite3_finalize(leitura_);
        meta_->release();
        CheckStatusWrapper st(master_->getStatus());
        insere_->free(&st);
        st.dispose();
    }
    unsigned tamanho() const { return tamanho_; }

    // The copy's next row into msg; false at the end.
    bool proxima(unsigned char* msg)
    {
        const int r = sqlite3_step(leitura_);
        if (r == SQLITE_DONE)
            return false;
        if (r != SQLITE_ROW)
            Sai("sqlite step", std::to_string(r));
        for (int i = 0; i < colunas_; ++i) {
            const Campo& c = campos_[size_t(i)];
            short* nulo = reinterpret_cast<short*>(msg + c.posicaoNulo);
            unsigned char* dado = msg + c.posicao;
            // the column's value read once, each of its forms from it (the connection is
            // this thread's alone: SQLITE_OPEN_NOMUTEX)
            sqlite3_value* valor = sqlite3_column_value(leitura_, i);
            const int tipo = sqlite3_value_type(valor);
            if (tipo == SQLITE_NULL) {
                *nulo = -1;
                continue;
            }
            *nulo = 0;
            long long v = 0;
            switch (c.tipo) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                if (tipo == SQLITE_INTEGER) {
                    v = sqlite3_value_int64(valor);
                    for (int k = 0; k < -c.escala; ++k)
                        v *= 10;
                } else {
                    const unsigned char* t = sqlite3_value_text(valor);
                    if (!Decimal(t, sqlite3_value_bytes(valor), -c.escala, &v))
                        Sai("decimal", reinterpret_cast<const char*>(t));
                }
                if (c.tipo == SQL_SHORT) {
                    const short s = short(v);
                    std::memcpy(dado, &s, sizeof s);
                } else if (c.tipo == SQL_LONG) {
                    const ISC_LONG l = ISC_LONG(v);
                    std::memcpy(dado, &l, sizeof l);
                } else {
                    std::memcpy(dado, &v, sizeof v);
                }
                break;
            case SQL_DOUBLE: {
                const double d = sqlite3_value_double(valor);
                std::memcpy(dado, &d, sizeof d);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                if (!Instante(sqlite3_value_text(valor), sqlite3_value_bytes(valor), &ts))
                    Sai("instant", reinterpret_cast<const char*>(sqlite3_value_text(valor)));
                std::memcpy(dado, &ts, sizeof ts);
                break;
            }
            case SQL_VARYING: {
                const unsigned char* t = sqlite3_value_text(valor);
                const unsigned short n = static_cast<unsigned short>(sqlite3_value_bytes(valor));
                if (n > c.tamanho)
                    Sai("text", reinterpret_cast<const char*>(t));
                std::memcpy(dado, &n, sizeof n);
                std::memcpy(dado + 2, t, n);
                break;
            }
            default: Sai("column type", std::to_string(c.tipo));
            }
        }
        return true;
    }

    void insere(CheckStatusWrapper& st, ITransaction* tra, unsigned char* msg)
    {
        insere_->execute(&st, tra, meta_, msg, nullptr, nullptr);
        if (st.getState() & IStatus::STATE_ERRORS)
            Sai("insert", TextoStatus(master_, &st));
    }

private:
    IMaster* master_;
    sqlite3_stmt* leitura_ = nullptr;
    int colunas_ = 0;
    IStatement* insere_ = nullptr;
    IMessageMetadata* meta_ = nullptr;
    unsigned tamanho_ = 0;
    std::vector<Campo> campos_;
};

// Inserts every row of the copy's table into the database file, a commit every 5,000
// rows; with doisFios the copy is read and converted on a second thread, in blocks of
// rows. Rows per second; per second of the inserting thread's processor time in
// porProcessador, of the whole process's in porProcesso.
double Restaura(const QString& banco, const QString& copia, const std::string& tabela, bool doisFios, qint64* linhas,
                double* porProcessador, double* porProcesso)
{
    IMaster* master = fb_get_master_interface();
    CheckStatusWrapper st(master->getStatus());
    IUtil* util = master->getUtilInterface();
    IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    IProvider* prov = master->getDispatcher();
    const QByteArray caminho = banco.toLocal8Bit();
    IAttachment* att = prov->attachDatabase(&st, caminho.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    if (st.getState() & IStatus::STATE_ERRORS)
        Sai("attach", TextoStatus(master, &st));
    sqlite3* s = nullptr;
    if (sqlite3_open_v2(copia.toUtf8().constData(), &s, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        Sai("sqlite open", sqlite3_errmsg(s));

    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = NsProcessador();
    const qint64 processo0 = NsProcesso();
    ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    qint64 n = 0;
    {
        Tabela tab(master, att, tra, s, tabela);
        const unsigned tam = tab.tamanho();
        auto proximoLote = [&] {
            if (++n % LinhasPorTransacaoBench == 0) {
                tra->commit(&st);
                if (st.getState() & IStatus::STATE_ERRORS)
                    Sai("commit", TextoStatus(master, &st));
                tra = att->startTransaction(&st, 0, nullptr);
            }
        };
        if (!doisFios) {
            std::vector<unsigned char> msg(tam + 8);
            while (tab.proxima(msg.data())) {
                tab.insere(st, tra, msg.data());
                proximoLote();
            }
        } else {
            constexpr int LinhasPorBloco = 256;
            struct Bloco {
                std::vector<unsigned char> bytes;
                int linhas = 0;
            };
            Bloco blocos[4];
            std::vector<Bloco*> livres;
            for (Bloco& b : blocos) {
                b.bytes.resize(size_t(tam) * LinhasPorBloco + 8);
                livres.push_back(&b);
            }
            std::deque<Bloco*> cheios;
            bool fim = false;
            std::mutex m;
            std::condition_variable cv;
            std::thread leitor([&] {
                for (;;) {
                    Bloco* b = nullptr;
                    {
                        std::unique_lock<std::mutex> trava(m);
                        cv.wait(trava, [&] { return !livres.empty(); });
                        b = livres.back();
                        livres.pop_back();
                    }
                    b->linhas = 0;
                    while (b->linhas < LinhasPorBloco && tab.proxima(b->bytes.data() + size_t(b->linhas) * tam))
                        ++b->linhas;
                    const bool ultimo = b->linhas < LinhasPorBloco;
                    {
                        std::lock_guard<std::mutex> trava(m);
                        cheios.push_back(b);
                        fim = ultimo;
                    }
                    cv.notify_all();
                    if (ultimo)
                        return;
                }
            });
            for (;;) {
                Bloco* b = nullptr;
                bool acabou = false;
                {
                    std::unique_lock<std::mutex> trava(m);
                    cv.wait(trava, [&] { return !cheios.empty() || fim; });
                    if (cheios.empty())
                        break;
                    b = cheios.front();
                    cheios.pop_front();
                    acabou = fim && cheios.empty();
                }
                for (int k = 0; k < b->linhas; ++k) {
                    tab.insere(st, tra, b->bytes.data() + size_t(k) * tam);
                    proximoLote();
                }
                {
                    std::lock_guard<std::mutex> trava(m);
                    livres.push_back(b);
                }
                cv.notify_all();
                if (acabou)
                    break;
            }
            leitor.join();
        }
    }
    tra->commit(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        Sai("commit", TextoStatus(master, &st));
    const double ms = Ms(t);
    *porProcessador = n * 1e9 / double(std::max<qint64>(1, NsProcessador() - cpu0));
    *porProcesso = n * 1e9 / double(std::max<qint64>(1, NsProcesso() - processo0));
    sqlite3_close(s);
    att->detach(&st);
    dpb->dispose();
    st.dispose();
    *linhas = n;
    return n * 1000.0 / std::max(1.0, ms);
}

}  // namespace referencia

// The machine's load averages (1, 5 and 15 minutes), printed with each round's figures.
QString Carga()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

void Razao(const char* oque, double programa, double referencia)
{
    std::printf("  %-30s program %8.0f rows/s | reference %8.0f rows/s | ratio %.2f\n", oque, programa, referencia,
                programa / std::max(1.0, referencia));
}

}  // namespace

int main(int argc, char** argv)
{
    Alocador::ajusta();  // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const bool rapido = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("rapido");
    const int linhas = rapido ? 2000 : argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int voltas = rapido ? 1 : argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;

    // the copy: a dead archive of every row, made by the program (not timed). Every handle
    // on the main connection ends before the connection is closed.
    QString cabine;
    Soma origemMedidas, origemCh;
    {
        QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("origem.fdb")));
        Preenche(db, linhas);
        const QString destino = ambiente.arquivo(QStringLiteral("destino"));
        QDir().mkpath(destino);
        EscolhaArquivo e;
        e.tipo = TipoArquivo::Morto;
        e.todos = true;
        e.fim = QDate(2030, 12, 31);
        Arquivamento arq(db, e);
        QElapsedTimer passo;
        passo.start();
        qint64 cpu = NsProcesso();
        if (arq.CriaArquivo(destino, QDateTime::currentDateTime()) != Arquivamento::Resultado::Ok) {
            std::fprintf(stderr, "archive failed: %s\n", qPrintable(arq.erro()));
            return 1;
        }
        cabine = arq.destino();
        std::printf("preparation: the dead archive made by the program: %.1f s (processor %.1f s)\n", Ms(passo) / 1000.0,
                    (NsProcesso() - cpu) / 1e9);
        std::fflush(stdout);
        passo.restart();
        cpu = NsProcesso();
        origemMedidas = SomaTabela(db, QStringLiteral("MEDIDAS"));
        origemCh = SomaTabela(db, QStringLiteral("CH"));
        std::printf("preparation: the source's sums: %.1f s (processor %.1f s)\n", Ms(passo) / 1000.0,
                    (NsProcesso() - cpu) / 1e9);
        std::fflush(stdout);
    }
    FechaBanco();
    // the reference's copy, unpacked from the cabinet right before each of its restores
    const QString nomeCopia = QFileInfo(cabine).completeBaseName() + QStringLiteral(".db");
    auto extraiCopia = [&](Cabine::Extracao* ex) {
        QString erro;
        if (!Cabine::Extrai(cabine, {nomeCopia, QStringLiteral("arqwiz.ctxt")}, ambiente.arquivo(QString()), ex, &erro)) {
            std::fprintf(stderr, "extract: %s\n", qPrintable(erro));
            std::exit(1);
        }
        return ex->arquivos.value(nomeCopia.toUpper());
    };

    // one empty database (the equipment registered, as where it was archived), copied for
    // each restore
    const QString vazio = ambiente.arquivo(QStringLiteral("vazio.fdb"));
    {
        QSqlDatabase v = NovoBancoBench(vazio);
        QSqlQuery q(v);
        if (!q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4100T','000123')")))
            FalhaBench("equipment", q.lastError());
    }
    FechaBanco();

    std::vector<double> razaoMedidas, razaoCh, razaoCpuMedidas, razaoCpuCh;
    // rows a second of every round: the program's, and each of the reference's two runs
    std::vector<double> taxaMedidas, taxaCh, refTaxaMedidas[2], refTaxaCh[2];
    for (int volta = 1; volta <= voltas; ++volta) {
        // The program's restore of one round; false when it failed.
        QMap<QString, qint64> inicio, inicioCpu, inicioProcesso;
        double msTotal = 0;
        qint64 medidas = 0, ch = 0;
        Soma progMedidas, progCh;
        auto programa = [&] {
            const QString a = ambiente.arquivo(QStringLiteral("programa.fdb"));
            QFile::remove(a);
            QFile::copy(vazio, a);
            QElapsedTimer t;
            ::sync();
            {
                QSqlDatabase pa = ConectaBench(a);
                AmbienteArquivo amb;
                amb.status = [&](const QString& s) {
                    inicio.insert(s.section(QLatin1Char(' '), -1), t.nsecsElapsed());
                    inicioCpu.insert(s.section(QLatin1Char(' '), -1), NsProcessador());
                    inicioProcesso.insert(s.section(QLatin1Char(' '), -1), NsProcesso());
                };
                t.start();
                Restauracao res(pa, amb);
                if (!res.ExtraiCab(cabine, TipoArquivo::Morto) || !res.Descompacta()) {
                    std::fprintf(stderr, "restore failed: %s\n", qPrintable(res.erro()));
                    return false;
                }
                msTotal = Ms(t);
                medidas = res.resultado().value(QStringLiteral("MEDIDAS")).adicionadas;
                ch = res.resultado().value(QStringLiteral("CH")).adicionadas;
                progMedidas = SomaTabela(pa, QStringLiteral("MEDIDAS"));
                progCh = SomaTabela(pa, QStringLiteral("CH"));
            }
            FechaBanco();
            return true;
        };

        // The reference of one round, on one thread and on two, each into a fresh copy; the
        // sums of what each wrote, compared with the program's once both have run.
        double rMedidas = 0, rCh = 0, rCpuMedidas = 0, rCpuCh = 0, rProcMedidas = 0, rProcCh = 0;
        Soma refMedidas[2], refCh[2];
        double dMedidas[2] = {}, dCh[2] = {};
        QString cargaRef[2];
        auto referencias = [&] {
            for (const bool doisFios : {false, true}) {
                const QString b = ambiente.arquivo(QStringLiteral("referencia.fdb"));
                QFile::remove(b);
                QFile::copy(vazio, b);
                qint64 nMedidas = 0, nCh = 0;
                double cMedidas = 0, cCh = 0, pcMedidas = 0, pcCh = 0;
                ::sync();
                Cabine::Extracao ex;
                const QString copia = extraiCopia(&ex);
                dCh[doisFios] = referencia::Restaura(b, copia, "CH", doisFios, &nCh, &cCh, &pcCh);
                dMedidas[doisFios] = referencia::Restaura(b, copia, "MEDIDAS", doisFios, &nMedidas, &cMedidas, &pcMedidas);
                QDir(ex.pasta).removeRecursively();
                if (doisFios) {
                    rCpuMedidas = cMedidas;
                    rCpuCh = cCh;
                    rProcMedidas = pcMedidas;
                    rProcCh = pcCh;
                }
                {
                    QSqlDatabase pb = ConectaBench(b);
                    refMedidas[doisFios] = SomaTabela(pb, QStringLiteral("MEDIDAS"));
                    refCh[doisFios] = SomaTabela(pb, QStringLiteral("CH"));
                }
                FechaBanco();
                cargaRef[doisFios] = Carga();
                rMedidas = std::max(rMedidas, dMedidas[doisFios]);
                rCh = std::max(rCh, dCh[doisFios]);
            }
        };

        // The order alternates from round to round, so that neither side always meets the
        // machine's load (or the disk's state) first.
        const bool programaPrimeiro = volta % 2 == 1;
        if (!programaPrimeiro)
            referencias();
        const QString cargaAntes = Carga();
        if (!programa())
            return 1;
        const QString cargaPrograma = Carga();
        if (programaPrimeiro)
            referencias();
        for (const bool doisFios : {false, true}) {
            const bool iguais = refMedidas[doisFios] == progMedidas && refCh[doisFios] == progCh;
            std::printf("round %d, reference on %s: MEDIDAS %.0f rows/s, CH %.0f rows/s; databases equal: %s; load %s\n",
                        volta, doisFios ? "two threads" : "one thread", dMedidas[doisFios], dCh[doisFios],
                        iguais ? "yes" : "NO", qPrintable(cargaRef[doisFios]));
            if (!iguais)
                return 1;
        }
        // the tables of an equipment go TAB_TARIFA, CH, COLETAS, MEDIDAS, MOV_ED
        const double pMedidas = medidas * 1e9 / std::max<qint64>(1, inicio.value("MOV_ED") - inicio.value("MEDIDAS"));
        const double pCh = ch * 1e9 / std::max<qint64>(1, inicio.value("COLETAS") - inicio.value("CH"));
        const double cpuMedidas = medidas * 1e9 / std::max<qint64>(1, inicioCpu.value("MOV_ED") - inicioCpu.value("MEDIDAS"));
        const double cpuCh = ch * 1e9 / std::max<qint64>(1, inicioCpu.value("COLETAS") - inicioCpu.value("CH"));
        const double procMedidas =
            medidas * 1e9 / std::max<qint64>(1, inicioProcesso.value("MOV_ED") - inicioProcesso.value("MEDIDAS"));
        const double procCh = ch * 1e9 / std::max<qint64>(1, inicioProcesso.value("COLETAS") - inicioProcesso.value("CH"));
        std::printf("round %d (%s first): program's restore %.1f s in all (MEDIDAS %lld, CH %lld rows; as archived: %s);"
                    " load before %s, after %s\n",
                    volta, programaPrimeiro ? "program" : "reference", msTotal / 1000.0, static_cast<long long>(medidas),
                    static_cast<long long>(ch), progMedidas == origemMedidas && progCh == origemCh ? "yes" : "NO",
                    qPrintable(cargaAntes), qPrintable(cargaPrograma));
        Razao("MEDIDAS", pMedidas, rMedidas);
        Razao("CH full rows", pCh, rCh);
        // per second of processor time, beside the reference on two threads
        Razao("MEDIDAS, inserting thread", cpuMedidas, rCpuMedidas);
        Razao("CH full rows, inserting thread", cpuCh, rCpuCh);
        Razao("MEDIDAS, whole process", procMedidas, rProcMedidas);
        Razao("CH full rows, whole process", procCh, rProcCh);
        taxaMedidas.push_back(pMedidas);
        taxaCh.push_back(pCh);
        for (const int v : {0, 1}) {
            refTaxaMedidas[v].push_back(dMedidas[v]);
            refTaxaCh[v].push_back(dCh[v]);
        }
        razaoMedidas.push_back(pMedidas / std::max(1.0, rMedidas));
        razaoCh.push_back(pCh / std::max(1.0, rCh));
        razaoCpuMedidas.push_back(cpuMedidas / std::max(1.0, rCpuMedidas));
        razaoCpuCh.push_back(cpuCh / std::max(1.0, rCpuCh));
    }
    std::printf("ratio over %d round(s), each round against its faster reference run: MEDIDAS least %.2f median %.2f"
                " | CH full rows least %.2f median %.2f\n",
                voltas, *std::min_element(razaoMedidas.begin(), razaoMedidas.end()), Mediana(razaoMedidas),
                *std::min_element(razaoCh.begin(), razaoCh.end()), Mediana(razaoCh));
    // The reference is the faster of its two forms over the rounds: its median beside the
    // program's. The faster of two runs in each round would take the luckier of two
    // samples against the program's one.
    auto resumo = [](const char* oque, const std::vector<double>& prog, const std::vector<double>* ref) {
        const double um = Mediana(ref[0]), dois = Mediana(ref[1]);
        std::printf("medians over the rounds, %s: program %.0f rows/s | reference %.0f (one thread), %.0f (two threads)"
                    " | ratio %.2f\n",
                    oque, Mediana(prog), um, dois, Mediana(prog) / std::max(1.0, std::max(um, dois)));
    };
    resumo("MEDIDAS", taxaMedidas, refTaxaMedidas);
    resumo("CH full rows", taxaCh, refTaxaCh);
    std::printf("inserting thread's processor time over %d round(s): MEDIDAS median %.2f | CH full rows median %.2f\n",
                voltas, Mediana(razaoCpuMedidas), Mediana(razaoCpuCh));
    return 0;
}
