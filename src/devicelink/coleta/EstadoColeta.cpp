#include "EstadoColeta.h"
#include "Familias.h"
#include "PortaDispositivo.h"

#include "ColetaConsumo.h"
#include "Dialogos.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
#include "Periodos.h"
#include "Relogio.h"
#include "Textos.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace Coleta {

QString TextoItemEquip(const QString& serie, const QString& ref)
{
    return serie.trimmed().leftJustified(9, QLatin1Char(' '), true) + QStringLiteral(" - ")
           + ref.trimmed().rightJustified(9, QLatin1Char(' '), true);
}

bool SemEquipamentos(QSqlDatabase db, bool* ok, QSqlError* erro)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool lido = q.exec(QStringLiteral("SELECT COUNT(*) FROM EQUIP")) && q.next();
    if (ok)
        *ok = lido;
    if (erro)
        *erro = lido ? QSqlError() : q.lastError();
    return lido && q.value(0).toLongLong() == 0;
}

QList<ItemEquip> ListaEquipColeta(QSqlDatabase db, bool automatico, bool* ok, QSqlError* erro)
{
    // The models whose registers are collected, as the database's model rows say. In
    // manual mode the equipment of the automatic plan is left to the automatic collection.
    QString sql = QStringLiteral("SELECT E.SERIE, E.REF, E.CODIGO FROM EQUIP E");
    if (!automatico)
        sql += QStringLiteral(" WHERE (E.COLETA_AUTO IS NULL OR E.COLETA_AUTO <> 1)");
    sql += QStringLiteral(" ORDER BY E.REF, E.SERIE");
    QList<ItemEquip> r;
    const std::shared_ptr<const Modelos::CatalogoModelos> catalogo = Modelos::DoBanco(db);
    if (catalogo->erro().isValid()) {
        // without the model rows no model is known to collect: that is no empty list
        Modelos::Releia(db);
        if (ok)
            *ok = false;
        if (erro)
            *erro = catalogo->erro();
        return r;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool lido = q.exec(sql);
    // a site's meters share a few models: each model's answer is asked once
    QHash<QString, bool> coletaveis;
    while (lido && q.next()) {
        const QString ref = q.value(1).toString();
        auto c = coletaveis.constFind(ref);
        if (c == coletaveis.cend())
            c = coletaveis.insert(ref, catalogo->exato(ref).coletaNaJanela());
        if (!*c)
            continue;
        ItemEquip i;
        i.serie = q.value(0).toString().trimmed();
        i.ref = q.value(1).toString().trimmed();
        i.codigo = q.value(2).toInt();
        i.texto = TextoItemEquip(i.serie, i.ref);
        r.append(i);
    }
    // A read that failed part way lists nothing: the equipment after the failure would be
    // missing without a word.
    const bool inteiro = lido && !q.lastError().isValid();
    if (ok)
        *ok = inteiro;
    if (erro)
        *erro = inteiro ? QSqlError() : q.lastError();
    return inteiro ? r : QList<ItemEquip>{};
}

QList<QPair<QString, int>> PreencheColetar(const ContextoColetar& c)
{
    if (c.familia == 1 || c.familia == 2)
        return {{TextoRes(20128), 0}};
    QList<QPair<QString, int>> r{{TextoRes(20123), 0}};
    if (!c.modo4)
        r.append({TextoRes(20124), 1});
    r.append({TextoRes(20125), 2});
    if (!(c.meio == QLatin1String("T") && c.tcpDireto))
        r.append({TextoRes(20126), 3});
    const Modelo m = Modelo::De(c.ref, c.serie, QString(), false, 0);
    if (m.consInicio > 0)
        r.append({TextoRes(20127), 4});
    return r;
}

QString ProximoCliente(const QString& cliente)
{
    QString c = cliente.leftJustified(3, QLatin1Char('0'), true);
    // the third character once the second is Z, the second once the first is Z
    const int i = c.at(1) == QLatin1Char('Z') ? 2 : c.at(0) == QLatin1Char('Z') ? 1 : 0;
    c[i] = QChar(c.at(i).unicode() + 1);
    return c;
}

namespace {
constexpr int kTxtEquipSelecionados = 20830;
constexpr int kTxtLendoStatus = 20842;
constexpr int kTxtColetandoRemoto = 20843;
constexpr int kTxtColetandoOutro = 20844;
constexpr int kTxtProntaDescarga100 = 20845;
constexpr int kTxtProntaDescarga = 20846;
constexpr int kTxtExistemRegistros = 20847;
constexpr int kTxtMedidas = 20848;
constexpr int kTxtOcorrencias = 20849;
constexpr int kTxtCHs = 20850;
constexpr int kTxtIniciarDescarga = 20851;
constexpr int kTxtJaColetando = 20852;
constexpr int kTxtJaTerminou = 20853;
constexpr int kPedidosStatus = 3;
constexpr std::chrono::milliseconds kPausaStatus(500);
constexpr int kTxtDataHoraEquip = 1470;
constexpr int kTxtConectando = 1480;
constexpr int kTxtIdentificado = 1510;
constexpr int kTxtSemComunicacao = 1490;
constexpr int kTxtTituloErro = 1505;
constexpr int kTxtTituloAtencao = 20118;
constexpr int kTxtServicoNaPorta = 20870;
constexpr int kTxtFalhaCodigo = 22760;
constexpr int kTxtTerminadaImplausiveis = 22761;
constexpr int kTxtSemConexaoCom = 22762;
constexpr int kTxtEquipSemEndereco = 22763;
constexpr int kTxtFalhaSemEndereco = 22764;
constexpr int kTxtTituloDownload = 21446;
const QString kCrLf = QStringLiteral("\r\n");
}  // namespace

EstadoColeta::EstadoColeta(PortaDispositivo& porta, SelecaoDoLink& selecao, ServidorDoLink& servidor,
                           Relogio& relogio, Dialogos& dialogos, std::function<QSqlDatabase()> db, bool automatico,
                           GanchosColeta ganchos)
    : automatico(automatico), m_porta(porta), m_selecao(selecao), m_servidor(servidor), m_relogio(relogio),
      m_dialogos(dialogos), m_db(std::move(db)),
      m_ganchos(std::move(ganchos))
{
}

void EstadoColeta::selecionaEquip(const QString& ref, const QString& serie)
{
    m_ref = ref.trimmed();
    m_serie = serie.trimmed();
    m_codigo = 0;
    m_trocaEquip = true;
    m_porta.defineParar(true);
}

void EstadoColeta::selecionaCodigo(qint32 codigo)
{
    m_ref.clear();
    m_serie.clear();
    m_codigo = codigo;
    m_trocaEquip = true;
    // the result of the equipment attempted before is not this one's
    m_ultimo.reset();
    m_porta.defineParar(true);
}

void EstadoColeta::limpaSelecao()
{
    m_ref.clear();
    m_serie.clear();
    m_codigo = 0;
    m_trocaEquip = true;
}

void EstadoColeta::iniciaColeta(int coletar, bool lerTudo)
{
    m_cancelar = false;
    m_porta.defineParar(false);
    m_coletar = true;
    m_coletarItem = coletar;
    m_lerTudo = lerTudo;
    m_ultimo.reset();
}

void EstadoColeta::cancela()
{
    m_cancelar = true;
    m_porta.defineParar(true);
}

void EstadoColeta::fecha()
{
    m_fechar = true;
    m_porta.defineParar(true);
}

void EstadoColeta::suspende()
{
    m_cancelar = true;
    m_porta.defineParar(true);
}

void EstadoColeta::retoma()
{
    m_cancelar = false;
    m_porta.defineParar(false);
}

void EstadoColeta::encerra()
{
    if (m_ganchos.aoEncerrar)
        m_ganchos.aoEncerrar();
    m_porta.fecha();
    if (QSqlDatabase db = m_db(); db.isValid() && db.isOpen())
        m_ganchos.recalcula ? m_ganchos.recalcula(db) : RecalcPeriodos(db);
}

void EstadoColeta::mensagem(const QString& texto, const QString& titulo, int icone)
{
    m_dialogos.pergunta(texto, Dialogos::SoOk, Dialogos::Icone(icone), titulo);
}

// A Yes/No question; true for Yes (an ending program answers No).
bool EstadoColeta::pergunta(const QString& texto, const QString& titulo)
{
    return m_dialogos.pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, titulo, Dialogos::Nenhuma, Dialogos::Nao)
           == Dialogos::Sim;
}

