#include "frmResWiz.h"

#include "Banco.h"
#include "Cabine.h"
#include "Caminhos.h"
#include "Dialogos.h"
#include "Nativo.h"
#include "Periodos.h"
#include "CopiaBanco.h"
#include "ServicosBanco.h"
#include "Sistema.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace modArquivo;

namespace {
// The page's explanation is a label of the page itself, wrapped to the wizard's width (as
// the archive wizard's), so that it is shown whole whatever the wizard's style and the
// screen's fonts make of a subtitle.
QWizardPage* PaginaAssistente(const QString& titulo, const QString& texto)
{
    auto* p = new QWizardPage;
    p->setTitle(titulo);
    auto* l = new QVBoxLayout(p);
    if (!texto.isEmpty()) {
        auto* explicacao = new QLabel(texto);
        explicacao->setObjectName(QStringLiteral("lbExplicacao"));
        explicacao->setWordWrap(true);
        l->addWidget(explicacao);
    }
    return p;
}
}  // namespace

frmResWiz::frmResWiz(QWidget* parent) : AssistenteArquivo(QStringLiteral("frmResWiz"), 5730, 5900, parent)
{
    auto* p1 = PaginaAssistente(TextoRes(5805), TextoRes(5810));
    criaOpcoesTipo(p1, 5785);
    // how Next, Back and Cancel work
    auto* botoes = new QLabel(TextoRes(255));
    botoes->setObjectName(QStringLiteral("lbBotoes"));
    botoes->setWordWrap(true);
    p1->layout()->addWidget(botoes);
    // what the wizard waits for as it opens, while it waits
    lbEspera_ = new QLabel;
    lbEspera_->setObjectName(QStringLiteral("lbEspera"));
    lbEspera_->setWordWrap(true);
    lbEspera_->hide();
    p1->layout()->addWidget(lbEspera_);
    setPage(PgTipo, p1);

    auto* p2 = PaginaAssistente(TextoRes(195), TextoRes(5765));
    arquivo_.cria(p2, QStringLiteral("edArquivo"), 55);
    connect(arquivo_.procura, &QPushButton::clicked, this, [this] {
        const QString filtro = Prefixo(tipo()) + QLatin1Char('*') + Extensao(tipo());
        const QString f = QFileDialog::getOpenFileName(this, QString(), Caminhos::dados(), filtro);
        if (!f.isEmpty())
            arquivo_.mostra(f);
    });
    setPage(PgArquivo, p2);

    auto* p3 = PaginaAssistente(TextoRes(5755), TextoRes(5750));
    lbResumo_ = new QLabel;
    lbResumo_->setObjectName(QStringLiteral("lbResumo"));
    lbResumo_->setWordWrap(true);
    p3->layout()->addWidget(lbResumo_);
    // a backup's restore shows here where it stands while it runs
    lbProgresso_ = new QLabel;
    lbProgresso_->setObjectName(QStringLiteral("lbProgresso"));
    lbProgresso_->setWordWrap(true);
    pbCopia_ = new QProgressBar;
    pbCopia_->setObjectName(QStringLiteral("pbCopia"));
    p3->layout()->addWidget(lbProgresso_);
    p3->layout()->addWidget(pbCopia_);
    lbProgresso_->hide();
    pbCopia_->hide();
    // leaving the summary runs the restore: its result is not gone back from, nor cancelled
    p3->setCommitPage(true);
    setButtonText(QWizard::CommitButton, buttonText(QWizard::NextButton));
    setOption(QWizard::NoCancelButtonOnLastPage);
    setPage(PgResumo, p3);

    auto* p4 = PaginaAssistente(TextoRes(5780), QString());
    // what was restored, named once the kind is known
    lbRestauracao_ = new QLabel;
    lbRestauracao_->setObjectName(QStringLiteral("lbRestauracao"));
    p4->layout()->addWidget(lbRestauracao_);
    lbResultado_ = new QLabel;
    // the refused rows named below the counts may run long: the page scrolls, the
    // wizard keeps its size
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidget(lbResultado_);
    p4->layout()->addWidget(rolagem);
    setPage(PgResultado, p4);

    // the restore needs the database alone: refused while another attachment exists
    QTimer::singleShot(0, this, [this] {
        if (fechado_)
            return;
        Dialogos::atual().avisa(TextoRes(484), TextoRes(44));
        if (!pedeExclusivo())
            return;  // closed while it waited
        QString erro;
        if (!UsoExclusivo(modData::vgConexao(), &erro)) {
            Dialogos::atual().informa(erro, TextoRes(330));
            QWizard::reject();
        }
    });
}

