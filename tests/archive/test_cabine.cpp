// Cabinets: round trip, and hostile cabinets refused with nothing written anywhere.
#include "Alocador.h"
#include "Cabine.h"
#include "ExecucaoPropria.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <thread>

#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")

using namespace modArquivo;

namespace {

void Grava(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A cabinet with arbitrary stored names, as a hostile maker would write it.
bool CabineComNomes(const QString& cabine, const QList<QPair<QByteArray, QByteArray>>& itens)
{
    GCabCabinet* cab = gcab_cabinet_new();
    GCabFolder* pasta = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    bool ok = true;
    for (const auto& it : itens) {
        GBytes* b = g_bytes_new(it.second.constData(), it.second.size());
        GCabFile* f = gcab_file_new_with_bytes(it.first.constData(), b);
        ok = ok && gcab_folder_add_file(pasta, f, FALSE, nullptr, nullptr);
        g_object_unref(f);
        g_bytes_unref(b);
    }
    ok = ok && gcab_cabinet_add_folder(cab, pasta, nullptr);
    GFile* gf = g_file_new_for_path(QFile::encodeName(cabine).constData());
    GFileOutputStream* out = g_file_replace(gf, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
    ok = ok && out && gcab_cabinet_write_simple(cab, G_OUTPUT_STREAM(out), nullptr, nullptr, nullptr, nullptr);
    if (out) {
        g_output_stream_close(G_OUTPUT_STREAM(out), nullptr, nullptr);
        g_object_unref(out);
    }
    g_object_unref(gf);
    g_object_unref(pasta);
    g_object_unref(cab);
    return ok;
}

QStringList Tudo(const QString& pasta)
{
    QStringList l;
    QDir d(pasta);
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        l << fi.fileName();
        if (fi.isDir())
            for (const QString& s : Tudo(fi.filePath()))
                l << fi.fileName() + QLatin1Char('/') + s;
    }
    return l;
}

}  // namespace

TEST(Cabine, RoundTripIsReadByGcabAndKeepsEveryByte)
{
    QTemporaryDir dir;
    QByteArray dados;
    for (int i = 0; i < 200000; ++i)
        dados.append(char(i * 7 % 251));
    Grava(dir.filePath("base.db"), dados);
    Grava(dir.filePath("arqwiz.ctxt"), "EQUIP  =X\r\n");
    const QString cab = dir.filePath("WT_101226-173005.DDT");
    QString erro;
    ASSERT_TRUE(Cabine::Cria(cab, {dir.filePath("base.db"), dir.filePath("arqwiz.ctxt")}, &erro)) << erro.toStdString();

    // an independent reader sees exactly the two files
    QProcess gcab;
    gcab.start("gcab", {"-l", cab});
    ASSERT_TRUE(gcab.waitForFinished(30000));
    QStringList nomes;
    for (const QString& l : QString::fromUtf8(gcab.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        nomes << l.section(' ', 0, 0);
    nomes.sort();
    EXPECT_EQ(nomes, QStringList({"arqwiz.ctxt", "base.db"}));

    QList<ItemCabine> itens;
    ASSERT_TRUE(Cabine::Lista(cab, &itens));
    ASSERT_EQ(itens.size(), 2);
    Cabine::Extracao ex;
    ASSERT_TRUE(Cabine::Extrai(cab, {"BASE.DB", "ARQWIZ.CTXT"}, dir.filePath("trab"), &ex, &erro)) << erro.toStdString();
    EXPECT_EQ(Le(ex.arquivos.value("BASE.DB")), dados);
    const auto outros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                        | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(ex.pasta) & outros);
    EXPECT_TRUE(Cabine::Verifica(cab, {{"base.db", HashArquivo(dir.filePath("base.db"))},
                                       {"arqwiz.ctxt", HashArquivo(dir.filePath("arqwiz.ctxt"))}},
                                 dir.filePath("trab"), &erro))
        << erro.toStdString();
}

// The memory the compressors take and free for every block of a large file stays with
// the process, as the program sets the allocator at its start: packing and unpacking cost
// no page fault per block, on the calling thread as on a thread of its own (the wizards').
// Left as the C library has it in a fresh process, the freed memory went back to the
// system after each block, and every block faulted its pages in again (some 30 a block).
// The packing's threads take their memory once a cabinet: what a larger file costs more
// is counted over the whole process. The cabinets are made in a child process of their
// own: what a process has freed before changes how its allocator behaves.
TEST(Cabine, LargeFileCostsNoPageFaultPerBlock)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "under AddressSanitizer memory comes from the sanitizer's own allocator, which "
                    "ignores the C library's settings and holds freed blocks in quarantine: the "
                    "allocator this counts is not the one that runs";
#endif
    QTemporaryDir dir;
    // 16 and 48 MiB that compress as a backup does, written in small pieces
    constexpr qint64 tamanho = 16 << 20;
    {
        QFile f(dir.filePath("base.fbk")), triplo(dir.filePath("triplo.fbk")), pouco(dir.filePath("pouco.fbk"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && triplo.open(QIODevice::WriteOnly)
                    && pouco.open(QIODevice::WriteOnly));
        quint32 x = 12345;
        QByteArray pedaco;
        for (qint64 feito = 0; feito < 3 * tamanho; feito += pedaco.size()) {
            pedaco.clear();
            while (pedaco.size() < 16 * 1024) {
                x = x * 1103515245u + 12345u;
                pedaco.append(char('0' + (x >> 16) % 10));
                if ((x >> 8) % 7 == 0)
                    pedaco.append("MEDIDAS;");
            }
            ASSERT_EQ(triplo.write(pedaco), pedaco.size());
            if (feito < tamanho) {
                ASSERT_EQ(f.write(pedaco), pedaco.size());
            }
            if (feito < 256 * 1024)
                pouco.write(pedaco);
        }
    }
    const int blocos = int(tamanho / (32 * 1024));
    // the cabinets to unpack are made by the gcab tool: the packing's large buffers, freed
    // in this process, would change how its allocator behaves before the unpacking is counted
    const QString cabPouco = dir.filePath("pouco.cab"), cabBase = dir.filePath("base.cab");
    for (const auto& [cab, fbk] : {std::pair{cabPouco, QStringLiteral("pouco.fbk")}, std::pair{cabBase, QStringLiteral("base.fbk")}}) {
        QProcess gcab;
        gcab.setWorkingDirectory(dir.path());
        gcab.start("gcab", {"-cz", cab, fbk});
        ASSERT_TRUE(gcab.waitForFinished(60000));
        ASSERT_EQ(gcab.exitCode(), 0);
    }

    EmExecucaoPropria([&] {
        ASSERT_TRUE(Alocador::ajusta());
        auto faltas = [](int quem) {
            rusage r{};
            getrusage(quem, &r);
            return long(r.ru_minflt);
        };
        for (const bool threadPropria : {false, true}) {
            const char* onde = threadPropria ? "a thread of its own" : "the calling thread";
            long criando = -1, extraindo = -1;
            QString erro;
            const QString cab = dir.filePath(QStringLiteral("a%1.cab").arg(threadPropria));
            auto roda = [&] {
                // unpacking: a small cabinet first, what the thread sets up once is not counted
                Cabine::Extracao ex;
                if (!Cabine::Extrai(cabPouco, {"POUCO.FBK"}, dir.filePath("trab"), &ex, &erro))
                    return;
                QDir(ex.pasta).removeRecursively();
                long antes = faltas(RUSAGE_THREAD);
                if (!Cabine::Extrai(cabBase, {"BASE.FBK"}, dir.filePath("trab"), &ex, &erro))
                    return;
                extraindo = faltas(RUSAGE_THREAD) - antes;
                QDir(ex.pasta).removeRecursively();
                // packing: a cabinet first, what its threads and buffers set up once is not
                // counted; then the process's faults packing three times the blocks, less
                // those packing once
                if (!Cabine::Cria(cab, {dir.filePath("base.fbk")}, &erro))
                    return;
                antes = faltas(RUSAGE_SELF);
                if (!Cabine::Cria(cab, {dir.filePath("base.fbk")}, &erro))
                    return;
                const long uma = faltas(RUSAGE_SELF) - antes;
                // twice, the lesser counted: a cost a block shows both times. A compressor
                // thread allocates a lot's output in the allocator's arena it is handed, and
                // which one it gets depends on the scheduling: now and then an arena grows by a
                // lot's size once (128 pages), in any cabinet, large or small.
                for (int vez = 0; vez < 2; ++vez) {
                    antes = faltas(RUSAGE_SELF);
                    if (!Cabine::Cria(cab, {dir.filePath("triplo.fbk")}, &erro))
                        return;
                    const long mais = std::max(0L, faltas(RUSAGE_SELF) - antes - uma);
                    criando = vez == 0 ? mais : std::min(criando, mais);
                }
            };
            if (threadPropria)
                std::thread(roda).join();
            else
                roda();
            ASSERT_GE(criando, 0) << onde << ": " << erro.toStdString();
            ASSERT_GE(extraindo, 0) << onde << ": " << erro.toStdString();
            EXPECT_LT(criando, 2 * blocos / 2) << onde << ": " << 2 * blocos << " blocks more packed";
            EXPECT_LT(extraindo, blocos / 8) << onde << ": " << blocos << " blocks unpacked";
        }
    });
}

TEST(Cabine, VerifyFindsAChangedFile)
{
    QTemporaryDir dir;
    Grava(dir.filePath("base.db"), "conteudo");
    const QString cab = dir.filePath("a.DDD");
    ASSERT_TRUE(Cabine::Cria(cab, {dir.filePath("base.db")}));
    const QByteArray outro = QCryptographicHash::hash("conteudo!", QCryptographicHash::Sha256);
    EXPECT_FALSE(Cabine::Verifica(cab, {{"base.db", outro}}, dir.filePath("trab")));
    EXPECT_TRUE(Tudo(dir.filePath("trab")).isEmpty());
}

TEST(Cabine, TooLargeRefusedBeforeWriting)
{
    QTemporaryDir dir;
    Grava(dir.filePath("base.db"), QByteArray(5000, 'x'));
    const QString cab = dir.filePath("a.DDD");
    QString erro;
    EXPECT_FALSE(Cabine::Cria(cab, {dir.filePath("base.db")}, &erro, 4999));
    EXPECT_FALSE(QFile::exists(cab));
}

struct CasoHostil {
    const char* nome;
    QList<QPair<QByteArray, QByteArray>> itens;  // empty: see texto
    QByteArray texto;                           // a plain file renamed as a cabinet
    QStringList esperados;
    qint64 limite;
    bool corrompe;
};

class CabineHostil : public ::testing::TestWithParam<CasoHostil> {};

TEST_P(CabineHostil, RefusedWithNothingWritten)
{
    const CasoHostil& c = GetParam();
    QTemporaryDir raiz;
    const QString cab = raiz.filePath("alvo/WT_1.DDT");
    QDir().mkpath(raiz.filePath("alvo"));
    if (c.itens.isEmpty()) {
        Grava(cab, c.texto);
    } else {
        ASSERT_TRUE(CabineComNomes(cab, c.itens));
    }
    if (c.corrompe) {
        QByteArray b = Le(cab);
        for (int i = b.size() - 200; i < b.size() - 100; ++i)
            b[i] = char(b[i] ^ 0x5A);
        Grava(cab, b);
    }
    const QString trab = raiz.filePath("alvo/trab/fundo");
    QDir().mkpath(trab);
    const QStringList antes = Tudo(raiz.path());
    Cabine::Extracao ex;
    QString erro;
    EXPECT_FALSE(Cabine::Extrai(cab, c.esperados, trab, &ex, &erro, c.limite ? c.limite : Cabine::LimiteTamanho));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_TRUE(ex.pasta.isEmpty());
    EXPECT_EQ(Tudo(raiz.path()), antes);
    EXPECT_FALSE(QFile::exists("/etc/x-quelmar"));
}

namespace {
QByteArray Bloco()
{
    QByteArray b;
    for (int i = 0; i < 100000; ++i)
        b.append(char((i * 31) % 256));
    return b;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Casos, CabineHostil,
    ::testing::Values(
        CasoHostil{"PaiRelativo", {{"../x", "a"}, {"arqwiz.ctxt", "c"}}, {}, {"../x", "arqwiz.ctxt"}, 0, false},
        CasoHostil{"Absoluto", {{"/etc/x-quelmar", "a"}, {"arqwiz.ctxt", "c"}}, {}, {"/etc/x-quelmar", "arqwiz.ctxt"}, 0, false},
        CasoHostil{"SubPasta", {{"a/b", "a"}, {"arqwiz.ctxt", "c"}}, {}, {"a/b", "arqwiz.ctxt"}, 0, false},
        CasoHostil{"ContraBarra", {{"..\\x.db", "a"}}, {}, {"..\\x.db"}, 0, false},
        CasoHostil{"ExecutavelAMais", {{"WT_1.db", "a"}, {"arqwiz.ctxt", "c"}, {"GBAK.EXE", "MZ"}}, {}, {"WT_1.db", "arqwiz.ctxt"}, 0, false},
        CasoHostil{"SemComentario", {{"WT_1.db", "a"}}, {}, {"WT_1.db", "arqwiz.ctxt"}, 0, false},
        CasoHostil{"OutroTipo", {{"FB_1.fbk", "a"}}, {}, {"FB_1.db"}, 0, false},
        CasoHostil{"GrandeDemais", {{"WT_1.db", QByteArray(70000, 'z')}, {"arqwiz.ctxt", "c"}}, {}, {"WT_1.db", "arqwiz.ctxt"}, 65536, false},
        CasoHostil{"BlocoCorrompido", {{"WT_1.db", Bloco()}, {"arqwiz.ctxt", "c"}}, {}, {"WT_1.db", "arqwiz.ctxt"}, 0, true},
        CasoHostil{"TextoRenomeado", {}, "EQUIP  =KM4100T-000123\r\nCOLETAS=TODAS\r\n", {"WT_1.db", "arqwiz.ctxt"}, 0, false}),
    [](const ::testing::TestParamInfo<CasoHostil>& i) { return std::string(i.param.nome); });

TEST(Cabine, PlainNames)
{
    for (const char* bom : {"base.db", "WT_101226-173005.db", "arqwiz.ctxt", "a b.fbk"})
        EXPECT_TRUE(Cabine::NomeSimples(bom)) << bom;
    for (const char* mau : {"", ".", "..", "../x", "a/b", "a\\b", "/etc/x", "C:x", "x..y"})
        EXPECT_FALSE(Cabine::NomeSimples(mau)) << mau;
}

namespace {

// A run that was killed leaves its private folder (the SQLite copy, the cabinet): the
// next start removes the folders of processes that have ended, and only those.
TEST(SobrasDeArquivo, FoldersOfEndedProcessesGo)
{
    QTemporaryDir dir;
    // a process id that has just ended, and one that runs
    QProcess fim;
    fim.start("true", {});
    ASSERT_TRUE(fim.waitForStarted());
    const qint64 morto = fim.processId();
    ASSERT_TRUE(fim.waitForFinished());
    QProcess vivo;
    vivo.start("sleep", {"30"});
    ASSERT_TRUE(vivo.waitForStarted());
    const QString proprio = CriaPastaPrivada(dir.path(), "arq-");
    ASSERT_FALSE(proprio.isEmpty());
    EXPECT_TRUE(QFileInfo(proprio).fileName().startsWith(QStringLiteral("arq-q%1-").arg(QCoreApplication::applicationPid())));
    const struct {
        QString nome;
        bool fica;
    } casos[] = {
        {QStringLiteral("arq-q%1-Ab12Cd").arg(morto), false},
        {QStringLiteral("res-q%1-Zz9y8X").arg(morto), false},
        {QStringLiteral("cab-q%1-000000").arg(morto), false},
        {QStringLiteral("bkp-q%1-aaaaaa").arg(morto), false},
        {QStringLiteral("arq-q%1-Ab12Cd").arg(vivo.processId()), true},
        {QFileInfo(proprio).fileName(), true},
        {QStringLiteral("arq-Ab12Cd"), true},  // no mark: not this program's to judge
        {QStringLiteral("outra-q%1-Ab12Cd").arg(morto), true},
        {QStringLiteral("arq-q999999999999-Ab12Cd"), false},  // names no process
    };
    for (const auto& c : casos) {
        QDir().mkpath(QDir(dir.path()).filePath(c.nome));
        Grava(QDir(dir.path()).filePath(c.nome + "/WD_101226-173005.db"), QByteArray(1000, 'x'));
    }
    // a file with a dead mark is no run's folder
    Grava(QDir(dir.path()).filePath(QStringLiteral("arq-q%1-fileZZ").arg(morto)), "x");
    EXPECT_EQ(ApagaSobrasArquivo(dir.path()), 5);
    for (const auto& c : casos)
        EXPECT_EQ(QFileInfo::exists(QDir(dir.path()).filePath(c.nome)), c.fica) << c.nome.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("arq-q%1-fileZZ").arg(morto))));
    vivo.kill();
    vivo.waitForFinished();
}

// A run writing a cabinet at its destination under "<name>.part" notes it in the working
// folder first: a killed run's note takes that file with it at the next start. What the
// note names is removed only when it is a plain file whose name ends ".part".
TEST(SobrasDeArquivo, NotedPartialFilesOfEndedProcessesGo)
{
    QTemporaryDir trabalho, destino;
    QProcess fim;
    fim.start("true", {});
    ASSERT_TRUE(fim.waitForStarted());
    const qint64 morto = fim.processId();
    ASSERT_TRUE(fim.waitForFinished());
    QProcess vivo;
    vivo.start("sleep", {"30"});
    ASSERT_TRUE(vivo.waitForStarted());
    const QString alvo = QDir(destino.path()).filePath(QStringLiteral("alvo.txt"));
    Grava(alvo, "o alvo");
    const struct {
        const char* nome;
        QString nomeado;  // what the note names; relative to the destination unless absolute
        qint64 pid;
        bool vai;  // the file named goes
    } casos[] = {
        {"killed run", "WT_1.DDB.part", morto, true},
        {"running run", "WT_2.DDB.part", vivo.processId(), false},
        {"not a partial file", "WT_3.DDB", morto, false},
        {"a link to another file", "WT_4.DDB.part", morto, false},
        {"relative path", "RELATIVO", morto, false},
        {"a folder", "pasta.part", morto, false},
    };
    int i = 0;
    for (const auto& c : casos) {
        const QString nomeado = QDir(destino.path()).filePath(c.nomeado);
        QString texto = nomeado;
        if (c.nomeado == QLatin1String("RELATIVO")) {
            texto = QStringLiteral("WT_5.DDB.part");
            Grava(QDir(destino.path()).filePath(texto), "p");
        } else if (c.nomeado.startsWith(QLatin1String("WT_4"))) {
            ASSERT_TRUE(QFile::link(alvo, nomeado));
        } else if (c.nomeado == QLatin1String("pasta.part")) {
            ASSERT_TRUE(QDir().mkpath(nomeado));
        } else {
            Grava(nomeado, "parte");
        }
        Grava(QDir(trabalho.path()).filePath(QStringLiteral("part-q%1-nota%2").arg(c.pid).arg(i++, 2, 10, QLatin1Char('0'))),
              texto.toUtf8() + "\n");
    }
    EXPECT_EQ(ApagaSobrasArquivo(trabalho.path()), 5);  // every dead run's note
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nomeado = QDir(destino.path()).filePath(c.nomeado == QLatin1String("RELATIVO") ? QStringLiteral("WT_5.DDB.part") : c.nomeado);
        EXPECT_EQ(QFileInfo(nomeado).exists() || QFileInfo(nomeado).isSymLink(), !c.vai);
    }
    EXPECT_EQ(QFile(alvo).size(), 6);
    EXPECT_EQ(QDir(trabalho.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("part-q%1-nota01").arg(vivo.processId())});
    vivo.kill();
    vivo.waitForFinished();

    // the note lives as long as the run, and names the file in full
    {
        const AnotaParcial nota(trabalho.path(), QDir(destino.path()).filePath(QStringLiteral("WT_9.DDB.part")));
        const QStringList notas = QDir(trabalho.path()).entryList({QStringLiteral("part-q%1-*").arg(QCoreApplication::applicationPid())});
        ASSERT_EQ(notas.size(), 1);
        QFile f(QDir(trabalho.path()).filePath(notas.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().trimmed(), QFile::encodeName(QDir(destino.path()).filePath(QStringLiteral("WT_9.DDB.part"))));
    }
    EXPECT_TRUE(QDir(trabalho.path()).entryList({QStringLiteral("part-q%1-*").arg(QCoreApplication::applicationPid())}).isEmpty());
}

}  // namespace
