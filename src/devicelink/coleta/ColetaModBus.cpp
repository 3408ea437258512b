#include "ColetaModBus.h"

#include "Nativo.h"

#include "Bytes.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "ModelosEquipamento.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TrataErro.h"
#include "Vazao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Coleta {

// --- catalogue ------------------------------------------------------------------------

std::optional<DetEquipColeta> CarregaDetEquip(QSqlDatabase db, const QString& ref)
{
    const Modelos::Modelo m = Modelos::DoBanco(db)->exato(ref);
    if (!m.linha())
        return std::nullopt;
    DetEquipColeta d;
    d.grandEI = m.grandezas().inicio;
    d.grandQR = m.grandezas().quantidade;
    d.ocorreEI = m.ocorrencias().inicio;
    d.ocorreQR = m.ocorrencias().quantidade;
    d.chEI = m.harmonicas().inicio;
    d.chQR = m.harmonicas().quantidade;
    d.chTR = m.amostrasRegistro();
    d.eveStart = m.eventoInicio();
    d.eveEnd = m.eventoFim();
    d.relogio = m.relogio();
    d.tipoEquip = m.familia();
    d.portatil = m.portatil();
    d.velocidade = m.velocidade();
    return d;
}

QList<qint16> CarregaPonteiras(QSqlDatabase db, const QString& ref, const QString& versao)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool preparado = q.prepare(QStringLiteral("SELECT VERSAO, PONTEIRA, MULTI FROM PONTEIRAS WHERE REF=?"));
    q.addBindValue(ref);
    struct Linha {
        QString versao, ponteira;
        qint16 multi;
    };
    QList<Linha> linhas;
    if (preparado && q.exec())
        while (q.next())
            if (ComparaVersoes(q.value(0).toString(), versao) <= 0)
                linhas.append({q.value(0).toString().trimmed(), q.value(1).toString(), qint16(q.value(2).toInt())});
    // The newest table not above the firmware (versions as numbers: "10.00" > "3.00"),
    // ordered by probe.
    QString maior;
    for (const Linha& l : linhas)
        if (maior.isEmpty() || ComparaVersoes(l.versao, maior) > 0)
            maior = l.versao;
    QList<Linha> escolhidas;
    for (const Linha& l : linhas)
        if (ComparaVersoes(l.versao, maior) == 0)
            escolhidas.append(l);
    std::stable_sort(escolhidas.begin(), escolhidas.end(),
                     [](const Linha& a, const Linha& b) { return a.ponteira < b.ponteira; });
    QList<qint16> r;
    for (const Linha& l : escolhidas)
        r.append(l.multi);
    return r;
}

namespace {

QDateTime DataOu(const QVariant& v)
{
    return v.isNull() ? QDateTime() : v.toDateTime();
}

// Holding registers of the memory areas.
constexpr int RegMemoriaPonteiroMedidas = 13;
constexpr int RegMemoriaPonteiroOcorrencias = 14;
constexpr int RegMemoriaPonteiroHarmonicos = 15;
constexpr int RegMemoriaBancoEscrita = 20;
constexpr int RegMemoriaBancoLeitura = 21;
constexpr int RegMemoriaBancos = 42;
constexpr int RegMemoriaModoIU = 2143;
constexpr int kTxtConectandoColeta = 1480;
constexpr int kTxtLendoRegistros = 20105, kTxtLendoRegistro = 20122;
constexpr int kTxtLeituraConcluida = 20111;
constexpr int kTxtGravandoRegistros = 20804;
constexpr int kTxtGravando = 20106, kTxtRegs = 20107;
constexpr int kTxtGravandoOcorrencias = 20119, kTxtGravandoHarmonicos = 20120;
constexpr int kTxtDatasInvalidas = 20121;
// How a run that ended well ended, on the status panel.
constexpr int kTxtFimDaColeta = 20110, kTxtFimComImplausiveis = 22761;

int Palavra(const QByteArray& d, int i)
{
    if (d.size() < i + 2)
        return 0;
    return (quint8(d.at(i)) << 8) | quint8(d.at(i + 1));
}

}  // namespace

// --- the run ----------------------------------------------------------------------------