frmResWiz::~frmResWiz() = default;

// Through a server, the database is asked for alone where the collector service looks
// (ServicosBanco's request, renewed while the wizard holds the database): the service lets
// go of it within a few seconds, which are waited for here with the window going on, its
// page saying what it waits for and its buttons but Cancel off. False when the wizard was
// closed meanwhile.
bool frmResWiz::pedeExclusivo()
{
    QSqlDatabase db = modData::vgConexao();
    if (AcessoDaConexao(db).servidor.isEmpty())
        return true;
    PedeUsoExclusivo(db);
    if (!renovaPedido_) {
        renovaPedido_ = new QTimer(this);
        renovaPedido_->setInterval(kRenovacaoPedido);
        connect(renovaPedido_, &QTimer::timeout, this, [] {
            if (modData::vgConexao().isOpen())
                PedeUsoExclusivo(modData::vgConexao());
        });
        renovaPedido_->start();
    }
    if (modArquivo::OutrasConexoes(db) == 0)
        return true;
    const QPointer<frmResWiz> aberto(this);
    lbEspera_->setText(TextoRes(22048));
    lbEspera_->show();
    {
        const BotoesParados parados(*this);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kEsperaSoltar.count()) {
            QEventLoop laco;
            QTimer::singleShot(kPassoEspera, &laco, &QEventLoop::quit);
            laco.exec();
            if (!aberto || fechado_ || modArquivo::OutrasConexoes(db) == 0)
                break;
        }
    }
    if (!aberto || fechado_)
        return false;
    lbEspera_->hide();
    return true;
}

