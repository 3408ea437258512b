// A site's size: the user's operations on one meter-month on a small database (2 meters
// × 1 month) and on a site's (100 meters × 2 years of 15-minute rows, over 7 million
// MEDIDAS rows, with CH, COLETAS and MED_CONSUMO in proportion), in the same run, the
// two alternated round after round; then the operations on the whole site.
//
// Both databases are made by the program's structure script and filled through the
// program's native writer (GeraEscala.h); the site's, which takes long to build, is kept
// in a cache folder and used again by later runs (built again when the structure script
// changes, or with --refaz). Every operation is the program's own, as the user runs it:
//   - the start: the real program (exec) in a home of its own on an X display of the
//     benchmark's, to its main window mapped (as bench_app_arranque measures it);
//   - the rest: the program's start-up, main window, menus and windows inside this
//     process (every subsystem's windows registered, as the program registers them, the
//     questions answered Yes): the query window opened from "Consulta" and a month's
//     first page (its filter, Executar) and last page (Editar › Último); the chart of
//     the electrical measurements of a month (Executar); the MED report of a month to its
//     preview (OK); the transport copy of a month (the wizard's run as its destination
//     page is left); the meter's period recalculation; the collection window (Serviço ›
//     Coleta de Registros) with the meter on 127.0.0.1 (the device simulator), and a
//     collection of 672 records (a week); the restore of that transport copy after the
//     month was deleted (the restore wizard, to its end); the client delete check;
//     "Otimizar Banco de Dados"; the dead archive of the oldest month (and of the first
//     week) of every meter; a backup and its restore through the wizards.
// The meter-month operations run on the latest month of meter 1, and on the site also
// on its oldest month. What changes a database runs on a fresh copy of it (the copy is
// not timed). Beside them, the engine's own figures: the index statistics (SET
// STATISTICS INDEX on every index) and a backup and restore through the services
// manager alone, by Firebird's OO API.
//
// Goals, each printed with PASS or FAIL: every meter-month operation on the site within
// 1.3× the small database; the dead archive of the oldest month (and of the first week)
// of every meter within 1.3× the same archive on a database holding only those rows; the
// client delete check within 1.3× the small database; "Otimizar" within 1.5× the small
// database plus the engine's index statistics of the site; "Otimizar" after a month's
// restore (otimizar.restauro, run with otimizar) within 1.3× "Otimizar" alone; the dead
// archive's deletion within its copy's time; the start's wait for the engine's sizing of
// the big tables, the file out of the system's cache (tamanhos), within 1.3× SMALL's
// plus a millisecond;
// a backup through the wizard and its restore each within 1.3× the engine's own backup
// and restore by the services manager, the window's event loop pausing at most 100 ms
// while they run.
//
//   bench_escala [--medidores N] [--anos A | --meses M] [--voltas R] [--refaz] [--cache DIR]
//                [--so OP[,OP...]] [--alocador-padrao]
//     (100 meters, 2 years, 3 rounds; the cache in $XDG_CACHE_HOME/quelmar-bench)
//   --so runs only the operations named, by the names the figures print ("consulta" is
//   consulta.abre, .primeira and .ultima; "consulta.abre" that one alone; "morto",
//   "coleta", "partida", ...); an operation another needs runs with it (the month's
//   transport copy for restauro.mes, the index statistics for otimizar).
//   --alocador-padrao leaves the C library's allocator as a process has it by default
//   (the program sets it at its start), to measure what that setting changes.
#include "ColetaEscala.h"
#include "Conducao.h"
#include "GeraEscala.h"
#include "ReferenciaEscala.h"
#include "TelaX.h"

#include "Aplicacao.h"
#include "BancoBench.h"
#include "ContextoLink.h"
#include "Principal.h"

#include "archive/Restauracao.h"
#include "charts/frmGrafMed.h"
#include "data/Banco.h"
#include "data/Estrutura.h"
#include "data/Periodos.h"
#include "data/TabelasFixas.h"
#include "platform/Alocador.h"
#include "platform/Dialogos.h"
#include "registries/CadastroBanco.h"
#include "registries/JanelaConsulta.h"
#include "reports/frmRelatorio.h"
#include "reports/motor/frmCRPreview.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWizard>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

void RegistraJanelasDosSubsistemas(const std::shared_ptr<ContextoLink>& link);

