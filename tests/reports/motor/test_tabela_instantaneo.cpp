// A table the run builds in memory (compact columns) handed to a data set: the pages are
// those of the same rows handed as values; columns keep their values across their storage
// blocks, also when the blocks wait in the rows' temporary file past a ceiling of a few KB;
// a column the layout uses and the table lacks is refused by name, and a temporary file
// that cannot be written makes the report fail with its reason.
#include "Apoio.h"
#include "ArquivoDeLinhas.h"
#include "Filhos.h"
#include "InstantaneoRelatorio.h"
#include "shell/Configuracao.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>

namespace {

// Bytes the process has allocated now (the main thread's heap).
qint64 MemoriaAlocada() { return qint64(mallinfo2().uordblks); }

// LinhasPorDia's rows as a table, with a column the layout does not use.
std::shared_ptr<motor::TabelaInstantaneo> TabelaPorDia(int dias, int porDia)
{
    auto t = std::make_shared<motor::TabelaInstantaneo>();
    motor::Coluna& data = t->novaColuna(QStringLiteral("Data"), motor::Valor::DataHora);
    motor::Coluna& valor = t->novaColuna(QStringLiteral("VALOR"), motor::Valor::Numero);
    motor::Coluna& extra = t->novaColuna(QStringLiteral("EXTRA"), motor::Valor::Texto);
    const qint64 base = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    for (int d = 0; d < dias; ++d)
        for (int i = 0; i < porDia; ++i) {
            data.acrescentaData(base + qint64(d) * 86400000 + qint64(i) * 60000);
            valor.acrescentaNumero(double(i + 1));
            extra.acrescentaTexto(QStringLiteral("x"));
            ++t->linhas;
        }
    return t;
}

TEST(TabelaInstantaneo, PaginasIguaisAsDasLinhasDadas)
{
    auto linhas = AbreTeste();
    auto tabela = AbreTeste();
    ASSERT_TRUE(linhas && tabela);
    linhas->defineLinhas(QStringLiteral("Medidas"), LinhasPorDia(3, 500));
    ASSERT_TRUE(tabela->defineTabela(QStringLiteral("medidas"), TabelaPorDia(3, 500)));
    EXPECT_FALSE(tabela->defineTabela(QStringLiteral("Nenhum"), TabelaPorDia(1, 1)));
    EXPECT_FALSE(tabela->defineTabela(QStringLiteral("Medidas"), nullptr));
    for (auto* r : {linhas.get(), tabela.get()})
        r->defineLinhas(QStringLiteral("Ocorre"), motor::Linhas{});
    motor::ErroDados e;
    auto a = linhas->leDados(QSqlDatabase(), &e);
    ASSERT_TRUE(a) << e.descricao.toStdString();
    auto b = tabela->leDados(QSqlDatabase(), &e);
    ASSERT_TRUE(b) << e.descricao.toStdString();
    EXPECT_EQ(b->registrosLidos(), 1500);
    const QStringList ta = TodosTextos(*a), tb = TodosTextos(*b);
    ASSERT_EQ(ta.size(), tb.size());
    for (qsizetype i = 0; i < ta.size(); ++i)
        ASSERT_EQ(ta[i], tb[i]) << "text " << i;
    // the report kept the columns its layout uses: a second reading gives the same pages
    auto c = tabela->leDados(QSqlDatabase(), &e);
    ASSERT_TRUE(c) << e.descricao.toStdString();
    EXPECT_EQ(TodosTextos(*c), tb);
}

TEST(TabelaInstantaneo, ColunaSemAUsadaRecusadaPeloNome)
{
    auto r = AbreTeste();
    ASSERT_TRUE(r);
    auto t = std::make_shared<motor::TabelaInstantaneo>();
    t->novaColuna(QStringLiteral("DATA"), motor::Valor::DataHora).acrescentaData(0);
    t->linhas = 1;
    ASSERT_TRUE(r->defineTabela(QStringLiteral("Medidas"), t));
    r->defineLinhas(QStringLiteral("Ocorre"), motor::Linhas{});
    motor::ErroDados e;
    EXPECT_FALSE(r->leDados(QSqlDatabase(), &e));
    EXPECT_EQ(e.descricao, QStringLiteral("Medidas.VALOR"));

    // without rows a table may come without its columns
    ASSERT_TRUE(r->defineTabela(QStringLiteral("Medidas"), std::make_shared<motor::TabelaInstantaneo>()));
    auto doc = r->leDados(QSqlDatabase(), &e);
    ASSERT_TRUE(doc) << e.descricao.toStdString();
    EXPECT_EQ(doc->registrosLidos(), 0);
}

// Values, nulls before the first value and here and there, across many storage blocks.
TEST(TabelaInstantaneo, ColunaAtravesDosBlocos)
{
    const qint64 n = 3 * qint64(motor::Blocos<double>::kBloco) + 17;
    motor::Coluna numeros, textos;
    for (qint64 i = 0; i < n; ++i) {
        const bool nulo = i < 3 || i % 7 == 0;
        numeros.acrescenta(nulo ? motor::Valor() : motor::Valor::deNumero(double(i) / 3));
        textos.acrescenta(nulo ? motor::Valor() : motor::Valor::deTexto(QString::number(i / 1000)));
    }
    ASSERT_EQ(qint64(numeros.nulos.size()), n);
    EXPECT_EQ(numeros.tipo, motor::Valor::Numero);
    EXPECT_EQ(textos.tipo, motor::Valor::Texto);
    for (qint64 i = 0; i < n; ++i) {
        const bool nulo = i < 3 || i % 7 == 0;
        const motor::Valor v = numeros.valor(i), t = textos.valor(i);
        ASSERT_EQ(v.ehNulo(), nulo) << i;
        ASSERT_EQ(t.ehNulo(), nulo) << i;
        if (!nulo) {
            ASSERT_EQ(v.numero, double(i) / 3) << i;
            ASSERT_EQ(t.texto, QString::number(i / 1000)) << i;
        }
    }
    EXPECT_TRUE(numeros.valor(n).ehNulo());
    EXPECT_TRUE(numeros.valor(-1).ehNulo());
}

// A numeric column keeps whole hundredths compactly: every value comes back bit for bit,
// whether it is one (220.91, -0.85, big counters) or not (a third, -0.0, beyond 32 bits of
// hundredths, NaN), also when such a value arrives in the middle of a block of hundredths.
TEST(TabelaInstantaneo, NumerosVoltamBitABit)
{
    const double valores[] = {220.91, -0.85, 0.0, -0.0, 1.0 / 3, 12345678.99, 3.0e7, -21474836.49, 1e300,
                              std::nan(""), 0.1 + 0.2, 1.005};
    const qint64 bloco = qint64(motor::BlocosNumeros::kBloco);
    for (const double v : valores) {
        SCOPED_TRACE(v);
        motor::Coluna c;
        c.tipo = motor::Valor::Numero;
        // hundredths before and after the value, which comes once in the middle of the second block
        const qint64 n = 2 * bloco + 5, meio = bloco + bloco / 2;
        auto esperado = [&](qint64 i) { return i == meio ? v : double(i % 1000) / 100.0; };
        for (qint64 i = 0; i < n; ++i)
            c.acrescentaNumero(esperado(i));
        for (qint64 i = 0; i < n; ++i) {
            const double lido = c.valor(i).numero, e = esperado(i);
            ASSERT_EQ(std::memcmp(&lido, &e, sizeof e), 0) << i << ": " << lido;
        }
    }
}

// The rows' store with a ceiling of a few KB: every full block goes to the temporary file,
// made in the system's temporary folder, here one of the test's own (TMPDIR). The ceiling
// is the setting "Relatorios"/"LinhasEmMemoriaMB", which the store reads once in a
// process: each case runs in a process of its own (this binary, that case only) whose
// settings give the small ceiling, and the case's first process reports how it went.
class TetoPequeno : public ::testing::Test {
protected:
    static constexpr size_t kTeto = 4096;
    static constexpr const char* kNoFilho = "QUELMAR_TETO_PEQUENO";
    static bool noFilho() { return qEnvironmentVariableIsSet(kNoFilho); }
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        tinhaTmp = qEnvironmentVariableIsSet("TMPDIR");
        tmpAntes = qgetenv("TMPDIR");
        defineTmp(pastaReal());
        // before the store's first use in this process: the case is the only one here
        if (noFilho()) {
            ASSERT_TRUE(GravaConfig(QStringLiteral("Relatorios"), QStringLiteral("LinhasEmMemoriaMB"),
                                    QString::number(double(kTeto) / 1048576.0, 'g', 17)));
        }
    }
    void TearDown() override
    {
        if (tinhaTmp)
            qputenv("TMPDIR", tmpAntes);
        else
            qunsetenv("TMPDIR");
    }
    // In the case's first process: runs the case again in a process with the small
    // ceiling, with `extra` in its environment, and tells whether it passed there. True
    // when the case has been run there (the caller returns); false in that process.
    bool rodouNoFilho(const QProcessEnvironment& extra = {})
    {
        if (noFilho())
            return false;
        const ::testing::TestInfo* caso = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QString::fromLatin1(kNoFilho), QStringLiteral("1"));
        ambiente.insert(extra);
        QProcess filho;
        MorreComOTeste(filho);
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(caso->test_suite_name()),
                                                                 QLatin1String(caso->name()))});
        const bool terminou = filho.waitForFinished(240000);
        if (!terminou) {
            filho.kill();
            filho.waitForFinished(10000);
        }
        const QByteArray saida = filho.readAll();
        EXPECT_TRUE(terminou) << saida.constData();
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.constData();
        EXPECT_EQ(filho.exitCode(), 0) << saida.constData();
        EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.constData();
        return true;
    }
    static void defineTmp(const QString& caminho) { qputenv("TMPDIR", QFile::encodeName(caminho)); }
    QString pastaReal() const { return QFileInfo(pasta.path()).canonicalFilePath(); }
    QTemporaryDir pasta;
    bool tinhaTmp = false;
    QByteArray tmpAntes;
};

