#include "Aplicacao.h"
#include "Atualizacao.h"
#include "ContextoLink.h"
#include "modComm.h"

#include "Comandos.h"
#include "Fechamento.h"
#include "PonteSinais.h"
#include "Principal.h"
#include "frmConfig.h"
#include "frmDetecta.h"
#include "frmSplash.h"
#include "ucDownload.h"

#include "Captura.h"
#include "platform/Caminhos.h"
#include "archive/Cabine.h"
#include "archive/CopiaBanco.h"
#include "archive/PedidoExclusivo.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Conversoes.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"

#include "Banco.h"
#include "Dialeto.h"
#include "Empresa.h"
#include "Periodos.h"
#include "TabelasFixas.h"
#include "frmAdapta.h"
#include "TelaDados.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTranslator>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QLocale>
#include <QPrinter>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <unistd.h>

using namespace modGeral;

namespace {
Aplicacao* g_aplicacao = nullptr;

// How often a pending stop looks again; how long it lets an operation that disabled the
// main window finish, the other windows close by themselves, a dismissed dialog go
// before it is hidden; and when, whatever still runs, the program ends anyway (the
// whole closing stays within ten seconds of the request).
constexpr int kIntervaloEncerramentoMs = 100;
constexpr int kPrazoOperacaoMs = 4000;
constexpr int kPrazoJanelasMs = 5000;
constexpr int kRepeteJanelasMs = 1000;
constexpr int kPrazoModalMs = 2000;
constexpr int kPrazoFinalMs = 7000;

// Whether o belongs to w: w itself or anything under it, across window boundaries.
bool PertenceA(const QObject* o, const QObject* w)
{
    for (; o; o = o->parent())
        if (o == w)
            return true;
    return false;
}

// How long a second start waits to reach the running instance's call address.
constexpr std::chrono::milliseconds kEsperaChamada{1000};

// Where the running instance listens for a second start: beside its lock file, or, when
// that path is too long for a local socket, under a name of its own in the temporary folder.
QString EnderecoChamada(const QString& trava)
{
    const QString aoLado = trava + QStringLiteral(".chamada");
    if (QFile::encodeName(aoLado).size() < 100)
        return aoLado;
    const QByteArray h = QCryptographicHash::hash(QFile::encodeName(trava), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quelmar-%1-%2").arg(QString::number(getuid()), QString::fromLatin1(h)));
}

// Leaves the main loop of executa(); elsewhere (a test driving the loop itself) the
// caller sees descarregada() and decides.
void SaiDoLaco(bool emExecucao)
{
    if (emExecucao)
        QCoreApplication::exit(0);
}

// Only the main event loop runs: no modal dialog, wizard step or other nested loop.
bool NoLacoPrincipal()
{
    return QThread::currentThread()->loopLevel() <= 1;
}

// The detection dialog, modal: the identity of the port it found or the operator picked,
// else of the one given when its port is there; empty when none.
QString DetectaPortaModal(QWidget* dono, const QString& atual)
{
    // The machine's ports as the program's link finds them.
    frmDetecta d(g_aplicacao ? PortasDoLink(*g_aplicacao->link()) : PortasSeriaisDoSistema(), dono);
    d.dPorta = d.numeroDe(atual);
    d.exec();
    return d.identidadeEscolhida();
}
}

void Aplicacao::ExecutaArranqueNovamente()
{
    if (g_aplicacao)
        QTimer::singleShot(0, g_aplicacao, &Aplicacao::reinicia);
}

Aplicacao::Aplicacao()
{
    if (!g_aplicacao)
        g_aplicacao = this;
    // The services of the layers below that only a program with windows has.
    InstalaTelaDados();
    // The session ending takes the path of a signal: nobody answers questions any more.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { pedeEncerramento(); });
    // Leaving the main loop by any other way still unloads the windows and the main
    // window while the database is open (the loop has returned: nothing runs nested).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!principal_ || descarregada_ || !vgIniciado)
            return;
        destroiJanelas();
        principal_->setEnabled(true);
        principal_->fechaPorSistema();
    });
}

Aplicacao::~Aplicacao()
{
    if (g_aplicacao == this)
        g_aplicacao = nullptr;
    if (splash_)
        delete splash_;
}

void Aplicacao::atendeSinais()
{
    connect(&PonteSinais::instala(), &PonteSinais::recebido, this, &Aplicacao::pedeEncerramento);
}

