// A logout, kill or Ctrl+C ends the program through its closing path once the embedded
// database is open: the Firebird client, which takes SIGINT and SIGTERM on its first
// attach, must neither swallow the signal nor shut its engine down under the program.
#include "ArranqueTeste.h"
#include "Filhos.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "ConfigTeste.h"
#include "ExecucaoPropria.h"
#include "shell/Globais.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <dlfcn.h>

namespace {

const QString kFormatoDtEnd = QStringLiteral("dd/MM/yyyy hh:mm:ss");

// Whether process pid holds the file open (the database attached).
bool TemArquivoAberto(qint64 pid, const QString& arquivo)
{
    const QString alvo = QFileInfo(arquivo).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& f : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (f.symLinkTarget() == alvo)
            return true;
    return false;
}

// The database the program used opens cleanly afterwards and can be read.
void ConfereBancoReabre(BancoTeste& banco)
{
    ASSERT_TRUE(banco.abre());
    QSqlQuery q(banco.db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM O_T2_VERSAO"))) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_GE(q.value(0).toInt(), 1);
}

// A home of its own for one run of the program, on a private copy of the test database.
struct CasaPrograma {
    QTemporaryDir pasta;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    QString config;

    explicit CasaPrograma(const QString& banco, const QString& plataforma = QStringLiteral("offscreen"))
    {
        const QString raiz = pasta.path();
        amb.insert(QStringLiteral("HOME"), raiz);
        amb.insert(QStringLiteral("XDG_CONFIG_HOME"), raiz + QStringLiteral("/.config"));
        amb.insert(QStringLiteral("XDG_DATA_HOME"), raiz + QStringLiteral("/.local/share"));
        amb.insert(QStringLiteral("XDG_CACHE_HOME"), raiz + QStringLiteral("/.cache"));
        amb.insert(QStringLiteral("XDG_STATE_HOME"), raiz + QStringLiteral("/.local/state"));
        amb.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
        amb.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        config = raiz + QStringLiteral("/.config/Quelmar/") + QFileInfo(ArquivoConfiguracao()).fileName();
        grava(QStringLiteral("Geral/AC_USER"), QStringLiteral("SYSDBA"));
        grava(QStringLiteral("Geral/AC_SERVIDOR"), QString());
        grava(QStringLiteral("Geral/AC_BANCO"), banco);
    }
    void grava(const QString& chave, const QString& valor)
    {
        QSettings s(config, QSettings::IniFormat);
        s.setValue(chave, valor);
    }
    // The error log of the run (the program's name, "-Erro.txt", in its data folder).
    QString logErros() const
    {
        QFile f(pasta.path() + QStringLiteral("/.local/share/Quelmar/Quelmar-Erro.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    void inicia(QProcess& programa) const
    {
        programa.setProcessEnvironment(amb);
        programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        programa.setStandardOutputFile(QProcess::nullDevice());
        MorreComOTeste(programa);
        programa.start(QStringLiteral(QUELMAR_PROGRAMA), {});
    }
};

// Sends the signal and waits for the end: how long it took, or -1 when it did not end
// (the program is then killed).
qint64 SinalizaEAguarda(QProcess& programa, int sinal, int vezes = 1)
{
    const qint64 pid = programa.processId();
    for (int i = 0; i < vezes; ++i) {
        if (::kill(pid_t(pid), sinal) != 0)
            return -1;
        QThread::msleep(30);
    }
    QElapsedTimer t;
    t.start();
    const bool terminou = programa.waitForFinished(30000);
    const qint64 levou = t.elapsed();
    if (!terminou) {
        programa.kill();
        programa.waitForFinished(5000);
        return -1;
    }
    return levou;
}

struct CasoSinal {
    const char* nome;
    int sinal;
    int vezes;        // a second signal arrives while the first is being handled
    int esperaMs;     // after the database is attached; 0: during start-up
    bool autoColeta = false;  // the automatic collection opens with the program
};

void PrintTo(const CasoSinal& c, std::ostream* os) { *os << c.nome; }

class SinalNoPrograma : public ::testing::TestWithParam<CasoSinal> {};

// The real program, started in a home of its own on a private copy of the test database.
TEST_P(SinalNoPrograma, FechaPeloCaminhoNormal)
{
    const CasoSinal& c = GetParam();
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    banco.fecha();

    CasaPrograma casa(banco.caminho());
    ASSERT_TRUE(casa.pasta.isValid());
    if (c.autoColeta)
        casa.grava(QStringLiteral("Geral/AutoColStartP"), QStringLiteral("1"));
    const QString config = casa.config;

    QProcess programa;
    const QDateTime inicio = QDateTime::currentDateTime().addSecs(-1);
    casa.inicia(programa);
    ASSERT_TRUE(programa.waitForStarted(10000));
    const qint64 pid = programa.processId();

    QElapsedTimer t;
    t.start();
    // the poll's own sighting decides: a second look, a moment later in start-up, once
    // missed the file the poll had just seen open
    bool anexou = false;
    while (!(anexou = TemArquivoAberto(pid, banco.caminho())) && programa.state() == QProcess::Running
           && t.elapsed() < 60000)
        QThread::msleep(20);
    // when the program ended on its own, how it ended and what it logged tell why
    ASSERT_TRUE(anexou)
        << "the program never attached its database; running: " << (programa.state() == QProcess::Running)
        << ", exit code " << programa.exitCode() << (programa.exitStatus() == QProcess::CrashExit ? " (crash)" : "")
        << ", after " << t.elapsed() << " ms; error log: " << casa.logErros().toStdString();
    if (c.esperaMs > 0)
        QThread::msleep(c.esperaMs);

    const qint64 levou = SinalizaEAguarda(programa, c.sinal, c.vezes);
    ASSERT_GE(levou, 0) << "the program did not end after the signal";
    std::cout << "[ closing after the signal: " << levou << " ms ]" << std::endl;
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);
    // Ten seconds is the goal (about five here on an idle machine); the bound is generous
    // for a loaded one.
    EXPECT_LT(levou, 20000);
    EXPECT_EQ(casa.logErros(), QString());

    // The closing path ran: end time and layout saved, database closed.
    QSettings s(config, QSettings::IniFormat);
    const QDateTime fim = QDateTime::fromString(s.value(QStringLiteral("Controle/DtEnd")).toString(), kFormatoDtEnd);
    ASSERT_TRUE(fim.isValid()) << "no end time saved";
    EXPECT_GE(fim, inicio);
    EXPECT_LE(fim, QDateTime::currentDateTime().addSecs(1));
    EXPECT_TRUE(s.contains(QStringLiteral("Window/1State"))) << "no layout saved";
    ConfereBancoReabre(banco);
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinalNoPrograma,
                         ::testing::Values(CasoSinal{"sigterm", SIGTERM, 1, 1500},
                                           CasoSinal{"sigint", SIGINT, 1, 1500},
                                           CasoSinal{"sighup", SIGHUP, 1, 1500},
                                           CasoSinal{"sigterm_duas_vezes", SIGTERM, 2, 1500},
                                           CasoSinal{"sigterm_durante_arranque", SIGTERM, 1, 0},
                                           // a fresh home with the automatic collection opening at start
                                           CasoSinal{"sigterm_coleta_automatica", SIGTERM, 1, 2500, true},
                                           CasoSinal{"sighup_coleta_automatica", SIGHUP, 1, 2500, true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A modal dialog open when the signal comes (the settings dialog here) is dismissed as
// its Cancel would, and the program then closes as it does for the session ending.
TEST(SinalComModal, DispensaDialogoEFecha)
{
    // The signal ends this run: the case plays it in a run of its own.
    EmExecucaoPropria([&] {
        ProgramaNoBancoTeste programa;
        ASSERT_NO_FATAL_FAILURE(programa.prepara());
        ApagaConfigTeste(QStringLiteral("Controle"), QStringLiteral("DtEnd"));

        Aplicacao a;
        a.atendeSinais();
        ASSERT_TRUE(a.inicia());
        Principal* p = a.principal();
        ASSERT_NE(p, nullptr);
        bool descarregada = false;
        QObject::connect(p, &Principal::descarregada, [&] { descarregada = true; });

        QWidget* modal = nullptr;
        // The timers end with this case: run after it, the last resort would hide a dialog of
        // whichever case the binary runs 20 s later.
        QObject doCaso;
        QTimer::singleShot(300, &doCaso, [&] {
            modal = QApplication::activeModalWidget();
            ::raise(SIGTERM);
        });
        // Without the closing path the dialog would stay up for ever: a last resort ends it.
        QTimer::singleShot(20000, &doCaso, [] {
            if (QWidget* m = QApplication::activeModalWidget())
                m->hide();
        });
        QElapsedTimer t;
        t.start();
        p->acao(QStringLiteral("mnuOpcoes"))->trigger();
        EXPECT_NE(modal, nullptr) << "the settings dialog was not open when the signal came";
        EXPECT_LT(t.elapsed(), 5000);
        // The closing runs from the main loop once nothing is nested in it: an event loop
        // stands for the program's here.
        {
            QEventLoop laco;
            QObject::connect(p, &Principal::descarregada, &laco, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(10000, &laco, &QEventLoop::quit);
            if (!descarregada)
                laco.exec();
        }
        EXPECT_TRUE(descarregada);
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_FALSE(p->isVisible());
        EXPECT_FALSE(modGeral::vgBancoAberto);
        EXPECT_TRUE(QDateTime::fromString(LeConfig(QStringLiteral("Controle"), QStringLiteral("DtEnd")), kFormatoDtEnd).isValid());
        ConfereBancoReabre(programa.banco);
    });
}

// An X server of the test's own (Xvfb on the first free display), for the cases that
// type into the program's windows and need its message boxes on screen.
class ServidorX {
public:
    ServidorX()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        MorreComOTeste(xvfb_);
        xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("1600x1000x24")});
        QElapsedTimer t;
        t.start();
        QByteArray saida;
        while (t.elapsed() < 20000 && xvfb_.state() != QProcess::NotRunning && !saida.contains('\n')) {
            xvfb_.waitForReadyRead(200);
            saida += xvfb_.readAllStandardOutput();
        }
        if (saida.contains('\n'))
            tela_ = QStringLiteral(":") + QString::fromLatin1(saida.trimmed());
    }
    ~ServidorX() { para(); }
    QString tela() const { return tela_; }
    void para()
    {
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            if (!xvfb_.waitForFinished(5000))
                xvfb_.kill();
            xvfb_.waitForFinished(2000);
        }
    }

private:
    QProcess xvfb_;
    QString tela_;
};

// Errors of the X connections this process reads through TecladoX. Xlib's default
// handlers end the process on any of them: a window that vanished between the listing and
// the reading of its title (BadWindow) would take the test down and leave the program it
// started running. Here an error is counted and the request's answer ignored; a lost
// connection marks its display dead and the reader gives empty answers from then on.
namespace erros_x {
std::atomic<int> erros{0};
// The display whose connection was lost (one at a time: a test opens one).
std::atomic<void*> perdido{nullptr};
int AoErro(void*, void*)
{
    ++erros;
    return 0;
}
int AoErroFatal(void* d)
{
    perdido = d;
    return 0;
}
void AoSairPorErroFatal(void*, void*) {}
}  // namespace erros_x

// Keys typed on that display through the XTEST extension, as a keyboard would, and
// the titles of the windows on it. Xlib and Xtst are loaded at run time.
class TecladoX {
public:
    explicit TecladoX(const QString& tela)
    {
        x11_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11_ || !xtst_)
            return;
        carrega(x11_, "XOpenDisplay", abre_);
        carrega(x11_, "XCloseDisplay", fecha_);
        carrega(x11_, "XStringToKeysym", simbolo_);
        carrega(x11_, "XKeysymToKeycode", codigo_);
        carrega(x11_, "XSync", sincroniza_);
        carrega(x11_, "XDefaultRootWindow", raiz_);
        carrega(x11_, "XQueryTree", arvore_);
        carrega(x11_, "XInternAtom", atomo_);
        carrega(x11_, "XGetWindowProperty", propriedade_);
        carrega(x11_, "XFree", libera_);
        carrega(x11_, "XSetInputFocus", foco_);
        carrega(x11_, "XSetErrorHandler", trataErro_);
        carrega(x11_, "XSetIOErrorHandler", trataErroFatal_);
        // libX11 1.7 and later: without it a lost connection still ends the process
        carrega(x11_, "XSetIOErrorExitHandler", trataSaida_);
        carrega(xtst_, "XTestFakeKeyEvent", tecla_);
        if (!(abre_ && fecha_ && simbolo_ && codigo_ && sincroniza_ && raiz_ && arvore_ && atomo_ && propriedade_ && libera_
              && foco_ && trataErro_ && trataErroFatal_ && tecla_))
            return;
        trataErro_(&erros_x::AoErro);
        trataErroFatal_(&erros_x::AoErroFatal);
        d_ = abre_(tela.toLatin1().constData());
        if (d_ && trataSaida_)
            trataSaida_(d_, &erros_x::AoSairPorErroFatal, nullptr);
    }
    ~TecladoX()
    {
        // a lost connection is left as it is: closing it would write to it
        if (d_ && !perdido())
            fecha_(d_);
    }
    bool ok() const { return d_ != nullptr && !perdido(); }
    // X errors met so far (a window gone before its turn is one).
    static int erros() { return erros_x::erros; }

    // The windows on the display with their titles (_NET_WM_NAME, UTF-8); a window gone
    // between the listing and the reading of its title is left out.
    QList<std::pair<unsigned long, QString>> janelas()
    {
        QList<std::pair<unsigned long, QString>> lista;
        if (!ok())
            return lista;
        unsigned long r = 0, pai = 0, *filhas = nullptr;
        unsigned int n = 0;
        sincroniza_(d_, 0);
        if (!arvore_(d_, raiz_(d_), &r, &pai, &filhas, &n) || perdido())
            return lista;
        for (unsigned int i = 0; i < n && !perdido(); ++i) {
            QString t;
            if (titulo(filhas[i], &t))
                lista.append({filhas[i], t});
        }
        if (filhas)
            libera_(filhas);
        return lista;
    }
    // The window's title; false when it has none or is gone.
    bool titulo(unsigned long janela, QString* texto)
    {
        if (!ok())
            return false;
        const unsigned long nome = atomo_(d_, "_NET_WM_NAME", 0);
        unsigned long tipo = 0, itens = 0, resto = 0;
        int formato = 0;
        unsigned char* dados = nullptr;
        bool achou = false;
        if (propriedade_(d_, janela, nome, 0, 1024, 0, 0 /* AnyPropertyType */, &tipo, &formato, &itens, &resto, &dados)
                == 0
            && dados) {
            if (formato == 8 && itens > 0) {
                *texto = QString::fromUtf8(reinterpret_cast<const char*>(dados), int(itens));
                achou = true;
            }
            libera_(dados);
        }
        return achou;
    }
    // A window whose title holds the text and is not among those given (0: none in time).
    unsigned long esperaJanela(const QString& texto, int ms, const QStringList& exceto = {})
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            for (const auto& [j, titulo] : janelas())
                if (titulo.contains(texto) && !exceto.contains(titulo))
                    return j;
            if (t.elapsed() > ms || !ok())
                return 0;
            QThread::msleep(100);
        }
    }
    QStringList titulos()
    {
        QStringList l;
        for (const auto& j : janelas())
            l.append(j.second);
        return l;
    }
    void foca(unsigned long janela)
    {
        if (!ok())
            return;
        foco_(d_, janela, 1 /* RevertToPointerRoot */, 0 /* CurrentTime */);
        sincroniza_(d_, 0);
    }
    // Key chords separated by blanks, each as X key names joined by '+': "Alt_L+s Down Return".
    void digita(const QString& teclas)
    {
        for (const QString& acorde : teclas.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!ok())
                return;
            QList<unsigned int> codigos;
            for (const QString& k : acorde.split(QLatin1Char('+')))
                codigos.append(codigo_(d_, simbolo_(k.toLatin1().constData())));
            for (unsigned int c : codigos)
                tecla_(d_, c, 1, 0);
            for (auto it = codigos.crbegin(); it != codigos.crend(); ++it)
                tecla_(d_, *it, 0, 0);
            sincroniza_(d_, 0);
            QThread::msleep(300);
        }
    }

private:
    template <typename F>
    static void carrega(void* lib, const char* nome, F& f)
    {
        f = reinterpret_cast<F>(::dlsym(lib, nome));
    }
    bool perdido() const { return d_ != nullptr && erros_x::perdido.load() == d_; }
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* d_ = nullptr;
    void* (*abre_)(const char*) = nullptr;
    int (*fecha_)(void*) = nullptr;
    unsigned long (*simbolo_)(const char*) = nullptr;
    unsigned char (*codigo_)(void*, unsigned long) = nullptr;
    int (*sincroniza_)(void*, int) = nullptr;
    unsigned long (*raiz_)(void*) = nullptr;
    int (*arvore_)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*) = nullptr;
    unsigned long (*atomo_)(void*, const char*, int) = nullptr;
    int (*propriedade_)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                        unsigned long*, unsigned long*, unsigned char**) = nullptr;
    int (*libera_)(void*) = nullptr;
    int (*foco_)(void*, unsigned long, int, unsigned long) = nullptr;
    void* (*trataErro_)(int (*)(void*, void*)) = nullptr;
    void* (*trataErroFatal_)(int (*)(void*)) = nullptr;
    void (*trataSaida_)(void*, void (*)(void*, void*), void*) = nullptr;
    int (*tecla_)(void*, unsigned int, int, unsigned long) = nullptr;
};

