#include "Sistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <limits>
#include <ctime>
#include <memory>

#include "ArquivoIni.h"
#include "Caminhos.h"
#include "Conversoes.h"
#include "Cp1252.h"
#include "Dialogos.h"
#include "Globais.h"
#include "IniFile.h"
#include "Textos.h"
#include "TeclasVirtuais.h"

// ---------------------------------------------------------------- start-up

bool DefineFusoHorario(const QString& arquivoZona)
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo(arquivoZona).isFile()) return false;
    qputenv("TZ", QByteArray(":") + QFile::encodeName(arquivoZona));
    tzset();
    return true;
}

// ---------------------------------------------------------------- pauses

QList<std::chrono::milliseconds> PassosAguarda(std::chrono::milliseconds d)
{
    using namespace std::chrono_literals;
    if (d > 1500ms) return {1000ms, d - 1500ms, 500ms};
    if (d > 1000ms) return {500ms, d - 1000ms, 500ms};
    if (d > 500ms) return {250ms, d - 500ms, 250ms};
    return {std::max(d, 0ms), 0ms, 0ms};
}

void Aguarda(std::chrono::milliseconds duracao)
{
    const QList<std::chrono::milliseconds> passos = PassosAguarda(duracao);
    QThread::msleep(ulong(passos[0].count()));
    for (int i = 1; i < 3; ++i) {
        if (passos[i].count() <= 0 || modGeral::vgAbortar) continue;
        QCoreApplication::processEvents();
        QThread::msleep(ulong(passos[i].count()));
    }
}

namespace {
// A monotonic clock of its own: a wait must end even when a test clock stands still, and
// must not end early at midnight.
void espera(std::chrono::milliseconds duracao, bool eventos)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < duracao.count()) {
        if (eventos) QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}
}  // namespace

void Espera(std::chrono::milliseconds duracao) { espera(duracao, false); }
void EsperaEventos(std::chrono::milliseconds duracao) { espera(duracao, true); }

// ---------------------------------------------------------------- processes

namespace {
std::vector<std::unique_ptr<QProcess>>& iniciados()
{
    static std::vector<std::unique_ptr<QProcess>> lista;
    return lista;
}

QProcess* achaIniciado(qint64 pid)
{
    for (auto& p : iniciados())
        if (p->processId() == pid && p->state() != QProcess::NotRunning) return p.get();
    return nullptr;
}

void descartaEncerrados()
{
    auto& l = iniciados();
    std::erase_if(l, [](const std::unique_ptr<QProcess>& p) {
        p->waitForFinished(0);  // picks up an exit that no event loop has seen yet
        return p->state() == QProcess::NotRunning;
    });
}

QString nomeExecutavel(const QString& caminho)
{
    QString n = QFileInfo(caminho).fileName().toLower();
    if (n.endsWith(QStringLiteral(".exe"))) n.chop(4);
    return n;
}

std::function<bool()>& calculadora()
{
    static std::function<bool()> c;
    return c;
}
qint64 g_pidCalculadora = 0;
}  // namespace

qint64 ExecutaPrograma(const QString& programa, const QStringList& argumentos, bool)
{
    descartaEncerrados();
    auto p = std::make_unique<QProcess>();
    p->setProgram(programa);
    p->setArguments(argumentos);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start();
    if (!p->waitForStarted(10000)) return 0;
    const qint64 pid = p->processId();
    iniciados().push_back(std::move(p));
    return pid;
}

bool ExecutaEspera(const QString& programa, const QStringList& argumentos, qint32 tempoLimite, bool oculto)
{
    const qint64 pid = ExecutaPrograma(programa, argumentos, oculto);
    if (pid == 0) return false;
    QProcess* p = achaIniciado(pid);
    if (!p) return true;  // already over
    return p->waitForFinished(tempoLimite < 1 ? -1 : tempoLimite);
}

bool TerminaProcesso(qint64 pid, qint32)
{
    QProcess* p = achaIniciado(pid);
    if (!p) return false;
    p->kill();
    p->waitForFinished(5000);
    return true;
}

bool EncerraProcesso(const QString& executavel)
{
    const QString alvo = nomeExecutavel(executavel);
    bool achou = false;
    for (auto& p : iniciados()) {
        if (p->state() == QProcess::NotRunning || nomeExecutavel(p->program()) != alvo) continue;
        achou = true;
        p->kill();
        p->waitForFinished(5000);
    }
    descartaEncerrados();
    return achou;
}

bool ProcessoAtivo(const QString& executavel)
{
    const QString alvo = nomeExecutavel(executavel);
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists()) {
        Dialogos::atual().pergunta(QStringLiteral("Error!"), Dialogos::SoOk);
        return false;
    }
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numero = false;
        pid.toLongLong(&numero);
        if (!numero) continue;
        QFile cmd(proc.filePath(pid + QStringLiteral("/cmdline")));
        QString argv0;
        if (cmd.open(QIODevice::ReadOnly)) argv0 = QString::fromLocal8Bit(cmd.readAll().split('\0').value(0));
        if (!argv0.isEmpty() && nomeExecutavel(argv0) == alvo) return true;
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && nomeExecutavel(QString::fromLocal8Bit(comm.readAll().trimmed())) == alvo)
            return true;
    }
    return false;
}

void DefineCalculadora(std::function<bool()> abre) { calculadora() = std::move(abre); }