void Aplicacao::pedeEncerramento()
{
    if (encerramentoPedido_)
        return;
    encerramentoPedido_ = true;
    // Questions get their stop answer, the box on screen closes with it.
    Dialogos::pedeEncerramento();
    // Waits and loops that watch these end early, so closing is not held up by them.
    vgCancelar = true;
    vgAbortar = true;
    desdePedido_.start();
    tmEncerramento_ = new QTimer(this);
    tmEncerramento_->setInterval(kIntervaloEncerramentoMs);
    connect(tmEncerramento_, &QTimer::timeout, this, [this] { verificaEncerramento(false); });
    tmEncerramento_->start();
    // The main loop says when it is about to wait: then nothing runs nested in it.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &Aplicacao::aoOcioso, Qt::UniqueConnection);
    verificaEncerramento(false);
}

void Aplicacao::aoOcioso()
{
    if (!NoLacoPrincipal())
        return;
    if (encerramentoPedido_)
        verificaEncerramento(true);
    else if (descarregada_)
        SaiDoLaco(emExecucao_);
}

QList<QWidget*> Aplicacao::outrasJanelas() const
{
    QList<QWidget*> lista;
    if (!principal_)
        return lista;
    for (QMdiSubWindow* s : principal_->areaMdi()->subWindowList())
        lista.append(s);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != principal_.get() && w->objectName().startsWith(QLatin1String("frm"))
            && PertenceA(w, principal_.get()) && !lista.contains(w))
            lista.append(w);
    return lista;
}

void Aplicacao::verificaEncerramento(bool noLaco)
{
    if (verificando_)
        return;
    verificando_ = true;
    const auto fim = qScopeGuard([this] { verificando_ = false; });

    QWidget* modal = QApplication::activeModalWidget();
    const QList<QWidget*> janelas = outrasJanelas();
    EstadoEncerramento e;
    e.modalAberto = modal != nullptr;
    // While the window closes (or once it has), only dialogs that its unload raises are
    // still answered.
    e.janelaPronta = principal_ && vgIniciado && !fechando_ && !descarregada_;
    e.janelaHabilitada = principal_ && principal_->isEnabled();
    e.prazoEsgotado = desdePedido_.hasExpired(kPrazoOperacaoMs);
    e.lacoPrincipal = noLaco;
    e.outrasJanelas = int(janelas.size());
    e.prazoJanelas = desdePedido_.hasExpired(kPrazoJanelasMs);
    e.descarregada = descarregada_;
    e.prazoFinal = desdePedido_.hasExpired(kPrazoFinalMs);
    switch (DecidePassoEncerramento(e)) {
    case PassoEncerramento::DispensaModal:
        dispensaModal(modal);
        return;
    case PassoEncerramento::Aguarda:
        return;
    case PassoEncerramento::FechaJanelas:
        if (desdePedidoJanelas_.isValid() && !desdePedidoJanelas_.hasExpired(kRepeteJanelasMs))
            return;
        desdePedidoJanelas_.start();
        {
            // Closing one window may take others with it.
            QList<QPointer<QWidget>> vivas;
            for (QWidget* w : janelas)
                vivas.append(w);
            for (const QPointer<QWidget>& w : vivas) {
                // A window that accepts goes now, its unload done while the database is open.
                if (w && w->close() && w)
                    delete w.data();
            }
        }
        return;
    case PassoEncerramento::Fecha:
        // An operation that left the window disabled past the delay does not hold the
        // end of the program; windows that did not close in time go with their unload.
        destroiJanelas();
        fechando_ = true;
        principal_->setEnabled(true);
        principal_->fechaPorSistema();
        fechando_ = false;
        if (descarregada_)
            SaiDoLaco(emExecucao_);
        return;
    case PassoEncerramento::Sai:
        SaiDoLaco(emExecucao_);
        return;
    case PassoEncerramento::ForcaFim:
        fimForcado();
        return;
    }
}

void Aplicacao::dispensaModal(QWidget* modal)
{
    if (modal == modalDispensado_) {
        // A box without an Escape answer ignores the key; hiding ends its loop.
        if (desdeDispensa_.hasExpired(kPrazoModalMs))
            modal->hide();
        return;
    }
    modalDispensado_ = modal;
    desdeDispensa_.start();
    if (qobject_cast<QDialog*>(modal)) {
        // Escape gives a dialog its own cancel answer (No, Cancel, Abort, Fechar).
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(modal, &tecla);
    } else {
        modal->close();
    }
}