// A second client of the display, for a window that comes and goes under the reader.
class OutroClienteX {
public:
    explicit OutroClienteX(const QString& tela)
    {
        void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11)
            return;
        abre_ = reinterpret_cast<decltype(abre_)>(::dlsym(x11, "XOpenDisplay"));
        fecha_ = reinterpret_cast<decltype(fecha_)>(::dlsym(x11, "XCloseDisplay"));
        raiz_ = reinterpret_cast<decltype(raiz_)>(::dlsym(x11, "XDefaultRootWindow"));
        cria_ = reinterpret_cast<decltype(cria_)>(::dlsym(x11, "XCreateSimpleWindow"));
        destroi_ = reinterpret_cast<decltype(destroi_)>(::dlsym(x11, "XDestroyWindow"));
        sincroniza_ = reinterpret_cast<decltype(sincroniza_)>(::dlsym(x11, "XSync"));
        if (abre_ && fecha_ && raiz_ && cria_ && destroi_ && sincroniza_)
            d_ = abre_(tela.toLatin1().constData());
    }
    ~OutroClienteX()
    {
        if (d_)
            fecha_(d_);
    }
    bool ok() const { return d_ != nullptr; }
    // A window made and destroyed at once: its id names nothing on the display any more.
    unsigned long janelaQueSumiu()
    {
        const unsigned long j = cria_(d_, raiz_(d_), 0, 0, 10, 10, 0, 0, 0);
        sincroniza_(d_, 0);
        destroi_(d_, j);
        sincroniza_(d_, 0);
        return j;
    }