namespace {

using namespace std::chrono_literals;
using namespace conducao;

// Bumped when the rows GeraEscala writes change: a cache of other rows is not used.
constexpr int kVersaoDados = 3;
// The site's data end here: its latest month is the one before.
const QDate kFim(2025, 1, 1);
constexpr int kMedidor = 1;           // the meter of the meter-month operations
constexpr int kRegistrosColeta = 672; // a week of 15-minute records

void CargaDaMaquina(const char* quando)
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (f.open(QIODevice::ReadOnly))
        std::printf("machine load %s (1/5/15 min): %s", quando, f.readLine().constData());
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------
// Options and figures
// ---------------------------------------------------------------------------------------

struct Opcoes {
    int medidores = 100;
    int meses = 24;
    int voltas = 3;
    bool refaz = false;
    QString cache;
    QStringList so;  // empty: every operation
    // Whether the operation op (a figure's name, "consulta.abre") is to run.
    bool roda(const QString& op) const
    {
        if (so.isEmpty())
            return true;
        for (const QString& n : so)
            if (op == n || op.startsWith(n + u'.'))
                return true;
        return false;
    }
};

Opcoes LeOpcoes(const QStringList& a)
{
    Opcoes o;
    o.cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quelmar-bench");
    for (int i = 1; i < a.size(); ++i) {
        const QString& x = a[i];
        const QString v = a.value(i + 1);
        if (x == QLatin1String("--medidores"))
            o.medidores = std::max(2, v.toInt()), ++i;
        else if (x == QLatin1String("--anos"))
            o.meses = std::max(1, int(v.toDouble() * 12 + 0.5)), ++i;
        else if (x == QLatin1String("--meses"))
            o.meses = std::max(1, v.toInt()), ++i;
        else if (x == QLatin1String("--voltas"))
            o.voltas = std::max(1, v.toInt()), ++i;
        else if (x == QLatin1String("--refaz"))
            o.refaz = true;
        else if (x == QLatin1String("--cache"))
            o.cache = v, ++i;
        else if (x == QLatin1String("--so"))
            o.so = v.split(u',', Qt::SkipEmptyParts), ++i;
        else if (x == QLatin1String("--alocador-padrao"))
            continue;  // read by main before anything else
        else
            Falha(QStringLiteral("unknown argument %1 (see the head of bench/escala/bench_escala.cpp)").arg(x));
    }
    return o;
}

// Milliseconds of each round, by operation and database ("consulta.primeira.U@P").
class Figuras
{
public:
    void soma(const QString& chave, double ms) { v_[chave].push_back(ms); }
    bool tem(const QString& chave) const { return v_.count(chave) > 0; }
    double mediana(const QString& chave) const
    {
        const auto it = v_.find(chave);
        return it == v_.end() ? -1 : Mediana(it->second);
    }
    QString rodadas(const QString& chave) const
    {
        QStringList t;
        const auto it = v_.find(chave);
        if (it != v_.end())
            for (double x : it->second)
                t << QString::number(x, 'f', x < 100 ? 1 : 0);
        return t.join(QLatin1Char('/'));
    }

private:
    std::map<QString, std::vector<double>> v_;
};

// ---------------------------------------------------------------------------------------
// The databases
// ---------------------------------------------------------------------------------------

struct Mes {
    QString chave;   // "U" the latest, "A" the oldest
    QDate primeiro, ultimo;
};

struct Base {
    QString chave, rotulo;
    escala::Site site;
    QString cache;      // built once, never opened by the operations
    QString trabalho;   // the copy the operations that change nothing run on
    QString partida;    // the real program's copy
    QList<Mes> meses;
    QString transporte; // the transport copy of the latest month, made in the round
};

// What the cached files depend on: the structure script and the rows written.
QString Assinatura()
{
    QFile f(ScriptFonte());
    if (!f.open(QIODevice::ReadOnly))
        Falha(QStringLiteral("no structure script at %1").arg(f.fileName()));
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(f.readAll());
    h.addData(QByteArray::number(kVersaoDados));
    return QString::fromLatin1(h.result().toHex().left(10));
}

double MiB(const QString& arquivo) { return QFileInfo(arquivo).size() / 1048576.0; }

// The database of the site s in the cache folder, built when it is not there (or refaz).
QString PreparaCache(const QString& pasta, const QString& nome, const escala::Site& s, bool refaz)
{
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("escala-%1-%2m-%3-%4-%5.fdb")
                                                     .arg(nome)
                                                     .arg(s.medidores)
                                                     .arg(s.inicio.toString(QStringLiteral("yyyyMMdd")),
                                                          s.fim.toString(QStringLiteral("yyyyMMdd")), Assinatura()));
    if (QFileInfo::exists(arquivo) && !refaz) {
        std::printf("%-7s %s (cached, %.0f MiB)\n", qPrintable(nome), qPrintable(arquivo), MiB(arquivo));
        return arquivo;
    }
    // built under another name, so that an interrupted build leaves no cache behind
    const QString novo = arquivo + QStringLiteral(".novo");
    QFile::remove(novo);
    QElapsedTimer t;
    t.start();
    escala::Linhas l;
    {
        QSqlDatabase db = NovoBancoBench(novo);
        // as the program leaves a database it creates: its repairs run and its version
        // written, so that no start of the program adapts it again
        try {
            CorrigeBanco(db, QStringLiteral("000.000.000"));
        } catch (const ErroQuelmar& e) {
            Falha(e.descricao);
        }
        if (!CriaTabelaVersao(db) || !GravaVersaoBD(db, modData::VersaoPrograma()))
            Falha(QStringLiteral("the structure's version was not written"));
        const double estrutura = Ms(t) / 1000;
        l = escala::Preenche(db, s);
        std::printf("%-7s built in %.0f s (structure %.1f s): %d meters, %s to %s, MEDIDAS %lld, CH %lld, MED_CONSUMO %lld, "
                    "COLETAS %lld rows\n",
                    qPrintable(nome), Ms(t) / 1000, estrutura, s.medidores,
                    qPrintable(s.inicio.toString(Qt::ISODate)), qPrintable(s.fim.addDays(-1).toString(Qt::ISODate)),
                    static_cast<long long>(l.medidas), static_cast<long long>(l.ch), static_cast<long long>(l.consumo),
                    static_cast<long long>(l.coletas));
    }
    FechaBanco();
    QFile::remove(arquivo);
    if (!QFile::rename(novo, arquivo))
        Falha(QStringLiteral("cannot keep %1").arg(arquivo));
    std::printf("%-7s %s (%.0f MiB)\n", qPrintable(nome), qPrintable(arquivo), MiB(arquivo));
    std::fflush(stdout);
    return arquivo;
}

void Copia(const QString& de, const QString& para)
{
    QFile::remove(para);
    if (!QFile::copy(de, para))
        Falha(QStringLiteral("cannot copy %1 to %2").arg(de, para));
    QFile::setPermissions(para, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // on disk before anything is timed: a copy of BIG leaves gigabytes for the kernel to
    // write back, which would fall on the operation timed next
    QFile f(para);
    if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
        Falha(QStringLiteral("cannot flush %1").arg(para));
}

// Removes a database copy and whatever a restore left beside it.
void Remove(const QString& arquivo)
{
    const QFileInfo i(arquivo);
    for (const QString& n : i.dir().entryList({i.fileName() + QLatin1Char('*')}, QDir::Files))
        QFile::remove(i.dir().filePath(n));
}

qint64 Conta(QSqlDatabase db, const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        FalhaBench(qPrintable(sql), q.lastError());
    return q.value(0).toLongLong();
}

QDateTime Meianoite(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// ---------------------------------------------------------------------------------------
// Driving the program as a user does
// ---------------------------------------------------------------------------------------

// The program's start-up inside this process, its prescribed waits not slept.
class AplicacaoBench : public Aplicacao
{
public:
    void aguarda(std::chrono::milliseconds) override {}
    void espera(std::chrono::milliseconds) override {}
};

void UsaBanco(const QString& arquivo)
{
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), QStringLiteral("SYSDBA"));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QString());
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), arquivo);
}

std::unique_ptr<AplicacaoBench> Abre(const QString& arquivo, double* ms = nullptr)
{
    UsaBanco(arquivo);
    modGeral::vgIniciado = false;
    QElapsedTimer t;
    t.start();
    auto a = std::make_unique<AplicacaoBench>();
    if (!a->inicia() || !a->principal() || !a->principal()->isVisible())
        Falha(QStringLiteral("the program did not start on %1").arg(arquivo));
    QCoreApplication::processEvents();
    if (ms)
        *ms = Ms(t);
    // the engine's sizing of the big tables, which the start leaves going on apart, ends
    // before an operation is timed (the start itself waited for it before)
    EsperaTabelasGrandes();
    return a;
}

void Fecha(std::unique_ptr<AplicacaoBench>& a)
{
    if (a->principal()) {
        FechaJanelas(a->principal());
        a->principal()->fechaPorCodigo();
    }
    QCoreApplication::processEvents();
    a.reset();
    FechaBanco();
}

void DefineMedidor(const Base& b)
{
    modGeral::vgCodEquip = kMedidor;
    modGeral::vgRefSel = escala::ModeloMedidor(kMedidor, b.site.medidores);
    modGeral::vgSerieSel = escala::SerieMedidor(kMedidor, b.site.medidores);
}

// The event loop's longest pause while a run lasts: a window that shows its progress
// answers all along.
class Vigia
{
public:
    Vigia()
    {
        QObject::connect(&t_, &QTimer::timeout, [this] { marca(); });
    }
    void inicia()
    {
        relogio_.start();
        ultimo_ = 0;
        maior_ = 0;
        t_.start(20);
    }
    double para()
    {
        marca();
        t_.stop();
        return double(maior_);
    }

private:
    void marca()
    {
        const qint64 agora = relogio_.elapsed();
        maior_ = std::max(maior_, agora - ultimo_);
        ultimo_ = agora;
    }
    QTimer t_;
    QElapsedTimer relogio_;
    qint64 ultimo_ = 0, maior_ = 0;
};

// ---------------------------------------------------------------------------------------
// The real program's start (as bench_app_arranque measures it)
// ---------------------------------------------------------------------------------------

// A home of the program's own on the benchmark's display, its database set.
struct Casa {
    QTemporaryDir pasta;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();