bool frmResWiz::validateCurrentPage()
{
    if (currentId() == PgArquivo) {
        espacoAceito_ = false;
        copiaBackup_ = 0;
        const QString f = arquivo_.caminho();
        const QString nome = QFileInfo(f).fileName();
        auto deTipo = [&nome](TipoArquivo t) {
            return nome.startsWith(Prefixo(t), Qt::CaseInsensitive) && nome.endsWith(Extensao(t), Qt::CaseInsensitive);
        };
        if (!deTipo(tipo())) {
            // a file of another kind is named, with the choice that restores it
            for (const TipoArquivo t : {TipoArquivo::Backup, TipoArquivo::Transporte, TipoArquivo::Morto})
                if (deTipo(t)) {
                    Dialogos::atual().erro(TextoRes(21522).arg(nome, NomeTipo(t), NomeTipo(tipo())), TextoRes(330));
                    return false;
                }
            Dialogos::atual().erro(TextoRes(5950), TextoRes(330));
            return false;
        }
        if (!QFileInfo(f).isFile()) {
            Dialogos::atual().erro(TextoRes(710) + nome + TextoRes(715), TextoRes(330));
            return false;
        }
        // when it was made and its size as stored
        const QString quando = QFileInfo(f).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("\r\n")
                               + TamanhoArquivo(QFileInfo(f).size()) + TextoRes(543);
        if (tipo() == TipoArquivo::Backup) {
            QList<ItemCabine> itens;
            QString e;
            if (!Cabine::Lista(f, &itens, &e) || itens.size() != 1
                || !itens[0].nome.endsWith(QStringLiteral(".fbk"), Qt::CaseInsensitive)) {
                Dialogos::atual().erro(TextoRes(529), TextoRes(330));
                return false;
            }
            lbResumo_->setText(TextoRes(533) + quando);
            // it unpacks when the restore runs
            copiaBackup_ = itens[0].tamanho;
            return true;
        }
        AmbienteArquivo amb;
        // looked at between tables and after each committed batch: Cancel and an ending
        // program stop the merge there, with what was committed whole
        amb.cancelado = [this] { return paraPedido(); };
        // the merge's step, on the summary page while it runs
        amb.status = [this](const QString& t) {
            lbProgresso_->setText(t);
            lbProgresso_->show();
        };
        res_ = std::make_unique<Restauracao>(modData::vgConexao(), amb);
        // the copy unpacks here, several times the archive's size
        Restauracao::EspacoCopia espaco;
        if (res_->EspacoDaCopia(f, &espaco) && !espaco.basta()) {
            if (!prossegueSemEspaco(espaco.disco)) {
                cancela();
                return false;
            }
            espacoAceito_ = true;
        }
        if (!res_->ExtraiCab(f, tipo())) {
            Dialogos::atual().erro(TextoRes(547) + nome + QStringLiteral("'.\n") + res_->erro(), TextoRes(330));
            return false;
        }
        lbResumo_->setText(TextoRes(tipo() == TipoArquivo::Transporte ? 546 : 548) + quando + QStringLiteral("\r\n")
                           + res_->contexto());
        return true;
    }
    if (currentId() == PgResumo) {
        lbRestauracao_->setText(TextoRes(tipo() == TipoArquivo::Backup ? 643 : 645));
        ocupado_ = true;
        cancelar_ = false;
        bool ok = false;
        lbProgresso_->setText(TextoRes(1025));
        lbProgresso_->show();
        if (!espacoAceito_ && !espacoConfirmado()) {
            cancelar_ = true;
        } else if (tipo() == TipoArquivo::Backup) {
            motivoBackup_.clear();
            ok = restauraBackup();
        } else if (res_) {
            mesclou_ = true;
            ok = res_->Descompacta();
            QString t;
            for (auto it = res_->resultado().begin(); it != res_->resultado().end(); ++it)
                t += TextoRes(20601).arg(it.key()).arg(it.value().adicionadas).arg(it.value().presentes).arg(it.value().recusadas)
                     + QLatin1Char('\n');
            if (!res_->equipamentosRecusados().isEmpty())
                t += TextoRes(20602) + res_->equipamentosRecusados().join(QStringLiteral(", ")) + QLatin1Char('\n');
            if (!res_->clientesRecusados().isEmpty())
                t += TextoRes(20611) + res_->clientesRecusados().join(QStringLiteral(", ")) + QLatin1Char('\n');
            for (const QString& linha : res_->descricaoRecusadas())
                t += linha + QLatin1Char('\n');
            if (!ok)
                t += res_->erro();
            lbResultado_->setText(t);
            lbProgresso_->hide();
        }
        ocupado_ = false;
        if (!ok && (cancelar_ || Dialogos::encerramentoPedido())) {
            cancela();
            return false;
        }
        if (!ok && tipo() == TipoArquivo::Backup)
            Dialogos::atual().erro(TextoRes(574) + QStringLiteral("\n\n") + motivoBackup_
                                       + (bancoPerdido_ ? QStringLiteral("\n\n") + TextoRes(22045) : QString()),
                                   TextoRes(44));
        if (bancoPerdido_) {
            QTimer::singleShot(0, this, [this] {
                done(QDialog::Rejected);
                if (modData::avisos().encerra)
                    modData::avisos().encerra();
            });
            return false;
        }
        else if (!ok && res_)
            // the merge stopped: what failed is said, not counted as refused rows
            Dialogos::atual().erro(TextoRes(574) + QStringLiteral("\n\n") + res_->erro(), TextoRes(44));
        return ok || tipo() != TipoArquivo::Backup;
    }
    return true;
}