private:
    void* d_ = nullptr;
    void* (*abre_)(const char*) = nullptr;
    int (*fecha_)(void*) = nullptr;
    unsigned long (*raiz_)(void*) = nullptr;
    unsigned long (*cria_)(void*, unsigned long, int, int, unsigned int, unsigned int, unsigned int, unsigned long,
                           unsigned long) = nullptr;
    int (*destroi_)(void*, unsigned long) = nullptr;
    int (*sincroniza_)(void*, int) = nullptr;
};

enum class FalhaX { JanelaSumiu, ServidorCaiu };

class LeitorX : public ::testing::TestWithParam<FalhaX> {};

// What goes wrong on the display costs the reader an answer, never the test process (and
// with it the program the test started).
TEST_P(LeitorX, SobreviveAoQueFalhaNaTela)
{
    ServidorX x;
    ASSERT_FALSE(x.tela().isEmpty()) << "no Xvfb: run scripts/setup.sh";
    TecladoX teclado(x.tela());
    ASSERT_TRUE(teclado.ok()) << "no XTEST (libXtst.so.6): run scripts/setup.sh";
    if (GetParam() == FalhaX::JanelaSumiu) {
        OutroClienteX outro(x.tela());
        ASSERT_TRUE(outro.ok());
        const unsigned long sumiu = outro.janelaQueSumiu();
        const int antes = TecladoX::erros();
        QString titulo;
        EXPECT_FALSE(teclado.titulo(sumiu, &titulo));
        teclado.foca(sumiu);
        EXPECT_GT(TecladoX::erros(), antes);
        // the connection goes on
        EXPECT_TRUE(teclado.ok());
        EXPECT_EQ(teclado.esperaJanela(QStringLiteral("nenhuma"), 200), 0ul);
        EXPECT_TRUE(teclado.ok());
    } else {
        x.para();
        EXPECT_TRUE(teclado.titulos().isEmpty());
        EXPECT_FALSE(teclado.ok());
        EXPECT_EQ(teclado.esperaJanela(QStringLiteral("Quelmar"), 200), 0ul);
        teclado.digita(QStringLiteral("Return"));
    }
}