struct ColetaModBus::Acesso : AcessoPercurso {
    ColetaModBus& c;
    AreaColeta area;
    Acesso(ColetaModBus& c, AreaColeta a) : c(c), area(a) {}
    RespostaLeitura le(int endereco, int registros) override
    {
        return c.tentativa(4, endereco, registros);
    }
    bool selecionaBanco(int banco) override { return c.selecionaBanco(banco); }
    bool parar() override { return c.m_dev.parar(); }
    bool grava(const QList<QByteArray>& registros, const PosicaoSalva& p) override
    {
        return c.gravaBloco(area, registros, p);
    }
    bool gravou() const override { return c.m_gravou; }
    void tentativaFalhou() override { c.mostra(TextoRes(kTxtConectandoColeta)); }
    // The measurement area names the bank of every address.
    void lendo(int endereco, int banco, bool posicao) override
    {
        QString t = TextoRes(posicao ? kTxtLendoRegistro : kTxtLendoRegistros);
        if (area == AreaColeta::Medidas)
            t += QStringLiteral(" B") + QString::number(banco) + QStringLiteral(" - ");
        c.mostraPainel(MensagemRes::Literal(t + QString::number(endereco) + QLatin1Char(')')));
    }
    // Records of another request: the answer came for another block, too late.
    void blocoNaoConfere(int) override { c.m_res.codigoErro = kErroRespostaAtrasada; }
    void avancou(int lidos, int total) override { c.avanca(area, lidos, total); }
    void registroDaPosicao(int qual, const QByteArray& registro, const std::optional<QDateTime>& instante) override
    {
        c.diagnosticoRegistro(qual, registro, instante);
    }
};

ColetaModBus::ColetaModBus(QSqlDatabase db, PortaDispositivo& dispositivo, const EquipColeta& equip,
                           const DetEquipColeta& det, const OpcoesColeta& opcoes,
                           std::function<QDateTime()> agora)
    : m_db(db), m_dev(dispositivo), m_eq(equip), m_det(det), m_op(opcoes), m_agora(std::move(agora))
{
}

void ColetaModBus::mostra(const QString& texto)
{
    if (status)
        status(texto);
}

void ColetaModBus::mostraPainel(const MensagemRes& m)
{
    if (painel)
        painel(m);
}

// The part of the area read so far, and the rows written once there are any.
void ColetaModBus::avanca(AreaColeta a, int lidos, int total)
{
    if (progresso && total > 0)
        progresso(int(std::clamp<qint64>(qint64(lidos) * 100 / total, 0, 100)));
    if (const int linhas = m_res.linhas + m_grupoLinhas; linhas > 0)
        mostraGravando(a, linhas);
}

// The test switch's view of an area before it is read: where the last collection left
// it, and where the device writes now.
void ColetaModBus::diagnosticoArea(AreaColeta a, int escrita)
{
    if (!m_op.modoTeste || !diagnostico)
        return;
    const PosicaoArea& p = m_pos[int(a)];
    const QString fmt = QStringLiteral("dd/MM/yyyy hh:mm:ss");
    mostraTeste(RotuloTeste::Data0, p.dtLido.isValid() ? p.dtLido.toString(fmt) : QString());
    mostraTeste(RotuloTeste::Data1, p.dtEscrita.isValid() ? p.dtEscrita.toString(fmt) : QString());
    mostraTeste(RotuloTeste::Ponteiro0, QString::number(p.lido));
    mostraTeste(RotuloTeste::Ponteiro1, QString::number(p.escrita));
    mostraTeste(RotuloTeste::Ponteiro2, QString::number(escrita));
    if (a == AreaColeta::Medidas) {
        mostraTeste(RotuloTeste::Ponteiro5, QString::number(p.bancoLido));
        mostraTeste(RotuloTeste::Ponteiro6, QString::number(p.bancoEscrita));
    }
    mostraTeste(RotuloTeste::aData0, QString());
    mostraTeste(RotuloTeste::aData1, QString());
}

// The instant read back from the device at the last position read or at the write
// address: the date, or the record's own day/month/year text when it is none (an erased
// record shows 255s).
void ColetaModBus::diagnosticoRegistro(int qual, const QByteArray& registro, const std::optional<QDateTime>& instante)
{
    if (!m_op.modoTeste || !diagnostico)
        return;
    QString texto;
    if (instante) {
        texto = instante->toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    } else if (registro.size() >= 7) {
        const auto b = [&](int i) { return QString::number(quint8(registro.at(i))); };
        texto = QString::number(quint8(registro.at(1)) & 0x1F) + QLatin1Char('/') + b(2) + QLatin1Char('/') + b(3)
                + QLatin1Char(' ') + b(4) + QLatin1Char(':') + b(5) + QLatin1Char(':') + b(6);
    }
    mostraTeste(qual == 0 ? RotuloTeste::aData0 : RotuloTeste::aData1, texto);
}

