// Figures of a dead archive of every equipment over N MEDIDAS and N CH rows (the SQLite
// copy, the cabinet and its check at the destination, the deletion) and of its restore
// into an empty database: rows per second, the phases, the cabinet's ratio and the peak
// memory after each step (it must not grow with N).
//   bench_arquivo [rows] [direto]     (default 1000000 in each table)
//
// With "direto" every CH row holds all its values, the program's copy and restore are
// timed per table, and the engines' own figures are measured in the same run beside
// them (the disk's speed swings too much between runs for anything but a ratio):
//   - copy: the fastest reasonable native code writing the same file: Firebird's native
//     read of the raw values on one thread, the engine's texts made on a second thread that
//     inserts through SQLite's C API (prepared statement, one transaction per 5,000 rows,
//     as the program does); its file is checked to hold the program's bytes;
//   - SQLite's own insert rate for full CH rows: rows of every value, as the copy stores
//     them, inserted from memory in the same transactions;
//   - Firebird's native read of the CH rows alone (the values fetched, nothing done with
//     them): no copy from one transaction can pass it;
//   - restore: a native prepared insert into an empty Firebird database of the same
//     rows, one transaction per 5,000 rows.
// The program's copy and those figures run twice in turn, the better of each counting; the
// deletion is left out of that mode.
#include "Arquivamento.h"
#include "BancoBench.h"
#include "Cabine.h"
#include "ColunasBanco.h"
#include "Nativo.h"
#include "Restauracao.h"
#include "Textos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <deque>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

using namespace modArquivo;

namespace {

constexpr int LinhasPorTransacaoBench = 5000;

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
    QSqlQuery q(db);
    for (const char* sql : {"INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Cliente')",
                            "INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4100T','000123')"})
        if (!q.exec(QString::fromLatin1(sql)))
            FalhaBench(sql, q.lastError());
    QElapsedTimer t;
    t.start();
    db.transaction();
    if (!q.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, FREQ, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT, "
            "DEM_ATIVA, CONS_ATIVO, TN, LIGACAO, MODO) "
            "VALUES (1, '001', DATEADD(:I MINUTE TO TIMESTAMP '2016-01-01 00:00:00'), '01', 1, 60, "
            "220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, 5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, "
            "MOD(:I, 50), MOD(:I, 1000) / 1000.0, 0.92, 0.875, MOD(:I, 100000) / 10.0, :I * 1.5, 7, 'Y', 1); "
            "I = I + 1; END END")
                    .arg(linhas)))
        FalhaBench("MEDIDAS", q.lastError());
    const QStringList colunas = ColunasCH(db, chCompleto);
    QStringList valores;
    for (int i = 0; i < colunas.size(); ++i)
        valores << QStringLiteral("MOD(:I + %1, 997) / 10.0").arg(i + 1);
    if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                               "INSERT INTO CH (COD_EQUIP, CLIENTE, DATA, %2) "
                               "VALUES (1, '001', DATEADD(:I MINUTE TO TIMESTAMP '2016-01-01 00:00:00'), %3); "
                               "I = I + 1; END END")
                    .arg(linhas)
                    .arg(colunas.join(QLatin1Char(',')), valores.join(QLatin1Char(',')))))
        FalhaBench("CH", q.lastError());
    db.commit();
    std::printf("preparation: %d MEDIDAS + %d CH rows (%lld CH values each): %.1f s, peak %ld KiB\n", linhas, linhas,
                static_cast<long long>(colunas.size()), Ms(t) / 1000.0, PicoKb());
}

QString FocaEscrita(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")) && q.next())
        return q.value(0).toInt() ? QStringLiteral("on") : QStringLiteral("OFF");
    return QStringLiteral("unknown");
}

[[noreturn]] void FalhaSQLite(sqlite3* s, const char* oque)
{
    std::fprintf(stderr, "%s: %s\n", oque, s ? sqlite3_errmsg(s) : "open failed");
    std::exit(1);
}