// Numbers (blocks of hundredths, one block of doubles, one that turns to doubles midway),
// instants, texts and nulls over several blocks read back bit for bit, in order, backwards
// and jumping about, while at most the blocks growing and the ones being read are in memory.
TEST_F(TetoPequeno, ColunasVoltamBitABitDoArquivo)
{
    if (rodouNoFilho())
        return;
    const qint64 bloco = qint64(motor::BlocosNumeros::kBloco), n = 4 * bloco + 17;
    auto numero = [&](qint64 i) {
        if (i / bloco == 1)
            return double(i) / 3;
        if (i == 2 * bloco + 100)
            return 0.1 + 0.2;
        return double(i % 100000) / 100.0 - 500;
    };
    auto nulo = [](qint64 i) { return i % 7 == 0 || i % 64 == 63; };
    std::vector<qint64> ordem;
    for (qint64 i = 0; i < n; ++i)
        ordem.push_back(i);
    for (qint64 i = n; i-- > 0;)
        ordem.push_back(i);
    for (qint64 i = 0; i < 500; ++i)
        ordem.push_back(i * 7919 % n);
    // The process's memory, sampled every few hundred rows, from before the columns: the
    // most it held beyond that.
    const qint64 antes = MemoriaAlocada();
    qint64 pico = 0;
    auto amostra = [&](qint64 i) {
        if (i % 256 == 0)
            pico = qMax(pico, MemoriaAlocada() - antes);
    };
    {
        motor::Coluna numeros, datas, textos;
        numeros.tipo = motor::Valor::Numero;
        datas.tipo = motor::Valor::DataHora;
        textos.tipo = motor::Valor::Texto;
        for (qint64 i = 0; i < n; ++i) {
            amostra(i);
            if (nulo(i)) {
                for (motor::Coluna* c : {&numeros, &datas, &textos})
                    c->acrescentaNulo();
                continue;
            }
            numeros.acrescentaNumero(numero(i));
            datas.acrescentaData(1735689600000 + i * 60000 + i % 1000);
            textos.acrescentaTexto(QString::number(i / 5000));
        }
        // (in another folder when blocks of another test are still alive)
        EXPECT_GT(TamanhoArquivoDeLinhas(pastaReal()), qint64(3 * bloco * 4)) << "the full blocks went to the file";
        qint64 k = 0;
        for (const qint64 i : ordem) {
            amostra(k++);
            const motor::Valor v = numeros.valor(i), d = datas.valor(i), t = textos.valor(i);
            ASSERT_EQ(v.ehNulo(), nulo(i)) << i;
            ASSERT_EQ(d.ehNulo(), nulo(i)) << i;
            ASSERT_EQ(t.ehNulo(), nulo(i)) << i;
            if (nulo(i))
                continue;
            const double e = numero(i);
            ASSERT_EQ(std::memcmp(&v.numero, &e, sizeof e), 0) << i << ": " << v.numero;
            ASSERT_EQ(d.msecs, 1735689600000 + i * 60000 + i % 1000) << i;
            ASSERT_EQ(t.texto, QString::number(i / 5000)) << i;
        }
        for (motor::Coluna* c : {&numeros, &datas, &textos})
            EXPECT_FALSE(c->falhou());
        // in memory: a growing block and a block being read of each series (three columns
        // of values and nulls), never the rows themselves (some 3.5 MB); the rest is the
        // columns' bookkeeping and the values being compared
        const size_t serie = motor::BlocosNumeros::kBloco * sizeof(double) + motor::BitsNulos::kPalavras * 8;
        EXPECT_LE(pico, qint64(kTeto + 3 * 2 * serie) + 256 * 1024);
    }
    // the columns gone, their memory and the file went with them
    EXPECT_EQ(TamanhoArquivoDeLinhas(pastaReal()), -1);
    EXPECT_LE(MemoriaAlocada() - antes, 32 * 1024);
}