// Windows still there when the main window unloads: destroyed now, so that their own
// unload (which may write to the database) runs before the database closes. Only
// from the main loop: a window whose code waits in a nested loop cannot be destroyed
// under it.
void Aplicacao::destroiJanelas()
{
    if (forcado_ || !NoLacoPrincipal())
        return;
    // A window closed a moment ago (the unload closes them all) has left the MDI list but
    // lives, with its database connection, until its deferred deletion: it goes now.
    if (principal_) {
        QList<QPointer<QMdiSubWindow>> fechadas;
        for (QMdiSubWindow* s : principal_->areaMdi()->findChildren<QMdiSubWindow*>())
            if (s->isHidden() && !principal_->areaMdi()->subWindowList().contains(s))
                fechadas.append(s);
        for (const QPointer<QMdiSubWindow>& s : fechadas)
            delete s.data();
    }
    // The MDI children first: a data window may own a top-level window of its own.
    // (Bounded: a window that opens another as it goes cannot keep this going.)
    for (int i = 0; i < 1000; ++i) {
        const QList<QWidget*> janelas = outrasJanelas();
        if (janelas.isEmpty())
            return;
        delete janelas.first();
    }
}

// The program cannot get back to its main loop (something waits in a loop of its own
// and does not return): the main window's unload runs as far as it can here (end time,
// database closed, layout) and the process ends without returning into that code,
// which would otherwise go on over a closed database.
void Aplicacao::fimForcado()
{
    forcado_ = true;
    qWarning("closing: the program did not get back to its main loop in time; ending it");
    if (principal_ && !descarregada_) {
        principal_->setEnabled(true);
        principal_->fechaPorSistema();
    }
    if (vgBancoAberto || modData::vgConexao().isOpen())
        FechaBanco();
    if (!emExecucao_)
        return;
    std::fflush(nullptr);
    ::_exit(0);
}

void Aplicacao::aoDescarregar()
{
    descarregada_ = true;
    // The program ends once the main loop is reached again: at once after a command of
    // the main loop, after their return when nested loops still run.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &Aplicacao::aoOcioso, Qt::UniqueConnection);
}

int Aplicacao::executa()
{
    emExecucao_ = true;
    const int r = QApplication::exec();
    emExecucao_ = false;
    return r;
}

bool Aplicacao::inicia()
{
    const Arranque::Fim fim = Arranque(*this).executa();
    return fim == Arranque::Fim::Mostrado && !encerrado_;
}

bool Aplicacao::outraInstancia()
{
    if (trava_)
        return false;
    const QString caminho = QDir(Caminhos::trabalho()).filePath(QStringLiteral("Quelmar.lock"));
    const QString endereco = EnderecoChamada(caminho);
    trava_ = std::make_unique<QLockFile>(caminho);
    trava_->setStaleLockTime(0);
    if (!trava_->tryLock(0)) {
        trava_.reset();
        // The running instance is called to the front; it answers from its own loop, so
        // this start returns at once even when that one is busy.
        QLocalSocket chamada;
        chamada.connectToServer(endereco, QIODevice::WriteOnly);
        if (chamada.waitForConnected(int(kEsperaChamada.count())))
            chamada.disconnectFromServer();
        return true;
    }
    // The lock is ours: a socket left at the address is a dead instance's.
    QLocalServer::removeServer(endereco);
    chamadas_ = std::make_unique<QLocalServer>();
    chamadas_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(chamadas_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = chamadas_->nextPendingConnection()) {
            s->disconnectFromServer();
            s->deleteLater();
        }
        trazParaFrente();
    });
    if (!chamadas_->listen(endereco))
        qWarning("single instance: no call address (%s)", qPrintable(chamadas_->errorString()));
    return false;
}

void Aplicacao::trazParaFrente()
{
    if (encerramentoPedido_)
        return;
    const auto frente = [](QWidget* w) {
        if (w->isMinimized())
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        w->show();
        w->raise();
        w->activateWindow();
    };
    if (principal_ && principal_->isVisible())
        frente(principal_.get());
    // a dialog or box open over it, or the start-up's own window (splash, database settings)
    if (QWidget* modal = QApplication::activeModalWidget())
        frente(modal);
    else if (!principal_ && splash_ && splash_->isVisible())
        frente(splash_);
}

