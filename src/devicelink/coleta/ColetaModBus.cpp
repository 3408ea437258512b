#include "ColetaModBus.h"

#include "Nativo.h"

#include "Bytes.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "Vazao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Coleta {

// --- catalogue ------------------------------------------------------------------------

std::optional<DetEquipColeta> CarregaDetEquip(QSqlDatabase db, const QString& ref)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT GRAND_EI, GRAND_QR, OCORRE_EI, OCORRE_QR, CH_EI, CH_QR, "
                                  "CH_T_R, EVESTART, EVEEND, RELOGIO, TIPOEQUIP, PORTATIL FROM DET_EQUIP WHERE REF=?")))
        return std::nullopt;
    q.addBindValue(ref);
    if (!q.exec() || !q.next())
        return std::nullopt;
    DetEquipColeta d;
    d.grandEI = q.value(0).toInt();
    d.grandQR = q.value(1).toInt();
    d.ocorreEI = q.value(2).toInt();
    d.ocorreQR = q.value(3).toInt();
    d.chEI = q.value(4).toInt();
    d.chQR = q.value(5).toInt();
    d.chTR = q.value(6).toInt();
    d.eveStart = q.value(7).toString().trimmed();
    d.eveEnd = q.value(8).toString().trimmed();
    d.relogio = q.value(9).toInt() != 0;
    d.tipoEquip = q.value(10).toInt();
    d.portatil = q.value(11).toInt() != 0;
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

const QDateTime& Minimo2001()
{
    static const QDateTime d(QDate(2001, 1, 1), QTime(0, 0));
    return d;
}

QVariant NoMinimo2001(const QDateTime& d)
{
    if (!d.isValid() || d < Minimo2001())
        return Minimo2001();
    return d;
}

QDateTime DataOu(const QVariant& v)
{
    return v.isNull() ? QDateTime() : v.toDateTime();
}

// Column prefixes of the areas in REG_POS (from a fixed list, never from outside).
const char* Prefixo(AreaColeta a)
{
    switch (a) {
    case AreaColeta::Medidas: return "GRAND";
    case AreaColeta::Ocorrencias: return "OCORRE";
    case AreaColeta::Harmonicos: return "CH";
    }
    return "GRAND";
}

// Holding registers of the memory areas.
constexpr int RegMemoriaPonteiroMedidas = 13;
constexpr int RegMemoriaPonteiroOcorrencias = 14;
constexpr int RegMemoriaPonteiroHarmonicos = 15;
constexpr int RegMemoriaBancoEscrita = 20;
constexpr int RegMemoriaBancoLeitura = 21;
constexpr int RegMemoriaBancos = 42;
constexpr int RegMemoriaModoIU = 2143;
constexpr int RegMemoriaCircular = 36;  // 1: the memory is circular (never erased)
constexpr int RegMemoriaModos = 44;     // > 0: the device reports operating modes
constexpr int BobinaPreparo = 2;        // written ON before a portable memory is read
constexpr int kTxtConectandoColeta = 1480;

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

void ColetaModBus::falha(const QString& motivo, int codigo)
{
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

Dialogos& ColetaModBus::caixas() const
{
    return dialogos ? *dialogos : Dialogos::atual();
}

bool ColetaModBus::anotaFalha(const RespostaModBus& m, int codigoErro)
{
    // An exception answer is a failed try, never data; its code is what the operator sees.
    const int codigo = m.estado == RespostaModBus::Excecao ? m.codigoExcecao : codigoErro;
    m_res.codigoErro = codigo ? codigo : int(kErroSemResposta);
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
        r.ok = true;
        r.dados = m.dados;
        return r;
    }
    r.desiste = anotaFalha(m, m_dev.codigoErro());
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
    politica.desiste = [this](const RespostaModBus& m, int codigoErro) { return anotaFalha(m, codigoErro); };
    FimTentativas fim;
    const RespostaModBus m = m_dev.pedido(funcao, inicio, quantidade, valores, politica, &fim);
    if (fim.aceita) {
        m_inicioSilencio = -1;
        return m;
    }
    if (fim.parado) {
        m_cancelado = true;
        return std::nullopt;
    }
    if (verifica)
        falha(QStringLiteral("FALHA NA LEITURA %1").arg(m_res.codigoErro), m_res.codigoErro);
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
        const auto b = leRegistrador(RegMemoriaBancoEscrita);
        if (!b)
            return false;
        m_bancoEscrita = *b;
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
    u.addBindValue(m_fatos.regra500 || ModeloConfere(m_eq.ref, QStringLiteral("KM4300T")) ? 1 : 0);
    u.addBindValue(m_fatos.hr17);
    u.addBindValue(m_eq.codigo);
    if (!preparado || !u.exec()) {
        falha(u.lastError().text());
        return false;
    }
    return true;
}