// One active-server command for the named device: result code and reply data.
int EstadoColeta::comandoServidor(const QString& ref, const QString& serie, const QString& comando,
                                  const QString& extra, int bytesRegistro, QString* dados)
{
    QString id2 = serie, ex = extra;
    return m_servidor.comandoServidor(ref, id2, comando, ex, bytesRegistro, dados);
}

// A serial line is opened at once; the other media open on their first exchange.
bool EstadoColeta::conecta()
{
    return m_meio != QLatin1String("S") || m_porta.conecta();
}

// Unattended, a message never waits for an answer: it becomes the attempt's line and its
// result, and the attempt ends.
void EstadoColeta::avisa(const MensagemRes& texto, const QString& titulo, int icone)
{
    if (automatico) {
        defineStat(texto);
        m_colMensagens.append(m_painelStat);
        m_coletar = false;
    } else {
        mensagem(texto.texto(), titulo, icone);
    }
}

// The link's selection globals may be changed by other windows while this one runs in the
// tray: every step of an attempt works on the equipment it connected.
void EstadoColeta::afirmaIdentidade() const
{
    SelecaoLink s = m_selecao.selecao();
    s.ref = m_equip.ref;
    s.serie = m_equip.serie;
    s.codigo = m_equip.codigo;
    s.meio = m_meio;
    s.ender = m_ender;
    if (m_det)
        s.tipoEquip = m_det->tipoEquip;
    m_selecao.defineSelecao(s);
}