// The test switch names records with impossible dates: a line of the automatic run's
// messages, a stop box by hand.
void ColetaModBus::datasInvalidasNoTeste()
{
    if (!m_op.modoTeste)
        return;
    if (m_op.automatico)
        m_res.avisos.append(TextoRes(kTxtDatasInvalidas));
    else
        caixas().erro(TextoRes(kTxtDatasInvalidas), TextoRes(20118));
}

void ColetaModBus::mostraTeste(RotuloTeste r, const QString& texto)
{
    if (m_op.modoTeste && diagnostico)
        diagnostico(r, texto);
}

// "Gravando..." and the rows written, the occurrences and harmonic records named.
void ColetaModBus::mostraGravando(AreaColeta a, int linhas)
{
    const int texto = a == AreaColeta::Ocorrencias  ? kTxtGravandoOcorrencias
                      : a == AreaColeta::Harmonicos ? kTxtGravandoHarmonicos
                                                    : kTxtGravando;
    mostra(TextoRes(texto) + QString::number(linhas) + TextoRes(kTxtRegs));
}

// "FALHA NA LEITURA 104-Resposta atrasada": the code and what it means.
QString ColetaModBus::TextoFalhaLeitura(int codigo)
{
    const QString texto = TextoErroLink(codigo, [](int n) { return TextoRes(n); });
    return TextoRes(208) + QString::number(codigo) + (texto.isEmpty() ? QString() : QStringLiteral("-") + texto);
}

void ColetaModBus::falha(const QString& motivo, int codigo)
{
    // Without a device code the database refused a statement: the first such error goes
    // to the error report once the run has ended.
    if (codigo == 0)
        anotaErroBanco(motivo);
    if (m_falhou || m_cancelado)
        return;
    if (m_dev.parar()) {
        m_cancelado = true;
        return;
    }
    m_falhou = true;
    m_res.motivo = motivo;
    m_res.codigoErro = codigo;
}

void ColetaModBus::anotaErroBanco(const QString& motivo)
{
    if (m_erroBanco.isEmpty())
        m_erroBanco = motivo.isEmpty() ? QStringLiteral("?") : motivo;
}

// The database error that failed the run, in the error log and, by hand, in the report
// box; the run has ended by then, so no transaction waits on the answer.
void ColetaModBus::relataErroBanco()
{
    if (m_erroBanco.isEmpty())
        return;
    DefineErro(0, m_erroBanco, QStringLiteral("Firebird"));
    TrataErro(QStringLiteral("frmColeta, Coleta_ModBus"), {}, m_op.automatico);
    LimpaErro();
    m_erroBanco.clear();
}

Dialogos& ColetaModBus::caixas() const
{
    return dialogos ? *dialogos : Dialogos::atual();
}

bool ColetaModBus::anotaFalha(const RespostaModBus& m, int codigoErro)
{
    // An exception answer is a failed try, never data; its code is what the operator sees.
    const int codigo = m.estado == RespostaModBus::Excecao ? m.codigoExcecao : codigoErro;
    m_res.codigoErro = codigo ? codigo : int(kErroSemResposta);
    m_atrasadasSeguidas = codigo == kErroRespostaAtrasada ? m_atrasadasSeguidas + 1 : 0;
    if (m_atrasadasSeguidas >= kAtrasadasSeguidasMaximo)
        return true;
    if (m.estado == RespostaModBus::Excecao) {
        m_inicioSilencio = -1;
        return false;
    }
    const qint64 agora = m_dev.monotonicoMs();
    if (m_inicioSilencio < 0) {
        m_inicioSilencio = agora;
    } else if (agora - m_inicioSilencio >= kSilencioMaximoMs) {
        m_res.codigoErro = kErroSemResposta;
        return true;
    }
    return false;
}