    Casa(const QString& tela, const QString& banco)
    {
        const QString raiz = pasta.path();
        amb.insert(QStringLiteral("HOME"), raiz);
        amb.insert(QStringLiteral("XDG_CONFIG_HOME"), raiz + QStringLiteral("/.config"));
        amb.insert(QStringLiteral("XDG_DATA_HOME"), raiz + QStringLiteral("/.local/share"));
        amb.insert(QStringLiteral("XDG_CACHE_HOME"), raiz + QStringLiteral("/.cache"));
        amb.insert(QStringLiteral("XDG_STATE_HOME"), raiz + QStringLiteral("/.local/state"));
        QDir().mkpath(raiz + QStringLiteral("/.run"));
        QFile::setPermissions(raiz + QStringLiteral("/.run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        amb.insert(QStringLiteral("XDG_RUNTIME_DIR"), raiz + QStringLiteral("/.run"));
        amb.insert(QStringLiteral("DISPLAY"), tela);
        amb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const char* v : {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QUELMAR_SOURCE_DIR"})
            amb.remove(QLatin1String(v));
        QSettings s(raiz + QStringLiteral("/.config/Quelmar/") + QFileInfo(ArquivoConfiguracao()).fileName(),
                    QSettings::IniFormat);
        s.setValue(QStringLiteral("Geral/AC_USER"), QStringLiteral("SYSDBA"));
        s.setValue(QStringLiteral("Geral/AC_SERVIDOR"), QString());
        s.setValue(QStringLiteral("Geral/AC_BANCO"), banco);
    }
};

// ms from exec to the main window mapped; the program then leaves as on a logout.
double PartidaReal(TelaX& tela, Casa& casa)
{
    QProcess programa;
    programa.setProcessEnvironment(casa.amb);
    const QString log = casa.pasta.filePath(QStringLiteral("programa.log"));
    programa.setStandardOutputFile(log);
    programa.setStandardErrorFile(log, QIODevice::Append);
    MorreComOBench(programa);
    QElapsedTimer relogio;
    relogio.start();
    programa.start(QStringLiteral(QUELMAR_PROGRAMA), {});
    qint64 visto = 0;
    if (!programa.waitForStarted(30000) || !tela.esperaMapeada(QStringLiteral("Quelmar - "), 600s, relogio, &visto)) {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "windows: %s\nprogram output:\n%s\n", qPrintable(tela.titulos().join(QStringLiteral(" | "))),
                     f.readAll().right(4000).constData());
        programa.kill();
        programa.waitForFinished(5000);
        Falha(QStringLiteral("the real program's main window never came up"));
    }
    ::kill(pid_t(programa.processId()), SIGTERM);
    if (!programa.waitForFinished(120000)) {
        programa.kill();
        programa.waitForFinished(5000);
    }
    tela.titulos();
    return visto / 1e6;
}

// ---------------------------------------------------------------------------------------
// The meter-month operations that change nothing, on the working copy
// ---------------------------------------------------------------------------------------

void Leituras(Base& b, Figuras& f, const QString& pasta, int volta, const Opcoes& o)
{
    double ms = 0;
    auto app = Abre(b.trabalho, &ms);
    f.soma(QStringLiteral("inicio.processo@") + b.chave, ms);
    Principal* p = app->principal();
    const QString serie = escala::SerieMedidor(kMedidor, b.site.medidores);
    QElapsedTimer t;

    if (o.roda(QStringLiteral("consulta.abre")) || o.roda(QStringLiteral("consulta.primeira"))
        || o.roda(QStringLiteral("consulta.ultima"))) {
        // the query window: opened on the meter (its whole stored period listed), then each
        // month through the filter, to its first and last page
        DefineMedidor(b);
        t.start();
        Menu(p, "mnuConMed");
        auto* consulta = JanelaMdi<JanelaConsulta>(p, "frmConMed");
        if (!consulta || !consulta->carregada() || consulta->codEquip() != kMedidor)
            Falha(QStringLiteral("the query window did not open on meter 1"));
        Pinta(consulta);
        f.soma(QStringLiteral("consulta.abre@") + b.chave, Ms(t));
        for (const Mes& m : b.meses) {
            consulta->DTPick[0]->setDate(m.primeiro);
            consulta->EdBox3->setText(QStringLiteral("00:00:00"));
            consulta->DTPick[1]->setDate(m.ultimo);
            consulta->EdBox4->setText(QStringLiteral("23:59:59"));
            t.restart();
            consulta->botExecutar->click();
            Pinta(consulta);
            f.soma(QStringLiteral("consulta.primeira.%1@%2").arg(m.chave, b.chave), Ms(t));
            Recordset& rs = consulta->registros();
            if (rs.Vazio() || rs.Valor(QStringLiteral("DATA")).toDateTime() != Meianoite(m.primeiro))
                Falha(QStringLiteral("the query's first row is not the month's first"));
            consulta->grade()->setFocus();
            t.restart();
            Menu(p, "mnuUltimo");
            Pinta(consulta);
            f.soma(QStringLiteral("consulta.ultima.%1@%2").arg(m.chave, b.chave), Ms(t));
            if (rs.Valor(QStringLiteral("DATA")).toDateTime() != Meianoite(m.ultimo).addSecs(86400 - 900))
                Falha(QStringLiteral("Último did not reach the month's last row (%1)")
                          .arg(rs.Valor(QStringLiteral("DATA")).toDateTime().toString(Qt::ISODate)));
        }
        FechaJanelas(p);
    }

    if (o.roda(QStringLiteral("grafico"))) {
        // the chart of the electrical measurements, each month
        Menu(p, "mnuGrafMed");
        auto* grafico = JanelaMdi<frmGrafMed>(p, "frmGrafMed");
        if (!grafico)
            Falha(QStringLiteral("no chart window"));
        int indice = -1;
        for (int i = 0; i < grafico->cbEquip->count(); ++i)
            if (grafico->cbEquip->itemData(i).toMap().value(QStringLiteral("codigo")).toInt() == kMedidor)
                indice = i;
        grafico->cbEquip->setCurrentIndex(indice);
        grafico->cbPer->setCurrentIndex(0);
        for (const Mes& m : b.meses) {
            grafico->DTPick[0]->setDate(m.primeiro);
            grafico->EdBox3->setText(QStringLiteral("00:00:00"));
            grafico->DTPick[1]->setDate(m.ultimo);
            grafico->EdBox4->setText(QStringLiteral("23:59:59"));
            t.restart();
            grafico->botExecutar->click();
            Pinta(grafico);
            f.soma(QStringLiteral("grafico.%1@%2").arg(m.chave, b.chave), Ms(t));
            if (grafico->grafico(1).qPontos() <= 0)
                Falha(QStringLiteral("the chart has no points"));
        }
        FechaJanelas(p);
    }

    if (o.roda(QStringLiteral("relatorio"))) {
        // the MED report of each month, to its preview
        for (const Mes& m : b.meses) {
            DefineMedidor(b);
            double msRel = -1;
            Quando(
                [] () -> QWidget* {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* r = qobject_cast<frmRelatorio*>(w); r && r->isVisible())
                            return r;
                    return nullptr;
                },
                [&](QWidget* w) {
                    auto* r = static_cast<frmRelatorio*>(w);
                    if (!r->cbEquip->currentText().startsWith(serie))
                        Falha(QStringLiteral("the report dialog is not on meter 1"));
                    r->DTPick0->setDate(m.primeiro);
                    r->DTPick1->setDate(m.ultimo);
                    r->EdBox2->setText(QStringLiteral("00:00:00"));
                    r->EdBox3->setText(QStringLiteral("23:59:59"));
                    QElapsedTimer tr;
                    tr.start();
                    r->botOK->click();
                    auto* previa = JanelaMdi<frmCRPreview>(p, "frmCRPreview");
                    if (!previa)
                        for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
                            if (auto* pv = qobject_cast<frmCRPreview*>(s->widget()))
                                previa = pv;
                    if (!previa)
                        Falha(QStringLiteral("the MED report showed no preview"));
                    Pinta(previa);
                    msRel = Ms(tr);
                });
            Menu(p, "mnuRelMed");
            f.soma(QStringLiteral("relatorio.%1@%2").arg(m.chave, b.chave), msRel);
            FechaJanelas(p);
        }
    }

    if (o.roda(QStringLiteral("transporte")) || o.roda(QStringLiteral("restauro.mes"))
        || o.roda(QStringLiteral("otimizar.restauro"))) {
        // the transport copy of each month of the meter
        for (const Mes& m : b.meses) {
            DefineMedidor(b);
            const QString destino = QDir(pasta).filePath(QStringLiteral("transporte-%1-%2-%3").arg(b.chave, m.chave).arg(volta));
            QDir(destino).removeRecursively();
            QDir().mkpath(destino);
            double msCopia = -1;
            Quando(Modal("frmArqWiz"), [&](QWidget* w) {
                auto* wz = static_cast<QWizard*>(w);
                Filho<QRadioButton>(wz, "opTipo1")->click();
                Filho<QCheckBox>(wz, "ckConfig")->setChecked(false);
                wz->next();
                auto* cb = Filho<QComboBox>(wz, "cbEquip");
                cb->setCurrentIndex(cb->findData(kMedidor));
                wz->next();
                Filho<QDateEdit>(wz, "dtInicio")->setDate(m.primeiro);
                Filho<QDateEdit>(wz, "dtFim")->setDate(m.ultimo);
                wz->next();
                Filho<QLineEdit>(wz, "edPasta")->setText(destino);
                QElapsedTimer tc;
                tc.start();
                wz->next();
                msCopia = Ms(tc);
                if (QAbstractButton* fim = wz->button(QWizard::FinishButton); fim && fim->isVisible())
                    fim->click();
                else
                    wz->reject();
            });
            Menu(p, "mnuArqTransp");
            const QStringList copias = QDir(destino).entryList(QDir::Files);
            if (copias.size() != 1)
                Falha(QStringLiteral("the transport copy made %1 files").arg(copias.size()));
            f.soma(QStringLiteral("transporte.%1@%2").arg(m.chave, b.chave), msCopia);
            if (m.chave == QLatin1String("U"))
                b.transporte = QDir(destino).filePath(copias.first());
        }
    }

    if (o.roda(QStringLiteral("recalculo"))) {
        // the meter's period recalculation, as after a delete or a collection
        t.restart();
        try {
            MarcaRecalculo(kMedidor);
            RecalcPeriodos();
        } catch (const ErroQuelmar& e) {
            Falha(e.descricao);
        }
        f.soma(QStringLiteral("recalculo@") + b.chave, Ms(t));
    }

    Fecha(app);

    // the engine's own index statistics (they change nothing the operations read)
    if (o.roda(QStringLiteral("estatisticas")) || o.roda(QStringLiteral("otimizar")))
        f.soma(QStringLiteral("estatisticas@") + b.chave,
               referencia::EstatisticasIndices(b.trabalho.toStdString()) * 1000);
}

// ---------------------------------------------------------------------------------------
// The operations that change the database, each on a fresh copy
// ---------------------------------------------------------------------------------------

// Serviço › Coleta de Registros with meter 1 on 127.0.0.1 holding a week after the data.
void ColetaSimulador(Base& b, Figuras& f, const QString& copia)
{
    Copia(b.cache, copia);
    escala::MedidorSimulado medidor(escala::ModeloMedidor(kMedidor, b.site.medidores),
                                    escala::SerieMedidor(kMedidor, b.site.medidores), Meianoite(b.site.fim),
                                    kRegistrosColeta);
    {
        QSqlDatabase db = ConectaBench(copia);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE EQUIP SET MEIO='T', IP='127.0.0.1', PORTA=?, ENDER=1 WHERE CODIGO=?"));
        q.addBindValue(int(medidor.porta()));
        q.addBindValue(kMedidor);
        if (!q.exec())
            FalhaBench("meter on TCP", q.lastError());
    }
    FechaBanco();
    auto app = Abre(copia);
    DefineMedidor(b);
    const escala::TemposColeta t = escala::ColetaPelaJanela(app->principal(), kMedidor);
    const qint64 novas = Conta(modData::vgConexao(), QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=? AND DATA>=?"),
                               {kMedidor, Meianoite(b.site.fim)});
    if (novas < kRegistrosColeta)
        Falha(QStringLiteral("the collection stored %1 rows of %2").arg(novas).arg(kRegistrosColeta));
    Fecha(app);
    Remove(copia);
    f.soma(QStringLiteral("coleta.janela@") + b.chave, t.janela);
    f.soma(QStringLiteral("coleta.pronta@") + b.chave, t.pronta);
    f.soma(QStringLiteral("coleta.registros@") + b.chave, t.registros);
    f.soma(QStringLiteral("coleta.fecha@") + b.chave, t.fecha);
}

// The month m of meter 1 deleted from the database file copia (its register rows of every
// table), as a site that lost it; the MEDIDAS rows deleted.
qint64 ApagaMes(const QString& copia, const Mes& m)
{
    qint64 apagadas = 0;
    {
        QSqlDatabase db = ConectaBench(copia);
        const QVariantList v{kMedidor, Meianoite(m.primeiro), Meianoite(m.ultimo.addDays(1))};
        apagadas = Conta(db, QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=? AND DATA>=? AND DATA<?"), v);
        for (const char* t : {"MEDIDAS", "CH", "MED_CONSUMO", "MOV_ED"}) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("DELETE FROM %1 WHERE COD_EQUIP=? AND DATA>=? AND DATA<?").arg(QLatin1String(t)));
            for (const QVariant& x : v)
                q.addBindValue(x);
            if (!q.exec())
                FalhaBench("delete the month", q.lastError());
        }
    }
    FechaBanco();
    return apagadas;
}