// The device clock read now; a read that failed leaves what was shown.
void EstadoColeta::leRelogio()
{
    afirmaIdentidade();
    if (const std::optional<QDateTime> t = m_porta.leRelogio())
        m_painelDhc = TextoPainelRelogio(*t);
}

// A run on the stack changed what the window shows (its status text, when given, on the
// status line and the status panel).
void EstadoColeta::andamento(const QString* status)
{
    if (status) {
        m_status = *status;
        defineStat(MensagemRes::Literal(*status));
    }
    if (m_ganchos.andamento)
        m_ganchos.andamento->andamento(quadro());
}

// The status panel at a run's end, as what happened: a failure by its device code (or the
// database's own words), a run that ended well by its rows left out.
void EstadoColeta::defineStatDoFim(const ResultadoColeta& r)
{
    // A run that ended well put how on the panel itself, as a message.
    if (r.estado == ResultadoColeta::Falhou && !r.motivo.isEmpty())
        defineStat(r.fim.vazia() ? MensagemRes::Literal(r.motivo) : r.fim);
}

QString EstadoColeta::textoStatusAuto() const
{
    return QString::number(m_nProgramados) + TextoRes(kTxtEquipSelecionados);
}

// Up to three requests while the server does not answer, half a second apart.
int EstadoColeta::pedeServidor(const QString& comando, QString* dados)
{
    int r = 3;
    PoliticaTentativas politica = PoliticaTentativas::Vezes(kPedidosStatus);
    politica.entreTentativas = [this](int) {
        if (m_ganchos.pausa)
            m_ganchos.pausa(kPausaStatus);
    };
    const FimTentativas fim = Tenta(politica, [this] { return m_cancelar || m_fechar; }, [&](int) {
        afirmaIdentidade();
        r = comandoServidor(m_equip.ref, m_equip.serie, comando, QString(), 0, dados);
        return r == 3 ? ResultadoTentativa::Repete : ResultadoTentativa::Aceita;
    });
    return fim.parado ? 0 : r;
}