void AbreCalculadora()
{
    if (calculadora() && calculadora()()) return;
    if (g_pidCalculadora != 0 && achaIniciado(g_pidCalculadora)) {
        QCoreApplication::processEvents();
        return;
    }
    static const char* const programas[] = {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"};
    g_pidCalculadora = 0;
    for (const char* nome : programas) {
        const QString caminho = QStandardPaths::findExecutable(QString::fromLatin1(nome));
        if (caminho.isEmpty()) continue;
        g_pidCalculadora = ExecutaPrograma(caminho);
        if (g_pidCalculadora != 0) return;
    }
    Dialogos::atual().pergunta(TextoRes(9445), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(44));
}

// ---------------------------------------------------------------- files and disks

qint64 EspacoLivreDisco(const QString& caminho)
{
    struct statvfs fs {};
    if (caminho.isEmpty() || ::statvfs(QFile::encodeName(caminho).constData(), &fs) != 0)
        return 0;
    const unsigned long long livre = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    return static_cast<qint64>(std::min<unsigned long long>(livre, std::numeric_limits<qint64>::max()));
}

QString DiscoDoCaminho(const QString& caminho)
{
    // the mount table may name a file system that is not the path's (a chroot's view of
    // the host's): its root is taken only when it is on the path's device
    const QStorageInfo si(caminho);
    struct stat noCaminho {}, naRaiz {};
    if (si.isValid() && ::stat(QFile::encodeName(caminho).constData(), &noCaminho) == 0
        && ::stat(QFile::encodeName(si.rootPath()).constData(), &naRaiz) == 0 && noCaminho.st_dev == naRaiz.st_dev)
        return si.rootPath();
    const QFileInfo fi(caminho);
    const QString real = fi.canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : real;
}

QString PastaTemporaria() { return Caminhos::trabalho() + QLatin1Char('/'); }

namespace {
QStringList& arquivosTrabalho()
{
    static QStringList l;
    return l;
}

// The working folder is shared by every running instance of the user: each file name
// carries the id of the process that made it ("q<pid>-" before the random part), so that
// an instance never deletes another one's files, and leftovers of ended ones can go.
const QRegularExpression& marcaInstancia()
{
    static const QRegularExpression re(QStringLiteral("q(\\d+)-[A-Za-z0-9]{6}"));
    return re;
}


bool casaFiltro(const QString& caminho, const QString& filtro)
{
    if (filtro.isEmpty()) return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(filtro));
    return re.match(QFileInfo(caminho).fileName()).hasMatch();
}
}  // namespace

bool ProcessoVivo(qint64 pid)
{
    // a number past what a process id can hold names no process
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int ApagaArquivosTrabalho(const QString& filtro)
{
    QStringList restantes;
    int ficaram = 0;
    for (const QString& a : std::as_const(arquivosTrabalho())) {
        if (!casaFiltro(a, filtro)) {
            restantes << a;
        } else if (QFile::exists(a) && !QFile::remove(a)) {
            restantes << a;  // in use: try again next time
            ++ficaram;
        }
    }
    arquivosTrabalho() = restantes;
    return ficaram;
}

void ApagaSobrasTrabalho(const QString& filtro)
{
    QDir pasta(PastaTemporaria());
    for (const QString& f : pasta.entryList({filtro}, QDir::Files)) {
        // The last mark: the part the caller chose may itself look like one.
        QRegularExpressionMatch ultima;
        for (auto it = marcaInstancia().globalMatch(f); it.hasNext();) ultima = it.next();
        if (!ultima.hasMatch()) continue;  // not made by this program: not ours to judge
        bool ok = false;
        const qint64 pid = ultima.captured(1).toLongLong(&ok);
        if (ok && pid > 0 && pid != QCoreApplication::applicationPid() && !ProcessoVivo(pid)) pasta.remove(f);
    }
}

QString LeIniLongo(const QString& secao, const QString& base, const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) return LeIni(secao, base + QLatin1Char('1'), arquivo);  // reports
    f.close();
    const IniFile ini(arquivo);
    QString r;
    for (int i = 1; i <= 10; ++i) r += ini.le(secao, base + QString::number(i)).left(127);
    return r;
}

namespace {
// A piece is read back trimmed, one line per key, through cp1252.
bool pedacoVoltaInteiro(const QString& p)
{
    return p.trimmed() == p && !p.contains(QLatin1Char('\n')) && !p.contains(QLatin1Char('\r'))
           && DeCp1252(ParaCp1252(p)) == p;
}
}  // namespace

bool GravaIniLongo(const QString& secao, const QString& base, const QString& valor, const QString& arquivo)
{
    constexpr int kPedaco = 122;
    constexpr int kMaxPedacos = 10;  // LeIniLongo reads base1..base10
    if (valor.size() > qsizetype(kPedaco) * kMaxPedacos) return false;
    const int pedacos = int((valor.size() + kPedaco - 1) / kPedaco);
    for (int i = 0; i < pedacos; ++i)
        if (!pedacoVoltaInteiro(valor.mid(qsizetype(i) * kPedaco, kPedaco))) return false;
    IniFile ini(arquivo);
    for (int i = 0; i < pedacos; ++i)
        ini.escreve(secao, base + QString::number(i + 1), valor.mid(qsizetype(i) * kPedaco, kPedaco));
    // Pieces of an earlier, longer value would be read back after the new ones.
    for (int i = pedacos + 1; i <= 10; ++i) ini.apagaChave(secao, base + QString::number(i));
    return ini.grava();
}

bool ExisteTabela(QSqlDatabase& banco, const QString& tabela)
{
    QSqlQuery q(banco);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral(
            "SELECT COUNT(*) QTDE FROM RDB$RELATIONS WHERE RDB$FLAGS=1 and RDB$RELATION_NAME=?")))
        return false;
    q.addBindValue(tabela);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}
