#pragma once
// The running program: one instance, start-up with the real settings, database and
// windows, the restart after the settings dialog, and the end of the program.
#include "Arranque.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class ContextoLink;
class Principal;
class QLocalServer;
class frmSplash;
class QTimer;
class ucDownload;
class VerificaAtualizacao;
class QWidget;

class Aplicacao : public QObject, public PortasArranque {
    Q_OBJECT
public:
    Aplicacao();
    ~Aplicacao() override;

    // Runs start-up; false when the program ends without showing its window.
    bool inicia();
    // The main loop of the program, until its end (after inicia() returned true).
    int executa();
    // Start-up again once the current event has been handled: after the settings
    // dialog (vgIniciado cleared) or after a restore (vgIniciado still set, so the
    // splash, the update check and the automatic collection are skipped).
    static void ExecutaArranqueNovamente();
    Principal* principal() const { return principal_.get(); }
    // The device link of the program, built on first use; the windows that drive devices
    // each get a port over it.
    const std::shared_ptr<ContextoLink>& link();

    // A logout, kill or Ctrl+C (SIGTERM, SIGHUP, SIGINT) ends the program through the
    // main window's closing, as the session ending does. Call before inicia().
    void atendeSinais();
    // Closing asked from outside; repeated requests while it runs are ignored. Every
    // question gets its stop answer from now on, modal dialogs are dismissed, the other
    // windows close (or are destroyed) before the main window's unload closes the
    // database, and the program leaves its main loop only once nothing runs nested in it.
    void pedeEncerramento();
    bool encerrando() const { return encerramentoPedido_; }

    // The program's windows besides the main one: its MDI children and the top-level
    // windows it owns (named frm..., hidden ones included).
    QList<QWidget*> outrasJanelas() const;

    // PortasArranque
    // True when another instance runs: it has been asked to come to the front, and this
    // one is to return at once. Otherwise this instance holds the lock and, from now on,
    // answers a later start by coming to the front.
    bool outraInstancia() override;
    void ponteiroOcupado(bool ocupado) override;
    QString linhaComando() override;
    int leLingua() override;
    static void InstalaTraducaoQt(int lingua);
    QString leEmpresa() override;
    QString separadorDecimal() override;
    bool formatoNumericoOk() override;
    void abreConfiguracaoRegional() override;
    bool pergunta(const QString& texto, const QString& titulo) override;
    void mensagem(const QString& texto, const QString& titulo, int icone) override;
    void carregaSplash() override;
    bool splashColorido() override;
    bool splashCarregado() override { return splash_ != nullptr; }
    void mostraSplash() override;
    void statusSplash(const QString& texto) override;
    void empresaSplash(const QString& texto, bool visivel) override;
    void desabilitaSplash() override;
    void focoSplash() override;
    void descarregaSplash() override;
    void verificaAtualizacao() override;
    void leConfiguracoesBanco() override;
    void configuracaoSoBanco() override;
    bool abreBanco() override;
    bool restauracaoExaminada();
    void fechaBanco() override;
    void leConfiguracao() override;
    bool impressoraAceitaFonte() override;
    void descarregaAdapta() override;
    void atualizaTabelas() override;
    void recalcPeriodos() override;
    void conheceTabelas() override;
    void apagaTemporarios() override;
    void carregaPrincipal() override;
    void legendaPrincipal(const QString& texto) override;
    void estadoInicialMenus(bool teste, bool calibra, bool inter) override;
    void habilitaMenus() override;
    bool autoColeta() override;
    void abreColetaAutomatica() override;
    void mostraPrincipal() override;
    void processaEventos() override;
    void aguarda(std::chrono::milliseconds duracao) override;
    void espera(std::chrono::milliseconds duracao) override;
    void encerra() override;

private:
    void configuracoes();
    void otimizaBanco();
    void reinicia();
    // One look at a pending stop; noLaco: called from the main loop with nothing nested.
    void verificaEncerramento(bool noLaco);
    void aoOcioso();
    void dispensaModal(QWidget* modal);
    void destroiJanelas();
    void fimForcado();
    void aoDescarregar();
    // A second start asked for the program: its window (restored when minimised) and the
    // box or dialog it shows come to the front.
    void trazParaFrente();

    std::unique_ptr<QLockFile> trava_;
    std::unique_ptr<QLocalServer> chamadas_;  // a second start's call to the front
    std::unique_ptr<Principal> principal_;
    // The main window's caption while a structure script shows its percentage there.
    std::optional<QString> tituloGuardado_;
    std::shared_ptr<ContextoLink> link_;
    frmSplash* splash_ = nullptr;
    // The update check of the start, which goes on in the background (the check goes first
    // when the program ends: it uses the downloader).
    std::unique_ptr<ucDownload> baixadorInicio_;
    std::unique_ptr<VerificaAtualizacao> atualizacaoInicio_;
    bool ocupado_ = false;
    bool encerrado_ = false;
    bool encerramentoPedido_ = false;
    bool fechando_ = false;
    bool descarregada_ = false;
    bool verificando_ = false;
    bool emExecucao_ = false;  // executa() runs the main loop
    bool forcado_ = false;
    QTimer* tmEncerramento_ = nullptr;
    QElapsedTimer desdePedido_;
    QElapsedTimer desdePedidoJanelas_;
    QPointer<QWidget> modalDispensado_;
    QElapsedTimer desdeDispensa_;
};