// The state of the device's remote collection: the device may be addressed when the
// server answers that it is idle (1) or that a collection is ready (5).
void EstadoColeta::statusServidor()
{
    m_pronto = false;
    defineStat(MensagemRes::De(kTxtLendoStatus));
    QString dados;
    const int r = pedeServidor(QStringLiteral("S"), &dados);
    if (m_cancelar || m_fechar)
        return;
    m_status = TextoRes(20129);
    if (r == 6) {
        m_status = dados.trimmed() == QLatin1String("--")
                     ? TextoRes(kTxtColetandoOutro)
                     : TextoRes(kTxtColetandoRemoto) + dados + QStringLiteral("%)");
        m_painelDhc = QStringLiteral("- -");
        if (m_ganchos.pausa)
            m_ganchos.pausa(std::chrono::seconds(1));
    } else if (r == 5) {
        m_status = TextoRes(kTxtProntaDescarga100);
        m_painelDhc = QStringLiteral("- -");
        if (m_ganchos.pausa)
            m_ganchos.pausa(std::chrono::seconds(1));
        m_pronto = true;
    } else if (r == 1) {
        m_pronto = true;
    }
    if (r == 5) {
        QString w;
        const int rw = pedeServidor(QStringLiteral("W"), &w);
        const auto c = rw == 1 ? LeContagensDescarga(w) : std::nullopt;
        if (c && c->total() > 0) {
            m_botColetarHabilitado = false;
            bool baixa = automatico ? m_coletar : false;
            if (!automatico) {
                const QString texto = TextoRes(kTxtExistemRegistros) + kCrLf + kCrLf + TextoRes(kTxtMedidas)
                                      + QString::number(c->medidas) + kCrLf + TextoRes(kTxtOcorrencias)
                                      + QString::number(c->ocorrencias) + kCrLf + TextoRes(kTxtCHs)
                                      + QString::number(c->harmonicos) + kCrLf + kCrLf
                                      + TextoRes(kTxtIniciarDescarga);
                baixa = pergunta(texto, TextoRes(kTxtTituloDownload));
            }
            if (baixa)
                executaColeta(true, true);
        }
    }
    defineStat(MensagemRes::Literal(QStringLiteral("...")));
}

// A KM8700R tells its memory layout in holding register 16 (4: harmonic contents only).
// Up to 20 reads, until one is answered or the window is cancelled or closed; unanswered,
// the failure is shown and the usual layout is assumed.
bool EstadoColeta::leModo4()
{
    int codigo = 0;
    std::optional<bool> modo4;
    Tenta(PoliticaTentativas::Vezes(20), [&] { return m_cancelar || m_fechar || m_porta.parar(); }, [&](int) {
        afirmaIdentidade();
        const RespostaModBus r = m_porta.troca(PedidoModBus{m_porta.enderecoDispositivo(), 3, 16, 1, {}}, false);
        if (r.estado == RespostaModBus::Dados && r.dados.size() >= 2) {
            modo4 = ((quint8(r.dados.at(0)) << 8) | quint8(r.dados.at(1))) == 4;
            return ResultadoTentativa::Aceita;
        }
        codigo = r.estado == RespostaModBus::Excecao ? r.codigoExcecao : r.codigoErro;
        return ResultadoTentativa::Repete;
    });
    if (modo4)
        return *modo4;
    if (!m_cancelar && !m_fechar)
        defineStat(MensagemRes::De(kTxtFalhaCodigo, {QString::number(codigo ? codigo : int(kErroSemResposta))}));
    return false;
}

// The collection of a device behind the active server: the server collects on its own
// when idle, and what it has collected is downloaded.
void EstadoColeta::despachaRemota()
{
    QString dados;
    const int r = pedeServidor(QStringLiteral("S"), &dados);
    m_status = TextoRes(20129);
    if (r == 6) {
        m_coletar = false;
        if (automatico)
            m_colMensagens.append(TextoRes(kTxtJaColetando));
        else
            mensagem(TextoRes(kTxtJaColetando), TextoRes(kTxtTituloAtencao), 64);
        m_status = TextoRes(kTxtColetandoRemoto).chopped(1);
    } else if (r == 5) {
        m_coletar = false;
        m_status = TextoRes(kTxtProntaDescarga);
        const bool baixa = automatico || pergunta(TextoRes(kTxtJaTerminou), TextoRes(kTxtTituloAtencao));
        if (baixa)
            executaColeta(true, true);
    } else if (r == 1) {
        QString c;
        afirmaIdentidade();
        comandoServidor(m_equip.ref, m_equip.serie, QStringLiteral("C"), QString(), 0, &c);
        m_coletar = false;
        executaColeta(true, false);
    } else {
        m_coletar = false;
    }
}