// The restore works on copies in the working folder: when its disk has less room than
// the archive (a backup's copy, which unpacks as the restore runs) and a margin, the
// operator decides whether to go on.
bool frmResWiz::espacoConfirmado()
{
    const QString pasta = Caminhos::trabalho();
    QDir().mkpath(pasta);
    qint64 precisa = QFileInfo(arquivo_.caminho()).size();
    if (tipo() == TipoArquivo::Backup)
        precisa = std::max(precisa, copiaBackup_);
    if (double(precisa) * 1.4 <= double(EspacoLivreDisco(pasta)))
        return true;
    return prossegueSemEspaco(DiscoDoCaminho(pasta));
}

bool frmResWiz::prossegueSemEspaco(const QString& disco)
{
    const QString texto = TextoRes(735) + disco + TextoRes(740) + QStringLiteral("\n\n") + TextoRes(745);
    return Dialogos::atual().perguntaSimNao(texto, TextoRes(330)) == Dialogos::Sim;
}

// Cancelled (or the program is ending): said, and the wizard closes.
void frmResWiz::cancela()
{
    Dialogos::atual().avisa(TextoRes(1080), TextoRes(5915));
    QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
}

bool frmResWiz::restauraBackup()
{
    // Embedded or through the server, as the main connection goes; the steps that leave
    // the live database as it is run first, with it attached and Cancel heard, then the
    // database is put in place with no attachment of this program open.
    const AcessoServico acesso = AcessoDaConexao(modData::vgConexao());
    const QString cabine = arquivo_.caminho();
    const QString pastaTrabalho = Caminhos::trabalho();
    Andamento andamento;
    RestauracaoBackup restauracao(acesso, modData::CaminhoBanco(), modData::VersaoPrograma(), andamento);
    lbProgresso_->show();
    pbCopia_->show();
    bool ok = false;
    executaAoFundo([&](const std::atomic<bool>& parar) { ok = restauracao.prepara(cabine, pastaTrabalho, parar); },
                   andamento, lbProgresso_, pbCopia_);
    if (ok && !cancelar_ && !Dialogos::encerramentoPedido()) {
        // the request stands as it is until the restore over the database replaces it
        if (renovaPedido_)
            renovaPedido_->stop();
        // The engine shuts a database down with its last attachment and starts it with its
        // first (embedded, in this process; through a server, before it answers): an
        // attachment of a worker thread's holds the database while the window's connection
        // closes, and again while it opens, so that neither is the last or the first and
        // the database's shutdown and start-up wait on the worker, not the window.
        auto apoioFecho = std::make_unique<nativo::AnexoProprio>(modData::vgConexao());
        auto apoioAbertura = std::make_unique<nativo::AnexoProprio>(modData::vgConexao());
        const auto apoia = [](nativo::AnexoProprio& a) {
            if (a.inicia())
                a.desfaz();
        };
        executaAoFundo([&](const std::atomic<bool>&) { apoia(*apoioFecho); }, andamento, nullptr, nullptr, false);
        FechaBanco();
        const bool servidor = !acesso.servidor.trimmed().isEmpty();
        if (servidor)
            AnotaRestauracaoPendente(acesso, modData::CaminhoBanco(), restauracao.anterior());
        // What the opening reads (the version, the indexes) is read here too, on the
        // worker's connection: the window's connection then only attaches, and that while
        // the window's events run, however late a loaded server answers.
        modData::LeituraAbertura lida;
        executaAoFundo(
            [&](const std::atomic<bool>&) {
                apoioFecho.reset();
                ok = restauracao.substitui();
                if (ok || restauracao.situacao() != RestauracaoBackup::Situacao::Perdida) {
                    apoia(*apoioAbertura);
                    lida = modData::LeAbertura();
                }
            },
            andamento, lbProgresso_, pbCopia_, false);
        if (servidor && restauracao.situacao() != RestauracaoBackup::Situacao::Perdida)
            AnotaRestauracaoPendente(acesso, modData::CaminhoBanco(), QString());
        bancoSubstituido_ = bancoSubstituido_ || ok;
        // A database the put-back could not make whole again is not opened for work: the
        // program ends, and its next start offers the kept copy back.
        bancoPerdido_ = !ok && restauracao.situacao() == RestauracaoBackup::Situacao::Perdida;
        bool abriu = bancoPerdido_;
        if (!abriu)
            executaComEventos([&] { abriu = AbreBanco(false, true, true, true, 3, false, false, false, &lida); });
        executaAoFundo([&](const std::atomic<bool>&) { apoioAbertura.reset(); }, andamento, nullptr, nullptr, false);
        if (!abriu)
            Dialogos::atual().informa(TextoRes(410), TextoRes(330));
    } else if (ok) {
        ok = false;  // stopped between the steps: nothing was changed
    }
    lbProgresso_->hide();
    pbCopia_->hide();
    if (ok) {
        QString t = TextoRes(644) + lbResumo_->text();
        if (!acesso.servidor.trimmed().isEmpty())
            t += QStringLiteral("\n\n") + TextoRes(22027).arg(restauracao.anterior());
        else
            t += QStringLiteral("\n\n") + anteriorGuardado(restauracao.anterior());
        lbResultado_->setText(t);
    } else {
        motivoBackup_ = restauracao.texto();
        lbResultado_->setText(motivoBackup_);
    }
    return ok;
}