INSTANTIATE_TEST_SUITE_P(Falhas, LeitorX, ::testing::Values(FalhaX::JanelaSumiu, FalhaX::ServidorCaiu),
                         [](const auto& info) {
                             return std::string(info.param == FalhaX::JanelaSumiu ? "janela_que_sumiu"
                                                                                  : "servidor_x_que_caiu");
                         });

// Rows of the tables a closing could leave half written.
QMap<QString, qint64> ContaLinhas(BancoTeste& banco)
{
    QMap<QString, qint64> n;
    for (const char* tabela : {"EQUIP", "CLIENTES", "MEDIDAS", "COLETAS"}) {
        QSqlQuery q(banco.db());
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))) && q.next())
            n.insert(QLatin1String(tabela), q.value(0).toLongLong());
    }
    return n;
}

// A meter with a long measurement history, for the archive runs to take their time.
void SemeiaMedidas(BancoTeste& banco, int linhas)
{
    QSqlDatabase db = banco.db();
    for (const char* sql : {"DELETE FROM DET_EQUIP WHERE REF='KM4100T'",
                            "INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP) VALUES ('KM4100T',0,1)",
                            "INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Cliente')",
                            "INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO) VALUES (1,'KM4100T','000123','Sala')"}) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql << " " << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(db.transaction());
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,FPR,DEM_ATIVA) "
                                         "VALUES (1,'001',?,'01',127.5,0.98,?)")));
    const QDateTime inicio(QDate(2025, 1, 1), QTime(0, 0));
    for (int i = 0; i < linhas; ++i) {
        q.bindValue(0, inicio.addSecs(60LL * i));
        q.bindValue(1, double(i % 1000));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(db.commit());
}