void EstadoColeta::executaColeta(bool remota, bool descarga, bool soConsumoED)
{
    m_coletando = true;
    m_progresso = 0;
    afirmaIdentidade();
    OpcoesColeta o;
    o.coletar = remota ? 0 : (soConsumoED ? 4 : m_coletarItem);
    o.lerTudo = m_lerTudo;
    o.remota = remota;
    o.descarga = descarga;
    o.automatico = automatico;
    o.modoTeste = ajustes().modoTeste;
    ColetaModBus run(m_db(), m_porta, m_equip, *m_det, o, [this] { return m_relogio.agora(); });
    run.especifica = m_ganchos.especifica;
    run.dialogos = &m_dialogos;
    run.status = [this](const QString& t) { andamento(&t); };
    run.painel = [this](const MensagemRes& m) {
        defineStat(m);
        andamento();
    };
    run.progresso = [this](int p) {
        m_progresso = p;
        andamento();
    };
    const QString ref = m_equip.ref, serie = m_equip.serie;
    run.servidor = [this, ref, serie](const QString& cmd, const QString& extra, int bytes, QString* dados) {
        return comandoServidor(ref, serie, cmd, extra, bytes, dados);
    };
    run.pausa = m_ganchos.pausa;
    run.diagnostico = [this](RotuloTeste r, const QString& t) {
        m_rotulosTeste[size_t(r)] = t;
        andamento();
    };
    // The device clock: checked before the memories are read, corrected after records
    // with impossible dates.
    run.leRelogio = [this] {
        afirmaIdentidade();
        const std::optional<QDateTime> t = m_porta.leRelogio();
        if (t)
            m_painelDhc = TextoPainelRelogio(*t);
        return t.value_or(QDateTime());
    };
    run.acertaRelogio = [this] {
        afirmaIdentidade();
        if (!m_porta.acertaRelogio())
            return false;
        // the device now keeps the computer's clock: the panel shows it
        m_painelDhc = TextoPainelRelogio(m_relogio.agora());
        return true;
    };
    m_ultimo = run.executa();
    m_coletando = false;
    m_coletar = false;
    if (m_ultimo->estado == ResultadoColeta::Concluida)
        m_progresso = 100;
    defineStatDoFim(*m_ultimo);
    // What the run noted on the way: the automatic run's messages hold it, and the status
    // (which an automatic run stores as the plan's result) keeps how the run ended; by hand
    // the status shows it.
    for (const QString& a : m_ultimo->avisos) {
        if (automatico)
            m_colMensagens.append(a);
        else
            defineStat(MensagemRes::Literal(a));
    }
    if (automatico) {
        if (m_ultimo->estado == ResultadoColeta::Falhou)
            m_colMensagens.append(m_painelStat);
        else if (m_ultimo->estado == ResultadoColeta::Cancelada)
            m_colMensagens.append(TextoRes(20108));
        else if (m_ultimo->remotaIniciada)
            m_colMensagens.append(TextoRes(20855).section(QLatin1Char('\r'), 0, 0));
        else if (!descarga || !m_ultimo->semDescarga)
            m_colMensagens.append(TextoRes(20110));
    }
}