// The former database kept beside the live one: where and how big, and removed when the
// user says so.
QString frmResWiz::anteriorGuardado(const QString& anterior)
{
    const qint64 bytes = QFileInfo(anterior).size();
    const QString mb = QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    const QString guardado = TextoRes(22041).arg(QDir::toNativeSeparators(anterior), mb);
    if (Dialogos::atual().perguntaSimNao(guardado + QStringLiteral("\n\n") + TextoRes(22044), TextoRes(5915),
                                         Dialogos::Nao)
        != Dialogos::Sim)
        return guardado;
    // removing a file of a site's size takes the system a while: not on the window's thread
    bool removido = false;
    Andamento andamento;
    executaAoFundo([&removido, &anterior](const std::atomic<bool>&) { removido = QFile::remove(anterior); }, andamento,
                   nullptr, nullptr, false);
    return removido ? TextoRes(22042).arg(QDir::toNativeSeparators(anterior)) : guardado;
}

void frmResWiz::done(int r)
{
    fechado_ = true;
    res_.reset();
    // the database is no longer asked for alone (a database put in its place asks nothing)
    if (renovaPedido_) {
        renovaPedido_->stop();
        if (modData::vgConexao().isOpen())
            RetiraPedidoExclusivo(modData::vgConexao());
    }
    // The database goes back to everyone's use as the wizard closes. One that could not be
    // opened again after a backup took its place is tried once more (a structure newer than
    // the program asks whether to go on); when it still cannot be, the program ends: it
    // does not run on without its database.
    if (!bancoPerdido_ && !modData::vgConexao().isOpen()
        && !AbreBanco(false, false, true, false, 3, false, false, false)) {
        QWizard::done(r);
        if (modData::avisos().encerra)
            modData::avisos().encerra();
        return;
    }
    // What came in is made whole, whatever the path out: a backup may be of an older
    // program, whose catalogue and registers lack the repairs and whose fixed tables lack
    // this program's rows, and a merge may bring rows of such a program. A database left
    // as it was (nothing restored into it) is not written. A merge marks the equipment it
    // touched (Restauracao), a backup put in the database's place marks them all; what is
    // marked is recalculated here. A failing step is reported; Ignore goes on.
    if (!bancoPerdido_) {
        const bool mudou = bancoSubstituido_ || mesclou_;
        const bool todos = bancoSubstituido_;
        ExecutaPassos(QStringLiteral("frmResWiz, Descompacta"),
                      {[mudou] {
                           if (mudou)
                               CorrigeBanco(modData::vgConexao(), modData::vgVersaoBanco);
                       },
                       [mudou] {
                           if (mudou)
                               AtualizaTabelas();
                       },
                       [todos] {
                           if (todos)
                               MarcaRecalculo(0);
                       },
                       [] { RecalcPeriodos(); }});
    }
    QWizard::done(r);
}