struct CasoJanela {
    const char* nome;
    bool autoColeta;      // "AutoColStartP": the automatic collection opens with the program
    const char* teclas;   // typed into the main window once it is up
    const char* aberta;   // title (part) of the window or box up when the signal comes
    const char* depois;   // typed into that window before the signal (a question it asks)
    const char* pergunta; // title (part) of the box that question opens
    bool segundaPartida;  // a second start while the first is in that state
    int medidas = 0;      // measurement rows of a meter, seeded before the start
    int esperaMs = 500;   // after the last keys, before the signal
    bool programado = false; // a meter in the automatic plan, not yet due (the window asks
                             // before it closes only when a programmed collection stops)
};

void PrintTo(const CasoJanela& c, std::ostream* os) { *os << c.nome; }

class SinalComJanela : public ::testing::TestWithParam<CasoJanela> {};

// The real program on an X display, a window opened by its keys, SIGTERM: the program
// ends by itself (exit status 0) within ten seconds, writes nothing to its error log,
// keeps its rows, and a second start meanwhile returns at once.
TEST_P(SinalComJanela, FechaSemPerguntaSemErro)
{
    const CasoJanela& c = GetParam();
    ServidorX x;
    // Both come with the set-up (xvfb, libxtst6): a machine without them was not set up,
    // and a skip would hide it.
    ASSERT_FALSE(x.tela().isEmpty()) << "no Xvfb: run scripts/setup.sh";
    TecladoX teclado(x.tela());
    ASSERT_TRUE(teclado.ok()) << "no XTEST (libXtst.so.6): run scripts/setup.sh";

    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    if (c.medidas > 0) {
        ASSERT_NO_FATAL_FAILURE(SemeiaMedidas(banco, c.medidas));
    }
    if (c.programado) {
        QSqlQuery q(banco.db());
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COLETA_AUTO, "
                                             "COLETA_INTER, COLETA_DATA) VALUES (7, 'KM8530R', '000777', 'S', 1, 1, 9999, ?)")));
        q.addBindValue(QDateTime::currentDateTime());
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (7)"))) << q.lastError().text().toStdString();
    }
    const QMap<QString, qint64> antes = ContaLinhas(banco);
    ASSERT_EQ(antes.size(), 4);
    banco.fecha();

    CasaPrograma casa(banco.caminho(), QStringLiteral("xcb"));
    ASSERT_TRUE(casa.pasta.isValid());
    casa.amb.insert(QStringLiteral("DISPLAY"), x.tela());
    if (c.autoColeta)
        casa.grava(QStringLiteral("Geral/AutoColStartP"), QStringLiteral("1"));

    QProcess programa;
    casa.inicia(programa);
    ASSERT_TRUE(programa.waitForStarted(10000));
    const unsigned long principal = teclado.esperaJanela(QStringLiteral("Quelmar - "), 60000);
    ASSERT_NE(principal, 0ul) << "the main window never came up";
    QThread::msleep(1000);
    // The window the case is about is one that was not there before (a title of its own).
    const QStringList jaAbertas = c.autoColeta ? QStringList{} : teclado.titulos();
    if (*c.teclas) {
        teclado.foca(principal);
        teclado.digita(QLatin1String(c.teclas));
    }
    const unsigned long aberta = teclado.esperaJanela(QLatin1String(c.aberta), 20000, jaAbertas);
    ASSERT_NE(aberta, 0ul) << "no new window titled " << c.aberta << "; windows: "
                           << teclado.titulos().join(QStringLiteral(" | ")).toStdString();
    std::cout << "[ windows: " << teclado.titulos().join(QStringLiteral(" | ")).toStdString() << " ]" << std::endl;
    if (*c.depois) {
        QThread::msleep(1000);
        const QStringList antesDaPergunta = teclado.titulos();
        teclado.foca(aberta);
        teclado.digita(QLatin1String(c.depois));
        if (*c.pergunta) {
            ASSERT_NE(teclado.esperaJanela(QLatin1String(c.pergunta), 20000, antesDaPergunta), 0ul)
                << "no box titled " << c.pergunta;
        }
    }
    QThread::msleep(c.esperaMs);
    ASSERT_EQ(programa.state(), QProcess::Running);

    if (c.segundaPartida) {
        QProcess segundo;
        QElapsedTimer t;
        t.start();
        casa.inicia(segundo);
        ASSERT_TRUE(segundo.waitForStarted(10000));
        const bool voltou = segundo.waitForFinished(20000);
        const qint64 levou = t.elapsed();
        if (!voltou)
            segundo.kill();
        ASSERT_TRUE(voltou) << "the second start did not return";
        EXPECT_EQ(segundo.exitCode(), 0);
        // Under a second on an idle machine: it looks at the lock and leaves.
        EXPECT_LT(levou, 10000) << "second start took " << levou << " ms";
        std::cout << "[ second start: " << levou << " ms ]" << std::endl;
    }

    const qint64 levou = SinalizaEAguarda(programa, SIGTERM);
    ASSERT_GE(levou, 0) << "the program did not end after the signal";
    std::cout << "[ closing after the signal: " << levou << " ms ]" << std::endl;
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);
    // Ten seconds is the goal; the bound is generous for a loaded machine.
    EXPECT_LT(levou, 20000);
    EXPECT_EQ(casa.logErros(), QString());

    QSettings s(casa.config, QSettings::IniFormat);
    EXPECT_TRUE(QDateTime::fromString(s.value(QStringLiteral("Controle/DtEnd")).toString(), kFormatoDtEnd).isValid())
        << "no end time saved";
    ConfereBancoReabre(banco);
    EXPECT_EQ(ContaLinhas(banco), antes);
}