// The transport copy of the latest month restored after the month was deleted.
void RestauroMes(Base& b, Figuras& f, const QString& copia)
{
    const Mes& m = b.meses.first();
    Copia(b.cache, copia);
    const qint64 apagadas = ApagaMes(copia, m);
    auto app = Abre(copia);
    double ms = -1;
    Quando(Modal("frmResWiz"), [&](QWidget* w) {
        auto* wz = static_cast<QWizard*>(w);
        QCoreApplication::processEvents();
        Filho<QRadioButton>(wz, "opTipo1")->click();
        wz->next();
        Filho<QLineEdit>(wz, "edArquivo")->setText(b.transporte);
        QElapsedTimer t;
        t.start();
        wz->next();
        wz->next();
        if (QAbstractButton* fim = wz->button(QWizard::FinishButton); fim && fim->isVisible())
            fim->click();
        else
            Falha(QStringLiteral("the restore did not reach its end"));
        ms = Ms(t);
    });
    Menu(app->principal(), "mnuRestaura");
    const qint64 voltaram = Conta(modData::vgConexao(),
                                  QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=? AND DATA>=? AND DATA<?"),
                                  {kMedidor, Meianoite(m.primeiro), Meianoite(m.ultimo.addDays(1))});
    if (voltaram != apagadas)
        Falha(QStringLiteral("the restore brought back %1 rows of %2").arg(voltaram).arg(apagadas));
    Fecha(app);
    Remove(copia);
    f.soma(QStringLiteral("restauro.mes@") + b.chave, ms);
}

