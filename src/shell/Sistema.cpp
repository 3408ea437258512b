#include "Sistema.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>
#include <QAbstractItemView>
#include <cerrno>
#include <cmath>
#include <signal.h>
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

// ---------------------------------------------------------------- keyboard

namespace {
int teclaQt(int vk)
{
    return TeclasVirtuais::DoVirtual(vk);
}

void enviaTecla(int tecla, Qt::KeyboardModifiers mods, const QString& texto)
{
    QWidget* alvo = QApplication::focusWidget();
    if (!alvo) alvo = QApplication::activeWindow();
    if (!alvo) return;
    // Queued, as a synthesised key press is: it arrives after the current handler.
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, tecla, mods, texto));
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, tecla, mods, texto));
}

TratadorTeclaFormulario& tratadorTecla()
{
    static TratadorTeclaFormulario t;
    return t;
}
}  // namespace

void PressionaTecla(int codigoVirtual)
{
    const int k = teclaQt(codigoVirtual);
    QString texto;
    if (k >= 0x20 && k <= 0x5A) texto = QChar(k).toLower();
    enviaTecla(k, Qt::NoModifier, texto);
}

void PressionaTabReverso() { enviaTecla(Qt::Key_Backtab, Qt::ShiftModifier, {}); }

void EnterParaTab(int& tecla)
{
    if (tecla != 13) return;
    tecla = 0;
    PressionaTecla(9);
}

void DefineTeclaFormulario(TratadorTeclaFormulario tratador) { tratadorTecla() = std::move(tratador); }

void TeclaFormulario(int& tecla, QWidget* controle)
{
    if (tratadorTecla()) tratadorTecla()(tecla, controle);
}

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

// ---------------------------------------------------------------- windows

bool FormCarregado(const QString& nome)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        if (!w->isWindow() && !qobject_cast<QMdiSubWindow*>(w->parentWidget())) continue;
        if (w->objectName().compare(nome, Qt::CaseInsensitive) == 0 ||
            QString::fromLatin1(w->metaObject()->className()).compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int ContaJanelasFilhas(const QString& texto, QWidget* janela)
{
    if (!janela) return 0;
    int n = 0;
    const auto filhas = janela->findChildren<QWidget*>();
    for (QWidget* w : filhas) {
        const QString t = w->windowTitle();
        if (!t.isEmpty() && t.startsWith(texto, Qt::CaseSensitive)) ++n;
    }
    return n;
}

QWidget* ProcuraJanela(const QString& titulo)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget* w : janelas) {
        const QString t = w->windowTitle();
        if (t.isEmpty() || t.contains(QStringLiteral("BASIC"), Qt::CaseInsensitive)) continue;
        if (t.compare(titulo, Qt::CaseInsensitive) == 0) return w;
    }
    return nullptr;
}

QWidget* DefineJanelaDona(QWidget* janela, QWidget* dona)
{
    if (!janela) return nullptr;
    QWidget* anterior = janela->parentWidget();
    const bool visivel = janela->isVisible();
    janela->setParent(dona, janela->windowFlags() | Qt::Window);
    if (visivel) janela->show();
    return anterior;
}

int AdicionaItemLista(QComboBox* combo, const QString& texto, const QVariant& numero)
{
    const int largura = combo->property("larguraLista").toInt();
    const int texto_px = combo->fontMetrics().horizontalAdvance(texto);
    if (largura < texto_px + 21) {
        combo->view()->setMinimumWidth(texto_px + 21);
        combo->setProperty("larguraLista", texto_px + 21);
    }
    combo->addItem(texto);
    const int indice = combo->count() - 1;
    if (numero.isValid() && EhNumerico(numero)) combo->setItemData(indice, NumLng(numero));
    return indice;
}

// ---------------------------------------------------------------- files and disks