INSTANTIATE_TEST_SUITE_P(
    Janelas, SinalComJanela,
    ::testing::Values(
        CasoJanela{"coleta_automatica_no_arranque", true, "", "(Autom", "", "", true},
        CasoJanela{"coleta_automatica_f3", false, "F3", "(Autom", "", "", false},
        CasoJanela{"coleta_automatica_perguntando_se_fecha", false, "F3", "(Autom", "Alt_L+f", "Aten", true, 0, 500, true},
        CasoJanela{"coleta_de_registros_sem_equipamento", false, "Control_L+t", "Aten", "", "", true},
        CasoJanela{"supervisao_on_line", false, "Control_L+r", "On-Line", "", "", false},
        CasoJanela{"programacao", false, "F12", "", "", "", false},
        CasoJanela{"painel_de_consumo", false, "Alt_L+s Down Return", "", "", "", false},
        CasoJanela{"painel_de_entradas_digitais", false, "Alt_L+s Down Down Return", "", "", "", false},
        CasoJanela{"configuracoes_modal", false, "Alt_L+a Return", "", "", "", true},
        // the dead archive's copy under way (type, equipment, period, folder, then the copy)
        CasoJanela{"arquivo_morto_copiando", false, "Alt_L+a Down Down Return", "Assistente para Arquiv",
                   "Alt_L+m Return Return Return Return", "", true, 200000, 300},
        // the backup under way on its own thread (type, folder, then the backup)
        CasoJanela{"backup_em_curso", false, "Alt_L+a Down Down Return", "Assistente para Arquiv",
                   "Alt_L+b Return Return", "", false, 200000, 300}),
    [](const auto& info) { return std::string(info.param.nome); });