// The check a client's deletion makes, for a client with rows and one without.
void VerificaCliente(Base& b, Figuras& f, const QString& copia, const QString& usado)
{
    Copia(b.cache, copia);
    // in the running program, as the client register's delete asks it
    auto app = Abre(copia);
    bool comUso = false, semUso = true;
    {
        QSqlDatabase db = modData::vgConexao();
        QElapsedTimer t;
        t.start();
        comUso = Cadastro::ClienteEmUso(db, usado).value_or(false);
        f.soma(QStringLiteral("cliente.usado@") + b.chave, Ms(t));
        t.restart();
        semUso = Cadastro::ClienteEmUso(db, escala::ClienteSemUso()).value_or(true);
        f.soma(QStringLiteral("cliente.livre@") + b.chave, Ms(t));
    }
    Fecha(app);
    Remove(copia);
    if (semUso)
        Falha(QStringLiteral("the client without rows is said to be in use"));
    if (!comUso)
        std::printf("  (%s: client %s holds no rows here)\n", qPrintable(b.rotulo), qPrintable(usado));
}

// Arquivo › Otimizar Banco de Dados, answered Yes.
void Otimiza(Base& b, Figuras& f, const QString& copia)
{
    Copia(b.cache, copia);
    auto app = Abre(copia);
    QElapsedTimer t;
    t.start();
    Menu(app->principal(), "mnuForcaAdap");
    f.soma(QStringLiteral("otimizar@") + b.chave, Ms(t));
    bool concluido = false;
    for (const auto& m : dialogos->mostradas())
        concluido = concluido || m.texto == TextoRes(277);
    if (!concluido)
        Falha(QStringLiteral("Otimizar did not say it was done"));
    Fecha(app);
    Remove(copia);
}

// "Otimizar Banco de Dados" after a month's restore: the latest month of meter 1 deleted
// and its transport copy restored (the restore itself, untimed), then Otimizar timed as
// Otimiza times it. The goal: no dearer than Otimizar without the restore (the repairs of
// the restored rows are not left for it to make over the whole register tables).
void OtimizaAposRestauro(Base& b, Figuras& f, const QString& copia)
{
    const Mes& m = b.meses.first();
    Copia(b.cache, copia);
    const qint64 apagadas = ApagaMes(copia, m);
    auto app = Abre(copia);
    {
        modArquivo::Restauracao r(modData::vgConexao());
        if (!r.ExtraiCab(b.transporte, modArquivo::TipoArquivo::Transporte) || !r.Descompacta())
            Falha(QStringLiteral("the month's restore failed: %1").arg(r.erro()));
        if (r.resultado().value(QStringLiteral("MEDIDAS")).adicionadas != apagadas)
            Falha(QStringLiteral("the restore brought back %1 rows of %2")
                      .arg(r.resultado().value(QStringLiteral("MEDIDAS")).adicionadas)
                      .arg(apagadas));
    }
    dialogos->limpa();
    QElapsedTimer t;
    t.start();
    Menu(app->principal(), "mnuForcaAdap");
    f.soma(QStringLiteral("otimizar.restauro@") + b.chave, Ms(t));
    bool concluido = false;
    for (const auto& x : dialogos->mostradas())
        concluido = concluido || x.texto == TextoRes(277);
    if (!concluido)
        Falha(QStringLiteral("Otimizar did not say it was done"));
    Fecha(app);
    Remove(copia);
}

// The dead archive of every meter up to ultimoDia, copy and deletion.
void MortoTodos(const QString& origem, const QString& chave, const QDate& ultimoDia, Figuras& f, const QString& copia,
                const QString& pasta)
{
    Copia(origem, copia);
    const QString destino = QDir(pasta).filePath(QStringLiteral("morto-") + chave);
    QDir(destino).removeRecursively();
    QDir().mkpath(destino);
    auto app = Abre(copia);
    double msCopia = -1, msExclusao = -1;
    Quando(Modal("frmArqWiz"), [&](QWidget* w) {
        auto* wz = static_cast<QWizard*>(w);
        Filho<QRadioButton>(wz, "opTipo2")->click();
        Filho<QCheckBox>(wz, "ckConfig")->setChecked(false);
        wz->next();
        Filho<QCheckBox>(wz, "ckTdEquip")->setChecked(true);
        wz->next();
        Filho<QDateEdit>(wz, "dtFim")->setDate(ultimoDia);
        wz->next();
        Filho<QLineEdit>(wz, "edPasta")->setText(destino);
        QElapsedTimer t;
        t.start();
        wz->next();
        msCopia = Ms(t);
        wz->next();
        QAbstractButton* fim = wz->button(QWizard::FinishButton);
        if (!fim || !fim->isVisible())
            Falha(QStringLiteral("the dead archive did not reach its deletion"));
        t.restart();
        fim->click();
        msExclusao = Ms(t);
    });
    Menu(app->principal(), "mnuArqTransp");
    const qint64 ficaram = Conta(modData::vgConexao(), QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=? AND DATA<?"),
                                 {kMedidor, Meianoite(ultimoDia.addDays(1))});
    if (ficaram != 0 || QDir(destino).entryList(QDir::Files).size() != 1)
        Falha(QStringLiteral("the dead archive left %1 rows of meter 1").arg(ficaram));
    Fecha(app);
    Remove(copia);
    QDir(destino).removeRecursively();
    f.soma(chave, msCopia + msExclusao);
    f.soma(chave + QStringLiteral(".copia"), msCopia);
    f.soma(chave + QStringLiteral(".exclusao"), msExclusao);
}

// A backup through the archive wizard, then its restore through the restore wizard.
void BackupRestauro(Base& b, Figuras& f, const QString& copia, const QString& pasta)
{
    Copia(b.cache, copia);
    const QString destino = QDir(pasta).filePath(QStringLiteral("backup"));
    QDir(destino).removeRecursively();
    QDir().mkpath(destino);
    auto app = Abre(copia);
    Vigia vigia;
    Quando(Modal("frmArqWiz"), [&](QWidget* w) {
        auto* wz = static_cast<QWizard*>(w);
        Filho<QRadioButton>(wz, "opTipo0")->click();
        Filho<QCheckBox>(wz, "ckConfig")->setChecked(false);
        wz->next();
        Filho<QLineEdit>(wz, "edPasta")->setText(destino);
        QElapsedTimer t;
        t.start();
        vigia.inicia();
        wz->next();
        f.soma(QStringLiteral("backup.pausa"), vigia.para());
        f.soma(QStringLiteral("backup"), Ms(t));
        if (QAbstractButton* fim = wz->button(QWizard::FinishButton); fim && fim->isVisible())
            fim->click();
        else
            wz->reject();
    });
    Menu(app->principal(), "mnuArqTransp");
    const QStringList feitos = QDir(destino).entryList(QDir::Files);
    if (feitos.size() != 1)
        Falha(QStringLiteral("the backup made %1 files").arg(feitos.size()));
    const QString cabine = QDir(destino).filePath(feitos.first());
    Quando(Modal("frmResWiz"), [&](QWidget* w) {
        auto* wz = static_cast<QWizard*>(w);
        QCoreApplication::processEvents();
        Filho<QRadioButton>(wz, "opTipo0")->click();
        wz->next();
        Filho<QLineEdit>(wz, "edArquivo")->setText(cabine);
        wz->next();
        QElapsedTimer t;
        t.start();
        vigia.inicia();
        wz->next();
        f.soma(QStringLiteral("backup.restauro.pausa"), vigia.para());
        f.soma(QStringLiteral("backup.restauro"), Ms(t));
        if (QAbstractButton* fim = wz->button(QWizard::FinishButton); fim && fim->isVisible())
            fim->click();
        else
            Falha(QStringLiteral("the backup's restore did not reach its end"));
    });
    Menu(app->principal(), "mnuRestaura");
    Espera([] { return modGeral::vgBancoAberto && modGeral::vgIniciado; }, 600000);
    const qint64 linhas = Conta(modData::vgConexao(), QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=?"),
                                {kMedidor});
    if (linhas == 0)
        Falha(QStringLiteral("the restored database has no rows of meter 1"));
    if (app)
        Fecha(app);
    Remove(copia);
    QDir(destino).removeRecursively();

    // the engine alone, from the working copy
    const QString fbk = QDir(pasta).filePath(QStringLiteral("referencia.fbk"));
    const QString novo = QDir(pasta).filePath(QStringLiteral("referencia.fdb"));
    QFile::remove(novo);
    const referencia::CopiaMotor r = referencia::BackupERestauro(b.trabalho.toStdString(), fbk.toStdString(), novo.toStdString());
    f.soma(QStringLiteral("ref.backup"), r.backup * 1000);
    f.soma(QStringLiteral("ref.restauro"), r.restauro * 1000);
    QFile::remove(fbk);
    QFile::remove(novo);
}