// One try of a block request of the walk, which looks at the stop request itself before
// each: the try is made whatever the stop request says by then.
RespostaLeitura ColetaModBus::tentativa(int funcao, long inicio, long quantidade)
{
    RespostaLeitura r;
    PoliticaTentativas uma;
    uma.pararDepois = true;
    const RespostaModBus m = m_dev.pedido(funcao, inicio, quantidade, {}, uma);
    if (m.estado == RespostaModBus::Dados && !m.dados.isEmpty()) {
        m_inicioSilencio = -1;
        m_atrasadasSeguidas = 0;
        r.ok = true;
        r.dados = m.dados;
        return r;
    }
    r.desiste = anotaFalha(m, m.codigoErro);
    return r;
}

// Up to `tentativas` tries, the stop request looked at before each; a try that gives no
// data (or, for a write, no OK) is repeated until the device has been silent for the
// silence limit.
std::optional<RespostaModBus> ColetaModBus::pede(int funcao, long inicio, long quantidade,
                                                 const QList<long>& valores, int tentativas,
                                                 bool verifica)
{
    m_inicioSilencio = -1;
    PoliticaTentativas politica = PoliticaTentativas::Vezes(tentativas);
    politica.aceita = [funcao](const RespostaModBus& m) {
        return (m.estado == RespostaModBus::Dados && !m.dados.isEmpty())
               || (m.estado == RespostaModBus::Ok && funcao != 3 && funcao != 4);
    };
    politica.desiste = [this](const RespostaModBus& m) { return anotaFalha(m, m.codigoErro); };
    FimTentativas fim;
    const RespostaModBus m = m_dev.pedido(funcao, inicio, quantidade, valores, politica, &fim);
    if (fim.aceita) {
        m_inicioSilencio = -1;
        m_atrasadasSeguidas = 0;
        return m;
    }
    if (fim.parado) {
        m_cancelado = true;
        return std::nullopt;
    }
    if (verifica)
        falha(TextoFalhaLeitura(m_res.codigoErro), m_res.codigoErro);
    return std::nullopt;
}

std::optional<int> ColetaModBus::leRegistrador(int reg, int tentativas, bool verifica)
{
    const auto r = pede(3, reg, 1, {}, tentativas, verifica);
    if (!r)
        return std::nullopt;
    return Palavra(r->dados, 0);
}

bool ColetaModBus::selecionaBanco(int banco)
{
    return pede(6, RegMemoriaBancoLeitura, 1, {long(banco)}).has_value();
}

bool ColetaModBus::preparaPosicoes()
{
    QSqlQuery q(m_db);
    const bool preparado = q.prepare(QStringLiteral(
        "SELECT GRAND_L, GRAND_DT, GRAND_P, GRAND_DTP, GRAND_MDT, BGRAND_L, BGRAND_P, "
        "OCORRE_L, OCORRE_DT, OCORRE_P, OCORRE_DTP, OCORRE_MDT, "
        "CH_L, CH_DT, CH_P, CH_DTP, CH_MDT, "
        "TEM_MODOS, TENSAO, CORRENTE, MODOIU, M500, RELTP "
        "FROM REG_POS WHERE COD_EQUIP=?"));
    q.addBindValue(m_eq.codigo);
    if (!preparado || !q.exec()) {
        falha(q.lastError().text());
        return false;
    }
    if (!q.next()) {
        QSqlQuery i(m_db);
        const bool preparado = i.prepare(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP, GRAND_L, OCORRE_L, CH_L, BGRAND_L) "
                                                        "VALUES (?, -1, -1, -1, -1)"));
        i.addBindValue(m_eq.codigo);
        if (!preparado || (!i.exec() && ClassificaErro(i.lastError()) != TipoErroBanco::Duplicado)) {
            falha(i.lastError().text());
            return false;
        }
        for (auto& p : m_pos)
            p = PosicaoArea{};
        return true;
    }
    const auto le = [&](int base, PosicaoArea& p) {
        p.lido = q.value(base).isNull() ? -1 : q.value(base).toInt();
        p.dtLido = DataOu(q.value(base + 1));
        p.escrita = q.value(base + 2).isNull() ? -1 : q.value(base + 2).toInt();
        p.dtEscrita = DataOu(q.value(base + 3));
        p.mDt = DataOu(q.value(base + 4));
    };
    le(0, m_pos[0]);
    m_pos[0].bancoLido = q.value(5).isNull() ? -1 : q.value(5).toInt();
    m_pos[0].bancoEscrita = q.value(6).isNull() ? -1 : q.value(6).toInt();
    le(7, m_pos[1]);
    le(12, m_pos[2]);
    if (!q.value(17).isNull()) {
        m_fatos.temModos = q.value(17).toInt() == 1;
        m_fatos.modoIU = q.value(20).toInt() == 1;
        m_fatos.regra500 = q.value(21).toInt() == 1;
        m_fatos.hr1 = q.value(18).toInt();
        m_fatos.hr17 = q.value(22).isNull() ? 1 : q.value(22).toDouble();
        m_fatos.corrente = q.value(19).toInt();
    }
    return true;
}