namespace {
constexpr int kCancelado = 117;
constexpr int kNaoAchado = 2;
constexpr int kFalha = 5;

// Copies in pieces so that a progress dialog can follow and cancel it.
int copia(QWidget* dona, const QString& origem, QString destino, const QString& titulo)
{
    if (QFileInfo(destino).isDir()) destino = QDir(destino).filePath(QFileInfo(origem).fileName());
    QFile in(origem);
    if (!in.exists()) return kNaoAchado;
    if (!in.open(QIODevice::ReadOnly)) return kFalha;
    QFile out(destino);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return kFalha;
    std::unique_ptr<QProgressDialog> progresso;
    if (dona && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        progresso = std::make_unique<QProgressDialog>(titulo, QString(), 0, 1000, dona);
        progresso->setWindowModality(Qt::WindowModal);
        progresso->setMinimumDuration(500);
        progresso->setCancelButtonText(QApplication::translate("QDialogButtonBox", "Cancel"));
    }
    const qint64 total = in.size();
    qint64 feito = 0;
    QByteArray bloco;
    while (!(bloco = in.read(1 << 20)).isEmpty()) {
        if (out.write(bloco) != bloco.size()) {
            out.remove();
            return kFalha;
        }
        feito += bloco.size();
        if (progresso) {
            progresso->setValue(total > 0 ? int(feito * 1000 / total) : 1000);
            QCoreApplication::processEvents();
            if (progresso->wasCanceled()) {
                out.remove();
                return kCancelado;
            }
        }
    }
    if (in.error() != QFile::NoError) {
        out.remove();
        return kFalha;
    }
    return out.flush() ? 0 : kFalha;
}
}  // namespace

int OperacaoArquivo(QWidget* dona, int operacao, const QStringList& origem, const QStringList& destino,
                    const QString& titulo)
{
    QCoreApplication::processEvents();
    int resultado = 0;
    for (qsizetype i = 0; i < origem.size() && resultado == 0; ++i) {
        const QString de = origem[i];
        const QString para = destino.isEmpty() ? QString() : destino.value(i, destino.last());
        if (!QFileInfo::exists(de)) {
            resultado = kNaoAchado;
            break;
        }
        switch (operacao) {
        case OpCopiar: resultado = copia(dona, de, para, titulo); break;
        case OpMover:
        case OpRenomear: {
            QString alvo = para;
            if (QFileInfo(alvo).isDir()) alvo = QDir(alvo).filePath(QFileInfo(de).fileName());
            if (QFile::exists(alvo) && operacao == OpMover) QFile::remove(alvo);
            if (QFile::rename(de, alvo)) break;
            if (operacao == OpMover && (resultado = copia(dona, de, alvo, titulo)) == 0 && !QFile::remove(de))
                resultado = kFalha;
            else if (operacao == OpRenomear)
                resultado = kFalha;
            break;
        }
        case OpApagar: {
            const QFileInfo fi(de);
            const bool ok = fi.isDir() ? QDir(de).removeRecursively() : QFile::remove(de);
            if (!ok) resultado = kFalha;
            break;
        }
        default: resultado = kFalha;
        }
    }
    QCoreApplication::processEvents();
    return resultado;
}

bool CopiaArquivo(QWidget* janela, const QString& origem, const QString& destino)
{
    const int r = OperacaoArquivo(janela, OpCopiar, {origem}, {destino}, origem + QStringLiteral(" Para '") + destino +
                                                                            QLatin1Char('\''));
    if (r == 0) {
        QString alvo = destino;
        if (QFileInfo(alvo).isDir()) alvo = QDir(alvo).filePath(QFileInfo(origem).fileName());
        if (QFileInfo::exists(alvo) && QFileInfo(alvo).size() == QFileInfo(origem).size()) return true;
        Dialogos::atual().pergunta(TextoRes(9480), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
    } else if (r != kCancelado) {
        Dialogos::atual().pergunta(TextoRes(6080), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
    }
    Dialogos::atual().pergunta(TextoRes(9490), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(9495));
    return false;
}

bool FormataDisco(QWidget*, const QString&) { return false; }

qint64 EspacoLivreDisco(const QString& caminho)
{
    const QStorageInfo si(caminho);
    if (!si.isValid() || !si.isReady()) return 0;
    return std::max<qint64>(0, si.bytesAvailable());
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

// pid > 0. A number past what a process id can hold names no process.
bool processoVivo(qint64 pid)
{
    if (pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool casaFiltro(const QString& caminho, const QString& filtro)
{
    if (filtro.isEmpty()) return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(filtro));
    return re.match(QFileInfo(caminho).fileName()).hasMatch();
}
}  // namespace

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
        if (ok && pid > 0 && pid != QCoreApplication::applicationPid() && !processoVivo(pid)) pasta.remove(f);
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