// A report over rows that wait in the file has the pages of the same rows in memory:
// groups, sums and pages read the blocks back as they walk.
TEST_F(TetoPequeno, PaginasIguaisAsDasLinhasEmMemoria)
{
    bool noArquivo = false;
    auto textos = [&] {
        auto r = AbreTeste();
        if (!r)
            return QStringList();
        r->defineTabela(QStringLiteral("Medidas"), TabelaPorDia(3, 30000));
        r->defineLinhas(QStringLiteral("Ocorre"), motor::Linhas{});
        motor::ErroDados e;
        auto doc = r->leDados(QSqlDatabase(), &e);
        EXPECT_TRUE(doc) << e.descricao.toStdString();
        if (!doc)
            return QStringList();
        noArquivo = TamanhoArquivoDeLinhas(pastaReal()) > 0;
        return TodosTextos(*doc);
    };
    const char* kMemoria = "QUELMAR_TEXTOS_MEMORIA";
    if (!noFilho()) {
        // here the store has its own ceiling (the tests' settings give none): the rows stay in
        // memory; the process with the small one gets these pages to compare
        const QStringList memoria = textos();
        EXPECT_FALSE(noArquivo);
        ASSERT_GT(memoria.size(), 90000);
        const QString arquivo = pasta.filePath(QStringLiteral("textos_em_memoria"));
        {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QDataStream saida(&f);
            saida << memoria;
        }
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(kMemoria), arquivo);
        ASSERT_TRUE(rodouNoFilho(extra));
        return;
    }
    QStringList memoria;
    {
        QFile f(qEnvironmentVariable(kMemoria));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        QDataStream entrada(&f);
        entrada >> memoria;
    }
    const QStringList arquivo = textos();
    EXPECT_TRUE(noArquivo);
    ASSERT_GT(memoria.size(), 90000);
    ASSERT_EQ(memoria.size(), arquivo.size());
    for (qsizetype i = 0; i < memoria.size(); ++i)
        ASSERT_EQ(memoria[i], arquivo[i]) << "text " << i;
}