void Aplicacao::ponteiroOcupado(bool ocupado)
{
    if (ocupado == ocupado_)
        return;
    ocupado_ = ocupado;
    if (ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString Aplicacao::linhaComando() { return QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')); }
int Aplicacao::leLingua()
{
    const int lingua = NumLng(LeConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QStringLiteral("0")));
    InstalaTraducaoQt(lingua);
    return lingua;
}

// Qt's own buttons and dialogs (Yes/No, file and print dialogs) speak the program's language.
void Aplicacao::InstalaTraducaoQt(int lingua)
{
    static QTranslator traducao;
    QCoreApplication::removeTranslator(&traducao);
    const QString nome = lingua == 30000 ? QStringLiteral("qtbase_es") : QStringLiteral("qtbase_pt_BR");
    if (traducao.load(nome, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&traducao);
}
QString Aplicacao::leEmpresa() { return LeConfig(QStringLiteral("Geral"), QStringLiteral("Empresa"), QStringLiteral("Kestrom")); }
QString Aplicacao::separadorDecimal() { return QLocale().decimalPoint(); }

bool Aplicacao::formatoNumericoOk()
{
    const QLocale l;
    bool ok = false;
    const double v = l.toDouble(l.toString(2.45, 'f', 2), &ok);
    return ok && std::round(v * 100) / 100 == 2.45;
}

void Aplicacao::abreConfiguracaoRegional()
{
    // No regional-settings panel to open here; the program ends as the user chose.
}

bool Aplicacao::pergunta(const QString& texto, const QString& titulo)
{
    return Dialogos::atual().pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, titulo) == Dialogos::Sim;
}

void Aplicacao::mensagem(const QString& texto, const QString& titulo, int icone)
{
    Dialogos::atual().pergunta(texto, Dialogos::SoOk, static_cast<Dialogos::Icone>(icone), titulo);
}

void Aplicacao::carregaSplash()
{
    if (!splash_)
        splash_ = new frmSplash;
}

bool Aplicacao::splashColorido()
{
    QScreen* s = splash_ ? splash_->screen() : QGuiApplication::primaryScreen();
    return s && s->depth() > 8;
}

void Aplicacao::mostraSplash()
{
    if (splash_) {
        splash_->show();
        splash_->raise();
        splash_->repaint();
    }
}

void Aplicacao::statusSplash(const QString& texto)
{
    if (splash_)
        splash_->defineStatus(texto);
}

void Aplicacao::empresaSplash(const QString& texto, bool visivel)
{
    if (!splash_)
        return;
    splash_->lbEmpresa->setText(texto);
    splash_->lbEmpresa->setVisible(visivel);
    splash_->lbEmpresa->repaint();
}

void Aplicacao::desabilitaSplash()
{
    if (splash_)
        splash_->setEnabled(false);
}

void Aplicacao::focoSplash()
{
    if (splash_)
        splash_->activateWindow();
}

void Aplicacao::descarregaSplash()
{
    delete splash_;
    splash_ = nullptr;
}

// The check runs in the background: the start goes on at once, and the check speaks only
// when it has something to offer, once the main window is up and only the main loop runs
// (never inside a modal box or a window's pause).
void Aplicacao::verificaAtualizacao()
{
    if (atualizacaoInicio_ && atualizacaoInicio_->emCurso())
        return;
    atualizacaoInicio_.reset();
    baixadorInicio_ = std::make_unique<ucDownload>();
    VerificaAtualizacao::Ambiente amb = AmbienteAtualizacao();
    amb.podeFalar = [this] {
        return vgIniciado && !encerramentoPedido_ && NoLacoPrincipal() && !QApplication::activeModalWidget();
    };
    atualizacaoInicio_ = std::make_unique<VerificaAtualizacao>(*baixadorInicio_, std::move(amb));
    atualizacaoInicio_->inicia(false);
}

void Aplicacao::leConfiguracoesBanco() { LeConfiguracaoBanco(); }

void Aplicacao::configuracaoSoBanco()
{
    if (splash_)
        splash_->hide();
    if (vgServidorBanco.trimmed().isEmpty() && vgCaminhoBanco.trimmed().isEmpty())
        vgCaminhoBanco = modData::CaminhoPadraoBanco();
    frmConfig dlg(principal_.get());
    dlg.pSoBanco = true;
    dlg.exec();
    if (splash_)
        splash_->show();
}

bool Aplicacao::abreBanco()
{
    modData::avisos().status = [this](const QString& t) { statusSplash(t); };
    modData::avisos().encerra = [this] { encerra(); };
    // While a structure script runs, the main window's caption carries its percentage.
    modData::avisos().percentual = [this](int pct) {
        if (!principal_)
            return;
        if (pct < 0) {
            if (tituloGuardado_)
                principal_->setWindowTitle(*std::exchange(tituloGuardado_, std::nullopt));
            return;
        }
        if (!tituloGuardado_)
            tituloGuardado_ = principal_->windowTitle();
        principal_->setWindowTitle(*tituloGuardado_ + QLatin1Char(' ') + QString::number(pct) + QLatin1Char('%'));
    };
    modData::avisos().pedeExclusivo = [](QSqlDatabase db, std::chrono::milliseconds espera, bool* sozinho) {
        auto pedido = std::make_shared<modArquivo::PedidoExclusivo>(db, espera);
        *sozinho = pedido->sozinho();
        return std::shared_ptr<void>(pedido);
    };
    if (!restauracaoExaminada())
        return false;
    const bool aberto = AbreBanco(false, false, true, true, 11, false, true, true);
    PonteSinais::reafirma();
    return aberto && !encerrado_;
}

// A backup's restore that did not end is finished, undone or refused before the site's
// database is opened, and the user told which; a database it left unfinished is never
// opened for work.
bool Aplicacao::restauracaoExaminada()
{
    modArquivo::AcessoServico acesso;
    acesso.servidor = vgServidorBanco.trimmed();
    const QString usuario = vgUsuarioBanco.trimmed();
    if (!usuario.isEmpty() && usuario != QLatin1String("VAZIO"))
        acesso.usuario = usuario;
    if (!acesso.servidor.isEmpty())
        acesso.senha = vgSenhaBanco;
    const QString vivo = modData::CaminhoBanco();
    // what restores of this workstation that were killed left beside it on the server
    modArquivo::ApagaBancosAoLado(acesso);
    const QString pendente = acesso.servidor.isEmpty() ? QString() : modArquivo::RestauracaoPendente(acesso, vivo);
    modArquivo::ExameRestauracao exame(acesso, vivo, modData::VersaoPrograma(), pendente);
    const auto achado = exame.examina();
    // the note of the kept copy goes only once the database was looked at and is whole
    if (exame.examinado() && exame.podeAbrir() && !pendente.isEmpty())
        modArquivo::AnotaRestauracaoPendente(acesso, vivo, QString());
    if (achado == modArquivo::ExameRestauracao::Achado::Nada)
        return true;
    Dialogos& dlg = Dialogos::atual();
    if (achado == modArquivo::ExameRestauracao::Achado::Inacabada && !exame.anterior().isEmpty()) {
        if (dlg.perguntaSimNao(exame.texto(), TextoRes(44)) != Dialogos::Sim)
            return false;
        const bool recolocado = exame.recoloca();
        if (recolocado)
            modArquivo::AnotaRestauracaoPendente(acesso, vivo, QString());
        dlg.pergunta(exame.textoRecolocacao(), Dialogos::SoOk, recolocado ? Dialogos::Informacao : Dialogos::Critico,
                     TextoRes(44));
        return recolocado;
    }
    dlg.pergunta(exame.texto(), Dialogos::SoOk, exame.podeAbrir() ? Dialogos::Informacao : Dialogos::Critico,
                 TextoRes(44));
    return exame.podeAbrir();
}

void Aplicacao::fechaBanco()
{
    FechaBanco();
}

void Aplicacao::leConfiguracao()
{
    DefineCarregaEmpresa([] { CarregaEmpresa(); });
    LeConfiguracao();
    link()->defineComunicacao(ConfigLogica::ComunicacaoDoLink());
    link()->defineSelecao(ConfigLogica::SelecaoDoLink());
}

bool Aplicacao::impressoraAceitaFonte()
{
    // Printing can always go to a PDF file, so the print commands are never without a printer.
    return true;
}

void Aplicacao::descarregaAdapta()
{
    if (frmAdapta* a = frmAdapta::atual()) {
        a->close();
        if (splash_)
            splash_->raise();
    }
}

void Aplicacao::atualizaTabelas()
{
    AtualizaTabelas();
}

void Aplicacao::conheceTabelas()
{
    ConheceTabelasGrandes(modData::vgConexao());
}

void Aplicacao::recalcPeriodos()
{
    RecalcPeriodos();
}

void Aplicacao::apagaTemporarios()
{
    // Another running instance may be using its archive working files: only leftovers of
    // instances that have ended go.
    ApagaSobrasTrabalho(QStringLiteral("W?_*.db"));
    // The private folders of archive and restore runs that were killed.
    modArquivo::ApagaSobrasArquivo();
}

void Aplicacao::carregaPrincipal()
{
    if (principal_)
        return;
    principal_ = std::make_unique<Principal>();
    Principal::Servicos& s = principal_->servicos;
    // The laboratory windows' "Detectar" buttons.
    s.detectaPorta = &DetectaPortaModal;
    s.configuracoes = [this] { configuracoes(); };
    s.gravaDtEnd = [] { GravaDtEnd(); };
    s.configuraImpressora = [this] {
        static QPrinter impressora;
        ConfiguraImpressora(principal_.get(), impressora);
    };
    // Every other window is gone before the database closes: none may run its unload
    // (or any code) on a closed connection.
    s.fechaBanco = [this] {
        destroiJanelas();
        FechaBanco();
    };
    s.otimizaBanco = [this] { otimizaBanco(); };
    s.podeAdaptar = [] { return modData::vgVersaoBanco <= modData::vgVersaoPrograma; };
    connect(principal_.get(), &Principal::descarregada, this, &Aplicacao::aoDescarregar);
    principal_->StartCaption();
}

void Aplicacao::legendaPrincipal(const QString& texto)
{
    if (principal_)
        principal_->setWindowTitle(texto);
}

void Aplicacao::estadoInicialMenus(bool teste, bool calibra, bool inter)
{
    if (principal_)
        principal_->AplicaEstadoInicial(teste, calibra, inter);
}

void Aplicacao::habilitaMenus()
{
    if (principal_)
        principal_->HabilitaMenus();
}

bool Aplicacao::autoColeta() { return vgAutoColeta; }

void Aplicacao::abreColetaAutomatica()
{
    if (principal_ && !encerramentoPedido_)
        if (const ItemComando* c = Comando(QStringLiteral("mnuColeAuto")))
            principal_->executa(*c);
}

void Aplicacao::mostraPrincipal()
{
    if (!principal_)
        return;
    principal_->setEnabled(true);
    principal_->show();
}

void Aplicacao::processaEventos() { QCoreApplication::processEvents(); }
void Aplicacao::aguarda(std::chrono::milliseconds duracao) { Aguarda(duracao); }
void Aplicacao::espera(std::chrono::milliseconds duracao) { Espera(duracao); }

void Aplicacao::encerra()
{
    encerrado_ = true;
    QCoreApplication::exit(0);
}

void Aplicacao::configuracoes()
{
    frmConfig dlg(principal_.get());
    dlg.pSoBanco = false;
    dlg.gravaEmpresa = [] {
        if (!vgBancoAberto) {
            // A failure to reopen is left to the company row's own report.
            vgBancoAberto = AbreBanco(false, true, true, true, 11, false, false, false);
        }
        GravaEmpresa();
    };
    dlg.detectaPorta = [this](const QString& atual) { return DetectaPortaModal(principal_.get(), atual); };
    dlg.link = link();
    dlg.exec();
    if (!dlg.aceito())
        return;
    principal_->bPriVez = true;
    principal_->StartCaption();
    // The whole start-up runs again once the menu command has returned.
    vgIniciado = false;
    principal_->setEnabled(false);
    fechaBanco();
    ExecutaArranqueNovamente();
}

void Aplicacao::reinicia()
{
    if (Arranque(*this).executa() == Arranque::Fim::Encerrado || encerrado_)
        QCoreApplication::exit(0);
}

void Aplicacao::otimizaBanco()
{
    if (Dialogos::atual().pergunta(TextoRes(273), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(274)) != Dialogos::Sim)
        return;
    ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON='000.000.000'"));
    ponteiroOcupado(true);
    FechaBanco();
    vgBancoAberto = false;
    if (!AbreBanco(false, false, true, true, 11, false, false, false)) {
        FechaBanco();
        ponteiroOcupado(false);
        principal_->fechaPorCodigo();
        return;
    }
    vgBancoAberto = true;
    leConfiguracao();
    AtualizaTabelas();
    descarregaAdapta();
    ponteiroOcupado(false);
    QCoreApplication::processEvents();
    Dialogos::atual().pergunta(TextoRes(277), Dialogos::SoOk, Dialogos::Informacao, TextoRes(278));
    principal_->activateWindow();
    principal_->raise();
}

const std::shared_ptr<ContextoLink>& Aplicacao::link()
{
    if (!link_)
        link_ = std::make_shared<ContextoLink>();
    return link_;
}