namespace {

// The EQUIP row of the chosen equipment.
struct LinhaEquip {
    qint32 codigo = 0;
    QString meio;
    int ender = 0;
    QString ip;
    int porta = 0;
    QString ref, serie, localizacao;
    int taxa = 0;  // the equipment's own line speed code; 0: the model's
};

// By its code when there is one, else by model and serial.
std::optional<LinhaEquip> LeLinhaEquip(QSqlDatabase db, qint32 codigo, const QString& ref, const QString& serie)
{
    QSqlQuery q(db);
    bool preparado = false;
    if (codigo != 0) {
        preparado = q.prepare(QStringLiteral("SELECT CODIGO, MEIO, ENDER, IP, PORTA, REF, SERIE, LOCALIZACAO, TAXA FROM EQUIP WHERE CODIGO=?"));
        q.addBindValue(codigo);
    } else {
        preparado = q.prepare(QStringLiteral("SELECT CODIGO, MEIO, ENDER, IP, PORTA, REF, SERIE, LOCALIZACAO, TAXA FROM EQUIP WHERE REF=? AND SERIE=?"));
        q.addBindValue(ref);
        q.addBindValue(serie);
    }
    if (!preparado || !q.exec() || !q.next())
        return std::nullopt;
    LinhaEquip l;
    l.codigo = q.value(0).toInt();
    l.meio = q.value(1).toString().trimmed();
    l.ender = q.value(2).toInt();
    l.ip = q.value(3).toString().trimmed();
    l.porta = q.value(4).toInt();
    l.ref = q.value(5).toString().trimmed();
    l.serie = q.value(6).toString().trimmed();
    l.localizacao = q.value(7).toString().trimmed();
    l.taxa = q.value(8).toInt();
    return l;
}

}  // namespace

// A new selection: the link closed, the equipment read from the register and connected,
// the list of what it can collect filled. A value: what tick() returns at once.
std::optional<int> EstadoColeta::trocaEquipamento()
{
    m_porta.fecha();
    m_porta.defineParar(false);
    m_trocaEquip = false;
    m_conectado = false;
    m_pronto = false;
    m_botColetarHabilitado = false;
    // Nothing of the equipment chosen before stays on show: its place, its clock, the
    // progress of its last run.
    m_equip = {};
    m_localizacao.clear();
    m_painelDhc.clear();
    defineStat({});
    m_progresso = 0;
    m_rotulosTeste = {};
    if (m_ref.isEmpty() && m_codigo == 0)
        return kIntervaloMs;
    const std::optional<LinhaEquip> linha = LeLinhaEquip(m_db(), m_codigo, m_ref, m_serie);
    if (linha) {
        m_ref = linha->ref;
        m_serie = linha->serie;
    }
    m_det = linha ? CarregaDetEquip(m_db(), m_ref) : std::nullopt;
    if (!linha || !m_det) {
        if (automatico) {
            // One equipment gone from the register does not end the unattended run.
            avisa(MensagemRes::De(20130), QString(), 0);
            limpaSelecao();
            m_trocaEquip = false;
            return kIntervaloMs;
        }
        mensagem(TextoRes(20130), TextoRes(kTxtTituloAtencao), Dialogos::Critico);
        return kFechar;
    }
    m_equip = {};
    m_equip.codigo = linha->codigo;
    m_equip.ref = m_ref;
    m_equip.serie = m_serie;
    m_meio = linha->meio.isEmpty() ? QStringLiteral("S") : linha->meio;
    m_ender = linha->ender;
    m_localizacao = linha->localizacao;
    afirmaIdentidade();
    SelecaoLink sel = m_selecao.selecao();
    sel.ip = linha->ip;
    sel.porta = linha->porta;
    // each meter at its own line speed: the equipment's, or its model's
    sel.velocidade = linha->taxa != 0 ? linha->taxa : m_det->velocidade;
    m_selecao.defineSelecao(sel);
    m_equip.tcpDireto = m_porta.rtuSobreTcp();
    m_equip.servidorAtivo = m_meio == QLatin1String("A");
    m_cancelar = false;
    m_porta.defineParar(false);
    if (m_ender == 0 && m_meio != QLatin1String("A"))
        avisa(MensagemRes::De(kTxtEquipSemEndereco, {m_serie, m_ref}),
              TextoRes(kTxtTituloAtencao), Dialogos::Critico);
    m_pronto = true;
    // The collector service collecting on the port: it says so, where the port's opening
    // would only fail.
    if (const std::optional<QString> porta =
            m_meio == QLatin1String("S") && m_ganchos.portaDoServico ? m_ganchos.portaDoServico() : std::nullopt) {
        const QString texto = TextoRes(kTxtServicoNaPorta).arg(*porta);
        defineStat(MensagemRes::De(kTxtServicoNaPorta, {*porta}));
        if (automatico) {
            m_colMensagens.append(m_serie + QStringLiteral(" - ") + m_ref + QStringLiteral(": ") + texto);
            m_coletar = false;
            limpaSelecao();
            m_trocaEquip = false;
        } else {
            mensagem(texto, TextoRes(kTxtTituloAtencao), Dialogos::Exclamacao);
        }
        return kIntervaloMs;
    }
    if (!conecta()) {
        defineStat(MensagemRes::De(20131));
        if (automatico) {
            defineStat(MensagemRes::De(kTxtSemConexaoCom, {m_serie, m_ref}));
            m_colMensagens.append(m_painelStat);
            m_coletar = false;
            limpaSelecao();
            m_trocaEquip = false;
        }
        return kIntervaloMs;
    }
    if (Modelos::PelosSete(m_ref).memoriaPorModo())
        m_equip.modo4 = leModo4();
    ContextoColetar c;
    c.ref = m_ref;
    c.serie = m_serie;
    c.meio = m_meio;
    c.familia = m_det->tipoEquip;
    c.tcpDireto = m_equip.tcpDireto;
    c.modo4 = m_equip.modo4;
    m_itensColetar = PreencheColetar(c);
    m_status = automatico ? textoStatusAuto() : TextoRes(20129);
    // the clock panel names what it will show, until the device's clock is read
    m_painelDhc = m_det->relogio ? TextoRes(kTxtDataHoraEquip) : QString();
    m_iTick = 0;
    defineStat(MensagemRes::Literal(TextoRes(kTxtConectando) + m_serie + QStringLiteral(" - ") + m_ref));
    m_conectado = true;
    if (!automatico && m_ganchos.gravaSelecao)
        m_ganchos.gravaSelecao();
    return std::nullopt;
}