// ---------------------------------------------------------------------------------------
// The report
// ---------------------------------------------------------------------------------------

struct Veredito {
    int passou = 0, falhou = 0;
    QStringList falhas;
    const char* conta(bool ok, const QString& oque)
    {
        (ok ? passou : falhou)++;
        if (!ok)
            falhas << oque;
        return ok ? "PASS" : "FAIL";
    }
};

void LinhaRazao(Veredito& v, const Figuras& f, const QString& rotulo, const QString& pequeno, const QString& grande,
                double limite)
{
    if (!f.tem(pequeno) || !f.tem(grande))
        return;
    const double p = f.mediana(pequeno), g = f.mediana(grande);
    const double razao = g / std::max(p, 0.01);
    std::printf("  %-58s %10.1f %10.1f %7.2f  <= %.1f %s\n", qPrintable(rotulo), p, g, razao, limite,
                v.conta(razao <= limite, rotulo));
}

// The file out of the system's cache, as after a reboot (its pages were written: clean
// pages are dropped). False when the kernel refuses.
bool ForaDoCache(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return ::posix_fadvise(f.handle(), 0, 0, POSIX_FADV_DONTNEED) == 0;
}

// The engine's sizing of the big tables at the start, with the database file out of the
// system's cache: what the start waits for now (ConheceTabelasGrandes returns, the sizing
// goes on apart: tamanhos.espera), how long the sizing takes apart (tamanhos.apart), and
// what the start waited before, the same statements compiled on its own connection
// (tamanhos.antes), each on a fresh attachment of its own process's first opening of the
// file.
void TamanhosNaPartida(Base& b, Figuras& f, const QString& copia)
{
    Copia(b.cache, copia);
    for (const bool apart : {true, false}) {
        FechaBanco();
        if (!ForaDoCache(copia))
            Falha(QStringLiteral("cannot drop %1 from the system's cache").arg(copia));
        QSqlDatabase db = ConectaBench(copia);
        QElapsedTimer t;
        t.start();
        if (apart) {
            ConheceTabelasGrandes(db);
            f.soma(QStringLiteral("tamanhos.espera@") + b.chave, Ms(t));
            EsperaTabelasGrandes();
            f.soma(QStringLiteral("tamanhos.apart@") + b.chave, Ms(t));
        } else {
            for (const char* tabela : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "COLETAS"}) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT FIRST 1 1 FROM ") + QLatin1String(tabela));
            }
            f.soma(QStringLiteral("tamanhos.antes@") + b.chave, Ms(t));
        }
    }
    FechaBanco();
    Remove(copia);
}

// The goals of the costs that used to grow with the site: Otimizar after a restore
// within 1.3× Otimizar alone, the dead archive's deletion within its copy's time.
void MetasDoSite(Veredito& v, const Figuras& f)
{
    for (const char* b : {"P", "G"})
        LinhaRazao(v, f, QStringLiteral("Otimizar after a month's restore, %1 (Otimizar alone: ref.)").arg(QLatin1String(b)),
                   QStringLiteral("otimizar@") + QLatin1String(b), QStringLiteral("otimizar.restauro@") + QLatin1String(b),
                   1.3);
    if (f.tem(QStringLiteral("tamanhos.espera@G"))) {
        // a thread's start, some tenths of a millisecond, is no ratio: a millisecond more is let through
        const double p = f.mediana(QStringLiteral("tamanhos.espera@P")), g = f.mediana(QStringLiteral("tamanhos.espera@G"));
        const double limite = 1.3 * p + 1.0;
        std::printf("  %-58s %10.1f %10.1f %7.2f  <= 1.3 SMALL + 1 ms %s\n",
                    "the start's wait for the tables' sizing, file not cached", p, g, g / std::max(p, 0.01),
                    v.conta(g <= limite, QStringLiteral("the start's wait for the sizing")));
        std::printf("    (the sizing apart: SMALL %.1f ms, BIG %.1f ms; on the start's connection, as it was: SMALL "
                    "%.1f ms, BIG %.1f ms)\n",
                    f.mediana(QStringLiteral("tamanhos.apart@P")), f.mediana(QStringLiteral("tamanhos.apart@G")),
                    f.mediana(QStringLiteral("tamanhos.antes@P")), f.mediana(QStringLiteral("tamanhos.antes@G")));
    }
    LinhaRazao(v, f, QStringLiteral("dead archive, oldest month: deletion (its copy: ref.)"),
               QStringLiteral("morto.mes@G.copia"), QStringLiteral("morto.mes@G.exclusao"), 1.0);
    LinhaRazao(v, f, QStringLiteral("dead archive, first week: deletion (its copy: ref.)"),
               QStringLiteral("morto.semana@G.copia"), QStringLiteral("morto.semana@G.exclusao"), 1.0);
}