// A statement prepared once for the run. It runs only inside the transaction the
// connection has open, so rows and positions always commit (or go back) together.
nativo::Escrita* ColetaModBus::escrita(const QString& sql)
{
    auto it = m_insercoes.find(sql);
    if (it == m_insercoes.end()) {
        auto nova = std::make_shared<nativo::Escrita>(m_db);
        nova->exigeTransacaoAberta(true);
        // a decoded value the column cannot hold (a distortion over a fundamental of
        // nothing) is stored as unknown, never as a wrapped number
        nova->foraDaFaixaComoNulo(true);
        if (!nova->prepara(sql)) {
            m_res.motivo = nova->erro().text();
            return nullptr;
        }
        it = m_insercoes.insert(sql, nova);
    }
    return it.value().get();
}

bool ColetaModBus::insere(const Linha& l, bool* duplicado)
{
    // The table comes from the decoders' fixed set; the values go in bound.
    static const QStringList tabelas{QStringLiteral("MEDIDAS"), QStringLiteral("CH"),
                                     QStringLiteral("MED_CONSUMO"), QStringLiteral("MOV_ED")};
    *duplicado = false;
    const QString tabela = l.tabela.toUpper();
    if (!tabelas.contains(tabela))
        return false;
    QString nomes, marcas;
    for (const auto& c : l.colunas) {
        if (!nomes.isEmpty()) {
            nomes += QLatin1Char(',');
            marcas += QLatin1Char(',');
        }
        nomes += c.first;
        marcas += QLatin1Char('?');
    }
    nativo::Escrita* q = escrita(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, nomes, marcas));
    if (!q)
        return false;
    for (int i = 0; i < l.colunas.size(); ++i)
        q->liga(i, l.colunas.at(i).second);
    if (q->executa())
        return true;
    return falhaInsercao(q, duplicado);
}

// A row already stored (a run stopped after its commit, read again) counts as done.
bool ColetaModBus::falhaInsercao(nativo::Escrita* q, bool* duplicado)
{
    if (ClassificaErro(q->erro()) == TipoErroBanco::Duplicado) {
        *duplicado = true;
        return true;
    }
    m_res.motivo = q->erro().text();
    return false;
}

bool ColetaModBus::insereRegistro(const DecodificadorMedidas::Registro& r, bool* duplicado)
{
    *duplicado = false;
    const int forma = r.texto ? 0 : r.contadores ? 2 : 1;
    nativo::Escrita*& q = m_insereMedida[forma];
    if (!q) {
        // the columns of the decoder's rows, in their order
        QString nomes, marcas;
        for (const auto& c : m_dec->linha(r).colunas) {
            if (!nomes.isEmpty()) {
                nomes += QLatin1Char(',');
                marcas += QLatin1Char(',');
            }
            nomes += c.first;
            marcas += QLatin1Char('?');
        }
        q = escrita(QStringLiteral("INSERT INTO MEDIDAS (%1) VALUES (%2)").arg(nomes, marcas));
        if (!q)
            return false;
    }
    q->ligaInteiro(0, m_dec->codEquip());
    q->ligaTexto(1, m_dec->cliente());
    q->ligaMsecs(2, r.instante);
    q->ligaTexto(3, DecodificadorMedidas::TextoCodigo(r.codigo));
    if (!r.texto) {
        int k = 4;
        for (int g : r.gerac)
            q->ligaInteiro(k++, g);
        q->ligaReal(k++, r.tp);
        q->ligaReal(k++, r.freq);
        for (int f = 0; f < 3; ++f) {
            q->ligaReal(k++, r.v[f]);
            q->ligaReal(k++, r.c[f]);
            q->ligaReal(k++, r.fp[f]);
        }
        if (r.contadores) {
            q->ligaInteiro(k++, r.demAtiva);
            q->ligaInteiro(k++, r.demReativa);
            q->ligaInteiro(k++, r.consAtivo);
            q->ligaInteiro(k++, r.consReativo);
            q->ligaTexto(k++, BitsByte(r.cargas1));
            q->ligaTexto(k++, BitsByte(r.cargas2));
        }
        q->ligaInteiro(k++, r.tn);
        q->ligaTexto(k++, QString(QLatin1Char(r.ligacao)));
        q->ligaInteiro(k++, r.modo);
    }
    if (q->executa())
        return true;
    return falhaInsercao(q, duplicado);
}

