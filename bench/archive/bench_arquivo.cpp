// Figures of a dead archive of every equipment over N MEDIDAS and N CH rows (the SQLite
// copy, the cabinet and its check at the destination, the deletion): rows per second, the
// phases, the cabinet's ratio and the peak memory after each step (it must not grow with N).
//   bench_arquivo [rows] [direto [rounds]]     (default 1000000 in each table, 3 rounds)
//
// With "direto" every CH row holds all its values, the program's copy is timed per table,
// and the engines' own figures are measured in the same run beside it, round after round,
// the program first in one round and the references first in the next, each run once the
// disk has what the run before wrote (the disk's speed and the machine's load swing too
// much between runs for anything but a ratio); the best
// and the median of the rounds close the report. The deletion is left out of that mode.
//   - copy: the fastest reasonable native code writing the same file, sharing nothing with
//     the program: an attachment of its own through Firebird's OO API, a read-only
//     transaction, the SELECT of exactly the columns the file holds fetched straight into
//     its own message buffers, while a second thread turns the values into the copy's texts
//     (decimals from their stored whole numbers, timestamps from the engine's ISC_TIMESTAMP)
//     and inserts them through SQLite's C API, one prepared INSERT in one transaction; its
//     file is checked to hold the program's table definitions, storage classes and bytes;
//   - SQLite's own insert rate for full CH rows: rows of every value, as the copy stores
//     them, inserted from memory in one transaction;
//   - Firebird's read of the CH rows alone (the rows fetched, nothing done with them): no
//     copy from one transaction can pass it.
#include "Alocador.h"
#include "Arquivamento.h"
#include "BancoBench.h"
#include "Cabine.h"
#include "ColunasBanco.h"
#include "PreencheArquivo.h"
#include "Textos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <firebird/Interface.h>
#include <ibase.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace modArquivo;

namespace {

// The CH columns the preparation fills: 20 of them, or every one.
QStringList ColunasCH(QSqlDatabase db, bool todas)
{
    QStringList colunas;
    if (todas) {
        QList<ColunaBanco> cols;
        QString erro;
        if (!ColunasTabela(db, QStringLiteral("CH"), &cols, &erro)) {
            std::fprintf(stderr, "CH: %s\n", qPrintable(erro));
            std::exit(1);
        }
        for (const ColunaBanco& c : cols)
            if (c.genero == GeneroColuna::Decimal)
                colunas << c.nome;
        return colunas;
    }
    for (const char* g : {"CHV_", "CHC_"})
        for (const char* f : {"TR", "TS", "TT", "1R", "1S", "1T", "3R", "5R", "7R", "49T"})
            colunas << QString::fromLatin1(g) + QString::fromLatin1(f);
    return colunas;
}

void Preenche(QSqlDatabase db, int linhas, bool chCompleto)
{
    const QStringList colunas = ColunasCH(db, chCompleto);
    const double s = PreencheArquivoMorto(db, linhas, colunas);
    std::printf("preparation: %d MEDIDAS + %d CH rows (%lld CH values each): %.1f s, peak %ld KiB\n", linhas, linhas,
                static_cast<long long>(colunas.size()), s, PicoKb());
}

QString FocaEscrita(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")) && q.next())
        return q.value(0).toInt() ? QStringLiteral("on") : QStringLiteral("OFF");
    return QStringLiteral("unknown");
}

// The reference: Firebird's OO API and SQLite's C API with the standard library, nothing
// of the program. What it writes is the copy's format: each table with the columns of the
// database table in their order (no computed one), declared as the copy declares them,
// whole numbers as integers, decimals as the engine's text of their exact value, timestamps
// as "yyyy-mm-dd hh:mm:ss.ffff", texts as UTF-8.
namespace ref {

using Firebird::FbException;
using Firebird::IAttachment;
using Firebird::IMaster;
using Firebird::IMessageMetadata;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::ITransaction;
using Firebird::ThrowStatusWrapper;

using Relogio = std::chrono::steady_clock;

[[noreturn]] void Falha(const std::string& oque, const std::string& porque)
{
    std::fprintf(stderr, "reference, %s: %s\n", oque.c_str(), porque.c_str());
    std::exit(1);
}

[[noreturn]] void FalhaSQLite(sqlite3* s, const char* oque)
{
    Falha(oque, s ? sqlite3_errmsg(s) : "out of memory");
}

// An attachment of its own and a read-only snapshot transaction on it.
class Anexo
{
public:
    explicit Anexo(const std::string& arquivo)
        : master_(Firebird::fb_get_master_interface()), status_(master_->getStatus())
    {
        try {
            Firebird::IXpbBuilder* dpb = master_->getUtilInterface()->getXpbBuilder(&status_, Firebird::IXpbBuilder::DPB,
                                                                                     nullptr, 0);
            dpb->insertString(&status_, isc_dpb_user_name, "SYSDBA");
            dpb->insertString(&status_, isc_dpb_lc_ctype, "UTF8");
            att_ = master_->getDispatcher()->attachDatabase(&status_, arquivo.c_str(), dpb->getBufferLength(&status_),
                                                            dpb->getBuffer(&status_));
            dpb->dispose();
            const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
            tra_ = att_->startTransaction(&status_, sizeof tpb, tpb);
        } catch (const FbException& e) {
            Falha("attach", texto(e));
        }
    }
    ~Anexo()
    {
        try {
            if (tra_)
                tra_->commit(&status_);
            if (att_)
                att_->detach(&status_);
        } catch (const FbException&) {
        }
        status_.dispose();
    }
    Anexo(const Anexo&) = delete;
    Anexo& operator=(const Anexo&) = delete;