// A temporary file that cannot be made (the temporary folder is a file) or written (the
// file size limit stands for a full disk) fails the report with the folder and the
// system's reason, never a report of values that were not kept.
TEST_F(TetoPequeno, ArquivoQueFalhaRecusaORelatorio)
{
    if (rodouNoFilho())
        return;
    const motor::ArmazemLinhas& a = motor::ArmazemLinhas::global();
    QFile arquivo(pasta.filePath(QStringLiteral("um_arquivo")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    struct Caso {
        const char* nome;
        QString pasta;
        bool limite;
    } casos[] = {
        {"folder that is a file", QDir(pastaReal()).filePath(QStringLiteral("um_arquivo")), false},
        {"file size limit", pastaReal(), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        defineTmp(c.pasta);
        std::shared_ptr<motor::TabelaInstantaneo> tabela;
        {
            rlimit antes{};
            getrlimit(RLIMIT_FSIZE, &antes);
            auto sinal = std::signal(SIGXFSZ, SIG_IGN);
            if (c.limite) {
                rlimit pouco = antes;
                pouco.rlim_cur = 64 * 1024;
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &pouco), 0);
            }
            tabela = TabelaPorDia(3, 30000);
            setrlimit(RLIMIT_FSIZE, &antes);
            std::signal(SIGXFSZ, sinal);
        }
        EXPECT_TRUE(tabela->colunas[0]->falhou());
        EXPECT_TRUE(a.ultimaFalha().startsWith(QDir::toNativeSeparators(c.pasta)))
            << a.ultimaFalha().toStdString();
        auto r = AbreTeste();
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->defineTabela(QStringLiteral("Medidas"), tabela));
        r->defineLinhas(QStringLiteral("Ocorre"), motor::Linhas{});
        motor::ErroDados e;
        EXPECT_FALSE(r->leDados(QSqlDatabase(), &e));
        EXPECT_EQ(e.conjunto, QStringLiteral("Medidas"));
        EXPECT_EQ(e.descricao, a.ultimaFalha());
    }
}

}  // namespace