// The facts a measurement stage needs from the device (banks, nominal voltage and current,
// TP ratio), stored in REG_POS for the runs that read other areas only.
bool ColetaModBus::fatosMedidas()
{
    mostra(TextoRes(20100));
    if (m_bancos > 1) {
        const auto r = pede(3, RegMemoriaBancos, 2);
        if (!r)
            return false;
        m_bancos = Palavra(r->dados, 0);
        m_grandQR = Palavra(r->dados, 2);
        // the write bank only matters to a run that reads the memory itself
        if (!m_op.remota) {
            const auto b = leRegistrador(RegMemoriaBancoEscrita);
            if (!b)
                return false;
            m_bancoEscrita = *b;
            mostraTeste(RotuloTeste::Ponteiro3, QString::number(m_bancoEscrita) + QLatin1Char(' '));
        }
    }
    const auto r12 = pede(3, 1, 2);
    if (!r12)
        return false;
    m_fatos.hr1 = Palavra(r12->dados, 0);
    m_fatos.hr2 = Palavra(r12->dados, 2);
    const auto iu = pede(3, RegMemoriaModoIU, 2, {}, 300, false);
    if (iu) {
        const int r2143 = Palavra(iu->dados, 0);
        m_fatos.modoIU = r2143 > 1 && Palavra(iu->dados, 2) == 1;
        m_fatos.regra500 = r2143 > 1 && Palavra(iu->dados, 1) == 1;
    } else {
        if (m_cancelado)
            return false;
        m_fatos.modoIU = false;
        m_fatos.regra500 = false;
    }
    m_fatos.corrente = 0;
    m_fatos.ponteiras = CarregaPonteiras(m_db, m_eq.ref, m_eq.versao);
    const int corrente = CorrenteNominal(m_eq.ref, m_modelo, m_fatos);
    const auto tp = leRegistrador(17);
    if (!tp)
        return false;
    m_fatos.hr17 = *tp;
    QSqlQuery u(m_db);
    const bool preparado = u.prepare(QStringLiteral("UPDATE REG_POS SET TENSAO=?, CORRENTE=?, MODOIU=?, M500=?, RELTP=? "
                                                    "WHERE COD_EQUIP=?"));
    u.addBindValue(m_fatos.hr1);
    u.addBindValue(corrente);
    u.addBindValue(m_fatos.modoIU ? 1 : 0);
    u.addBindValue(m_fatos.regra500 || Modelos::PelosSete(m_eq.ref).ponteira500() ? 1 : 0);
    u.addBindValue(m_fatos.hr17);
    u.addBindValue(m_eq.codigo);
    if (!preparado || !ExecutaInsistindo(u)) {
        falha(u.lastError().text());
        return false;
    }
    return true;
}