// A fresh SQLite file holding the table as the copy makes it, opened as the program
// opens its copy.
sqlite3* NovoSQLite(QSqlDatabase db, const QString& arquivo, const QString& tabela)
{
    QFile::remove(arquivo);
    sqlite3* s = nullptr;
    if (sqlite3_open_v2(arquivo.toUtf8().constData(), &s, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        FalhaSQLite(s, "open");
    QList<ColunaBanco> cols;
    ColunasTabela(db, tabela, &cols);
    if (sqlite3_exec(s, CriaTabelaSQLite(tabela, cols).toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        FalhaSQLite(s, "create");
    return s;
}

sqlite3_stmt* PreparaInsercao(sqlite3* s, const QString& tabela, int colunas)
{
    QStringList marcas;
    for (int i = 0; i < colunas; ++i)
        marcas << QStringLiteral("?");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(tabela, marcas.join(QLatin1Char(','))).toUtf8().constData(),
                           -1, &st, nullptr)
        != SQLITE_OK)
        FalhaSQLite(s, "prepare");
    return st;
}

void PassoSQLite(sqlite3* s, sqlite3_stmt* st, qint64 n)
{
    if (sqlite3_step(st) != SQLITE_DONE)
        FalhaSQLite(s, "insert");
    sqlite3_reset(st);
    if ((n + 1) % LinhasPorTransacaoBench == 0) {
        if (sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            FalhaSQLite(s, "commit");
    }
}

// The fastest reasonable native code for the copy's own output: Firebird's native read
// of the raw values on one thread (decimals as their stored whole numbers, timestamps as
// their instant plus the 1/10000 s the engine keeps, texts as stored) while a second
// thread makes the engine's text of each decimal and timestamp and inserts the rows
// through SQLite's C API (prepared statement, one transaction per 5,000 rows). The file
// holds the same storage classes and bytes as the program's copy. Rows per second.
namespace direta {

enum class Modo : unsigned char { Inteiro, Decimal, Instante, Texto };

struct Valor {
    qint64 n = 0;     // whole number, stored decimal, or instant in ms
    quint32 pos = 0;  // text: where in the batch's bytes; instant: 1/10000 s
    quint16 tam = 0;
    bool nulo = true;
};

struct Lote {
    std::vector<Valor> valores;
    std::string bytes;
    int linhas = 0;
};

int Decimal(qint64 x, int escala, char* saida)
{
    char d[32];
    quint64 u = x < 0 ? quint64(0) - quint64(x) : quint64(x);
    int n = 0;
    do {
        d[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    while (n <= escala)
        d[n++] = '0';
    int k = 0;
    if (x < 0)
        saida[k++] = '-';
    for (int i = n - 1; i >= 0; --i) {
        saida[k++] = d[i];
        if (i == escala && escala > 0)
            saida[k++] = '.';
    }
    return k;
}

int Instante(qint64 ms, int fracao, char* saida)
{
    // the date's text made once a day: the rows come in the order they were collected
    thread_local qint64 diaFeito = std::numeric_limits<qint64>::min();
    thread_local char data[16];
    const qint64 dia = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
    if (dia != diaFeito) {
        const QDate d = QDate(1970, 1, 1).addDays(dia);
        std::snprintf(data, sizeof data, "%04d-%02d-%02d ", d.year(), d.month(), d.day());
        diaFeito = dia;
    }
    const int seg = int((ms - dia * 86400000) / 1000);
    std::memcpy(saida, data, 11);
    return 11 + std::snprintf(saida + 11, 21, "%02d:%02d:%02d.%04d", seg / 3600, seg / 60 % 60, seg % 60, fracao);
}

}  // namespace direta

double CopiaDireta(QSqlDatabase db, const QString& tabela, const QString& arquivo)
{
    using namespace direta;
    sqlite3* s = NovoSQLite(db, arquivo, tabela);
    QList<ColunaBanco> cols;
    ColunasTabela(db, tabela, &cols);
    const int nc = int(cols.size());
    std::vector<Modo> modos;
    std::vector<int> escalas, fracoes;
    QStringList leitura, extras;
    for (const ColunaBanco& c : cols) {
        leitura << c.nome;
        escalas.push_back(c.escala);
        fracoes.push_back(-1);
        switch (c.genero) {
        case GeneroColuna::Inteiro: modos.push_back(Modo::Inteiro); break;
        case GeneroColuna::Decimal: modos.push_back(Modo::Decimal); break;
        case GeneroColuna::DataHora:
            modos.push_back(Modo::Instante);
            fracoes.back() = nc + int(extras.size());
            extras << QStringLiteral("EXTRACT(MILLISECOND FROM %1)").arg(c.nome);
            break;
        case GeneroColuna::Texto:
        case GeneroColuna::Char: modos.push_back(Modo::Texto); break;
        default:
            std::fprintf(stderr, "%s.%s: no rule in the direct copy\n", qPrintable(tabela), qPrintable(c.nome));
            std::exit(1);
        }
    }
    QElapsedTimer t;
    t.start();
    nativo::Leitura r(db);
    if (!r.prepara(QStringLiteral("SELECT ") + (leitura + extras).join(QLatin1Char(',')) + QStringLiteral(" FROM ") + tabela)
        || !r.executa())
        FalhaBench("native read", r.erro());

    constexpr int LinhasPorLote = 500;
    Lote lotes[4];
    std::vector<Lote*> livres{&lotes[0], &lotes[1], &lotes[2], &lotes[3]};
    std::deque<Lote*> cheios;
    bool fim = false;
    std::mutex m;
    std::condition_variable cv;
    std::thread escritor([&] {
        sqlite3_stmt* st = PreparaInsercao(s, tabela, nc);
        sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr);
        std::vector<char> textos(size_t(nc) * 48);
        qint64 n = 0;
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
            const Valor* v = l->valores.data();
            for (int k = 0; k < l->linhas; ++k) {
                for (int i = 0; i < nc; ++i, ++v) {
                    if (v->nulo) {
                        sqlite3_bind_null(st, i + 1);
                        continue;
                    }
                    char* txt = textos.data() + size_t(i) * 48;
                    switch (modos[size_t(i)]) {
                    case Modo::Inteiro: sqlite3_bind_int64(st, i + 1, v->n); break;
                    case Modo::Decimal:
                        sqlite3_bind_text(st, i + 1, txt, Decimal(v->n, escalas[size_t(i)], txt), SQLITE_STATIC);
                        break;
                    case Modo::Instante:
                        sqlite3_bind_text(st, i + 1, txt, Instante(v->n, int(v->pos), txt), SQLITE_STATIC);
                        break;
                    case Modo::Texto:
                        sqlite3_bind_text(st, i + 1, l->bytes.data() + v->pos, v->tam, SQLITE_STATIC);
                        break;
                    }
                }
                PassoSQLite(s, st, n++);
            }
            {
                std::lock_guard<std::mutex> trava(m);
                livres.push_back(l);
            }
            cv.notify_all();
        }
        sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
    });
    qint64 n = 0;
    Lote* l = nullptr;
    auto entrega = [&] {
        {
            std::lock_guard<std::mutex> trava(m);
            cheios.push_back(l);
        }
        cv.notify_all();
        l = nullptr;
    };
    while (r.proxima()) {
        if (!l) {
            std::unique_lock<std::mutex> trava(m);
            cv.wait(trava, [&] { return !livres.empty(); });
            l = livres.back();
            livres.pop_back();
            l->valores.clear();
            l->bytes.clear();
            l->linhas = 0;
        }
        for (int i = 0; i < nc; ++i) {
            Valor v;
            v.nulo = r.nulo(i);
            if (!v.nulo) {
                switch (modos[size_t(i)]) {
                case Modo::Inteiro: v.n = r.inteiro(i); break;
                case Modo::Decimal: v.n = r.escalado(i); break;
                case Modo::Instante:
                    v.n = r.msecs(i);
                    v.pos = quint32(r.escalado(fracoes[size_t(i)]));
                    break;
                case Modo::Texto: {
                    const QByteArrayView b = r.textoBruto(i);
                    v.pos = quint32(l->bytes.size());
                    v.tam = quint16(b.size());
                    l->bytes.append(b.data(), size_t(b.size()));
                    break;
                }
                }
            }
            l->valores.push_back(v);
        }
        ++n;
        if (++l->linhas == LinhasPorLote)
            entrega();
    }
    if (r.erro().isValid())
        FalhaBench("native read", r.erro());
    if (l)
        entrega();
    {
        std::lock_guard<std::mutex> trava(m);
        fim = true;
    }
    cv.notify_all();
    escritor.join();
    sqlite3_close(s);
    const double ms = Ms(t);
    return n * 1000.0 / std::max(1.0, ms);
}

// Whether a table of two SQLite files holds the same rows in the same order, each value of
// the same storage class and bytes. Prints the first difference.
bool MesmaTabela(const QString& a, const QString& b, const QString& tabela)
{
    sqlite3* sa = nullptr;
    sqlite3* sb = nullptr;
    sqlite3_open_v2(a.toUtf8().constData(), &sa, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(b.toUtf8().constData(), &sb, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* qa = nullptr;
    sqlite3_stmt* qb = nullptr;
    const QByteArray sql = (QStringLiteral("SELECT * FROM ") + tabela + QStringLiteral(" ORDER BY rowid")).toUtf8();
    bool igual = sqlite3_prepare_v2(sa, sql.constData(), -1, &qa, nullptr) == SQLITE_OK
                 && sqlite3_prepare_v2(sb, sql.constData(), -1, &qb, nullptr) == SQLITE_OK;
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
                std::printf("  %s: row %lld, column %d differs\n", qPrintable(tabela), static_cast<long long>(linha), i);
                igual = false;
            }
        }
        ++linha;
    }
    sqlite3_finalize(qa);
    sqlite3_finalize(qb);
    sqlite3_close(sa);
    sqlite3_close(sb);
    return igual;
}

// Firebird's native read of every row of the table alone, nothing done with the values:
// what the engine hands out in one transaction, the ceiling of any copy. Rows per second.
double SoLeitura(QSqlDatabase db, const QString& tabela)
{
    QElapsedTimer t;
    t.start();
    nativo::Leitura r(db);
    if (!r.prepara(QStringLiteral("SELECT * FROM ") + tabela) || !r.executa())
        FalhaBench("native read", r.erro());
    qint64 n = 0;
    while (r.proxima())
        ++n;
    if (r.erro().isValid())
        FalhaBench("native read", r.erro());
    return n * 1000.0 / std::max(1.0, Ms(t));
}

// SQLite's own insert of n full CH rows from memory, every value as the copy stores it
// (decimals and instants as text). Rows per second.
double InsereCHDireto(QSqlDatabase db, const QString& arquivo, qint64 n)
{
    sqlite3* s = NovoSQLite(db, arquivo, QStringLiteral("CH"));
    QList<ColunaBanco> cols;
    ColunasTabela(db, QStringLiteral("CH"), &cols);
    const int nc = int(cols.size());
    // 1,000 distinct rows of values, each row's instant its own
    constexpr int Distintas = 1000;
    std::vector<std::vector<QByteArray>> valores(Distintas, std::vector<QByteArray>(size_t(nc)));
    for (int k = 0; k < Distintas; ++k)
        for (int i = 3; i < nc; ++i)
            valores[size_t(k)][size_t(i)] = QByteArray::number(((k + i) % 997) / 10.0, 'f', 2);
    const qint64 dia0 = QDate(2016, 1, 1).toJulianDay();
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = PreparaInsercao(s, QStringLiteral("CH"), nc);
    sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr);
    char data[40];
    for (qint64 r = 0; r < n; ++r) {
        const std::vector<QByteArray>& linha = valores[size_t(r % Distintas)];
        sqlite3_bind_int64(st, 1, 1);
        sqlite3_bind_text(st, 2, "001", 3, SQLITE_STATIC);
        const int minuto = int(r % 1440);
        if (minuto == 0) {
            const QDate d = QDate::fromJulianDay(dia0 + r / 1440);
            std::snprintf(data, sizeof data, "%04d-%02d-%02d ", d.year(), d.month(), d.day());
        }
        const int tam = 11 + std::snprintf(data + 11, sizeof data - 11, "%02d:%02d:00.0000", minuto / 60, minuto % 60);
        sqlite3_bind_text(st, 3, data, tam, SQLITE_TRANSIENT);
        for (int i = 3; i < nc; ++i)
            sqlite3_bind_text(st, i + 1, linha[size_t(i)].constData(), int(linha[size_t(i)].size()), SQLITE_STATIC);
        PassoSQLite(s, st, r);
    }
    sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_close(s);
    return n * 1000.0 / std::max(1.0, Ms(t));
}

// A native prepared insert of the preparation's MEDIDAS rows, or of full CH rows, into
// the (empty) database, one transaction per 5,000 rows, each decimal bound exactly as its
// column's stored whole number (what the restore must write). Rows per second.
double RestauroDireto(QSqlDatabase db, const QString& tabela, int linhas)
{
    QStringList colunas;
    if (tabela == QLatin1String("MEDIDAS"))
        colunas = QStringList{"COD_EQUIP", "CLIENTE", "DATA", "CODIGO", "TP", "FREQ", "VR", "VS", "VT", "CR",
                              "CS",        "CT",      "FPR",  "FPS",    "FPT", "DEM_ATIVA", "CONS_ATIVO", "TN", "LIGACAO", "MODO"};
    else
        colunas = QStringList{"COD_EQUIP", "CLIENTE", "DATA"} + ColunasCH(db, true);
    QStringList marcas;
    for (int i = 0; i < colunas.size(); ++i)
        marcas << QStringLiteral("?");
    // each column's scale: a value v goes in as v × 10^scale
    QList<ColunaBanco> cols;
    ColunasTabela(db, tabela, &cols);
    std::vector<int> escalas;
    std::vector<qint64> potencias;
    for (const QString& c : colunas) {
        int e = 0;
        for (const ColunaBanco& k : cols)
            if (k.nome == c)
                e = k.genero == GeneroColuna::Decimal ? k.escala : 0;
        escalas.push_back(e);
        qint64 p = 1;
        for (int i = 0; i < e; ++i)
            p *= 10;
        potencias.push_back(p);
    }
    auto liga = [&](nativo::Escrita& w, int k, double v) {
        w.ligaEscalado(k, std::llround(v * double(potencias[size_t(k)])), escalas[size_t(k)]);
    };
    QElapsedTimer t;
    t.start();
    nativo::Escrita w(db);
    if (!db.transaction())
        FalhaBench("transaction", db.lastError());
    if (!w.prepara(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, colunas.join(','), marcas.join(','))))
        FalhaBench("prepare", w.erro());
    w.exigeTransacaoAberta(true);
    const qint64 base = QDateTime(QDate(2016, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const QString cliente = QStringLiteral("001");
    for (int i = 0; i < linhas; ++i) {
        w.ligaInteiro(0, 1);
        w.ligaTexto(1, cliente);
        w.ligaMsecs(2, base + qint64(i) * 60000);
        if (tabela == QLatin1String("MEDIDAS")) {
            static const QString codigo = QStringLiteral("01"), ligacao = QStringLiteral("Y");
            const double v[] = {1, 60, 220.0 + i % 13, 219.0 + i % 7, 221.0 - i % 5, (i * 7 % 501) / 10.0,
                                (i * 3 % 401) / 10.0, double(i % 50), (i % 1000) / 1000.0, 0.92, 0.875, (i % 100000) / 10.0,
                                i * 1.5};
            w.ligaTexto(3, codigo);
            for (int k = 0; k < 13; ++k)
                liga(w, 4 + k, v[k]);
            w.ligaInteiro(17, 7);
            w.ligaTexto(18, ligacao);
            w.ligaInteiro(19, 1);
        } else {
            for (int k = 3; k < colunas.size(); ++k)
                liga(w, k, ((i + k) % 997) / 10.0);
        }
        if (!w.executa())
            FalhaBench("insert", w.erro());
        if ((i + 1) % LinhasPorTransacaoBench == 0) {
            if (!db.commit() || !db.transaction())
                FalhaBench("commit", db.lastError());
        }
    }
    if (!db.commit())
        FalhaBench("commit", db.lastError());
    return linhas * 1000.0 / std::max(1.0, Ms(t));
}

void Razao(const char* oque, double programa, double direto)
{
    std::printf("  %-44s program %8.0f rows/s | direct %8.0f rows/s | ratio %.2f\n", oque, programa, direto,
                programa / std::max(1.0, direto));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int linhas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const bool direto = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("direto");
    const qint64 total = 2 * qint64(linhas);

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")));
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
    // With "direto" the program's copy and the engines' figures run twice, one after the
    // other, and the better of each counts: the disk's slow spells fall on either side.
    const int voltas = direto ? 2 : 1;
    double melhorMedidas = 0, melhorCh = 0, melhorMedidasDireto = 0, melhorChDireto = 0, melhorChSQLite = 0,
           melhorChLeitura = 0;
    std::unique_ptr<Arquivamento> arq;
    for (int volta = 0; volta < voltas; ++volta) {
        arq = std::make_unique<Arquivamento>(db, e, amb);
        inicioPasso.clear();
        t.start();
        const auto r = arq->CriaArquivo(destino, QDateTime::currentDateTime().addSecs(volta));
        const qint64 msArquivo = t.elapsed();
        if (r != Arquivamento::Resultado::Ok) {
            std::fprintf(stderr, "archive failed: %s\n", qPrintable(arq->erro()));
            return 1;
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
                    static_cast<long long>(arq->copiados().value(QStringLiteral("MEDIDAS"))),
                    static_cast<long long>(arq->copiados().value(QStringLiteral("CH"))), static_cast<long long>(cabine),
                    static_cast<long long>(descomprimido), double(cabine) / double(std::max<qint64>(1, descomprimido)),
                    PicoKb());
        if (!direto)
            break;
        const double medidas = linhas * 1e9 / std::max<qint64>(1, inicioPasso.value(2) - inicioPasso.value(1));
        const double ch = linhas * 1e9 / std::max<qint64>(1, inicioPasso.value(3) - inicioPasso.value(2));
        const double medidasDireto = CopiaDireta(db, QStringLiteral("MEDIDAS"), ambiente.arquivo(QStringLiteral("d1.db")));
        const double chDireto = CopiaDireta(db, QStringLiteral("CH"), ambiente.arquivo(QStringLiteral("d2.db")));
        if (volta == 0) {
            // the reference must write what the program writes
            const QString nomeDb = QFileInfo(arq->destino()).completeBaseName() + QStringLiteral(".db");
            Cabine::Extracao ex;
            QString erro;
            if (!Cabine::Extrai(arq->destino(), {nomeDb, QStringLiteral("arqwiz.ctxt")}, ambiente.arquivo(QStringLiteral("x")),
                                &ex, &erro)
                && !(QDir().mkpath(ambiente.arquivo(QStringLiteral("x")))
                     && Cabine::Extrai(arq->destino(), {nomeDb, QStringLiteral("arqwiz.ctxt")},
                                       ambiente.arquivo(QStringLiteral("x")), &ex, &erro))) {
                std::fprintf(stderr, "extract: %s\n", qPrintable(erro));
                return 1;
            }
            const QString copia = ex.arquivos.value(nomeDb.toUpper());
            const bool igual = MesmaTabela(copia, ambiente.arquivo(QStringLiteral("d1.db")), QStringLiteral("MEDIDAS"))
                               && MesmaTabela(copia, ambiente.arquivo(QStringLiteral("d2.db")), QStringLiteral("CH"));
            std::printf("direct copy's file equal to the program's (storage classes and bytes, MEDIDAS and CH): %s\n",
                        igual ? "yes" : "NO");
            QDir(ex.pasta).removeRecursively();
        }
        const double chSQLite = InsereCHDireto(db, ambiente.arquivo(QStringLiteral("d3.db")), linhas);
        const double chLeitura = SoLeitura(db, QStringLiteral("CH"));
        std::printf("copy, round %d (%d rows each, 5,000 a transaction):\n", volta + 1, linhas);
        Razao("MEDIDAS (native read + SQLite C API)", medidas, medidasDireto);
        Razao("CH full rows (native read + SQLite C API)", ch, chDireto);
        Razao("CH full rows (SQLite's own insert rate)", ch, chSQLite);
        Razao("CH full rows (Firebird's native read alone)", ch, chLeitura);
        melhorMedidas = std::max(melhorMedidas, medidas);
        melhorCh = std::max(melhorCh, ch);
        melhorMedidasDireto = std::max(melhorMedidasDireto, medidasDireto);
        melhorChDireto = std::max(melhorChDireto, chDireto);
        melhorChSQLite = std::max(melhorChSQLite, chSQLite);
        melhorChLeitura = std::max(melhorChLeitura, chLeitura);
    }
    if (direto) {
        std::printf("copy, the better of the two rounds:\n");
        Razao("MEDIDAS (native read + SQLite C API)", melhorMedidas, melhorMedidasDireto);
        Razao("CH full rows (native read + SQLite C API)", melhorCh, melhorChDireto);
        Razao("CH full rows (SQLite's own insert rate)", melhorCh, melhorChSQLite);
        Razao("CH full rows (Firebird's native read alone)", melhorCh, melhorChLeitura);
        std::printf("deletion: left out in this mode\n");
    } else {
        t.restart();
        if (!arq->ExcluiRegistros()) {
            std::fprintf(stderr, "deletion failed: %s\n", qPrintable(arq->erro()));
            return 1;
        }
        std::printf("deletion: %.1f s; peak %ld KiB\n", Ms(t) / 1000.0, PicoKb());
    }

    QSqlDatabase vazio = NovoBancoBench(ambiente.arquivo(QStringLiteral("vazio.fdb")));
    {
        QSqlQuery q(vazio);
        q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4100T','000123')"));
    }
    QMap<QString, qint64> inicioTabela;
    AmbienteArquivo ambRes;
    ambRes.status = [&](const QString& s) { inicioTabela.insert(s.section(QLatin1Char(' '), -1), t.nsecsElapsed()); };
    t.restart();
    Restauracao res(vazio, ambRes);
    if (!res.ExtraiCab(arq->destino(), TipoArquivo::Morto) || !res.Descompacta()) {
        std::fprintf(stderr, "restore failed: %s\n", qPrintable(res.erro()));
        return 1;
    }
    const qint64 msRestauro = t.elapsed();
    const qint64 medidas = res.resultado().value(QStringLiteral("MEDIDAS")).adicionadas;
    const qint64 ch = res.resultado().value(QStringLiteral("CH")).adicionadas;
    std::printf("restore into an empty database (forced writes %s): %lld rows (MEDIDAS %lld, CH %lld) in %.1f s = %.0f "
                "rows/s; peak %ld KiB\n",
                qPrintable(FocaEscrita(vazio)), static_cast<long long>(medidas + ch), static_cast<long long>(medidas),
                static_cast<long long>(ch), msRestauro / 1000.0, (medidas + ch) * 1000.0 / std::max<qint64>(1, msRestauro),
                PicoKb());
    for (auto i = res.resultado().cbegin(); i != res.resultado().cend(); ++i)
        if (i.value().presentes || i.value().recusadas)
            std::printf("  %s: added %lld, present %lld, refused %lld\n", qPrintable(i.key()),
                        static_cast<long long>(i.value().adicionadas), static_cast<long long>(i.value().presentes),
                        static_cast<long long>(i.value().recusadas));
    if (direto) {
        // the program restores CH, COLETAS, MEDIDAS, MOV_ED in that order
        const double pMedidas = medidas * 1e9 / std::max<qint64>(1, inicioTabela.value("MOV_ED") - inicioTabela.value("MEDIDAS"));
        const double pCh = ch * 1e9 / std::max<qint64>(1, inicioTabela.value("COLETAS") - inicioTabela.value("CH"));
        QSqlDatabase outro = NovoBancoBench(ambiente.arquivo(QStringLiteral("direto.fdb")));
        std::printf("restore, same run (forced writes %s on both; 5,000 a transaction):\n", qPrintable(FocaEscrita(outro)));
        const double dMedidas = RestauroDireto(outro, QStringLiteral("MEDIDAS"), linhas);
        const double dCh = RestauroDireto(outro, QStringLiteral("CH"), linhas);
        Razao("MEDIDAS (native prepared insert)", pMedidas, dMedidas);
        Razao("CH full rows (native prepared insert)", pCh, dCh);
    }
    return 0;
}
