#include "Banco.h"
#include "AberturaBanco.h"

#include "Caminhos.h"
#include "Configuracao.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Estrutura.h"
#include "Globais.h"
#include "ProgressoAdaptacao.h"
#include "TabelasFixas.h"
#include "Transacoes.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <ibase.h>
#include <memory>
#include <optional>
#include <thread>

namespace modData {

QString vgVersaoPrograma;
QString vgVersaoBanco;
QList<IndiceBanco> vgRsIndices;

QString NomeConexao() { return QStringLiteral("Quelmar"); }

QSqlDatabase vgConexao()
{
    if (!QSqlDatabase::contains(NomeConexao()))
        return {};
    return QSqlDatabase::database(NomeConexao(), false);
}

QString VersaoPrograma()
{
    return QStringLiteral("%1.%2.%3")
        .arg(QUELMAR_VERSAO_MAIOR, 3, 10, QLatin1Char('0'))
        .arg(QUELMAR_VERSAO_MENOR, 3, 10, QLatin1Char('0'))
        .arg(QUELMAR_VERSAO_REVISAO, 3, 10, QLatin1Char('0'));
}

QString VersaoCurta()
{
    return QStringLiteral("%1.%2.%3").arg(QUELMAR_VERSAO_MAIOR).arg(QUELMAR_VERSAO_MENOR).arg(QUELMAR_VERSAO_REVISAO);
}

QString CaminhoPadraoBanco() { return ArquivoBancoPadrao(); }

bool BancoEmbutido() { return modGeral::vgServidorBanco.trimmed().isEmpty(); }

QString CaminhoBanco()
{
    const QString caminho = modGeral::vgCaminhoBanco.trimmed();
    // a path of the old Windows program ("C:\...") means the one default place here
    static const QRegularExpression windows(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (caminho.isEmpty() || (BancoEmbutido() && windows.match(caminho).hasMatch()))
        return CaminhoPadraoBanco();
    return caminho;
}

void ConfiguraConexao(QSqlDatabase& db)
{
    db.setDatabaseName(CaminhoBanco());
    const QString usuario = modGeral::vgUsuarioBanco.trimmed();
    db.setUserName(usuario.isEmpty() || usuario == QLatin1String("VAZIO") ? QStringLiteral("SYSDBA") : usuario);
    if (!BancoEmbutido()) {
        // "host" or "host/port"
        const QStringList partes = modGeral::vgServidorBanco.trimmed().split(u'/');
        db.setHostName(partes.value(0));
        if (partes.size() > 1)
            db.setPort(partes.value(1).toInt());
        db.setPassword(modGeral::vgSenhaBanco);
    }
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
    DefineEsperaBloqueio(modGeral::vgEsperaBloqueio);
}

Avisos& avisos()
{
    static Avisos a;
    return a;
}

void Pausa(int ms)
{
    if (avisos().pausa) {
        avisos().pausa(ms);
        return;
    }
    if (ms <= 0)
        return;
    if (QCoreApplication::instance()) {
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        QThread::msleep(ms);
    }
}

void MostraStatus(int texto)
{
    if (avisos().status)
        avisos().status(TextoRes(texto));
}

}  // namespace modData

using namespace modData;

namespace {

const QString kVersaoZero = QStringLiteral("000.000.000");
// how long a collector service asked to let go of the database is waited for (it ends its
// workers as at a stop, what they read stored)
constexpr std::chrono::milliseconds kEsperaSoltar{30000};

// Texts of the opening's messages.
constexpr int kTxtAtencao = 44;
constexpr int kTxtUsuarioRecusado = 22400;
constexpr int kTxtServidorNaoResponde = 22401;
constexpr int kTxtCriarNovo = 22402;

// The driver gives only the SQL code, which is the same for a missing file, refused
// credentials and an unreachable server; the client library's own attachment tells
// them apart by the engine's status code.
ISC_STATUS CodigoFalhaAnexo()
{
    const QSqlDatabase db = vgConexao();
    QByteArray alvo = db.hostName().toLocal8Bit();
    if (db.port() > 0)
        alvo += '/' + QByteArray::number(db.port());
    alvo += ':' + db.databaseName().toLocal8Bit();
    QByteArray dpb(1, char(isc_dpb_version1));
    auto item = [&dpb](char chave, const QByteArray& valor) {
        dpb += chave;
        dpb += char(std::min<qsizetype>(valor.size(), 255));
        dpb += valor.left(255);
    };
    item(isc_dpb_user_name, db.userName().toLocal8Bit());
    item(isc_dpb_password, modGeral::vgSenhaBanco.toLocal8Bit());
    ISC_STATUS_ARRAY situacao{};
    isc_db_handle anexo = 0;
    if (isc_attach_database(situacao, short(alvo.size()), alvo.constData(), &anexo, short(dpb.size()),
                            dpb.constData())
        == 0) {
        isc_detach_database(situacao, &anexo);
        return 0;
    }
    return situacao[1];
}

}  // namespace

// Classified by the engine's codes and by what can be checked directly (the file);
// the texts of the messages are not relied on.
FalhaAbertura modData::ClassificaFalhaAbertura(const QSqlError& erro)
{
    if (ClassificaErro(erro) != TipoErroBanco::Conexao)
        return FalhaAbertura::Outra;
    if (BancoEmbutido())
        return QFileInfo::exists(CaminhoBanco()) ? FalhaAbertura::EntradaSaida : FalhaAbertura::Ausente;
    switch (CodigoFalhaAnexo()) {
    case isc_io_error:
        return FalhaAbertura::Ausente;
    case isc_network_error:
    case isc_unavailable:
    case isc_net_connect_err:
    case isc_net_lookup_err:
    case isc_net_read_err:
    case isc_net_write_err:
        return FalhaAbertura::Inacessivel;
    case isc_login:
    case isc_login_error:
        return FalhaAbertura::Recusada;
    default:
        return FalhaAbertura::Outra;
    }
}

namespace {

QString Titulo() { return modGeral::vgAplicativo + QStringLiteral(" v.") + VersaoCurta(); }

QString Local()
{
    return BancoEmbutido() ? CaminhoBanco() : modGeral::vgServidorBanco + QLatin1Char(':') + CaminhoBanco();
}

void Encerra()
{
    FechaBanco();
    if (avisos().encerra)
        avisos().encerra();
    else
        std::exit(0);
}

QString TextoPerguntaAdaptacao()
{
    return TextoRes(9005) + TextoRes(9010) + QStringLiteral("\r") + TextoRes(9076) + TextoRes(9020) + TextoRes(9025)
           + QStringLiteral("\r\r") + TextoRes(9030) + TextoRes(9077) + TextoRes(9040) + QStringLiteral("\r\n\r\n")
           + TextoRes(9045);
}

std::unique_ptr<ProgressoAdaptacao> AbreProgresso()
{
    if (!avisos().janelaProgresso)
        return {};
    return ProgressoAdaptacao::abre(avisos().dono ? avisos().dono() : nullptr, TextoRes(9084));
}

// A database created here runs its structure script without forced writes: the engine
// then hands its pages to the system without waiting for each to reach the disk, which
// is most of a first start's time. They are on again before the version that marks the
// structure done is written and before anything else goes in, on every way out.
class EscritaForcadaAoFim
{
public:
    EscritaForcadaAoFim() = default;
    EscritaForcadaAoFim(const EscritaForcadaAoFim&) = delete;
    EscritaForcadaAoFim& operator=(const EscritaForcadaAoFim&) = delete;
    ~EscritaForcadaAoFim() { liga(); }
    void arma() { armada_ = true; }
    bool liga(QString* erro = nullptr)
    {
        if (armada_ && DefineEscritaForcada(true, erro))
            armada_ = false;
        return !armada_;
    }

private:
    bool armada_ = false;
};

// The missing database, created after the user's Yes (with isql, when the caller allows
// it); false when it was not (a failed creation is said with the tool's own report).
bool CriaBancoPedido(Dialogos& dlg, bool usaIsql, EscritaForcadaAoFim& religa, const std::function<void(int)>& status)
{
    const auto resposta = dlg.pergunta(TextoRes(9061) + QStringLiteral("\r\n\r\n") + Local()
                                           + QStringLiteral(".\r\n\r\n") + TextoRes(kTxtCriarNovo),
                                       Dialogos::SimNao, Dialogos::Pergunta, Titulo());
    if (resposta != Dialogos::Sim || !usaIsql)
        return false;
    status(9063);
    QString motivo;
    if (!CriaBancoFDB(&motivo)) {
        // the tool's own report, so the user learns why no database came
        dlg.pergunta(TextoRes(9092) + QStringLiteral("\r\n\r\n") + motivo, Dialogos::SoOk, Dialogos::Critico,
                     Titulo());
        return false;
    }
    // refused (a server user who may not change them): they stay as created
    if (DefineEscritaForcada(false))
        religa.arma();
    status(9066);
    return true;
}

enum class Adaptacao {
    Feita,      // the structure is at the program's version (or as far as it went)
    Encerrada,  // said to the user (or the program ends): the opening gives up
    Falhou      // the forced writes could not be put back: erro says why
};

// The structure brought from version D up to P, alone on the database.
Adaptacao AdaptaEstrutura(QSqlDatabase& db, const QString& D, const QString& P, bool silencioso, bool reservado,
                          EscritaForcadaAoFim& religa, QSqlError* erro)
{
    Dialogos& dlg = Dialogos::atual();
    // The adaptation changes the structure under every attachment: it runs alone. A
    // collector service on the database lets go of it when asked, and takes it again once
    // the request goes with the end of this step, whatever that end.
    std::shared_ptr<void> pedido;
    bool sozinho = OutrasConexoes(db) == 0;
    if (!sozinho && avisos().pedeExclusivo)
        pedido = avisos().pedeExclusivo(db, kEsperaSoltar, &sozinho);
    if (!sozinho) {
        dlg.pergunta(TextoRes(9093), Dialogos::SoOk, Dialogos::Exclamacao, Titulo());
        db.close();
        return Adaptacao::Encerrada;
    }
    // Through a server the run is paused before and after, as it always was; the
    // embedded engine is this process on a local file, with nothing to wait for.
    const bool comPausas = !BancoEmbutido();
    std::unique_ptr<ProgressoAdaptacao> janela;
    if (!silencioso) {
        janela = AbreProgresso();
        if (comPausas)
            Pausa(800);
    }
    // A run from the start over a database without forced writes is a creation cut
    // short (or a database that never had them): they are on once it has run.
    if (D == kVersaoZero && EscritaForcada(db) == false)
        religa.arma();
    if (!silencioso)
        MostraStatus(9086);
    const ResultadoAdaptacao r = ExecutaAdaptacao(db, CaminhoScriptEstrutura(), D, silencioso, janela.get());
    if (!r.ok) {
        db.close();
        religa.liga();
        // the version stays where every block up to it ran: the next start goes on from there
        GravaVersaoBD(r.versaoAlcancada);
        janela.reset();
        Encerra();
        return Adaptacao::Encerrada;
    }
    try {
        CorrigeBanco(db, D, reservado);
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QStringLiteral("modData2a, AbreBanco"), {}, silencioso);
    }
    db.close();
    QString motivo;
    if (!religa.liga(&motivo)) {
        *erro = QSqlError(QString(), motivo, QSqlError::ConnectionError);
        return Adaptacao::Falhou;
    }
    GravaVersaoBD(r.completo ? P : r.versaoAlcancada);
    if (comPausas)
        Pausa(500);
    return Adaptacao::Feita;
}


bool AbreBancoFB(bool exclusivo, bool silencioso, bool adapta, bool recusaMaisNovo, int limiteTentativas,
                 bool reservado, bool ofereceCriar, bool usaIsql, const LeituraAbertura* lida, bool* adaptouFim)
{
    Q_UNUSED(exclusivo);  // the engine gives no exclusive attachment; embedded use is single-process anyway
    Dialogos& dlg = Dialogos::atual();
    const QString P = VersaoPrograma();
    vgVersaoPrograma = P;
    auto status = [silencioso](int texto) {
        if (!silencioso)
            MostraStatus(texto);
    };
    const QString servidor = modGeral::vgServidorBanco.trimmed();
    QSqlDatabase db = vgConexao();
    QSqlError erro;
    FalhaAbertura falha = FalhaAbertura::Outra;
    auto falhar = [&] {
        if (!silencioso) {
            if (falha == FalhaAbertura::Inacessivel)
                dlg.pergunta(TextoRes(9088) + servidor + QStringLiteral("'."), Dialogos::SoOk, Dialogos::Critico,
                             Titulo());
            else if (falha == FalhaAbertura::Recusada)
                dlg.pergunta(TextoRes(kTxtUsuarioRecusado).arg(servidor, db.userName()), Dialogos::SoOk,
                             Dialogos::Critico, Titulo());
            else
                dlg.pergunta(TextoRes(9089) + QStringLiteral("\r\n\r\n") + TextoRes(5620) + erro.nativeErrorCode()
                                 + QStringLiteral(" - ") + erro.text(),
                             Dialogos::SoOk, Dialogos::Critico, Titulo());
        }
        db.close();
        return false;
    };

    EscritaForcadaAoFim religa;
    status(9057);
    int tentativa = 1;
    bool adaptou = false;
    // the version as read on the attachment that stays open, when it was read there
    std::optional<QString> versaoLida;
    for (;;) {
        versaoLida.reset();
        db.close();
        if (tentativa > 1)
            status(9058);
        if (!db.open()) {
            erro = db.lastError();
            falha = ClassificaFalhaAbertura(erro);
            if (falha == FalhaAbertura::Ausente && !ofereceCriar) {
                dlg.pergunta(TextoRes(9061) + QStringLiteral("\r\n\r\n") + Local(), Dialogos::SoOk,
                             Dialogos::Exclamacao, Titulo());
                return falhar();
            }
            if (falha == FalhaAbertura::Ausente) {
                if (!CriaBancoPedido(dlg, usaIsql, religa, status))
                    return falhar();
                continue;  // a creation costs no try
            }
            // A refused user or password is refused again at every try: the settings must
            // change first.
            if (falha == FalhaAbertura::EntradaSaida || falha == FalhaAbertura::Recusada)
                return falhar();
            if (falha == FalhaAbertura::Inacessivel && !silencioso && avisos().status)
                avisos().status(TextoRes(kTxtServidorNaoResponde).arg(servidor));
            else
                status(9069);
            if (++tentativa < limiteTentativas) {
                Pausa(1000);
                Pausa(1000);
                continue;
            }
            return falhar();
        }

        // open
        if (silencioso && !adapta && !recusaMaisNovo)
            return true;
        status(9072);
        if (!adapta && !recusaMaisNovo)
            break;
        // the reads made ahead stand for the first look; after an adaptation it is read again
        QString D;
        if (lida && lida->lida && !adaptou)
            D = *(versaoLida = lida->versao);
        else if (CriaTabelaVersao(db))
            D = *(versaoLida = LeVersaoBD(db));
        else
            D = kVersaoZero;
        if (P < D) {
            if (recusaMaisNovo) {
                dlg.pergunta(TextoRes(8980), Dialogos::SoOk, Dialogos::Exclamacao,
                             TextoRes(kTxtAtencao) + QStringLiteral(": ") + Titulo());
                db.close();
                return false;
            }
            if (adapta) {
                const auto r = dlg.pergunta(TextoRes(9073) + QStringLiteral("\r\n\r\n") + TextoRes(745),
                                            Dialogos::SimNao, Dialogos::Pergunta,
                                            TextoRes(kTxtAtencao) + QStringLiteral(": ") + Titulo());
                if (r == Dialogos::Nao) {
                    Encerra();
                    return false;
                }
            }
            break;
        }
        if (!(P > D && adapta) || adaptou)
            break;
        if (D != kVersaoZero && !silencioso) {
            Pausa(1400);
            if (dlg.pergunta(TextoPerguntaAdaptacao(), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(9050))
                == Dialogos::Nao) {
                Encerra();
                return false;
            }
        }
        switch (AdaptaEstrutura(db, D, P, silencioso, reservado, religa, &erro)) {
        case Adaptacao::Feita: break;
        case Adaptacao::Encerrada: return false;
        case Adaptacao::Falhou: falha = FalhaAbertura::Outra; return falhar();
        }
        adaptou = true;
    }

    // final open: the attachment the version was read on serves (the engine gives no
    // exclusive one to ask for)
    if (!db.isOpen() && !db.open()) {
        erro = db.lastError();
        falha = ClassificaFalhaAbertura(erro);
        return falhar();
    }
    vgVersaoBanco = versaoLida ? *versaoLida : LeVersaoBD(db);
    vgVersaoPrograma = P;
    if (adaptouFim)
        *adaptouFim = adaptou;
    return true;
}

}  // namespace