PercursoMemoria::Fim ColetaModBus::area(AreaColeta a)
{
    const int i = int(a);
    GeometriaArea g;
    OpcoesPercurso o;
    o.area = a;
    o.lerTudo = m_op.lerTudo;
    o.umPorPedido = m_eq.tcpDireto;
    o.servidorAtivo = m_eq.servidorAtivo;
    int reg = RegMemoriaPonteiroMedidas;
    switch (a) {
    case AreaColeta::Medidas:
        mostra(TextoRes(20101));
        g = {m_det.grandEI, m_grandQR, m_bancos > 1 ? m_bancos : 1, 16};
        o.tentativas = m_eq.servidorAtivo ? 1000 : 11;
        break;
    case AreaColeta::Ocorrencias:
        mostra(TextoRes(20102));
        g = {m_det.ocorreEI, m_det.ocorreQR, 1, 16};
        reg = RegMemoriaPonteiroOcorrencias;
        o.tentativas = 300;
        o.pedidosPorGravacao = 7;
        break;
    case AreaColeta::Harmonicos:
        mostra(TextoRes(20103));
        g = {m_det.chEI, m_det.chQR, m_eq.modo4 ? 3 : 1, m_modelo.nAmostras + 4};
        reg = RegMemoriaPonteiroHarmonicos;
        o.tentativas = m_eq.servidorAtivo ? 300 : 6;
        o.pedidosPorGravacao = 6;
        break;
    }
    // The latest instant stored is the area's own: what an implausible record is compared
    // with, and what goes back to *_MDT.
    m_dec->iniciaArea();
    m_dec->defineUltimoInstante(m_pos[i].mDt.isValid() ? m_pos[i].mDt : QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    const auto ponteiro = leRegistrador(reg);
    if (!ponteiro)
        return m_cancelado ? PercursoMemoria::Fim::Parado : PercursoMemoria::Fim::Falhou;
    const int escrita = g.ei + std::max(*ponteiro - 1, 0);
    diagnosticoArea(a, escrita);
    Acesso acesso(*this, a);
    PercursoMemoria w(g, m_pos[i], escrita, a == AreaColeta::Medidas ? m_bancoEscrita : 0, o, acesso);
    auto fim = w.executa();
    if (!fechaGrupo() && fim != PercursoMemoria::Fim::Falhou) {
        falha(m_res.motivo);
        fim = PercursoMemoria::Fim::Falhou;
    }
    m_lida[i] = true;
    m_dtEscrita[i] = w.dtEscrita();
    if (fim == PercursoMemoria::Fim::Falhou && !m_falhou)
        falha(TextoFalhaLeitura(m_res.codigoErro), m_res.codigoErro);
    if (fim == PercursoMemoria::Fim::Parado)
        m_cancelado = true;
    return fim;
}

// The consumption and digital-input area is read whole at every run: each request moves
// on by the records it read and the area ends at its last record.
bool ColetaModBus::consumo()
{
    mostra(TextoRes(20104));
    const int inicio = m_modelo.consInicio;
    const int fimArea = inicio + m_modelo.consQtd;  // last record, 9154
    const int porPedido = m_eq.tcpDireto ? 1 : 4;
    int endereco = inicio;
    int pedidos = 0, linhasEtapa = 0;
    while (endereco <= fimArea) {
        if (m_dev.parar()) {
            m_cancelado = true;
            return false;
        }
        const int n = std::min(porPedido, fimArea - endereco + 1);
        mostraPainel(MensagemRes::Literal(TextoRes(kTxtLendoRegistros) + QString::number(endereco) + QLatin1Char(')')));
        const auto r = pede(4, endereco, 16 * n);
        if (!r)
            return false;
        if (!m_db.transaction()) {
            falha(m_db.lastError().text());
            return false;
        }
        const QDateTime agora = m_agora();
        const int lidos = std::min<int>(n, r->dados.size() / 32);
        bool ok = true;
        int linhas = 0;
        for (int k = 0; k < lidos && ok; ++k) {
            EstadoConsumo e = EstadoConsumo::Ok;
            const auto l = DecodificaConsumo(r->dados.mid(32 * k, 32), m_eq.codigo, QString(), agora, &e);
            if (e == EstadoConsumo::DataInvalida)
                m_res.datasInvalidas = true;
            if (!l)
                continue;
            bool dup1 = false, dup2 = false;
            ok = insere(l->consumo, &dup1) && insere(l->entradas, &dup2);
            if (ok && !(dup1 && dup2))
                ++linhas;
        }
        if (!ok) {
            m_db.rollback();
            const QString motivo = m_res.motivo;
            falha(motivo);
            m_falhou = true;
            m_res.motivo = motivo;
            return false;
        }
        if (!m_db.commit()) {
            m_falhou = true;
            m_res.motivo = m_db.lastError().text();
            anotaErroBanco(m_res.motivo);
            return false;
        }
        if (linhas > 0) {
            m_gravou = true;
            m_consumoGravou = true;
        }
        m_res.linhas += linhas;
        endereco += std::max(lidos, 1);
        linhasEtapa += linhas;
        if (++pedidos % 5 == 0)
            mostra(TextoRes(kTxtGravandoRegistros) + QString::number(linhasEtapa) + TextoRes(kTxtRegs));
        if (progresso)
            progresso(int(std::min<qint64>(qint64(endereco - inicio) * 100 / (fimArea - inicio + 1), 100)));
    }
    return true;
}

// A device clock more than 100 s away from the computer's (or unreadable) is offered for
// correction before the memories are read.
void ColetaModBus::confereRelogio()
{
    if (!m_det.relogio || !leRelogio || !acertaRelogio || m_dev.parar())
        return;
    const QDateTime dispositivo = leRelogio();
    // A stop while a slow device was answering leaves the read unfinished, not the clock
    // wrong: nothing more is asked or sent.
    if (m_dev.parar())
        return;
    const QDateTime pc = m_agora();
    if (dispositivo.isValid() && qAbs(dispositivo.secsTo(pc)) <= 100)
        return;
    const QString fmt = QStringLiteral("dd/MM/yyyy  hh:mm:ss");
    const QString texto = TextoRes(20113) + QStringLiteral("\r\n\r\n") + TextoRes(20114) + pc.toString(fmt)
                          + QStringLiteral("\r\n") + TextoRes(20115)
                          + (dispositivo.isValid() ? dispositivo.toString(fmt) : QString())
                          + QStringLiteral("\r\n\r\n") + TextoRes(20116);
    // Unattended the clock is corrected; an ending program leaves it alone, and so does a
    // stop that came while the question was on screen.
    if ((m_op.automatico
         || caixas().pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, TextoRes(20118), Dialogos::Nenhuma,
                              Dialogos::Nao)
                == Dialogos::Sim)
        && !m_dev.parar())
        acertaRelogio();
}