void Relatorio(const Figuras& f, const QList<Base*>& bases, int voltas, const Opcoes& o)
{
    Veredito v;
    const QString P = QStringLiteral("@P"), G = QStringLiteral("@G");
    std::printf("\nFIGURES, median of %d rounds, ms (they swing with the machine's load, printed around the rounds)\n",
                voltas);
    std::printf("\nOne meter-month: the small database (2 meters x 1 month) against the site (%d meters x %d months)\n",
                o.medidores, o.meses);
    std::printf("  %-58s %10s %10s %7s  %s\n", "operation", "SMALL", "BIG", "BIG/SM", "goal");
    struct Op {
        const char* chave;
        const char* rotulo;
        bool porMes;
    };
    const Op ops[] = {
        {"partida", "start to the main window (the real program)", false},
        {"coleta.janela", "collection window up, its list filled", false},
        {"coleta.pronta", "collection window: meter chosen to ready to collect", false},
        {"coleta.registros", "collection of 672 records from the simulator", false},
        {"coleta.fecha", "collection window closed (periods recalculated)", false},
        {"consulta.abre", "query window opened (the meter's stored period)", false},
        {"consulta.primeira", "query window, the month's first page", true},
        {"consulta.ultima", "query window, the month's last page (Ultimo)", true},
        {"grafico", "chart of the month (Medidas Eletricas)", true},
        {"relatorio", "MED report of the month to its preview", true},
        {"transporte", "transport copy of the month", true},
        {"restauro.mes", "restore of the month (its transport copy)", false},
        {"recalculo", "period recalculation of the meter", false},
    };
    for (const Op& op : ops) {
        const QString k = QLatin1String(op.chave);
        if (!op.porMes) {
            LinhaRazao(v, f, QLatin1String(op.rotulo), k + P, k + G, 1.3);
            continue;
        }
        LinhaRazao(v, f, QLatin1String(op.rotulo) + QStringLiteral(", latest"), k + QStringLiteral(".U") + P,
                   k + QStringLiteral(".U") + G, 1.3);
        LinhaRazao(v, f, QLatin1String(op.rotulo) + QStringLiteral(", oldest"), k + QStringLiteral(".U") + P,
                   k + QStringLiteral(".A") + G, 1.3);
    }
    if (f.tem(QStringLiteral("inicio.processo") + G))
        std::printf("  (not a goal) the program's start-up inside this process: SMALL %.0f ms, BIG %.0f ms\n",
                    f.mediana(QStringLiteral("inicio.processo") + P), f.mediana(QStringLiteral("inicio.processo") + G));

    std::printf("\nThe whole site\n");
    std::printf("  %-58s %10s %10s %7s  %s\n", "operation", "reference", "BIG", "ratio", "goal");
    LinhaRazao(v, f, QStringLiteral("dead archive, oldest month of every meter"), QStringLiteral("morto.mes@M"),
               QStringLiteral("morto.mes@G"), 1.3);
    if (f.tem(QStringLiteral("morto.mes@G")))
        std::printf("    (reference: a database of only those rows; copy %.0f / %.0f ms, deletion %.0f / %.0f ms)\n",
                    f.mediana(QStringLiteral("morto.mes@M.copia")), f.mediana(QStringLiteral("morto.mes@G.copia")),
                    f.mediana(QStringLiteral("morto.mes@M.exclusao")), f.mediana(QStringLiteral("morto.mes@G.exclusao")));
    LinhaRazao(v, f, QStringLiteral("dead archive, first week of every meter"), QStringLiteral("morto.semana@S"),
               QStringLiteral("morto.semana@G"), 1.3);
    if (f.tem(QStringLiteral("morto.semana@G")))
        std::printf("    (reference: a database of only those rows; copy %.0f / %.0f ms, deletion %.0f / %.0f ms)\n",
                    f.mediana(QStringLiteral("morto.semana@S.copia")), f.mediana(QStringLiteral("morto.semana@G.copia")),
                    f.mediana(QStringLiteral("morto.semana@S.exclusao")),
                    f.mediana(QStringLiteral("morto.semana@G.exclusao")));
    LinhaRazao(v, f, QStringLiteral("client delete check, a client with rows (SMALL: ref.)"),
               QStringLiteral("cliente.usado") + P, QStringLiteral("cliente.usado") + G, 1.3);
    LinhaRazao(v, f, QStringLiteral("client delete check, a client without rows (SMALL: ref.)"),
               QStringLiteral("cliente.livre") + P, QStringLiteral("cliente.livre") + G, 1.3);
    if (f.tem(QStringLiteral("otimizar") + G)) {
        const double s = f.mediana(QStringLiteral("otimizar") + P), g = f.mediana(QStringLiteral("otimizar") + G);
        const double e = f.mediana(QStringLiteral("estatisticas") + G);
        const double limite = 1.5 * s + e;
        std::printf("  %-58s %10.1f %10.1f %7.2f  <= 1.5 SMALL + stats %s\n", "Otimizar Banco de Dados (SMALL: ref.)", s, g,
                    g / std::max(limite, 0.01), v.conta(g <= limite, QStringLiteral("Otimizar")));
        std::printf("    (the engine's SET STATISTICS INDEX on every index: SMALL %.0f ms, BIG %.0f ms; bound %.0f ms)\n",
                    f.mediana(QStringLiteral("estatisticas") + P), e, limite);
    }
    MetasDoSite(v, f);
    if (f.tem(QStringLiteral("backup"))) {
        LinhaRazao(v, f, QStringLiteral("backup through the wizard (engine's own backup: ref.)"), QStringLiteral("ref.backup"),
                   QStringLiteral("backup"), 1.3);
        LinhaRazao(v, f, QStringLiteral("its restore through the wizard (engine's own: ref.)"), QStringLiteral("ref.restauro"),
                   QStringLiteral("backup.restauro"), 1.3);
        for (const auto& [chave, rotulo] : {std::pair{"backup.pausa", "the window's longest pause during the backup"},
                                            std::pair{"backup.restauro.pausa", "the window's longest pause during its restore"}}) {
            const double p = f.mediana(QLatin1String(chave));
            std::printf("  %-58s %10s %10.0f %7s  <= 100 ms %s\n", rotulo, "", p, "", v.conta(p <= 100, QLatin1String(rotulo)));
        }
    }

    std::printf("\nEvery round (ms):\n");
    const QStringList chaves{QStringLiteral("partida"), QStringLiteral("coleta.janela"), QStringLiteral("coleta.pronta"),
                             QStringLiteral("coleta.registros"), QStringLiteral("coleta.fecha"), QStringLiteral("consulta.abre"),
                             QStringLiteral("consulta.primeira.U"), QStringLiteral("consulta.primeira.A"),
                             QStringLiteral("consulta.ultima.U"), QStringLiteral("consulta.ultima.A"),
                             QStringLiteral("grafico.U"), QStringLiteral("grafico.A"), QStringLiteral("relatorio.U"),
                             QStringLiteral("relatorio.A"), QStringLiteral("transporte.U"), QStringLiteral("transporte.A"),
                             QStringLiteral("restauro.mes"), QStringLiteral("recalculo"), QStringLiteral("cliente.usado"),
                             QStringLiteral("cliente.livre"), QStringLiteral("otimizar"), QStringLiteral("estatisticas"),
                             QStringLiteral("inicio.processo")};
    for (const QString& k : chaves)
        for (const Base* b : bases)
            if (f.tem(k + QLatin1Char('@') + b->chave))
                std::printf("  %-24s %-7s %s\n", qPrintable(k), qPrintable(b->rotulo),
                            qPrintable(f.rodadas(k + QLatin1Char('@') + b->chave)));
    for (const QString& k : {QStringLiteral("morto.mes@G"), QStringLiteral("morto.mes@M"), QStringLiteral("morto.semana@G"),
                             QStringLiteral("morto.semana@S"), QStringLiteral("backup"), QStringLiteral("backup.restauro"),
                             QStringLiteral("ref.backup"), QStringLiteral("ref.restauro")})
        if (f.tem(k))
            std::printf("  %-32s %s\n", qPrintable(k), qPrintable(f.rodadas(k)));
    std::printf("\ngoals: %d PASS, %d FAIL\n", v.passou, v.falhou);
    for (const QString& x : v.falhas)
        std::printf("  FAIL: %s\n", qPrintable(x));
}

}  // namespace