// "Sair" from the menu ends the program once its command has returned to the main loop,
// with the same unload (end time saved, database closed) and nothing in the error log.
TEST(SairPeloMenu, EncerraComStatusZero)
{
    ServidorX x;
    // Both come with the set-up (xvfb, libxtst6): a machine without them was not set up,
    // and a skip would hide it.
    ASSERT_FALSE(x.tela().isEmpty()) << "no Xvfb: run scripts/setup.sh";
    TecladoX teclado(x.tela());
    ASSERT_TRUE(teclado.ok()) << "no XTEST (libXtst.so.6): run scripts/setup.sh";
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    banco.fecha();
    CasaPrograma casa(banco.caminho(), QStringLiteral("xcb"));
    casa.amb.insert(QStringLiteral("DISPLAY"), x.tela());

    QProcess programa;
    casa.inicia(programa);
    ASSERT_TRUE(programa.waitForStarted(10000));
    const unsigned long principal = teclado.esperaJanela(QStringLiteral("Quelmar - "), 60000);
    ASSERT_NE(principal, 0ul) << "the main window never came up";
    QThread::msleep(1000);
    teclado.foca(principal);
    teclado.digita(QStringLiteral("Alt_L+a r"));
    const bool terminou = programa.waitForFinished(20000);
    if (!terminou) {
        programa.kill();
        programa.waitForFinished(5000);
    }
    ASSERT_TRUE(terminou) << "Sair did not end the program";
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);
    EXPECT_EQ(casa.logErros(), QString());
    QSettings s(casa.config, QSettings::IniFormat);
    EXPECT_TRUE(QDateTime::fromString(s.value(QStringLiteral("Controle/DtEnd")).toString(), kFormatoDtEnd).isValid());
    ConfereBancoReabre(banco);
}

}  // namespace