// The identification of the first tick of every twenty; false when the device did not
// answer (the connection is then given up until the next selection).
bool EstadoColeta::identifica()
{
    if (!m_pronto) {
        m_botColetarHabilitado = false;
        return true;
    }
    afirmaIdentidade();
    const PortaDispositivo::Identificacao id = m_porta.identifica();
    if (!id.ok) {
        // Nothing answered, or another device did (named by what it said it is).
        if (id.respondeu) {
            const QString ref = id.refRespondida.trimmed().isEmpty() ? m_ref : id.refRespondida;
            defineStat(MensagemRes::De(20132));
            avisa(MensagemRes::Literal(TextoOutroEquipamento(TextoRes, ref, id.serieRespondida)), TextoRes(kTxtTituloErro),
                  Dialogos::Exclamacao);
        } else {
            defineStat(MensagemRes::De(kTxtSemComunicacao));
            avisa(MensagemRes::De(kTxtSemComunicacao), TextoRes(kTxtTituloAtencao), Dialogos::Exclamacao);
        }
        m_conectado = false;
        m_botColetarHabilitado = false;
        return false;
    }
    m_porta.status(TextoRes(kTxtIdentificado));
    m_equip.versao = id.versao;
    defineStat(MensagemRes::De(kTxtIdentificado));
    m_botColetarHabilitado = true;
    return true;
}

// The test switch's look at the device in every tick: its write bank (holding register
// 20) and its measurement write address (holding register 13). A read that fails leaves
// its label as it was.
void EstadoColeta::lePonteirosTeste()
{
    const auto le = [this](int registrador) -> std::optional<int> {
        afirmaIdentidade();
        const RespostaModBus r =
            m_porta.troca(PedidoModBus{m_porta.enderecoDispositivo(), 3, registrador, 1, {}}, false);
        if (r.estado != RespostaModBus::Dados || r.dados.size() < 2)
            return std::nullopt;
        return (quint8(r.dados.at(0)) << 8) | quint8(r.dados.at(1));
    };
    if (const auto banco = le(20))
        m_rotulosTeste[size_t(RotuloTeste::Ponteiro3)] = QString::number(*banco) + QLatin1Char(' ');
    if (const auto ponteiro = le(13))
        m_rotulosTeste[size_t(RotuloTeste::Ponteiro2)] =
            QString::number(std::max(*ponteiro - 1, 0) + (m_det ? m_det->grandEI : 0)) + QLatin1Char(' ');
}