int main(int argc, char** argv)
{
    // as the program starts; --alocador-padrao leaves the C library's allocator as it is,
    // to measure what the setting changes
    bool padrao = false;
    for (int i = 1; i < argc; ++i)
        padrao = padrao || std::strcmp(argv[i], "--alocador-padrao") == 0;
    if (!padrao)
        Alocador::ajusta();
    DefineFusoHorario();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setOrganizationName(QStringLiteral("Quelmar"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setQuitOnLastWindowClosed(false);
    // the cache folder is read before the benchmark's own folders replace the user's
    const Opcoes o = LeOpcoes(app.arguments());
    AmbienteBench ambiente;
    dialogos = &ambiente.dialogos();
    dialogos->defineSemRoteiro(Dialogos::Sim);
    CarregaTextos(ArquivosDeTexto());
    modGeral::vgLingua = 0;
    auto link = std::make_shared<ContextoLink>();
    RegistraJanelasDosSubsistemas(link);
    CargaDaMaquina("at the start");

    // ---- the databases ----
    if (!QDir().mkpath(o.cache))
        Falha(QStringLiteral("cannot make the cache folder %1").arg(o.cache));
    const QDate inicio = kFim.addMonths(-o.meses);
    Base pequeno{QStringLiteral("P"), QStringLiteral("SMALL"), {2, kFim.addMonths(-1), kFim}, {}, {}, {}, {}, {}};
    Base grande{QStringLiteral("G"), QStringLiteral("BIG"), {o.medidores, inicio, kFim}, {}, {}, {}, {}, {}};
    const escala::Site soMes{o.medidores, inicio, inicio.addMonths(1)};
    const escala::Site soSemana{o.medidores, inicio, inicio.addDays(7)};
    std::printf("cache folder %s\n", qPrintable(o.cache));
    pequeno.cache = PreparaCache(o.cache, QStringLiteral("SMALL"), pequeno.site, o.refaz);
    grande.cache = PreparaCache(o.cache, QStringLiteral("BIG"), grande.site, o.refaz);
    const QString mes = o.roda(QStringLiteral("morto.mes")) ? PreparaCache(o.cache, QStringLiteral("MONTH"), soMes, o.refaz)
                                                            : QString();
    const QString semana = o.roda(QStringLiteral("morto.semana"))
                               ? PreparaCache(o.cache, QStringLiteral("WEEK"), soSemana, o.refaz)
                               : QString();
    const Mes ultimo{QStringLiteral("U"), kFim.addMonths(-1), kFim.addDays(-1)};
    pequeno.meses = {ultimo};
    grande.meses = {ultimo};
    if (o.meses > 1)
        grande.meses << Mes{QStringLiteral("A"), inicio, inicio.addMonths(1).addDays(-1)};
    // the client of the small database's portable meter in its first week
    const QString clienteUsado = escala::ClienteDaSemana(2, pequeno.site.inicio);

    // the copies the rounds work on, beside the cache (the same disk), gone however the
    // run ends; a folder left by a run that was killed goes now
    for (const QString& n : QDir(o.cache).entryList({QStringLiteral("trabalho-*")}, QDir::Dirs))
        if (!QFileInfo::exists(QStringLiteral("/proc/") + n.mid(9)))
            QDir(QDir(o.cache).filePath(n)).removeRecursively();
    static QString pasta;
    pasta = QDir(o.cache).filePath(QStringLiteral("trabalho-%1").arg(QCoreApplication::applicationPid()));
    if (!QDir().mkpath(pasta))
        Falha(QStringLiteral("no working folder in %1").arg(o.cache));
    std::atexit([] { QDir(pasta).removeRecursively(); });
    const QString fresca = QDir(pasta).filePath(QStringLiteral("fresca.fdb"));
    for (Base* b : {&pequeno, &grande}) {
        b->trabalho = QDir(pasta).filePath(QStringLiteral("trabalho-%1.fdb").arg(b->chave));
        b->partida = QDir(pasta).filePath(QStringLiteral("partida-%1.fdb").arg(b->chave));
        Copia(b->cache, b->trabalho);
        if (o.roda(QStringLiteral("partida")))
            Copia(b->cache, b->partida);
    }

    std::unique_ptr<TelaX> tela;
    std::unique_ptr<Casa> casaPequeno, casaGrande;
    if (o.roda(QStringLiteral("partida")))
        tela = std::make_unique<TelaX>();
    if (!tela) {
        std::printf("the real program's start is not measured: not among --so\n");
    } else if (tela->ok()) {
        casaPequeno = std::make_unique<Casa>(tela->nome(), pequeno.partida);
        casaGrande = std::make_unique<Casa>(tela->nome(), grande.partida);
        // the first start in each home is not counted
        const double p1 = PartidaReal(*tela, *casaPequeno), g1 = PartidaReal(*tela, *casaGrande);
        std::printf("first start of the real program in its home: SMALL %.0f ms, BIG %.0f ms (not counted)\n", p1, g1);
    } else {
        std::printf("the real program's start is not measured: %s\n", qPrintable(tela->erro()));
    }

    // one pass of the operations that change nothing, not counted: the first opening of
    // each window in the process loads what later ones find loaded
    {
        Figuras aquecimento;
        for (Base* b : {&pequeno, &grande})
            Leituras(*b, aquecimento, pasta, -1, o);
    }
    Figuras f;
    for (int volta = 0; volta < o.voltas; ++volta) {
        // the order turns every round, so that the machine's drift falls on both alike
        const QList<Base*> ordem = volta % 2 == 0 ? QList<Base*>{&pequeno, &grande} : QList<Base*>{&grande, &pequeno};
        QElapsedTimer tv;
        tv.start();
        std::printf("round %d of %d...\n", volta + 1, o.voltas);
        std::fflush(stdout);
        if (tela && tela->ok())
            for (Base* b : ordem)
                f.soma(QStringLiteral("partida@") + b->chave, PartidaReal(*tela, b == &pequeno ? *casaPequeno : *casaGrande));
        for (Base* b : ordem)
            Leituras(*b, f, pasta, volta, o);
        for (Base* b : ordem)
            if (o.roda(QStringLiteral("coleta")))
                ColetaSimulador(*b, f, fresca);
        for (Base* b : ordem)
            if (o.roda(QStringLiteral("restauro.mes")))
                RestauroMes(*b, f, fresca);
        for (Base* b : ordem)
            if (o.roda(QStringLiteral("cliente")))
                VerificaCliente(*b, f, fresca, clienteUsado);
        for (Base* b : ordem)
            if (o.roda(QStringLiteral("otimizar")))
                Otimiza(*b, f, fresca);
        for (Base* b : ordem)
            if (o.roda(QStringLiteral("otimizar.restauro")))
                OtimizaAposRestauro(*b, f, fresca);
        for (Base* b : ordem)
            if (o.roda(QStringLiteral("tamanhos")))
                TamanhosNaPartida(*b, f, fresca);
        // the whole site, each beside a database of only the rows it archives
        const bool siteAntes = volta % 2 == 0;
        for (int k = 0; k < 2 && o.roda(QStringLiteral("morto.mes")); ++k) {
            if ((k == 0) == siteAntes)
                MortoTodos(grande.cache, QStringLiteral("morto.mes@G"), soMes.fim.addDays(-1), f, fresca, pasta);
            else
                MortoTodos(mes, QStringLiteral("morto.mes@M"), soMes.fim.addDays(-1), f, fresca, pasta);
        }
        for (int k = 0; k < 2 && o.roda(QStringLiteral("morto.semana")); ++k) {
            if ((k == 0) == siteAntes)
                MortoTodos(grande.cache, QStringLiteral("morto.semana@G"), soSemana.fim.addDays(-1), f, fresca, pasta);
            else
                MortoTodos(semana, QStringLiteral("morto.semana@S"), soSemana.fim.addDays(-1), f, fresca, pasta);
        }
        if (o.roda(QStringLiteral("backup")))
            BackupRestauro(grande, f, fresca, pasta);
        std::printf("round %d done in %.0f s\n", volta + 1, Ms(tv) / 1000);
        CargaDaMaquina("after the round");
    }
    Relatorio(f, {&pequeno, &grande}, o.voltas, o);
    CargaDaMaquina("at the end");
    return 0;
}