ResultadoColeta ColetaModBus::executa()
{
    etapas();
    relataErroBanco();
    return m_res;
}

// The run proper; executa reports what the database refused once it has ended.
void ColetaModBus::etapas()
{
    inicia();
    if (m_dev.parar()) {
        m_res.estado = ResultadoColeta::Cancelada;
        mostra(TextoRes(20108));
        return;
    }
    {
        // the positions' row and the cleaning commit together
        const bool transacao = abreCurta();
        if (!preparaPosicoes()) {
            if (transacao)
                m_db.rollback();
            m_res.estado = ResultadoColeta::Falhou;
            return;
        }
        fim();  // rows a run of an older version left provisional
        fechaCurta(transacao);
    }
    if (m_op.remota && m_op.descarga) {
        // What the server collected is stored as if read from the device; the clock,
        // the device facts and the positions belong to the device, not to the download.
        m_inicioMs = m_dev.monotonicoMs();
        const bool baixou = descargaRemota();
        if (m_res.semDescarga) {
            // Nothing to download now: the run ends at once, without claiming a collection;
            // the window asks the server's state again later.
            m_res.estado = ResultadoColeta::Concluida;
            return;
        }
        if (baixou && m_op.modoTeste && !m_op.automatico && !m_dev.parar())
            caixas().informa(TextoRes(21302) + QStringLiteral("\r\n")
                                          + SegundosParaHora(qint32((m_dev.monotonicoMs() - m_inicioMs) / 1000)),
                                      QStringLiteral("Ok"));
    } else if (!leMemorias()) {
        return;
    }
    conclui();
}

// The state of a new run, and the memory layout of its model.
void ColetaModBus::inicia()
{
    m_res = {};
    m_cliente = m_det.portatil ? QStringLiteral("A00") : QString();
    m_sequencia.clear();
    m_sequenciaGrupo.clear();
    m_lotes.clear();
    m_apagar = m_podeApagar = false;
    for (int i = 0; i < 3; ++i) {
        m_lida[i] = false;
        m_dtEscrita[i] = QDateTime();
    }
    m_modelo = Modelo::De(m_eq.ref, m_eq.serie, m_eq.versao, m_det.portatil, m_det.chTR);
    if (m_eq.modo4) {
        // Mode 4 lays the memory out anew: harmonics from the start of the measurement
        // area (three banks), occurrences after them; no measurement records.
        m_det.ocorreEI = 6400;
        m_det.ocorreQR = 100;
        m_det.chEI = m_det.grandEI;
        m_det.chQR = 5400;
    }
    m_grandQR = m_det.grandQR;
}