bool AbreBanco(bool exclusivo, bool silencioso, bool adapta, bool recusaMaisNovo, int limiteTentativas,
               bool reservado, bool ofereceCriar, bool usaIsql, const LeituraAbertura* lida)
{
    FechaBanco();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), NomeConexao());
        ConfiguraConexao(db);
    }
    bool adaptou = false;
    const bool ok = AbreBancoFB(exclusivo, silencioso, adapta, recusaMaisNovo, limiteTentativas, reservado,
                                ofereceCriar, usaIsql, lida, &adaptou);
    if (ok && lida && lida->lida && !adaptou)
        vgRsIndices = lida->indices;
    else if (ok)
        aFdbTbIndexes(vgConexao(), vgRsIndices);
    return ok;
}

namespace modData {

LeituraAbertura LeAbertura()
{
    static std::atomic<int> numero{0};
    const QString nome = NomeConexao() + QStringLiteral("-leitura-") + QString::number(++numero);
    LeituraAbertura r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        ConfiguraConexao(db);
        if (db.open() && CriaTabelaVersao(db)) {
            r.versao = LeVersaoBD(db);
            r.lida = LeIndices(db, r.indices);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}

}  // namespace modData

namespace {

// The sizing of the big tables going on apart (see ConheceTabelasGrandes).
std::thread& SondagemTabelas()
{
    // a program that ends meanwhile waits for it
    static struct Sondagem {
        std::thread t;
        ~Sondagem()
        {
            if (t.joinable())
                t.join();
        }
    } s;
    return s.t;
}

}  // namespace

void ConheceTabelasGrandes(QSqlDatabase db)
{
    EsperaTabelasGrandes();
    if (!db.isOpen())
        return;
    const QString origem = db.connectionName();
    const QString nome = origem + QStringLiteral("-tamanhos");
    // on an attachment of its own, on a thread of its own: the engine keeps a table's size
    // for every attachment of the process (and of the server), and nothing waits for it
    SondagemTabelas() = std::thread([origem, nome] {
        {
            QSqlDatabase d = QSqlDatabase::cloneDatabase(origem, nome);
            if (d.open()) {
                for (const char* tabela : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "COLETAS"}) {
                    // prepared only; a table an older database lacks is simply not there to size
                    QSqlQuery q(d);
                    q.prepare(QStringLiteral("SELECT FIRST 1 1 FROM ") + QLatin1String(tabela));
                }
                d.close();
            }
        }
        QSqlDatabase::removeDatabase(nome);
    });
}

void EsperaTabelasGrandes()
{
    if (SondagemTabelas().joinable())
        SondagemTabelas().join();
}

void FechaBanco()
{
    EsperaTabelasGrandes();
    vgRsIndices.clear();
    if (QSqlDatabase::contains(NomeConexao())) {
        QSqlDatabase::database(NomeConexao(), false).close();
        QSqlDatabase::removeDatabase(NomeConexao());
    }
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
