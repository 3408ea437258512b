/*
 * Exercises the system helpers: time zone, pauses, child processes, long ini values, file
 * operations, the working folder, the calculator and the table lookup. Where a helper has several
 * rules, a table pairs inputs with results and a loop walks it. Messages are caught by a
 * DialogosRoteiro object and read back from its list, so a test can check that nothing was shown
 * as well as what was. TZ, PATH and vgAbortar belong to the whole process, and the tests that
 * change them put them back so that later tests start from the same state.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "Ambiente.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "IniFile.h"
#include "Sistema.h"
#include "Textos.h"

// TZ as it was before the test, restored after it.
class FusoHorario : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset TZ and an empty one mean different things here, so presence is kept apart from
        // the value. The value alone could not tell TearDown which of the two to restore.
        tinha_ = qEnvironmentVariableIsSet("TZ");
        anterior_ = qgetenv("TZ");
    }
    void TearDown() override
    {
        if (tinha_)
            qputenv("TZ", anterior_);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it last read. Without this call local times in later tests
        // could still follow the zone file of this one.
        tzset();
    }
    // Null removes the variable, while an empty string sets it to empty. The case table depends on
    // that difference.
    static void defineTz(const char* valor)
    {
        if (valor)
            qputenv("TZ", valor);
        else
            qunsetenv("TZ");
    }

private:
    bool tinha_ = false;
    QByteArray anterior_;
};

// DefineFusoHorario must return true and change TZ in one case: the variable is absent and the
// path is an existing file. In the other rows it returns false and TZ stays as it was, whether
// absent, empty or already naming a zone.
TEST_F(FusoHorario, SetOnlyWhenUnsetAndTheZoneFileExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zona = dir.filePath(QStringLiteral("localtime"));
    QFile f(zona);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file stays empty: the first row still expects true, so existence is what counts here and
    // not the contents.
    f.close();
    // The leading colon is the POSIX form that makes the C library take the rest as a file to
    // read. The array must outlive the table, whose first row keeps a pointer into it.
    const QByteArray esperado = ":" + QFile::encodeName(zona);
    const struct {
        const char* tz;  // nullptr: not set
        QString arquivo;
        bool define;
        const char* depois;
    } casos[] = {
        {nullptr, zona, true, esperado.constData()},
        {nullptr, dir.filePath(QStringLiteral("falta")), false, nullptr},
        {nullptr, dir.path(), false, nullptr},  // a folder is no zone file
        {"", zona, false, ""},                  // empty TZ is UTC on purpose
        {"America/Manaus", zona, false, "America/Manaus"},
    };
    for (const auto& c : casos) {
        defineTz(c.tz);
        EXPECT_EQ(DefineFusoHorario(c.arquivo), c.define) << (c.tz ? c.tz : "(unset)") << " " << qPrintable(c.arquivo);
        // Presence is checked on its own because an empty TZ and a missing one would both compare
        // equal to empty text.
        EXPECT_EQ(qEnvironmentVariableIsSet("TZ"), c.depois != nullptr);
        if (c.depois) {
            EXPECT_EQ(qgetenv("TZ"), QByteArray(c.depois));
        }
    }
}

TEST_F(FusoHorario, LocalTimesFollowTheZoneFile)
{
    // A zone other than UTC, with daylight saving in the past and none now.
    const QString origem = QStringLiteral("/usr/share/zoneinfo/America/Sao_Paulo");
    if (!QFile::exists(origem)) GTEST_SKIP() << "no zone database";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zona = dir.filePath(QStringLiteral("localtime"));
    // The copy sits at a path of the test's own, so a right answer must come from the file named
    // in TZ and not from the machine's own setting.
    ASSERT_TRUE(QFile::copy(origem, zona));
    defineTz(nullptr);
    ASSERT_TRUE(DefineFusoHorario(zona));
    // Both dates fall in January, summer in São Paulo. 2026 has no daylight saving and gives -3 h;
    // 2015 had it and gives -2 h. A fixed offset could not satisfy both lines.
    EXPECT_EQ(QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(), -3 * 3600);
    EXPECT_EQ(QDateTime(QDate(2015, 1, 15), QTime(12, 0)).offsetFromUtc(), -2 * 3600);
    // The number is 2026-01-15 12:00:00 UTC, so three hours less gives 9:00 local time.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(1768478400).toLocalTime().time(), QTime(9, 0));
}

// A pause is split into first, middle and last steps that add up to the whole. Above 1500 ms the
// ends are 1000 and 500, above 1000 they are 500 and 500, above 500 they are 250 and 250, and the
// middle takes the rest: 1800 - 1000 - 500 = 300. Up to 500 ms there is a single step, and a zero
// or negative length gives three zeros.
TEST(Aguarda, StepsOfAPause)
{
    using namespace std::chrono_literals;
    using std::chrono::milliseconds;
    struct Caso {
        milliseconds duracao;
        QList<milliseconds> passos;
    };
    // The exact limits 1500, 1000 and 500 are in the table because each belongs to the shorter
    // group: 1500 splits as 500, 500, 500 and not with a first step of 1000.
    const Caso casos[] = {
        {1800ms, {1000ms, 300ms, 500ms}}, {3000ms, {1000ms, 1500ms, 500ms}}, {1500ms, {500ms, 500ms, 500ms}},
        {1200ms, {500ms, 200ms, 500ms}},  {1000ms, {250ms, 500ms, 250ms}},   {600ms, {250ms, 100ms, 250ms}},
        {500ms, {500ms, 0ms, 0ms}},       {400ms, {400ms, 0ms, 0ms}},        {2s, {1000ms, 500ms, 500ms}},
        {0ms, {0ms, 0ms, 0ms}},           {-5ms, {0ms, 0ms, 0ms}},
    };
    for (const auto& c : casos) EXPECT_EQ(PassosAguarda(c.duracao), c.passos) << c.duracao.count();
}

TEST(Aguarda, EventsRunOnlyInLongPausesAndAStopCutsItShort)
{
    int disparos = 0;
    // A zero timer fires the next time events are processed, so the counter tells whether a pause
    // ran the event loop.
    QTimer::singleShot(0, [&] { ++disparos; });
    Aguarda(std::chrono::milliseconds(400));
    EXPECT_EQ(disparos, 0);  // short pause: no events
    // The timer is still pending after the short pause. It is run here so that it cannot be
    // counted in the 600 ms pause below.
    QCoreApplication::processEvents();
    EXPECT_EQ(disparos, 1);

    QTimer::singleShot(0, [&] { ++disparos; });
    Aguarda(std::chrono::milliseconds(600));
    EXPECT_EQ(disparos, 2);

    // With the stop set beforehand the 3 s pause still sleeps its first step of 1000 ms, then
    // gives up. The lower bound of 990 leaves room for timer rounding; the upper one proves that
    // the next step of 1500 ms was not slept.
    modGeral::vgAbortar = true;
    QElapsedTimer t;
    t.start();
    Aguarda(std::chrono::seconds(3));
    modGeral::vgAbortar = false;
    EXPECT_GE(t.elapsed(), 990);
    EXPECT_LT(t.elapsed(), 1500);

    // A stop requested by an event during the pause skips the remaining step.
    QTimer::singleShot(0, [] { modGeral::vgAbortar = true; });
    t.restart();
    Aguarda(std::chrono::milliseconds(1800));  // 1000, then events (the stop arrives), 300, then the last 500 skipped
    modGeral::vgAbortar = false;
    // The steps slept are 1000 + 300 = 1300 ms. The full pause would take 1800, so 1700 separates
    // the two with room for a slow machine.
    EXPECT_LT(t.elapsed(), 1700);
}

// Espera holds the thread without running events, so the timer is still waiting after 30 ms.
// EsperaEventos lasts as long but lets it fire.
TEST(Aguarda, BusyWaits)
{
    int disparos = 0;
    QTimer::singleShot(0, [&] { ++disparos; });
    QElapsedTimer t;
    t.start();
    Espera(std::chrono::milliseconds(30));
    EXPECT_GE(t.elapsed(), 30);
    EXPECT_EQ(disparos, 0);
    EsperaEventos(std::chrono::milliseconds(30));
    EXPECT_EQ(disparos, 1);
}

// Gives the process tests a folder and a harmless long-running program of their own, so that
// looking up or ending a process by name cannot touch anything else on the machine.
class Processos : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A copy of sleep under a name no other process has.
    QString sono()
    {
        // The process number in the name keeps two runs of the tests at the same time from finding
        // each other's copy.
        const QString nome = dir.filePath(QStringLiteral("quelmar_sono_%1").arg(QCoreApplication::applicationPid()));
        // sono() is called again while the copy is running, so an existing copy is kept and just
        // its path is returned.
        if (!QFile::exists(nome)) QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), nome);
        QFile::setPermissions(nome, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return nome;
    }
};

TEST_F(Processos, StartWaitAndTimeOut)
{
    // A limit of 0 must not count as a time already run out: the command still has to report
    // success.
    EXPECT_TRUE(ExecutaEspera(QStandardPaths::findExecutable(QStringLiteral("true")), {}, 0));
    EXPECT_FALSE(ExecutaEspera(dir.filePath(QStringLiteral("nao_existe"))));
    // ExecutaPrograma returns the process number, and 0 when the program could not be started.
    EXPECT_EQ(ExecutaPrograma(dir.filePath(QStringLiteral("nao_existe"))), 0);
    // Arguments travel as a list: nothing is interpreted by a shell.
    const QString marca = dir.filePath(QStringLiteral("a b; touch x"));
    EXPECT_TRUE(ExecutaEspera(QStandardPaths::findExecutable(QStringLiteral("touch")), {marca}, 5000));
    EXPECT_TRUE(QFile::exists(marca));
    // A shell would split the name at the semicolon and run a second touch, leaving a file named
    // x. Its absence shows that the name arrived as one argument.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));

    QElapsedTimer t;
    t.start();
    // The 200 ms limit ends the wait, not the process: the 5 s sleep is still found by name
    // afterwards. The bound of 3000 ms proves that the call did not wait for it to finish.
    EXPECT_FALSE(ExecutaEspera(sono(), {QStringLiteral("5")}, 200));
    EXPECT_LT(t.elapsed(), 3000);
    // Names are compared without regard to case, and a trailing .EXE is ignored when ending a
    // process. The process must be gone once EncerraProcesso returns, so a second call finds
    // nothing to end and gives false.
    EXPECT_TRUE(ProcessoAtivo(QFileInfo(sono()).fileName().toUpper()));
    EXPECT_TRUE(EncerraProcesso(QFileInfo(sono()).fileName().toUpper() + QStringLiteral(".EXE")));
    EXPECT_FALSE(ProcessoAtivo(QFileInfo(sono()).fileName()));
    EXPECT_FALSE(EncerraProcesso(QFileInfo(sono()).fileName()));
}

TEST_F(Processos, OnlyProcessesThisProgramStartedAreEnded)
{
    // The program itself, process 1 and init were not started through these helpers, so the
    // request is refused and false comes back.
    EXPECT_FALSE(TerminaProcesso(QCoreApplication::applicationPid()));
    EXPECT_FALSE(TerminaProcesso(1));
    EXPECT_FALSE(EncerraProcesso(QStringLiteral("init")));
    const qint64 pid = ExecutaPrograma(sono(), {QStringLiteral("5")});
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(TerminaProcesso(pid));
    EXPECT_FALSE(TerminaProcesso(pid));  // already ended
}

// A long value is cut into pieces of 122 characters, stored under the key followed by 1, 2, 3 and
// so on. Writing a shorter value must remove the pieces it no longer needs, or the next read would
// join the old tail to the new text.
TEST(Arquivos, LongIniValuesLeaveNoStaleKeys)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("prog.prs"));
    // 300 characters in all, beginning with abc so that the start of the text can be told from the
    // rest.
    const QString longo = QString(300, QLatin1Char('x')).replace(0, 3, QStringLiteral("abc"));
    ASSERT_TRUE(GravaIniLongo(QStringLiteral("FO"), QStringLiteral("OGRAF-1"), longo, arq));
    const IniFile ini(arq);
    // 122 + 122 + 56 = 300, so the third piece is the short one.
    EXPECT_EQ(ini.le(QStringLiteral("FO"), QStringLiteral("OGRAF-11")).size(), 122);
    EXPECT_EQ(ini.le(QStringLiteral("FO"), QStringLiteral("OGRAF-12")).size(), 122);
    EXPECT_EQ(ini.le(QStringLiteral("FO"), QStringLiteral("OGRAF-13")).size(), 56);
    EXPECT_EQ(LeIniLongo(QStringLiteral("FO"), QStringLiteral("OGRAF-1"), arq), longo);

    // 130 characters need two pieces, 122 and 8. The third key left by the previous value has to
    // disappear.
    const QString curto(130, QLatin1Char('y'));
    ASSERT_TRUE(GravaIniLongo(QStringLiteral("FO"), QStringLiteral("OGRAF-1"), curto, arq));
    EXPECT_EQ(LeIniLongo(QStringLiteral("FO"), QStringLiteral("OGRAF-1"), arq), curto);
    EXPECT_FALSE(IniFile(arq).contem(QStringLiteral("FO"), QStringLiteral("OGRAF-13")));

    // An empty value is stored with success and reads back empty. A missing file also reads as
    // empty, without an error.
    ASSERT_TRUE(GravaIniLongo(QStringLiteral("FO"), QStringLiteral("OGRAF-1"), {}, arq));
    EXPECT_EQ(LeIniLongo(QStringLiteral("FO"), QStringLiteral("OGRAF-1"), arq), QString());

    EXPECT_EQ(LeIniLongo(QStringLiteral("FO"), QStringLiteral("G"), dir.filePath(QStringLiteral("falta.prs"))), QString());
}

// A value is stored whole or not at all: what would come back cut is an error and leaves
// the value stored before untouched.
TEST(Arquivos, LongIniValuesThatWouldNotComeBackWholeAreRefused)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("prog.prs"));
    const QString anterior = QStringLiteral("anterior");
    const struct {
        const char* nome;
        QString valor;
        bool guarda;
    } casos[] = {
        {"1220_caracteres", QString(1220, QLatin1Char('z')), true},
        {"espaco_dentro_de_um_pedaco", QStringLiteral("a b"), true},
        {"acentos", QStringLiteral("Medição çá"), true},
        {"1221_caracteres", QString(1221, QLatin1Char('z')), false},
        {"1300_caracteres", QString(1300, QLatin1Char('z')), false},
        {"espaco_no_fim", QStringLiteral("abc "), false},
        {"espaco_no_inicio", QStringLiteral(" abc"), false},
        {"espaco_na_divisa", QString(121, QLatin1Char('a')) + QStringLiteral(" b"), false},
        {"quebra_de_linha", QStringLiteral("a\nb=c"), false},
        {"fora_do_cp1252", QStringLiteral("a\u2713b"), false},
    };
    for (const auto& c : casos) {
        // Each case starts from the same stored value, so a refused write can be told from one
        // that damaged it.
        ASSERT_TRUE(GravaIniLongo(QStringLiteral("FO"), QStringLiteral("G"), anterior, arq)) << c.nome;
        EXPECT_EQ(GravaIniLongo(QStringLiteral("FO"), QStringLiteral("G"), c.valor, arq), c.guarda) << c.nome;
        EXPECT_EQ(LeIniLongo(QStringLiteral("FO"), QStringLiteral("G"), arq), c.guarda ? c.valor : anterior) << c.nome;
    }
}

TEST(Arquivos, CopyMoveDeleteAndTheirMessages)
{
    QTemporaryDir dir;
    DialogosRoteiro dialogos(true);
    const QString a = dir.filePath(QStringLiteral("a.ddd"));
    {
        QFile f(a);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(3 << 20, 'q'));  // several pieces
    }
    const QString b = dir.filePath(QStringLiteral("b.ddd"));
    EXPECT_TRUE(CopiaArquivo(nullptr, a, b));
    EXPECT_EQ(QFileInfo(b).size(), QFileInfo(a).size());
    EXPECT_TRUE(dialogos.mostradas().isEmpty());

    // A missing source gives two messages in a fixed order: the critical one about the copy, then
    // the general one with its own title.
    EXPECT_FALSE(CopiaArquivo(nullptr, dir.filePath(QStringLiteral("falta")), b));
    ASSERT_EQ(dialogos.mostradas().size(), 2);
    EXPECT_EQ(dialogos.mostradas()[0].texto, TextoRes(6080));
    EXPECT_EQ(dialogos.mostradas()[0].icone, Dialogos::Critico);
    EXPECT_EQ(dialogos.mostradas()[1].texto, TextoRes(9490));
    EXPECT_EQ(dialogos.mostradas()[1].titulo, TextoRes(9495));

    // A file onto itself, by its own path or through its folder: a failure that leaves it
    // whole.
    const qint64 tamanho = QFileInfo(a).size();
    // The list of messages grows through the whole test. It is cleared so that the next size check
    // counts from zero.
    dialogos.limpa();
    EXPECT_FALSE(CopiaArquivo(nullptr, a, a));
    ASSERT_EQ(dialogos.mostradas().size(), 2);
    EXPECT_EQ(dialogos.mostradas()[0].texto, TextoRes(6080));
    // Nine combinations: three operations, each with the file's own path, its folder and a path
    // with a dot in it. Comparing path texts would miss the last two, and opening the target for
    // writing would empty the source.
    for (int op : {OpCopiar, OpMover, OpRenomear}) {
        for (const QString& alvo : {a, dir.path(), dir.filePath(QStringLiteral("./a.ddd"))}) {
            EXPECT_NE(OperacaoArquivo(nullptr, op, {a}, {alvo}), 0) << op << " " << alvo.toStdString();
            EXPECT_EQ(QFileInfo(a).size(), tamanho) << op << " " << alvo.toStdString();
        }
    }

    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // A target that is an existing folder receives the file under its own name. This also frees
    // the path b for the rename that follows.
    EXPECT_EQ(OperacaoArquivo(nullptr, OpMover, {b}, {dir.filePath(QStringLiteral("sub"))}), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("sub/b.ddd"))));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(OperacaoArquivo(nullptr, OpRenomear, {a}, {b}), 0);
    EXPECT_TRUE(QFile::exists(b));
    // The folder still holds the moved b.ddd, so this also checks that a folder is deleted with
    // its contents.
    EXPECT_EQ(OperacaoArquivo(nullptr, OpApagar, {b, dir.filePath(QStringLiteral("sub"))}, {}), 0);
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("sub"))));
    EXPECT_EQ(OperacaoArquivo(nullptr, OpApagar, {b}, {}), 2);
}

TEST(Arquivos, DisksAndWorkingFolder)
{
    // Must exist before PastaTemporaria is called: the working folder is expected to lie inside
    // it, away from the user's real files.
    PastasTemporarias pastas;
    EXPECT_EQ(EspacoLivreDisco(pastas.caminho(QStringLiteral("nao/existe"))), 0);
    // The free space is asked of the file system, not looked up in the mount table: it is
    // there in a chroot whose mount table is the host's (where it used to read 0, and every
    // restore asked about a short disk with no name). The disk named to the user is one
    // the folder is on.
    EXPECT_GT(EspacoLivreDisco(pastas.caminho()), 0);
    const QString disco = DiscoDoCaminho(pastas.caminho());
    struct stat naPasta {}, noDisco {};
    ASSERT_EQ(::stat(QFile::encodeName(pastas.caminho()).constData(), &naPasta), 0);
    ASSERT_EQ(::stat(QFile::encodeName(disco).constData(), &noDisco), 0) << disco.toStdString();
    // Equal device numbers mean the same file system, so this proves the disk without knowing how
    // the machine is mounted.
    EXPECT_EQ(naPasta.st_dev, noDisco.st_dev) << disco.toStdString();
    EXPECT_TRUE(QFileInfo(pastas.caminho()).canonicalFilePath().startsWith(disco)) << disco.toStdString();
    // Callers append a file name directly, so the path has to end with a slash. Group and others
    // must not be able to read the folder.
    const QString tmp = PastaTemporaria();
    EXPECT_TRUE(tmp.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(tmp.startsWith(pastas.caminho()));
    EXPECT_EQ(QFileInfo(tmp).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_FALSE(FormataDisco(nullptr, QStringLiteral("A:\\")));

    // The close sweep removes only files this instance made: another's, even one bearing
    // this process's mark, stays.
    const QString meu = tmp + QStringLiteral("arq-q%1-aB3dE9.ddd").arg(QCoreApplication::applicationPid());
    for (const QString& n : {tmp + QStringLiteral("arq-alheio.ddd"), meu}) {
        QFile f(n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n.toStdString();
    }
    EXPECT_EQ(ApagaArquivosTrabalho(), 0);
    EXPECT_TRUE(QFile::exists(tmp + QStringLiteral("arq-alheio.ddd")));
    EXPECT_TRUE(QFile::exists(meu));
}

// The working folder is shared by the user's instances: the start sweep removes only
// leftovers of instances that have ended, the close sweep only what this instance made.
TEST(Arquivos, SweepsLeaveOtherInstancesFilesAlone)
{
    PastasTemporarias pastas;
    const QString tmp = PastaTemporaria();
    // The Linux ceiling for process numbers, used if the real limit cannot be read.
    qint64 pidMax = 4194304;
    {
        QFile f(QStringLiteral("/proc/sys/kernel/pid_max"));
        if (f.open(QIODevice::ReadOnly)) pidMax = f.readAll().trimmed().toLongLong();
    }
    const qint64 morto = pidMax + 1;      // no process can have it
    const qint64 vivo = qint64(getppid());  // running, and not this process
    const qint64 este = qint64(QCoreApplication::applicationPid());
    // Whose process number goes into the file name: this process, another running one, an ended
    // one, or none.
    enum Dono { Este, Vivo, Morto, Nenhum };
    // The start sweep removes a file when its name fits the pattern and its mark holds the number
    // of an ended process. Just the WD_ file marked Morto meets both conditions; every other row
    // fails at least one.
    const struct {
        const char* nome;
        Dono dono;
        bool ficaAposInicio;
    } casos[] = {
        {"WD_%1.db", Este, true},      // this instance runs
        {"arq-%1.ddd", Este, true},    // not an archive working file
        {"WT_%1.db", Vivo, true},
        {"WD_%1.db", Morto, false},
        {"outro_%1.db", Morto, true},  // not an archive working file
        {"WX_b.db", Nenhum, true},     // no process mark: not this program's to judge
    };
    QStringList caminhos;
    for (const auto& c : casos) {
        QString nome = QString::fromLatin1(c.nome);
        // Builds names such as WD_q1234-aB3dE9.db, the number between q and the hyphen being the
        // process that is said to own the file.
        if (c.dono != Nenhum)
            nome = nome.arg(QStringLiteral("q%1-aB3dE9").arg(c.dono == Este ? este : c.dono == Vivo ? vivo : morto));
        const QString caminho = tmp + nome;
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << c.nome;
        caminhos << caminho;
    }
    ApagaSobrasTrabalho(QStringLiteral("W?_*.db"));
    for (int i = 0; i < caminhos.size(); ++i)
        EXPECT_EQ(QFile::exists(caminhos[i]), casos[i].ficaAposInicio) << "start " << casos[i].nome;
    // None of them was made by this instance: the close sweep leaves them all.
    EXPECT_EQ(ApagaArquivosTrabalho(QStringLiteral("W?_*.db")), 0);
    for (int i = 0; i < caminhos.size(); ++i)
        EXPECT_EQ(QFile::exists(caminhos[i]), casos[i].ficaAposInicio) << "close " << casos[i].nome;
}

TEST(Calculadora, InstalledOneFirstThenAMessageWhenNoneCanStart)
{
    DialogosRoteiro dialogos(true);
    int chamadas = 0;
    // A calculator function that returns true settles the matter: it runs once and no message
    // appears.
    DefineCalculadora([&] {
        ++chamadas;
        return true;
    });
    AbreCalculadora();
    EXPECT_EQ(chamadas, 1);
    EXPECT_TRUE(dialogos.mostradas().isEmpty());

    // An empty function removes the one above, and a PATH with just an empty folder in it leaves
    // no calculator program to be found.
    DefineCalculadora({});
    QTemporaryDir vazio;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", vazio.path().toLocal8Bit());
    AbreCalculadora();
    // Restored before the checks, because a failed ASSERT leaves the test at once and would keep
    // the changed PATH.
    qputenv("PATH", path);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, TextoRes(9445));
    EXPECT_EQ(dialogos.mostradas()[0].icone, Dialogos::Exclamacao);
}

// A small SQLite table takes the place of the Firebird catalogue. The name must match exactly,
// case included, and a relation whose flag is 0 does not count as a table. The last name would
// make a pasted-together condition true for all rows; bound as a value it is just a name that
// matches none.
TEST(Arquivos, TableExistsAsksTheCatalogueWithABoundName)
{
    auto banco = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalogo"));
    banco.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(banco.open());
    QSqlQuery q(banco);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE RDB$RELATIONS (RDB$RELATION_NAME TEXT, RDB$FLAGS INTEGER)")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO RDB$RELATIONS VALUES ('EQUIP', 1), ('RDB$X', 0)")));
    EXPECT_TRUE(ExisteTabela(banco, QStringLiteral("EQUIP")));
    EXPECT_FALSE(ExisteTabela(banco, QStringLiteral("equip")));
    EXPECT_FALSE(ExisteTabela(banco, QStringLiteral("RDB$X")));
    EXPECT_FALSE(ExisteTabela(banco, QStringLiteral("X' OR '1'='1")));
    banco.close();
    banco = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("catalogo"));
}