// The collection asked for, by the collector the model has.
void EstadoColeta::despachaColeta()
{
    const AjustesColeta a = ajustes();
    const Despacho d = EscolheDespacho(m_equip.ref, m_equip.serie, m_det->tipoEquip, m_meio, automatico,
                                       a.somenteConsumo, a.somenteConsED);
    switch (d.caminho) {
    case Despacho::Leitura: coletaConsumo(d.coletor); break;
    case Despacho::MemoriaConsumoED: executaColeta(false, false, true); break;
    case Despacho::Remota: despachaRemota(); break;
    case Despacho::Memoria: executaColeta(false, false); break;
    }
}

int EstadoColeta::tick()
{
    if (m_fechar)
        return kFechar;
    if (m_ganchos.autoAnalise)
        m_ganchos.autoAnalise();
    if (m_fechar)
        return kFechar;
    bool conectouAgora = false;
    if (m_trocaEquip) {
        if (const std::optional<int> r = trocaEquipamento())
            return *r;
        conectouAgora = true;
    }
    m_iTick = m_iTick >= 20 ? 1 : m_iTick + 1;
    if (m_fechar || !m_conectado)
        return m_fechar ? kFechar : kIntervaloMs;

    afirmaIdentidade();
    if (m_ender == 0 && m_meio != QLatin1String("A")) {
        defineStat(MensagemRes::De(kTxtFalhaSemEndereco));
        return kIntervaloMs;
    }
    if (automatico && !m_coletar)
        return kIntervaloMs;
    if (conectouAgora || m_iTick == 10) {
        if (m_meio != QLatin1String("A"))
            m_pronto = true;
        else
            statusServidor();
        if (m_fechar)
            return kFechar;
        if (!m_conectado)
            return kIntervaloMs;
    }

    if (m_iTick == 1 && !m_cancelar && !identifica())
        return kIntervaloMs;
    if (ajustes().modoTeste && !m_cancelar && m_pronto)
        lePonteirosTeste();
    if (!m_cancelar && m_pronto && m_det && m_det->relogio && (m_coletar || conectouAgora || m_iTick == 6))
        leRelogio();

    if (m_coletar && !m_cancelar && !m_fechar && m_pronto)
        despachaColeta();
    if (m_fechar)
        return kFechar;
    if (m_cancelar)
        defineStat(MensagemRes::De(20133));
    return kIntervaloMs;
}

// The meters read without a memory: one reading a tick. By hand a Kron or ABB meter is
// logged again every 2.5 s until Cancelar, as is a reading that failed; the others stop
// once stored. In automatic mode a reading that failed ends the attempt with its reason.
void EstadoColeta::coletaConsumo(Coletor coletor)
{
    const QDateTime agora = m_relogio.agora();
    if (m_proximaLeitura.isValid() && agora < m_proximaLeitura)
        return;
    m_coletando = true;
    afirmaIdentidade();
    ColetaConsumo c(m_db(), m_porta, m_equip, m_det->tipoEquip, [this] { return m_relogio.agora(); });
    c.status = [this](const QString& t) { andamento(&t); };
    m_ultimo = c.executa(coletor);
    m_coletando = false;
    m_proximaLeitura = QDateTime();
    const bool repete = !automatico
                        && (m_ultimo->estado == ResultadoColeta::Falhou
                            || (m_ultimo->estado == ResultadoColeta::Concluida && coletor != Coletor::ConsumoModBus));
    if (repete)
        m_proximaLeitura = agora.addMSecs(2500);
    else
        m_coletar = false;
    defineStatDoFim(*m_ultimo);
    if (automatico) {
        if (m_ultimo->estado == ResultadoColeta::Falhou)
            m_colMensagens.append(m_painelStat);
        else if (m_ultimo->estado == ResultadoColeta::Cancelada)
            m_colMensagens.append(TextoRes(20108));
        else
            m_colMensagens.append(TextoRes(20110));
    }
}

}  // namespace Coleta
