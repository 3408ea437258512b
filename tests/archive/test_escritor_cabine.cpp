// The cabinets the program writes, as libgcab and the gcab tool read them: every size of
// file across the block boundaries, the same bytes as libgcab's own writer, damage caught
// on extraction, and a failed write never left as a cabinet.
#include "Cabine.h"
#include "EscritorCabine.h"
#include "ExecucaoPropria.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <sys/resource.h>
#include <utime.h>

#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")

using namespace modArquivo;

namespace {

QByteArray LeTudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool GravaDatado(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    // a fixed time of change: the cabinet's entries carry it
    utimbuf t{1709648853, 1709648853};
    return utime(QFile::encodeName(caminho).constData(), &t) == 0;
}

// The reference: the same files packed by libgcab's own writer.
bool CabineGcab(const QString& cabine, const QStringList& arquivos)
{
    GCabCabinet* cab = gcab_cabinet_new();
    GCabFolder* pasta = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    bool ok = true;
    for (const QString& a : arquivos) {
        GFile* origem = g_file_new_for_path(QFile::encodeName(a).constData());
        GCabFile* f = gcab_file_new_with_file(QFileInfo(a).fileName().toUtf8().constData(), origem);
        ok = ok && gcab_folder_add_file(pasta, f, FALSE, nullptr, nullptr);
        g_object_unref(f);
        g_object_unref(origem);
    }
    ok = ok && gcab_cabinet_add_folder(cab, pasta, nullptr);
    GFile* gf = g_file_new_for_path(QFile::encodeName(cabine).constData());
    GFileOutputStream* out = g_file_replace(gf, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
    ok = ok && out && gcab_cabinet_write_simple(cab, G_OUTPUT_STREAM(out), nullptr, nullptr, nullptr, nullptr);
    if (out) {
        ok = g_output_stream_close(G_OUTPUT_STREAM(out), nullptr, nullptr) && ok;
        g_object_unref(out);
    }
    g_object_unref(gf);
    g_object_unref(pasta);
    g_object_unref(cab);
    return ok;
}

// Runs the gcab tool; its exit code (-1 when it did not end) and its output.
int Gcab(const QStringList& args, QString* saida = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("gcab"), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    if (saida)
        *saida = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray Compressivel(int tamanho)
{
    QByteArray b;
    b.reserve(tamanho);
    quint32 x = 7;
    while (b.size() < tamanho) {
        x = x * 1103515245u + 12345u;
        b.append(QByteArray::number((x >> 16) % 100000)).append(';');
        if (x % 5 == 0)
            b.append("MEDIDAS");
    }
    b.truncate(tamanho);
    return b;
}

QByteArray Aleatorio(int tamanho)
{
    QByteArray b(tamanho, Qt::Uninitialized);
    QRandomGenerator gerador(42);
    for (char& c : b)
        c = char(gerador.generate());
    return b;
}

struct CasoTamanho {
    const char* nome;
    QList<QPair<QString, QByteArray>> arquivos;
};

class EscritorCabine : public ::testing::TestWithParam<CasoTamanho> {};

TEST_P(EscritorCabine, ReadByGcabAsItsOwnWriterWouldWriteIt)
{
    const CasoTamanho& c = GetParam();
    QTemporaryDir dir;
    QStringList caminhos, esperados;
    for (const auto& [nome, dados] : c.arquivos) {
        caminhos << dir.filePath(nome);
        esperados << nome.toUpper();
        ASSERT_TRUE(GravaDatado(caminhos.last(), dados));
    }
    const QString cab = dir.filePath("WT_171226-064500.DDB");
    QString erro;
    ASSERT_TRUE(Cabine::Cria(cab, caminhos, &erro)) << erro.toStdString();
    EXPECT_EQ(QFile::permissions(cab) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_TRUE(ConfereCabine(cab, &erro)) << erro.toStdString();

    // the same directory (names, sizes, dates, attributes), the same blocks and checksums
    ASSERT_TRUE(CabineGcab(dir.filePath("gcab.cab"), caminhos));
    EXPECT_TRUE(LeTudo(cab) == LeTudo(dir.filePath("gcab.cab"))) << "sizes " << LeTudo(cab).size() << " and "
                                                         << LeTudo(dir.filePath("gcab.cab")).size();

    // the gcab tool lists and extracts every file whole
    QString lista;
    ASSERT_EQ(Gcab({"-t", cab}, &lista), 0);
    QStringList nomes = lista.split('\n', Qt::SkipEmptyParts);
    QStringList proprios;
    for (const auto& a : c.arquivos)
        proprios << a.first;
    nomes.sort();
    proprios.sort();
    EXPECT_EQ(nomes, proprios);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("x")));
    ASSERT_EQ(Gcab({"-x", "-C", dir.filePath("x"), cab}), 0);
    for (const auto& [nome, dados] : c.arquivos)
        EXPECT_TRUE(LeTudo(QDir(dir.filePath("x")).filePath(nome)) == dados) << nome.toStdString();

    // and the program's own extraction, through libgcab
    Cabine::Extracao ex;
    ASSERT_TRUE(Cabine::Extrai(cab, esperados, dir.filePath("trab"), &ex, &erro)) << erro.toStdString();
    for (const auto& [nome, dados] : c.arquivos)
        EXPECT_TRUE(LeTudo(ex.arquivos.value(nome.toUpper())) == dados) << nome.toStdString();
    QDir(ex.pasta).removeRecursively();

    // a byte changed in the last block's data is caught by its checksum
    qint64 total = 0;
    for (const auto& a : c.arquivos)
        total += a.second.size();
    if (total > 0) {
        QByteArray bytes = LeTudo(cab);
        const int onde = bytes.size() - 3;
        bytes[onde] = char(bytes[onde] ^ 0x10);
        const QString estragada = dir.filePath("estragada.cab");
        ASSERT_TRUE(GravaDatado(estragada, bytes));
        EXPECT_FALSE(Cabine::Extrai(estragada, esperados, dir.filePath("trab2"), &ex, &erro));
        EXPECT_FALSE(ConfereCabine(estragada));
        EXPECT_TRUE(QDir(dir.filePath("trab2")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_NE(Gcab({"-x", "-C", dir.filePath("x2"), estragada}), 0);
        // and a cabinet cut short, or with bytes past its end, does not read back whole
        ASSERT_TRUE(GravaDatado(estragada, LeTudo(cab).chopped(1)));
        EXPECT_FALSE(ConfereCabine(estragada));
        ASSERT_TRUE(GravaDatado(estragada, LeTudo(cab) + "x"));
        EXPECT_FALSE(ConfereCabine(estragada));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tamanhos, EscritorCabine,
    ::testing::Values(
        CasoTamanho{"Empty", {{"WT_1.fbk", {}}}}, CasoTamanho{"OneByte", {{"WT_1.fbk", "x"}}},
        CasoTamanho{"OneShortOfABlock", {{"WT_1.fbk", Compressivel(32767)}}},
        CasoTamanho{"OneBlock", {{"WT_1.fbk", Compressivel(32768)}}},
        CasoTamanho{"OnePastABlock", {{"WT_1.fbk", Compressivel(32769)}}},
        CasoTamanho{"RandomOnePastABlock", {{"WT_1.fbk", Aleatorio(32769)}}},
        CasoTamanho{"SeveralMiBCompressible", {{"WT_1.fbk", Compressivel(6 << 20)}}},
        CasoTamanho{"SeveralMiBRandom", {{"WT_1.fbk", Aleatorio(3 << 20)}}},
        // more blocks than the compressors hold at once, ending inside a block
        CasoTamanho{"ManyBlocks", {{"WT_1.fbk", Compressivel(1400 * 32768 + 4321)}}},
        // an archive run's files: blocks across the files' boundaries, an empty one among them
        CasoTamanho{"SeveralFiles",
                    {{"base.db", Compressivel(100000)}, {"vazio.txt", {}}, {"arqwiz.ctxt", "EQUIP  =X\r\n"},
                     {"mais.db", Aleatorio(70000)}}},
        CasoTamanho{"NameBeyondAscii", {{QStringLiteral("Medição.fbk"), Compressivel(50000)}}}),
    [](const auto& info) { return std::string(info.param.nome); });

// A cabinet that cannot be written whole is reported as failed and leaves no file that
// could be taken for one.
TEST(EscritorCabine, FailedWriteLeavesNoCabinet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(GravaDatado(dir.filePath("WT_1.fbk"), Aleatorio(4 << 20)));
    QString erro;
    // a folder that does not exist
    EXPECT_FALSE(Cabine::Cria(dir.filePath("falta/WT_1.DDB"), {dir.filePath("WT_1.fbk")}, &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("falta/WT_1.DDB")));

    // the disk refuses the rest after the first MiB (a file size limit, in a process of its own)
    const QString cab = dir.filePath("WT_1.DDB");
    EmExecucaoPropria([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limite{1 << 20, 1 << 20};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
        QString motivo;
        EXPECT_FALSE(Cabine::Cria(cab, {dir.filePath("WT_1.fbk")}, &motivo));
        EXPECT_FALSE(motivo.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(cab));
    });
    EXPECT_FALSE(QFileInfo::exists(cab));

    // a cancel stops it and takes the part written away
    int perguntas = 0;
    EXPECT_FALSE(Cabine::Cria(cab, {dir.filePath("WT_1.fbk")}, &erro, Cabine::LimiteTamanho,
                              [&perguntas] { return ++perguntas > 3; }));
    EXPECT_FALSE(QFileInfo::exists(cab));
}

// The cabinet of a file packed while its writer (the engine's backup) still writes it:
// whatever the pace and the pieces of the writing, the cabinet is the one the program makes
// of the finished file (and so libgcab's), and it grows while the file does.
struct CasoCrescente {
    const char* nome;
    QByteArray dados;
    int pedaco;       // bytes a write
    int pausaMs;      // after each write
    int atrasoMs;     // before the file is created
};

void PrintTo(const CasoCrescente& c, std::ostream* os) { *os << c.nome; }

// Appends dados to caminho in pieces, as a backup's writer does; returns when it is closed.
void EscreveAosPoucos(const QString& caminho, const CasoCrescente& c)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(c.atrasoMs));
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (qsizetype feito = 0; feito < c.dados.size(); feito += c.pedaco) {
        const qsizetype n = std::min<qsizetype>(c.pedaco, c.dados.size() - feito);
        ASSERT_EQ(::write(fd, c.dados.constData() + feito, size_t(n)), ssize_t(n));
        if (c.pausaMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pausaMs));
    }
    ASSERT_EQ(::close(fd), 0);
}

class CabineEmCrescimento : public ::testing::TestWithParam<CasoCrescente> {};

TEST_P(CabineEmCrescimento, TheSameCabinetAsOfTheFinishedFile)
{
    const CasoCrescente& c = GetParam();
    QTemporaryDir dir;
    const QString fbk = dir.filePath("WT_171226-064500.fbk");
    const QString cab = dir.filePath("WT_171226-064500.DDB");
    CabineCrescente crescente(cab, fbk, Cabine::LimiteTamanho, {});
    std::thread escritor([&] { EscreveAosPoucos(fbk, c); });
    escritor.join();
    QString erro;
    ASSERT_TRUE(crescente.conclui(&erro)) << erro.toStdString();
    EXPECT_FALSE(crescente.falhou());
    EXPECT_EQ(QFile::permissions(cab) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    const QString referencia = dir.filePath("referencia.DDB");
    ASSERT_TRUE(Cabine::Cria(referencia, {fbk}, &erro)) << erro.toStdString();
    EXPECT_TRUE(LeTudo(cab) == LeTudo(referencia)) << "sizes " << LeTudo(cab).size() << " and "
                                                   << LeTudo(referencia).size();
    Cabine::Extracao ex;
    ASSERT_TRUE(Cabine::Extrai(cab, {"WT_171226-064500.FBK"}, dir.filePath("trab"), &ex, &erro)) << erro.toStdString();
    EXPECT_TRUE(LeTudo(ex.arquivos.value("WT_171226-064500.FBK")) == c.dados);
}

INSTANTIATE_TEST_SUITE_P(
    Ritmos, CabineEmCrescimento,
    ::testing::Values(
        CasoCrescente{"NothingWritten", {}, 1, 0, 0},
        CasoCrescente{"CreatedLateOneByte", "x", 1, 0, 300},
        // pieces that end inside, on and past a block's end
        CasoCrescente{"OneShortOfABlockInPieces", Compressivel(32767), 1000, 1, 0},
        CasoCrescente{"OneBlockInPieces", Compressivel(32768), 4096, 2, 0},
        CasoCrescente{"OnePastABlockInPieces", Aleatorio(32769), 5000, 3, 0},
        // a lot of blocks exactly, and lots written faster than they are packed and slower
        CasoCrescente{"OneLotExactly", Compressivel(16 * 32768), 65536, 5, 0},
        CasoCrescente{"ManyLotsQuickly", Compressivel(300 * 32768 + 999), 1 << 20, 0, 0},
        CasoCrescente{"ManyLotsWithStalls", Aleatorio(90 * 32768 + 17), 100000, 40, 50}),
    [](const auto& info) { return std::string(info.param.nome); });

// Waits (bounded) until pronto holds.
bool Aguarda(const std::function<bool()>& pronto, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pronto()) {
        if (t.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The packing goes on while the file grows: the cabinet holds blocks before the writer ends.
TEST(CabineEmCrescimento, PacksWhileTheFileGrows)
{
    QTemporaryDir dir;
    const QString fbk = dir.filePath("WT_1.fbk");
    const QString cab = dir.filePath("WT_1.DDB");
    CabineCrescente crescente(cab, fbk, Cabine::LimiteTamanho, {});
    ASSERT_TRUE(GravaDatado(fbk, Compressivel(4 << 20)));
    // two lots a thread may wait in memory: 8 MiB written more than that on 16 threads
    QFile f(fbk);
    ASSERT_TRUE(f.open(QIODevice::Append));
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(f.write(Compressivel(1 << 20)), 1 << 20);
    f.flush();
    EXPECT_TRUE(Aguarda([&] { return QFileInfo(cab).size() > 100000; })) << QFileInfo(cab).size();
    f.close();
    QString erro;
    EXPECT_TRUE(crescente.conclui(&erro)) << erro.toStdString();
}

// Whatever stops it (the writer's failure, a cancel, the disk refusing the rest, the limit
// passed, a file that changed under it), no cabinet is left, and the packing's own failure
// is known while the writer still writes.
TEST(CabineEmCrescimento, NoCabinetLeftByAFailure)
{
    QTemporaryDir dir;
    const QString fbk = dir.filePath("WT_1.fbk");
    const QString cab = dir.filePath("WT_1.DDB");
    QString erro;
    {
        SCOPED_TRACE("the writer failed");
        ASSERT_TRUE(GravaDatado(fbk, Compressivel(3 << 20)));
        CabineCrescente crescente(cab, fbk, Cabine::LimiteTamanho, {});
        EXPECT_TRUE(Aguarda([&] { return QFileInfo(cab).size() > 100000; }));
        crescente.abandona();
        EXPECT_FALSE(QFileInfo::exists(cab));
        EXPECT_FALSE(crescente.conclui(&erro));
    }
    {
        SCOPED_TRACE("cancelled");
        std::atomic<bool> parar{false};
        CabineCrescente crescente(cab, fbk, Cabine::LimiteTamanho, [&parar] { return parar.load(); });
        parar = true;
        EXPECT_TRUE(Aguarda([&] { return crescente.falhou(); }));
        EXPECT_FALSE(crescente.conclui(&erro));
        EXPECT_FALSE(QFileInfo::exists(cab));
    }
    {
        SCOPED_TRACE("past the limit");
        CabineCrescente crescente(cab, fbk, 1 << 20, {});
        EXPECT_TRUE(Aguarda([&] { return crescente.falhou(&erro); }));
        EXPECT_TRUE(erro.contains(QString::fromUtf8("excedem o limite"))) << erro.toStdString();
        EXPECT_FALSE(QFileInfo::exists(cab));
        EXPECT_FALSE(crescente.conclui());
    }
    {
        SCOPED_TRACE("cut short under it");
        CabineCrescente crescente(cab, fbk, Cabine::LimiteTamanho, {});
        EXPECT_TRUE(Aguarda([&] { return QFileInfo(cab).size() > 100000; }));
        ASSERT_EQ(::truncate(QFile::encodeName(fbk).constData(), 1 << 20), 0);
        EXPECT_FALSE(crescente.conclui(&erro));
        EXPECT_TRUE(erro.contains(QString::fromUtf8("mudou enquanto era compactado"))) << erro.toStdString();
        EXPECT_FALSE(QFileInfo::exists(cab));
    }
    {
        SCOPED_TRACE("never written");
        QFile::remove(fbk);
        CabineCrescente crescente(cab, dir.filePath("nunca.fbk"), Cabine::LimiteTamanho, {});
        EXPECT_FALSE(crescente.conclui(&erro));
        EXPECT_FALSE(QFileInfo::exists(cab));
    }
    // the disk refuses the rest after the first MiB (a file size limit, in a process of its own)
    ASSERT_TRUE(GravaDatado(fbk, Aleatorio(4 << 20)));
    EmExecucaoPropria([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limite{1 << 20, 1 << 20};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
        CabineCrescente crescente(cab, fbk, Cabine::LimiteTamanho, {});
        QString motivo;
        EXPECT_TRUE(Aguarda([&] { return crescente.falhou(&motivo); }));
        EXPECT_TRUE(motivo.startsWith(QString::fromUtf8("não foi possível gravar"))) << motivo.toStdString();
        EXPECT_FALSE(QFileInfo::exists(cab));
        EXPECT_FALSE(crescente.conclui());
    });
    EXPECT_FALSE(QFileInfo::exists(cab));
}

}  // namespace