    std::string texto(const FbException& e)
    {
        char t[1024];
        master_->getUtilInterface()->formatStatus(t, sizeof t, e.getStatus());
        return t;
    }

    IAttachment* att_ = nullptr;
    ITransaction* tra_ = nullptr;
    IMaster* master_;
    ThrowStatusWrapper status_;
};

// The rows of a small query, every value as its text (NULL as an empty one).
std::vector<std::vector<std::string>> Consulta(Anexo& a, const std::string& sql)
{
    std::vector<std::vector<std::string>> linhas;
    try {
        IStatement* st = a.att_->prepare(&a.status_, a.tra_, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = st->getOutputMetadata(&a.status_);
        const unsigned n = meta->getCount(&a.status_);
        std::vector<unsigned char> msg(meta->getMessageLength(&a.status_) + 8);
        IResultSet* rs = st->openCursor(&a.status_, a.tra_, nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&a.status_, msg.data()) == Firebird::IStatus::RESULT_OK) {
            std::vector<std::string> linha;
            for (unsigned i = 0; i < n; ++i) {
                const unsigned char* p = msg.data() + meta->getOffset(&a.status_, i);
                short nulo;
                std::memcpy(&nulo, msg.data() + meta->getNullOffset(&a.status_, i), sizeof nulo);
                std::string v;
                if (!nulo) {
                    switch (meta->getType(&a.status_, i) & ~1u) {
                    case SQL_VARYING: {
                        unsigned short t;
                        std::memcpy(&t, p, sizeof t);
                        v.assign(reinterpret_cast<const char*>(p + 2), t);
                        break;
                    }
                    case SQL_TEXT: v.assign(reinterpret_cast<const char*>(p), meta->getLength(&a.status_, i)); break;
                    case SQL_SHORT: {
                        short x;
                        std::memcpy(&x, p, sizeof x);
                        v = std::to_string(x);
                        break;
                    }
                    case SQL_LONG: {
                        ISC_LONG x;
                        std::memcpy(&x, p, sizeof x);
                        v = std::to_string(x);
                        break;
                    }
                    case SQL_INT64: {
                        ISC_INT64 x;
                        std::memcpy(&x, p, sizeof x);
                        v = std::to_string(x);
                        break;
                    }
                    default: Falha(sql, "a value of a kind the query does not read");
                    }
                }
                linha.push_back(v);
            }
            linhas.push_back(std::move(linha));
        }
        rs->close(&a.status_);
        st->free(&a.status_);
        meta->release();
    } catch (const FbException& e) {
        Falha(sql, a.texto(e));
    }
    return linhas;
}

// The stored columns of a table in their order, each with its declaration in the copy.
struct Coluna {
    std::string nome, declaracao;
};

std::vector<Coluna> Colunas(Anexo& a, const std::string& tabela)
{
    std::vector<Coluna> cols;
    for (const auto& l : Consulta(a, "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0),"
                                     " COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$FIELD_SCALE, 0),"
                                     " COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH)"
                                     " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                                     " WHERE RF.RDB$RELATION_NAME = '"
                                         + tabela + "' AND F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION")) {
        const int tipo = std::stoi(l[1]), subtipo = std::stoi(l[2]), escala = -std::stoi(l[4]);
        int precisao = std::stoi(l[3]);
        std::string d;
        switch (tipo) {
        case 7:    // SMALLINT
        case 8:    // INTEGER
        case 16:   // BIGINT
            if (escala > 0 || subtipo == 1 || subtipo == 2) {
                if (precisao <= 0)
                    precisao = tipo == 7 ? 4 : tipo == 8 ? 9 : 18;
                // "TEXT" keeps the engine's text as it is: no REAL, no rounding
                d = "DECIMAL TEXT(" + std::to_string(precisao) + "," + std::to_string(escala) + ")";
            } else {
                d = "INTEGER";
            }
            break;
        case 35: d = "TIMESTAMP"; break;
        case 37: d = "VARCHAR(" + l[5] + ")"; break;
        default: Falha(tabela + "." + l[0], "a column of a kind the reference does not copy");
        }
        cols.push_back({l[0], d});
    }
    if (cols.empty())
        Falha(tabela, "no such table");
    return cols;
}

sqlite3* NovoArquivo(const std::string& arquivo, const std::string& tabela, const std::vector<Coluna>& cols)
{
    std::remove(arquivo.c_str());
    sqlite3* s = nullptr;
    if (sqlite3_open_v2(arquivo.c_str(), &s, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        FalhaSQLite(s, "open");
    std::string sql = "CREATE TABLE " + tabela + " (";
    for (size_t i = 0; i < cols.size(); ++i)
        sql += (i ? "," : "") + cols[i].nome + " " + cols[i].declaracao;
    if (sqlite3_exec(s, (sql + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        FalhaSQLite(s, "create");
    return s;
}

sqlite3_stmt* Insercao(sqlite3* s, const std::string& tabela, const std::vector<Coluna>& cols)
{
    std::string nomes, marcas;
    for (size_t i = 0; i < cols.size(); ++i) {
        nomes += (i ? "," : "") + cols[i].nome;
        marcas += i ? ",?" : "?";
    }
    sqlite3_stmt* st = nullptr;
    const std::string sql = "INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + marcas + ")";
    if (sqlite3_prepare_v2(s, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        FalhaSQLite(s, "prepare");
    return st;
}

// A scaled whole number as the engine's text: sign, whole part (0 when none), point and
// every decimal of the scale. Written backwards from the end of `fim`; gives the start.
char* Decimal(ISC_INT64 x, int escala, char* fim)
{
    unsigned long long u = x < 0 ? 0ull - static_cast<unsigned long long>(x) : static_cast<unsigned long long>(x);
    char* p = fim;
    for (int k = 0; k < escala; ++k, u /= 10)
        *--p = char('0' + u % 10);
    if (escala > 0)
        *--p = '.';
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (x < 0)
        *--p = '-';
    return p;
}

void Digitos(char* p, unsigned v, int n)
{
    for (int i = n - 1; i >= 0; --i, v /= 10)
        p[i] = char('0' + v % 10);
}

// An ISC_TIMESTAMP (days since 1858-11-17, 1/10000 s since midnight) as
// "yyyy-mm-dd hh:mm:ss.ffff"; the date's text is made once per day (rows come by date).
struct Instante {
    ISC_DATE dia = -1;
    char data[11];
    void texto(const ISC_TIMESTAMP& ts, char* saida)
    {
        if (ts.timestamp_date != dia) {
            dia = ts.timestamp_date;
            // the civil date of a day count from 1970-01-01 (proleptic Gregorian)
            const long long z = static_cast<long long>(dia) - 40587 + 719468;
            const long long era = (z >= 0 ? z : z - 146096) / 146097;
            const long long doe = z - era * 146097;
            const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
            const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
            const long long mp = (5 * doy + 2) / 153;
            const unsigned d = unsigned(doy - (153 * mp + 2) / 5 + 1);
            const unsigned m = unsigned(mp < 10 ? mp + 3 : mp - 9);
            const unsigned a = unsigned(yoe + era * 400 + (m <= 2 ? 1 : 0));
            Digitos(data, a, 4);
            data[4] = '-';
            Digitos(data + 5, m, 2);
            data[7] = '-';
            Digitos(data + 8, d, 2);
            data[10] = ' ';
        }
        std::memcpy(saida, data, 11);
        const unsigned t = ts.timestamp_time, s = t / 10000;
        Digitos(saida + 11, s / 3600, 2);
        saida[13] = ':';
        Digitos(saida + 14, s / 60 % 60, 2);
        saida[16] = ':';
        Digitos(saida + 17, s % 60, 2);
        saida[19] = '.';
        Digitos(saida + 20, t % 10000, 4);
    }
};

// Where a column's value sits in a fetched row and how it goes into the copy.
struct Campo {
    enum Modo : unsigned char { Inteiro, Decimal, Instante, Texto } modo;
    unsigned tipo, posicao, nulo;
    int escala;
};

// Rows fetched as the engine hands them, one message after the other.
struct Lote {
    std::vector<ISC_INT64> memoria;  // aligned for any value of a message
    unsigned linhas = 0;
    unsigned char* linha(unsigned k, unsigned passo) { return reinterpret_cast<unsigned char*>(memoria.data()) + size_t(k) * passo; }
};

constexpr unsigned LinhasPorLote = 1024;
constexpr int Lotes = 4;

// Copies every row of the table into a new SQLite file; rows per second, timed from the
// SELECT's preparation to the copy's commit.
double Copia(const std::string& banco, const std::string& tabela, const std::string& arquivo)
{
    Anexo a(banco);
    const std::vector<Coluna> cols = Colunas(a, tabela);
    sqlite3* s = NovoArquivo(arquivo, tabela, cols);
    std::string select = "SELECT ";
    for (size_t i = 0; i < cols.size(); ++i)
        select += (i ? "," : "") + cols[i].nome;
    select += " FROM " + tabela;

    const auto inicio = Relogio::now();
    unsigned long long n = 0;
    try {
        IStatement* st = a.att_->prepare(&a.status_, a.tra_, 0, select.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = st->getOutputMetadata(&a.status_);
        const unsigned nc = meta->getCount(&a.status_);
        const unsigned passo = (meta->getMessageLength(&a.status_) + 7) & ~7u;
        std::vector<Campo> campos(nc);
        for (unsigned i = 0; i < nc; ++i) {
            Campo& c = campos[i];
            c.tipo = meta->getType(&a.status_, i) & ~1u;
            c.escala = -meta->getScale(&a.status_, i);
            c.posicao = meta->getOffset(&a.status_, i);
            c.nulo = meta->getNullOffset(&a.status_, i);
            switch (c.tipo) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: c.modo = c.escala > 0 ? Campo::Decimal : Campo::Inteiro; break;
            case SQL_TIMESTAMP: c.modo = Campo::Instante; break;
            case SQL_VARYING: c.modo = Campo::Texto; break;
            default: Falha(tabela + "." + cols[i].nome, "a value of a kind the reference does not copy");
            }
            // a NUMERIC(p,0) is still a decimal in the copy
            if (cols[i].declaracao.rfind("DECIMAL", 0) == 0)
                c.modo = Campo::Decimal;
        }
        IResultSet* rs = st->openCursor(&a.status_, a.tra_, nullptr, nullptr, meta, 0);

        Lote lotes[Lotes];
        std::vector<Lote*> livres;
        for (Lote& l : lotes) {
            l.memoria.resize(size_t(passo) / 8 * LinhasPorLote);
            livres.push_back(&l);
        }
        std::deque<Lote*> cheios;
        bool fim = false;
        std::mutex m;
        std::condition_variable cv;
        std::thread escritor([&] {
            sqlite3_stmt* ins = Insercao(s, tabela, cols);
            if (sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
                FalhaSQLite(s, "begin");
            std::vector<char> textos(size_t(nc) * 32);
            Instante instante;
            for (;;) {
                Lote* l = nullptr;
                {
                    std::unique_lock<std::mutex> trava(m);
                    cv.wait(trava, [&] { return !cheios.empty() || fim; });
                    if (cheios.empty())
                        break;
                    l = cheios.front();
                    cheios.pop_front();
                }
                for (unsigned k = 0; k < l->linhas; ++k) {
                    const unsigned char* r = l->linha(k, passo);
                    for (unsigned i = 0; i < nc; ++i) {
                        const Campo& c = campos[i];
                        short nulo;
                        std::memcpy(&nulo, r + c.nulo, sizeof nulo);
                        if (nulo) {
                            sqlite3_bind_null(ins, int(i) + 1);
                            continue;
                        }
                        const unsigned char* v = r + c.posicao;
                        char* t = textos.data() + size_t(i) * 32;
                        ISC_INT64 x = 0;
                        if (c.modo == Campo::Inteiro || c.modo == Campo::Decimal) {
                            if (c.tipo == SQL_SHORT) {
                                short y;
                                std::memcpy(&y, v, sizeof y);
                                x = y;
                            } else if (c.tipo == SQL_LONG) {
                                ISC_LONG y;
                                std::memcpy(&y, v, sizeof y);
                                x = y;
                            } else {
                                std::memcpy(&x, v, sizeof x);
                            }
                        }
                        switch (c.modo) {
                        case Campo::Inteiro: sqlite3_bind_int64(ins, int(i) + 1, x); break;
                        case Campo::Decimal: {
                            char* p = Decimal(x, c.escala, t + 32);
                            sqlite3_bind_text(ins, int(i) + 1, p, int(t + 32 - p), SQLITE_STATIC);
                            break;
                        }
                        case Campo::Instante: {
                            ISC_TIMESTAMP ts;
                            std::memcpy(&ts, v, sizeof ts);
                            instante.texto(ts, t);
                            sqlite3_bind_text(ins, int(i) + 1, t, 24, SQLITE_STATIC);
                            break;
                        }
                        case Campo::Texto: {
                            unsigned short tam;
                            std::memcpy(&tam, v, sizeof tam);
                            sqlite3_bind_text(ins, int(i) + 1, reinterpret_cast<const char*>(v + 2), tam, SQLITE_STATIC);
                            break;
                        }
                        }
                    }
                    if (sqlite3_step(ins) != SQLITE_DONE)
                        FalhaSQLite(s, "insert");
                    sqlite3_reset(ins);
                }
                {
                    std::lock_guard<std::mutex> trava(m);
                    livres.push_back(l);
                }
                cv.notify_all();
            }
            if (sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                FalhaSQLite(s, "commit");
            sqlite3_finalize(ins);
        });
        auto entrega = [&](Lote* l) {
            {
                std::lock_guard<std::mutex> trava(m);
                cheios.push_back(l);
            }
            cv.notify_all();
        };
        bool mais = true;
        while (mais) {
            Lote* l;
            {
                std::unique_lock<std::mutex> trava(m);
                cv.wait(trava, [&] { return !livres.empty(); });
                l = livres.back();
                livres.pop_back();
            }
            l->linhas = 0;
            while (l->linhas < LinhasPorLote
                   && (mais = rs->fetchNext(&a.status_, l->linha(l->linhas, passo)) == Firebird::IStatus::RESULT_OK))
                ++l->linhas;
            n += l->linhas;
            entrega(l);
        }
        {
            std::lock_guard<std::mutex> trava(m);
            fim = true;
        }
        cv.notify_all();
        escritor.join();
        rs->close(&a.status_);
        st->free(&a.status_);
        meta->release();
    } catch (const FbException& e) {
        Falha(select, a.texto(e));
    }
    const double s_ = std::chrono::duration<double>(Relogio::now() - inicio).count();
    sqlite3_close(s);
    return double(n) / std::max(1e-6, s_);
}

// Every row of the table fetched into one message buffer, nothing done with it: what the
// engine hands out in one transaction, the ceiling of any copy. Rows per second.
double SoLeitura(const std::string& banco, const std::string& tabela)
{
    Anexo a(banco);
    const auto inicio = Relogio::now();
    unsigned long long n = 0;
    const std::string select = "SELECT * FROM " + tabela;
    try {
        IStatement* st = a.att_->prepare(&a.status_, a.tra_, 0, select.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = st->getOutputMetadata(&a.status_);
        std::vector<ISC_INT64> msg(meta->getMessageLength(&a.status_) / 8 + 1);
        IResultSet* rs = st->openCursor(&a.status_, a.tra_, nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&a.status_, msg.data()) == Firebird::IStatus::RESULT_OK)
            ++n;
        rs->close(&a.status_);
        st->free(&a.status_);
        meta->release();
    } catch (const FbException& e) {
        Falha(select, a.texto(e));
    }
    return double(n) / std::max(1e-6, std::chrono::duration<double>(Relogio::now() - inicio).count());
}

// SQLite's own insert of n full CH rows from memory, every value as the copy stores it
// (decimals and instants as text), one prepared INSERT in one transaction. Rows per second.
double InsereCH(const std::string& banco, const std::string& arquivo, long long n)
{
    std::vector<Coluna> cols;
    {
        Anexo a(banco);
        cols = Colunas(a, "CH");
    }
    sqlite3* s = NovoArquivo(arquivo, "CH", cols);
    const size_t nc = cols.size();
    // 1,000 distinct rows of values, each row's instant its own
    constexpr int Distintas = 1000;
    std::vector<std::vector<std::string>> valores(Distintas, std::vector<std::string>(nc));
    for (int k = 0; k < Distintas; ++k)
        for (size_t i = 3; i < nc; ++i) {
            char t[32];
            char* p = Decimal((k + long(i)) % 997 * 10, 2, t + sizeof t);
            valores[size_t(k)][i].assign(p, t + sizeof t);
        }
    Instante instante;
    const auto inicio = Relogio::now();
    sqlite3_stmt* st = Insercao(s, "CH", cols);
    sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr);
    char data[24];
    for (long long r = 0; r < n; ++r) {
        const std::vector<std::string>& linha = valores[size_t(r % Distintas)];
        sqlite3_bind_int64(st, 1, 1);
        sqlite3_bind_text(st, 2, "001", 3, SQLITE_STATIC);
        const ISC_TIMESTAMP ts{ISC_DATE(57388 + r / 1440), ISC_TIME(r % 1440 * 600000)};  // from 2016-01-01
        instante.texto(ts, data);
        sqlite3_bind_text(st, 3, data, 24, SQLITE_STATIC);
        for (size_t i = 3; i < nc; ++i)
            sqlite3_bind_text(st, int(i) + 1, linha[i].data(), int(linha[i].size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            FalhaSQLite(s, "insert");
        sqlite3_reset(st);
    }
    if (sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        FalhaSQLite(s, "commit");
    sqlite3_finalize(st);
    const double s_ = std::chrono::duration<double>(Relogio::now() - inicio).count();
    sqlite3_close(s);
    return double(n) / std::max(1e-6, s_);
}

}  // namespace ref

// Whether a table of two SQLite files has the same definition and holds the same rows in
// the same order, each value of the same storage class and bytes. Prints the first
// difference.
bool MesmaTabela(const QString& a, const QString& b, const QString& tabela)
{
    sqlite3* sa = nullptr;
    sqlite3* sb = nullptr;
    sqlite3_open_v2(a.toUtf8().constData(), &sa, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(b.toUtf8().constData(), &sb, SQLITE_OPEN_READONLY, nullptr);
    bool igual = true;
    for (const QString& sql : {QStringLiteral("SELECT sql FROM sqlite_master WHERE name='%1'").arg(tabela),
                               QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tabela)}) {
        sqlite3_stmt* qa = nullptr;
        sqlite3_stmt* qb = nullptr;
        const QByteArray texto = sql.toUtf8();
        igual = igual && sqlite3_prepare_v2(sa, texto.constData(), -1, &qa, nullptr) == SQLITE_OK
                && sqlite3_prepare_v2(sb, texto.constData(), -1, &qb, nullptr) == SQLITE_OK;
        qint64 linha = 0;
        while (igual) {
            const int ra = sqlite3_step(qa), rb = sqlite3_step(qb);
            if (ra != rb) {
                std::printf("  %s: row counts differ\n", qPrintable(tabela));
                igual = false;
                break;
            }
            if (ra != SQLITE_ROW)
                break;
            for (int i = 0; i < sqlite3_column_count(qa) && igual; ++i) {
                const int ta = sqlite3_column_type(qa, i), tb = sqlite3_column_type(qb, i);
                const int na = sqlite3_column_bytes(qa, i), nb = sqlite3_column_bytes(qb, i);
                const void* ba = sqlite3_column_blob(qa, i);
                const void* bb = sqlite3_column_blob(qb, i);
                if (ta != tb || na != nb || (na > 0 && std::memcmp(ba, bb, size_t(na)) != 0)) {
                    std::printf("  %s: %s differs\n", qPrintable(tabela),
                                texto.startsWith("SELECT sql") ? "the definition"
                                                               : qPrintable(QStringLiteral("row %1, column %2").arg(linha).arg(i)));
                    igual = false;
                }
            }
            ++linha;
        }
        sqlite3_finalize(qa);
        sqlite3_finalize(qb);
    }
    sqlite3_close(sa);
    sqlite3_close(sb);
    return igual;
}

// The figures of the rounds: the best and the median.
struct Serie {
    std::vector<double> v;
    double melhor() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    double mediana() const { return Mediana(v); }
};

void Razao(const char* oque, double programa, double direto)
{
    std::printf("  %-44s program %8.0f rows/s | direct %8.0f rows/s | ratio %.2f\n", oque, programa, direto,
                programa / std::max(1.0, direto));
}

}  // namespace

int main(int argc, char** argv)
{
    Alocador::ajusta();  // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int linhas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const bool direto = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("direto");
    const int voltas = !direto ? 1 : argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 3;
    const qint64 total = 2 * qint64(linhas);

    const QString arquivoBanco = ambiente.arquivo(QStringLiteral("bench.fdb"));
    QSqlDatabase db = NovoBancoBench(arquivoBanco);
    std::printf("forced writes: %s\n", qPrintable(FocaEscrita(db)));
    Preenche(db, linhas, direto);

    const QString destino = ambiente.arquivo(QStringLiteral("destino"));
    QDir().mkpath(destino);
    EscolhaArquivo e;
    e.tipo = TipoArquivo::Morto;
    e.todos = true;
    e.fim = QDate(2030, 12, 31);
    QElapsedTimer t;
    qint64 fimCopia = -1;
    // the start of each table's copy: MEDIDAS is step 1, CH step 2, COLETAS step 3
    QMap<int, qint64> inicioPasso;
    AmbienteArquivo amb;
    amb.status = [&](const QString& s) {
        if (s == TextoRes(134))
            fimCopia = t.elapsed();
        else if (s.startsWith(TextoRes(131)))
            inicioPasso.insert(s.mid(TextoRes(131).size()).section(QLatin1Char('/'), 0, 0).toInt(), t.nsecsElapsed());
    };
    const std::string banco = arquivoBanco.toStdString();
    Serie medidas, ch, medidasDireto, chDireto, chSQLite, chLeitura;
    std::unique_ptr<Arquivamento> arq;
    // The program's archive of one round; false when it failed.
    auto programa = [&](int volta) {
        arq = std::make_unique<Arquivamento>(db, e, amb);
        inicioPasso.clear();
        // what the run before wrote is on disk: its write-back does not fall on this one
        ::sync();
        t.start();
        const auto r = arq->CriaArquivo(destino, QDateTime::currentDateTime().addSecs(volta));
        const qint64 msArquivo = t.elapsed();
        if (r != Arquivamento::Resultado::Ok) {
            std::fprintf(stderr, "archive failed: %s\n", qPrintable(arq->erro()));
            return false;
        }
        QList<ItemCabine> itens;
        Cabine::Lista(arq->destino(), &itens);
        qint64 descomprimido = 0;
        for (const ItemCabine& i : itens)
            descomprimido += i.tamanho;
        const qint64 cabine = QFileInfo(arq->destino()).size();
        std::printf("archive: %lld rows in %.1f s = %.0f rows/s (copy %.1f s = %.0f rows/s; cabinet, copy and check %.1f s)\n",
                    static_cast<long long>(total), msArquivo / 1000.0, total * 1000.0 / std::max<qint64>(1, msArquivo),
                    fimCopia / 1000.0, total * 1000.0 / std::max<qint64>(1, fimCopia), (msArquivo - fimCopia) / 1000.0);
        std::printf("  copied: MEDIDAS %lld, CH %lld; cabinet %lld bytes for %lld = ratio %.3f; peak %ld KiB\n",
                    static_cast<long long>(arq->totais().value(QStringLiteral("MEDIDAS"))),
                    static_cast<long long>(arq->totais().value(QStringLiteral("CH"))), static_cast<long long>(cabine),
                    static_cast<long long>(descomprimido), double(cabine) / double(std::max<qint64>(1, descomprimido)),
                    PicoKb());
        if (direto) {
            medidas.v.push_back(linhas * 1e9 / std::max<qint64>(1, inicioPasso.value(2) - inicioPasso.value(1)));
            ch.v.push_back(linhas * 1e9 / std::max<qint64>(1, inicioPasso.value(3) - inicioPasso.value(2)));
        }
        return true;
    };
    const QString d1 = ambiente.arquivo(QStringLiteral("d1.db")), d2 = ambiente.arquivo(QStringLiteral("d2.db"));
    // The independent copies of one round.
    auto referencias = [&] {
        ::sync();
        medidasDireto.v.push_back(ref::Copia(banco, "MEDIDAS", d1.toStdString()));
        ::sync();
        chDireto.v.push_back(ref::Copia(banco, "CH", d2.toStdString()));
        ::sync();
        chSQLite.v.push_back(ref::InsereCH(banco, ambiente.arquivo(QStringLiteral("d3.db")).toStdString(), linhas));
        ::sync();
        chLeitura.v.push_back(ref::SoLeitura(banco, "CH"));
    };
    for (int volta = 0; volta < voltas; ++volta) {
        // The order alternates from round to round, so that neither side always meets the
        // machine's load first.
        const bool programaPrimeiro = volta % 2 == 0;
        if (direto && !programaPrimeiro)
            referencias();
        if (!programa(volta))
            return 1;
        if (!direto)
            break;
        if (programaPrimeiro)
            referencias();
        if (volta == 0) {
            // the reference must write what the program writes
            const QString nomeDb = QFileInfo(arq->destino()).completeBaseName() + QStringLiteral(".db");
            const QString pasta = ambiente.arquivo(QStringLiteral("x"));
            QDir().mkpath(pasta);
            Cabine::Extracao ex;
            QString erro;
            if (!Cabine::Extrai(arq->destino(), {nomeDb, QStringLiteral("arqwiz.ctxt")}, pasta, &ex, &erro)) {
                std::fprintf(stderr, "extract: %s\n", qPrintable(erro));
                return 1;
            }
            const QString copia = ex.arquivos.value(nomeDb.toUpper());
            const bool igual = MesmaTabela(copia, d1, QStringLiteral("MEDIDAS")) && MesmaTabela(copia, d2, QStringLiteral("CH"));
            std::printf("direct copy's file equal to the program's (table definitions, storage classes and bytes, MEDIDAS "
                        "and CH): %s\n",
                        igual ? "yes" : "NO");
            QDir(ex.pasta).removeRecursively();
        }
        std::printf("copy, round %d (%d rows each; %s first):\n", volta + 1, linhas,
                    programaPrimeiro ? "program" : "references");
        Razao("MEDIDAS (reference copy)", medidas.v.back(), medidasDireto.v.back());
        Razao("CH full rows (reference copy)", ch.v.back(), chDireto.v.back());
        Razao("CH full rows (SQLite's own insert rate)", ch.v.back(), chSQLite.v.back());
        Razao("CH full rows (Firebird's read alone)", ch.v.back(), chLeitura.v.back());
        QFile::remove(arq->destino());
    }
    if (direto) {
        for (const bool mediana : {false, true}) {
            auto f = [mediana](const Serie& s) { return mediana ? s.mediana() : s.melhor(); };
            std::printf("copy, the %s of %d rounds:\n", mediana ? "median" : "best", voltas);
            Razao("MEDIDAS (reference copy)", f(medidas), f(medidasDireto));
            Razao("CH full rows (reference copy)", f(ch), f(chDireto));
            Razao("CH full rows (SQLite's own insert rate)", f(ch), f(chSQLite));
            Razao("CH full rows (Firebird's read alone)", f(ch), f(chLeitura));
        }
        std::printf("deletion: left out in this mode\n");
        return 0;
    }
    t.restart();
    if (!arq->ExcluiRegistros()) {
        std::fprintf(stderr, "deletion failed: %s\n", qPrintable(arq->erro()));
        return 1;
    }
    std::printf("deletion: %.1f s; peak %ld KiB\n", Ms(t) / 1000.0, PicoKb());
    return 0;
}