bool ColetaModBus::gravaPosicao(AreaColeta a, const PosicaoSalva& p)
{
    if (p.endereco < 0 || !m_gravou)
        return true;
    const bool medidas = a == AreaColeta::Medidas;
    // 0: the read position only; 1: with the device's pointer; 2: the pass goes on to
    // the end of the ring at the next run
    const int forma = p.comPonteiro ? 1 : p.passoPorTerminar ? 2 : 0;
    QString& sql = m_sqlPosicao[int(a)][forma];
    if (sql.isEmpty()) {
        const QString x = QString::fromLatin1(Prefixo(a));
        QStringList sets{x + QStringLiteral("_L=?"), x + QStringLiteral("_DT=?"), x + QStringLiteral("_MDT=?")};
        if (medidas)
            sets << QStringLiteral("BGRAND_L=?");
        if (forma == 1) {
            sets << x + QStringLiteral("_P=?") << x + QStringLiteral("_DTP=?");
            if (medidas)
                sets << QStringLiteral("BGRAND_P=?");
        } else if (forma == 2) {
            sets << x + QStringLiteral("_P=?");
        }
        sql = QStringLiteral("UPDATE REG_POS SET %1 WHERE COD_EQUIP=?").arg(sets.join(QLatin1Char(',')));
    }
    nativo::Escrita* u = escrita(sql);
    if (!u)
        return false;
    // dates before 2001 (or none) are kept as 01/01/2001
    static const qint64 ms2001 = MsParede(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    const auto noMinimo = [](qint64 ms) { return ms == kSemInstante || ms < ms2001 ? ms2001 : ms; };
    int k = 0;
    u->ligaInteiro(k++, p.endereco);
    u->ligaMsecs(k++, noMinimo(MsParede(p.instante)));
    if (m_dec->ultimoInstanteMs() == kSemInstante)
        u->ligaNulo(k++);
    else
        u->ligaMsecs(k++, m_dec->ultimoInstanteMs());
    if (medidas)
        u->ligaInteiro(k++, p.banco);
    if (forma == 1) {
        u->ligaInteiro(k++, p.escrita);
        u->ligaMsecs(k++, noMinimo(MsParede(p.dtEscrita)));
        if (medidas)
            u->ligaInteiro(k++, p.bancoEscrita);
    } else if (forma == 2) {
        u->ligaInteiro(k++, -1);
    }
    u->ligaInteiro(k, m_eq.codigo);
    if (!u->executa()) {
        m_res.motivo = u->erro().text();
        return false;
    }
    return true;
}

// One block: its rows and the area's position after it commit together, so an
// interrupted run leaves either both or neither.
bool ColetaModBus::abreBloco()
{
    if (!m_grupoAberto) {
        if (!m_db.transaction())
            return false;
        m_grupoAberto = true;
        m_grupoRegistros = 0;
        m_grupoLinhas = 0;
        m_grupoDesde = m_dev.monotonicoMs();
        // The clock the group's records are judged by (none may be dated beyond it plus
        // 0.9 day): read once a group, which lasts a couple of seconds.
        m_agoraGrupo = m_agora();
    }
    // The first block of a group needs no savepoint: undoing it is undoing the group.
    m_savepoint = m_grupoRegistros > 0;
    if (!m_savepoint)
        return true;
    if (!m_ponto)
        m_ponto = escrita(QStringLiteral("SAVEPOINT BLOCO"));
    nativo::Escrita* s = m_ponto;
    if (s && s->executa())
        return true;
    if (s)
        m_res.motivo = s->erro().text();
    m_savepoint = false;
    return false;
}

// Commits the open group: every block in it, rows and positions alike.
bool ColetaModBus::fechaGrupo()
{
    if (!m_grupoAberto)
        return true;
    m_grupoAberto = false;
    if (!m_db.commit()) {
        m_falhou = true;
        m_res.motivo = m_db.lastError().text();
        m_db.rollback();
        m_sequenciaGrupo.clear();
        m_grupoLinhas = 0;
        return false;
    }
    m_grupoRegistros = 0;
    m_sequencia += m_sequenciaGrupo;
    m_sequenciaGrupo.clear();
    m_res.linhas += m_grupoLinhas;
    m_grupoLinhas = 0;
    return true;
}

bool ColetaModBus::gravaBloco(AreaColeta a, const QList<QByteArray>& registros, const PosicaoSalva& p)
{
    const QString motivoAntes = m_res.motivo;
    if (!abreBloco()) {
        // the savepoint's own error when it failed, else the transaction's
        const QString motivo = m_res.motivo != motivoAntes ? m_res.motivo : m_db.lastError().text();
        m_res.motivo = motivoAntes;
        if (m_grupoAberto)
            fechaGrupo();
        falha(motivo);
        m_falhou = true;
        return false;
    }
    const QDateTime agora = m_agoraGrupo;
    bool ok = true;
    int linhas = 0;
    bool duplicado = false;
    const qsizetype sequenciaAntes = m_sequenciaGrupo.size();
    if (a == AreaColeta::Harmonicos) {
        QList<GrupoCH> grupos;
        for (const QByteArray& r : registros) {
            bool aceito = false;
            const auto g = DecodificaHarmonica(r, m_modelo.nAmostras, agora, &aceito);
            if (!g)
                continue;
            if (!aceito) {
                m_res.datasInvalidas = true;
                continue;
            }
            grupos.append(*g);
        }
        for (const Linha& l : JuntaHarmonicas(m_eq.codigo, m_cliente, grupos)) {
            if (!insere(l, &duplicado)) {
                ok = false;
                break;
            }
            if (duplicado) {
                // Another record of the same instant made the row: fill in this group,
                // on this run's own row only.
                QStringList sets;
                QVariantList vals;
                for (const auto& c : l.colunas) {
                    const QString n = c.first.toUpper();
                    if (n == QLatin1String("COD_EQUIP") || n == QLatin1String("CLIENTE") || n == QLatin1String("DATA"))
                        continue;
                    sets << n + QStringLiteral("=?");
                    vals << c.second;
                }
                QSqlQuery u(m_db);
                const bool preparado = u.prepare(QStringLiteral("UPDATE CH SET %1 WHERE COD_EQUIP=? AND DATA=? AND CLIENTE=?")
                                                     .arg(sets.join(QLatin1Char(','))));
                for (const QVariant& v : vals)
                    u.addBindValue(v);
                u.addBindValue(m_eq.codigo);
                u.addBindValue(l.valor(QStringLiteral("DATA")));
                u.addBindValue(m_cliente);
                if (!preparado || !u.exec()) {
                    m_res.motivo = u.lastError().text();
                    ok = false;
                    break;
                }
            }
            const QDateTime t = l.valor(QStringLiteral("DATA")).toDateTime();
            if (!m_dec->ultimoInstante().isValid() || t > m_dec->ultimoInstante())
                m_dec->defineUltimoInstante(t);
            ++linhas;
        }
    } else {
        const bool medidas = a == AreaColeta::Medidas;
        DecodificadorMedidas::Registro reg;
        for (const QByteArray& r : registros) {
            m_dec->decodifica(r, medidas, agora, reg);
            if (reg.resultado != DecodificadorMedidas::Resultado::Linha)
                continue;
            if (!insereRegistro(reg, &duplicado)) {
                ok = false;
                break;
            }
            if (!reg.texto)
                m_ligacao = QLatin1Char(reg.ligacao);
            if (medidas && m_det.portatil && !duplicado)
                m_sequenciaGrupo.append({DeMsParede(reg.instante), DecodificadorMedidas::TextoCodigo(reg.codigo),
                                         reg.texto ? QString() : QString(QLatin1Char(reg.ligacao))});
            ++linhas;
        }
    }
    const bool gravouAntes = m_gravou;
    if (ok && linhas > 0)
        m_gravou = true;
    if (ok)
        ok = gravaPosicao(a, p);
    if (!ok) {
        // Only this block goes back; the blocks before it in the group are kept.
        QSqlQuery volta(m_db);
        if (!m_savepoint || !volta.exec(QStringLiteral("ROLLBACK TO SAVEPOINT BLOCO"))) {
            m_grupoAberto = false;
            m_db.rollback();
            m_grupoLinhas = 0;
        }
        m_gravou = gravouAntes;
        m_sequenciaGrupo.resize(sequenciaAntes);
        const QString motivo = m_res.motivo;
        fechaGrupo();
        m_res.motivo.clear();
        falha(motivo);
        m_falhou = true;
        m_res.motivo = motivo;
        return false;
    }
    m_grupoLinhas += linhas;
    m_grupoRegistros += int(registros.size());
    if (m_grupoRegistros >= kRegistrosPorGrupo || m_dev.monotonicoMs() - m_grupoDesde >= kMsPorGrupo) {
        if (!fechaGrupo()) {
            m_gravou = gravouAntes;
            return false;
        }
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
    Acesso acesso(*this, a);
    PercursoMemoria w(g, m_pos[i], escrita, a == AreaColeta::Medidas ? m_bancoEscrita : 0, o, acesso);
    auto fim = w.executa();
    if (!fechaGrupo() && fim != PercursoMemoria::Fim::Falhou) {
        falha(m_res.motivo);
        fim = PercursoMemoria::Fim::Falhou;
    }
    m_pedidos[i] = w.pedidos();
    m_lida[i] = true;
    m_dtEscrita[i] = w.dtEscrita();
    if (fim == PercursoMemoria::Fim::Falhou && !m_falhou)
        falha(QStringLiteral("FALHA NA LEITURA %1").arg(m_res.codigoErro), m_res.codigoErro);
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
    while (endereco <= fimArea) {
        if (m_dev.parar()) {
            m_cancelado = true;
            return false;
        }
        const int n = std::min(porPedido, fimArea - endereco + 1);
        mostra(TextoRes(20105) + QString::number(endereco) + QLatin1Char(')'));
        const auto r = pede(4, endereco, 16 * n);
        if (!r)
            return false;
        ++m_pedidosConsumo;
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
            return false;
        }
        if (linhas > 0) {
            m_gravou = true;
            m_consumoGravou = true;
        }
        m_res.linhas += linhas;
        endereco += std::max(lidos, 1);
    }
    return true;
}

// The closing of a fixed device: flows of the digital inputs that have none yet (a device
// flow is never overwritten), no row left with a provisional code, the connection letter of
// the equipment, and the mark that its periods must be recalculated.
void ColetaModBus::fechamento()
{
    if (!conexaoViva())
        return;
    if (m_consumoGravou || PrecisaCalcVazao(m_eq.codigo))
        ProcessaVazao(m_eq.codigo, false);
    // one commit for the rest and the cleaning (each statement that fails is undone
    // alone, as on its own)
    const bool transacao = abreCurta();
    for (const char* t : {"MEDIDAS", "CH", "MOV_ED"}) {
        QSqlQuery u(m_db);
        if (!u.prepare(QStringLiteral("UPDATE %1 SET CLIENTE='' WHERE CLIENTE>='A00' AND COD_EQUIP=?")
                           .arg(QLatin1String(t))))
            continue;
        u.addBindValue(m_eq.codigo);
        u.exec();
    }
    if (m_gravou && m_ligacao != QLatin1Char(' ')) {
        QSqlQuery u(m_db);
        if (u.prepare(QStringLiteral("UPDATE EQUIP SET LIGACAO=? WHERE CODIGO=?"))) {
            u.addBindValue(QString(m_ligacao));
            u.addBindValue(m_eq.codigo);
            u.exec();
        }
    }
    try {
        MarcaRecalculo(m_eq.codigo);
    } catch (...) {
    }
    fim();
    fechaCurta(transacao);
}

// Before a portable device's memory is read: whether it reports modes (HR 44), coil 2 ON,
// whether its memory is circular (HR 36). Only a memory that is not circular may be erased.
bool ColetaModBus::preliminaresPortatil()
{
    const auto modos = leRegistrador(RegMemoriaModos);
    if (!modos)
        return false;
    const bool temModos = *modos > 0;
    if (!pede(5, BobinaPreparo, 0xFF00))
        return false;
    const auto circular = leRegistrador(RegMemoriaCircular);
    if (!circular)
        return false;
    QSqlQuery u(m_db);
    const bool preparado = u.prepare(QStringLiteral("UPDATE REG_POS SET TEM_MODOS=?, CIRCULAR=? WHERE COD_EQUIP=?"));
    u.addBindValue(temModos ? 1 : 0);
    u.addBindValue(*circular == 1 ? 1 : 0);
    u.addBindValue(m_eq.codigo);
    if (!preparado || !u.exec()) {
        falha(u.lastError().text());
        return false;
    }
    m_fatos.temModos = temModos;
    m_apagar = *circular != 1 && !m_op.remota;  // a memory the server collects is never erased here
    return true;
}

// The closing of a portable device: the rows split into batches, the batches offered for
// assignment, the assigned ones stored under their clients. The memory may be erased only
// when every batch was stored or discarded.
void ColetaModBus::fechamentoPortatil()
{
    m_podeApagar = false;
    QString erro;
    if (m_eq.modo4) {
        if (!loteHarmonicos())
            return;
    } else if (!m_sequencia.isEmpty()) {
        mostra(TextoRes(20801));
        const Separacao sep = SeparaLotes(m_sequencia, m_det.eveStart, m_det.eveEnd,
                                          m_dec ? m_dec->eventos() : QList<DecodificadorMedidas::TextoEvento>{});
        if (!m_db.transaction()) {
            falha(m_db.lastError().text());
            return;
        }
        if (!sep.lotes.isEmpty())
            mostra(TextoRes(20802));
        if (!GravaSeparacao(m_db, m_eq.codigo, m_sequencia, sep, &erro) || !m_db.commit()) {
            if (erro.isEmpty())
                erro = m_db.lastError().text();
            m_db.rollback();
            falha(erro);
            m_falhou = true;
            return;
        }
        m_lotes = sep.lotes;
    }
    if (m_op.modoTeste && !m_op.automatico) {
        const auto hora = [](qint64 ms) { return SegundosParaHora(qint32(std::max<qint64>(ms, 0) / 1000)); };
        caixas().informa(TextoRes(21300) + QStringLiteral("\r\n") + hora(m_fimMs - m_inicioMs)
                                      + QStringLiteral("\r\n\r\n") + TextoRes(21301) + QStringLiteral("\r\n")
                                      + hora(m_dev.monotonicoMs() - m_fimMs),
                                  TextoRes(21303));
    }
    if (m_lotes.isEmpty()) {
        if (m_gravou && !m_op.automatico)
            caixas().avisa(TextoRes(20803), TextoRes(330));
        m_podeApagar = true;
        return;
    }
    // Unattended runs show no window: the batches stay unassigned and the memory is kept.
    const auto escolhidos = especifica && !m_op.automatico ? especifica(m_lotes) : std::nullopt;
    if (!escolhidos || escolhidos->size() != m_lotes.size())
        return;  // not assigned: the rows go with the end step, the memory is kept
    for (int i = 0; i < m_lotes.size(); ++i) {
        m_lotes[i].escolhido = escolhidos->at(i).escolhido.trimmed();
        m_lotes[i].local = escolhidos->at(i).local;
    }
    mostra(TextoRes(20804));
    if (!GravaAtribuicao(m_db, m_eq.codigo, m_lotes, &erro)) {
        falha(erro);
        m_falhou = true;
        return;
    }
    try {
        MarcaRecalculo(m_eq.codigo);
    } catch (...) {
    }
    mostra(QString());
    m_podeApagar = LotesResolvidos(m_lotes);
}

// A recording of harmonics only (mode 4) has no events to split it: it is one batch, from
// its first to its last harmonic instant, given the provisional code 'A01'. The occurrences
// of that period go with it (they would otherwise be lost with the provisional rows).
bool ColetaModBus::loteHarmonicos()
{
    mostra(TextoRes(20801));
    QSqlQuery q(m_db);
    const bool preparado = q.prepare(QStringLiteral("SELECT MIN(DATA), MAX(DATA) FROM CH WHERE COD_EQUIP=? "
                                                    "AND CLIENTE='A00' AND DATA IS NOT NULL"));
    q.addBindValue(m_eq.codigo);
    if (!preparado || !q.exec()) {
        falha(q.lastError().text());
        m_falhou = true;
        return false;
    }
    if (!q.next() || q.value(0).isNull())
        return true;
    Lote l;
    l.inicio = q.value(0).toDateTime();
    l.fim = q.value(1).toDateTime();
    l.provisorio = QStringLiteral("A01");
    l.ligacao = m_ligacao == QLatin1Char(' ') ? QString() : QString(m_ligacao);
    q.finish();
    if (!m_db.transaction()) {
        falha(m_db.lastError().text());
        m_falhou = true;
        return false;
    }
    for (const char* sql : {"UPDATE CH SET CLIENTE=? WHERE CLIENTE='A00' AND DATA BETWEEN ? AND ? AND COD_EQUIP=?",
                            "UPDATE MEDIDAS SET CLIENTE=? WHERE CLIENTE='A00' AND DATA BETWEEN ? AND ? "
                            "AND COD_EQUIP=? AND CODIGO<>'54'"}) {
        QSqlQuery u(m_db);
        const bool preparado = u.prepare(QLatin1String(sql));
        u.addBindValue(l.provisorio);
        u.addBindValue(l.inicio);
        u.addBindValue(l.fim);
        u.addBindValue(m_eq.codigo);
        if (!preparado || !u.exec()) {
            const QString motivo = u.lastError().text();
            m_db.rollback();
            falha(motivo);
            m_falhou = true;
            return false;
        }
    }
    if (!m_db.commit()) {
        const QString motivo = m_db.lastError().text();
        m_db.rollback();
        falha(motivo);
        m_falhou = true;
        return false;
    }
    try {
        MarcaRecalculo(m_eq.codigo);
    } catch (...) {
    }
    m_lotes = {l};
    return true;
}

// Erases the memory areas of a portable device. The stored positions go back to the ring
// starts first: should an erase coil be refused, the next run reads the whole memory.
void ColetaModBus::apaga()
{
    if (!m_op.automatico
        && caixas().perguntaSimNao(TextoRes(20806), TextoRes(20805), Dialogos::Sim, Dialogos::Nao)
               != Dialogos::Sim)
        return;
    struct Area {
        AreaColeta area;
        int coletar;
        int bobina;
    };
    const Area areas[] = {{AreaColeta::Medidas, 1, 10}, {AreaColeta::Ocorrencias, 2, 100},
                          {AreaColeta::Harmonicos, 3, 1000}};
    QList<Area> escolhidas;
    for (const Area& a : areas)
        if (m_lida[int(a.area)] || m_op.coletar == 0 || m_op.coletar == a.coletar)
            escolhidas.append(a);
    const QDateTime d2001(QDate(2001, 1, 1), QTime(0, 0));
    for (const Area& a : escolhidas) {
        const QString x = QString::fromLatin1(Prefixo(a.area));
        const QVariant escrita = NoMinimo2001(m_dtEscrita[int(a.area)]);
        QString sql;
        QVariantList vals;
        if (a.area == AreaColeta::Medidas) {
            sql = QStringLiteral("UPDATE REG_POS SET GRAND_L=-1, GRAND_P=-1, BGRAND_L=-1, BGRAND_P=-1, "
                                 "GRAND_DT=?, GRAND_DTP=?, GRAND_MDT=? WHERE COD_EQUIP=?");
            vals = {d2001, escrita, QDateTime(QDate(1980, 1, 1), QTime(0, 0))};
        } else {
            sql = QStringLiteral("UPDATE REG_POS SET %1_L=-1, %1_P=-1, %1_DT=?, %1_DTP=?, %1_MDT=? WHERE COD_EQUIP=?")
                      .arg(x);
            vals = {escrita, escrita, d2001};
        }
        QSqlQuery u(m_db);
        const bool preparado = u.prepare(sql);
        for (const QVariant& v : vals)
            u.addBindValue(v);
        u.addBindValue(m_eq.codigo);
        if (!preparado || !u.exec()) {
            falha(u.lastError().text());
            return;
        }
    }
    mostra(TextoRes(20807));
    for (const Area& a : escolhidas)
        if (!pede(5, a.bobina, 0xFF00))
            return;
    m_apagou = true;
    mostra(TextoRes(20808));
}

// A connection that cannot prepare a statement any more (the engine shut down, as on a
// signal) takes nothing else: every later statement would fail the same way.
bool ColetaModBus::conexaoViva()
{
    if (!m_db.isOpen())
        return false;
    QSqlQuery q(m_db);
    return q.prepare(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

void ColetaModBus::fim()
{
    if (!conexaoViva())
        return;
    // one commit for both, or with the statements around it (each statement that fails
    // is undone alone, as on its own)
    const bool transacao = abreCurta();
    for (const char* t : {"MEDIDAS", "CH"}) {
        QSqlQuery d(m_db);
        if (!d.prepare(QStringLiteral("DELETE FROM %1 WHERE CLIENTE>='A00' AND COD_EQUIP=?").arg(QLatin1String(t))))
            continue;
        d.addBindValue(m_eq.codigo);
        d.exec();
    }
    fechaCurta(transacao);
}

// A transaction for a few statements that commit together; none when one is open (they
// then go with it).
bool ColetaModBus::abreCurta()
{
    return !nativo::TransacaoAberta(m_db) && m_db.transaction();
}

void ColetaModBus::fechaCurta(bool abriu)
{
    if (abriu && !m_db.commit())
        m_db.rollback();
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
    m_res = {};
    m_cliente = m_det.portatil ? QStringLiteral("A00") : QString();
    m_sequencia.clear();
    m_sequenciaGrupo.clear();
    m_lotes.clear();
    m_apagar = m_podeApagar = m_apagou = false;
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
    if (m_dev.parar()) {
        m_res.estado = ResultadoColeta::Cancelada;
        mostra(TextoRes(20108));
        return m_res;
    }
    {
        // the positions' row and the cleaning commit together
        const bool transacao = abreCurta();
        if (!preparaPosicoes()) {
            if (transacao)
                m_db.rollback();
            m_res.estado = ResultadoColeta::Falhou;
            return m_res;
        }
        fim();  // rows a run of an older version left provisional
        fechaCurta(transacao);
    }
    if (m_op.remota && m_op.descarga) {
        // What the server collected is stored as if read from the device; the clock,
        // the device facts and the positions belong to the device, not to the download.
        m_inicioMs = m_dev.monotonicoMs();
        if (descargaRemota() && m_op.modoTeste && !m_op.automatico && !m_dev.parar())
            caixas().informa(TextoRes(21302) + QStringLiteral("\r\n")
                                          + SegundosParaHora(qint32((m_dev.monotonicoMs() - m_inicioMs) / 1000)),
                                      QStringLiteral("Ok"));
        goto fechar;
    }
    confereRelogio();
    if (m_det.portatil && !preliminaresPortatil())
        goto fechar;

    // Banked measurement memory (register 42, no failure when the device has none).
    mostra(TextoRes(20100));
    if (const auto b = pede(3, RegMemoriaBancos, 2, {}, 20, false)) {
        m_bancos = Palavra(b->dados, 0);
    } else {
        if (m_cancelado)
            goto fechar;
        m_bancos = 1;
    }
    if (!(m_bancos > 1 && m_bancos < 255))
        m_bancos = 1;
    m_inicioMs = m_dev.monotonicoMs();

    m_dec = std::make_unique<DecodificadorMedidas>(m_eq.codigo, m_cliente, m_eq.ref, m_modelo, m_fatos,
                                                   m_det.eveStart);

    if (m_op.remota) {
        // The server collects the device on its own, with the geometry read here.
        if (m_grandQR >= 1 && !fatosMedidas())
            goto fechar;
        ordenaRemota();
        return m_res;
    }
    if (m_grandQR >= 1 && (m_op.coletar == 0 || m_op.coletar == 1) && !m_eq.modo4) {
        if (!fatosMedidas())
            goto fechar;
        m_dec = std::make_unique<DecodificadorMedidas>(m_eq.codigo, m_cliente, m_eq.ref, m_modelo,
                                                       m_fatos, m_det.eveStart);
        if (area(AreaColeta::Medidas) != PercursoMemoria::Fim::Terminou && (m_falhou || m_cancelado))
            goto fechar;
    }
    if (m_modelo.consInicio > 0 && (m_op.coletar == 0 || m_op.coletar == 4)) {
        if (!consumo())
            goto fechar;
    }
    if (m_det.ocorreQR >= 1 && (m_op.coletar == 0 || m_op.coletar == 2)) {
        if (area(AreaColeta::Ocorrencias) != PercursoMemoria::Fim::Terminou && (m_falhou || m_cancelado))
            goto fechar;
    }
    if ((m_op.coletar == 0 || m_op.coletar == 3) && m_det.chQR >= 1 && m_modelo.nAmostras >= 1
        && !m_eq.tcpDireto) {
        if (area(AreaColeta::Harmonicos) != PercursoMemoria::Fim::Terminou && (m_falhou || m_cancelado))
            goto fechar;
    }

fechar:
    m_fimMs = m_dev.monotonicoMs();
    // The closing step also runs after a stop or a failure: what was stored is released
    // and its flows computed. A portable device's batches are offered unless the run failed
    // (its rows then go with the end step, the memory untouched).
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
        if (m_res.datasInvalidas && acertaRelogio) {
            // Records dated before 2001 or in the future: the device clock is wrong.
            if (!m_op.automatico)
                caixas().informa(TextoRes(20117), TextoRes(20118));
            acertaRelogio();
        }
        QString t = TextoRes(20110);
        if (m_res.implausiveis > 0)
            t += QLatin1Char(' ') + TextoRes(20112) + QString::number(m_res.implausiveis);
        mostra(t);
    }
    return m_res;
}

}  // namespace Coleta