// The run on the device itself: the clock, the portable preliminaries, the banks, then
// the areas asked for, each stopping the run on a failure or a stop. false: the server
// was ordered to collect, and the run ends without its closing step.
bool ColetaModBus::leMemorias()
{
    confereRelogio();
    if (m_det.portatil && !preliminaresPortatil())
        return true;

    // Banked measurement memory (register 42, no failure when the device has none).
    mostra(TextoRes(20100));
    if (const auto b = pede(3, RegMemoriaBancos, 2, {}, 20, false)) {
        m_bancos = Palavra(b->dados, 0);
    } else {
        if (m_cancelado)
            return true;
        m_bancos = 1;
    }
    if (!(m_bancos > 1 && m_bancos < 255))
        m_bancos = 1;
    m_inicioMs = m_dev.monotonicoMs();

    m_dec = std::make_unique<DecodificadorMedidas>(m_eq.codigo, m_cliente, m_eq.ref, m_modelo, m_fatos,
                                                   m_det.eveStart);

    const auto parou = [this](AreaColeta a) {
        return area(a) != PercursoMemoria::Fim::Terminou && (m_falhou || m_cancelado);
    };
    if (m_grandQR >= 1 && (m_op.coletar == 0 || m_op.coletar == 1) && !m_eq.modo4) {
        if (!fatosMedidas())
            return true;
        if (m_op.remota) {
            // The server collects the device on its own, with the geometry read here; the
            // other areas, chosen alone, are read from the device through the relay.
            ordenaRemota();
            return false;
        }
        m_dec = std::make_unique<DecodificadorMedidas>(m_eq.codigo, m_cliente, m_eq.ref, m_modelo,
                                                       m_fatos, m_det.eveStart);
        if (parou(AreaColeta::Medidas))
            return true;
    }
    if (m_modelo.consInicio > 0 && (m_op.coletar == 0 || m_op.coletar == 4)) {
        if (!consumo())
            return true;
    }
    if (m_det.ocorreQR >= 1 && (m_op.coletar == 0 || m_op.coletar == 2)) {
        if (parou(AreaColeta::Ocorrencias))
            return true;
    }
    if ((m_op.coletar == 0 || m_op.coletar == 3) && m_det.chQR >= 1 && m_modelo.nAmostras >= 1
        && !m_eq.tcpDireto)
        area(AreaColeta::Harmonicos);
    return true;
}

// The closing step, also after a stop or a failure: what was stored is released and its
// flows computed. A portable device's batches are offered unless the run failed (its rows
// then go with the end step, the memory untouched). Then the run's result and its text.
void ColetaModBus::conclui()
{
    m_fimMs = m_dev.monotonicoMs();
    if (!m_det.portatil) {
        fechamento();  // cleans too
    } else {
        if (!m_falhou)
            fechamentoPortatil();
        fim();
    }
    if (m_det.portatil && m_podeApagar && m_apagar && !m_falhou && !m_cancelado && !m_dev.parar())
        apaga();
    if (m_dec) {
        m_res.implausiveis = m_dec->implausiveis();
        m_res.datasInvalidas = m_res.datasInvalidas || m_dec->datasInvalidas();
    }
    if (m_falhou) {
        m_res.estado = ResultadoColeta::Falhou;
        mostra(TextoRes(20108));
    } else if (m_cancelado || m_dev.parar()) {
        m_res.estado = ResultadoColeta::Cancelada;
        mostra(TextoRes(20108));
    } else {
        m_res.estado = ResultadoColeta::Concluida;
        if (m_res.datasInvalidas)
            datasInvalidasNoTeste();
        if (m_res.datasInvalidas && acertaRelogio) {
            // Records dated before 2001 or in the future: the device clock is wrong.
            if (!m_op.automatico)
                caixas().informa(TextoRes(20117), TextoRes(20118));
            acertaRelogio();
        }
        mostra(TextoRes(kTxtLeituraConcluida));
        m_res.fim = m_res.implausiveis > 0
                        ? MensagemRes::De(kTxtFimComImplausiveis, {QString::number(m_res.implausiveis)})
                        : MensagemRes::De(kTxtFimDaColeta);
        // The status line is ready for the next run; the status panel keeps how this one
        // ended.
        mostra(TextoRes(20109));
        mostraPainel(m_res.fim);
        // the operator who waits for the run hears its end
        if (!m_op.automatico)
            m_dev.bip();
    }
}

}  // namespace Coleta
