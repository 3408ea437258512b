/*
 * Takes one present consumption reading from a meter over the device port and stores it in the
 * database, without downloading the meter's memory. EscolheDespacho first decides whether a
 * request is served this way; executa then runs the chosen collector. Each collector reads its
 * registers through le, decodes the big-endian bytes and hands column and value pairs to insere.
 * All of them share m_res: it is cleared at the start of a collection, le and insere leave the
 * cause of a failure in it, and sucesso or falhou closes it, so every exit after the reset goes
 * through one of those two.
 */
#include "ColetaConsumo.h"

#include "Bytes.h"
#include "Gravacao.h"
#include "ModelosEquipamento.h"
#include "PortaDispositivo.h"
#include "TabelasFixas.h"
#include "Textos.h"

#include <QSqlError>
#include <QTime>
#include <cmath>

namespace Coleta {

namespace {
// A failed reading by its device code, on the status panel.
constexpr int kTxtFalhaComCodigo = 22760;

constexpr int kErroServidorAtivo = 503;

// Big-endian, from byte i: 00 01 00 02 gives 65538. Too few bytes give 0, which a caller cannot
// tell from a real zero; the collectors depend on le having checked the length.
quint32 U32(const QByteArray& d, int i)
{
    if (d.size() < i + 4)
        return 0;
    // The cast through quint8 matters where char is signed: a byte FF would otherwise widen to
    // FFFFFFFF and spoil the higher bytes.
    return (quint32(quint8(d.at(i))) << 24) | (quint32(quint8(d.at(i + 1))) << 16)
           | (quint32(quint8(d.at(i + 2))) << 8) | quint32(quint8(d.at(i + 3)));
}

quint16 U16(const QByteArray& d, int i)
{
    if (d.size() < i + 2)
        return 0;
    return quint16((quint8(d.at(i)) << 8) | quint8(d.at(i + 1)));
}

// The thousandths are an integer count: the sum is made in thousandths so that 1234 and 567
// give exactly 1234.567.
double InteiroEMilesimos(const QByteArray& d, int i)
{
    return double(qint64(U16(d, i)) * 1000 + U16(d, i + 2)) / 1000.0;
}

}  // namespace

// The family is tested first, so a family 1 or 2 meter gets its own collector whatever the other
// arguments say.
Coletor EscolheColetor(const QString& ref, long familia, bool soConsumo)
{
    if (familia == 2)
        return Coletor::Kron;
    if (familia == 1)
        return Coletor::ABB;
    if (soConsumo || Modelos::PelosSete(ref).coletaPorContadores())
        return Coletor::ConsumoModBus;
    return Coletor::Memoria;
}

Despacho EscolheDespacho(const QString& ref, const QString& serie, long familia, const QString& meio,
                         bool automatico, bool somenteConsumo, bool somenteConsED)
{
    const bool soConsumo = automatico && somenteConsumo;
    // With both settings on, soConsumo has already won and this one stays false.
    const bool soConsumoED = automatico && !soConsumo && somenteConsED;
    const bool areaConsumoED = Modelo::De(ref, serie, QString(), false, 0).consInicio > 0;
    Despacho d;
    // A model without the area is passed on as consumption only, which turns the request into a
    // single reading instead of a memory run.
    d.coletor = EscolheColetor(ref, familia, soConsumo || (soConsumoED && !areaConsumoED));
    // The order sets the priority: a reading ignores the medium, and the area-only run is chosen
    // before medium "A" is looked at.
    if (d.coletor != Coletor::Memoria)
        d.caminho = Despacho::Leitura;
    else if (soConsumoED)
        d.caminho = Despacho::MemoriaConsumoED;
    else if (meio == QLatin1String("A"))
        d.caminho = Despacho::Remota;
    else
        d.caminho = Despacho::Memoria;
    return d;
}

// The port is kept by reference and must outlive this object. The clock is called without a test,
// so it must be set; status may stay empty.
ColetaConsumo::ColetaConsumo(QSqlDatabase db, PortaDispositivo& dispositivo, const EquipColeta& equip,
                             long familia, std::function<QDateTime()> agora)
    : m_db(db), m_dev(dispositivo), m_eq(equip), m_familia(familia), m_agora(std::move(agora))
{
}

ResultadoColeta ColetaConsumo::executa(Coletor c)
{
    // Memoria has no case of its own and would run the ConsumoModBus collector, so callers must
    // filter it out first.
    switch (c) {
    case Coletor::Kron: return Coleta_Kron();
    case Coletor::ABB: return Coleta_ABB();
    default: return Coleta_ConsumoModBus();
    }
}

std::optional<QByteArray> ColetaConsumo::le(int funcao, int inicio, int quantidade, int tentativas, bool paraNo503)
{
    // Any failure is tried again, a refusal too; only the active server being unavailable
    // ends the tries at once.
    PoliticaTentativas politica = PoliticaTentativas::Vezes(tentativas);
    // An answer shorter than two bytes per register counts as a failed try. This is what lets the
    // callers use fixed byte offsets without checking the size again.
    politica.aceita = [&](const RespostaModBus& r) {
        return r.estado == RespostaModBus::Dados && r.dados.size() >= 2 * quantidade;
    };
    // Every failed try leaves its code for the result.
    politica.desiste = [&](const RespostaModBus& r) {
        // A refusal shows the device's exception code, other failures the port's own code; a zero
        // becomes kErroSemResposta, so that a failure always carries a code.
        const int codigo = r.estado == RespostaModBus::Excecao ? r.codigoExcecao : r.codigoErro;
        m_res.codigoErro = codigo ? codigo : int(kErroSemResposta);
        if (paraNo503 && r.codigoErro == kErroServidorAtivo) {
            m_res.codigoErro = kErroServidorAtivo;
            return true;
        }
        return false;
    };
    FimTentativas fim;
    const RespostaModBus r = m_dev.pedido(funcao, inicio, quantidade, {}, politica, &fim);
    if (fim.aceita)
        return r.dados;
    // Looked at only after acceptance: data that arrived complete is returned even if a stop was
    // requested meanwhile.
    if (m_dev.parar()) {
        m_res.estado = ResultadoColeta::Cancelada;
        return std::nullopt;
    }
    m_res.estado = ResultadoColeta::Falhou;
    m_res.motivo = TextoRes(208) + QString::number(m_res.codigoErro);
    m_res.fim = MensagemRes::De(kTxtFalhaComCodigo, {QString::number(m_res.codigoErro)});
    return std::nullopt;
}

// Names, placeholders and bound values all follow the order of the list, which keeps each value
// with its column. On failure the database text is left in motivo for falhou, and any rollback is
// the caller's.
bool ColetaConsumo::insere(const QString& tabela, const QList<QPair<QString, QVariant>>& colunas)
{
    // The table comes from this file's two names; every value is bound.
    QStringList nomes, marcas;
    for (const auto& c : colunas) {
        nomes << c.first;
        marcas << QStringLiteral("?");
    }
    // A reading goes in as its column takes it: a counter times its multiplier past 2^53
    // thousandths stays exact (rounded in decimal, never through a double times 1000),
    // and a decoded value the column cannot hold is stored as unknown, never wrapped.
    modData::Gravacao q(m_db);
    q.foraDaFaixaComoNulo(true);
    const bool preparado = q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
    for (const auto& c : colunas)
        q.addBindValue(c.second);
    if (preparado && q.exec())
        return true;
    m_res.motivo = q.lastError().text();
    return false;
}

ResultadoColeta ColetaConsumo::sucesso()
{
    // The reading is already stored by now, so an exception from the recalculation mark must not
    // turn it into a failure.
    try {
        MarcaRecalculo(m_eq.codigo);
    } catch (...) {
    }
    m_res.estado = ResultadoColeta::Concluida;
    m_res.motivo.clear();
    if (status)
        status(TextoRes(20110));
    return m_res;
}

ResultadoColeta ColetaConsumo::falhou(const QString& motivo)
{
    // A stop noted by le stays Cancelada, whatever reason the caller passes. An empty reason keeps
    // the one le or insere has already left.
    if (m_res.estado != ResultadoColeta::Cancelada) {
        m_res.estado = ResultadoColeta::Falhou;
        if (!motivo.isEmpty())
            m_res.motivo = motivo;
    }
    if (status)
        status(TextoRes(20108));
    return m_res;
}

// Three register layouts are served: models with four digital inputs, family 3, and the rest,
// whose counter needs a multiplier read from the device.
ResultadoColeta ColetaConsumo::Coleta_ConsumoModBus()
{
    m_res = {};
    if (status)
        status(TextoRes(20100));
    // The reading is dated at its minute.
    QDateTime data = m_agora();
    data.setTime(QTime(data.time().hour(), data.time().minute()));
    const QString cliente = QStringLiteral("");

    const Modelos::Modelo modelo = Modelos::PelosSete(m_eq.ref);
    if (modelo.entradasDigitais() == 4) {
        // The 48 bytes hold four pairs of 32-bit counters (0 to 31), four types (32 to 39) and
        // four units (40 to 47). For i = 2 the offsets are 16, 20, 36 and 44.
        const auto d = le(4, 67, 24, 3, true);
        if (!d)
            return falhou();
        bool pulsos = false;
        // An input of type 0 leaves its entries here unset, so the MOV_ED row carries no number
        // for it.
        QVariant volume[4], vazao[4];
        // Opened after the device has answered, so it does not wait on the link. It holds up to
        // four MED_CONSUMO rows and one MOV_ED row, stored together or not at all.
        if (!m_db.transaction())
            return falhou(m_db.lastError().text());
        for (int i = 0; i < 4; ++i) {
            const qint64 primeiro = U32(*d, 8 * i);
            const qint64 segundo = U32(*d, 8 * i + 4);
            const int tipo = U16(*d, 32 + 2 * i);
            const int unidade = U16(*d, 40 + 2 * i);
            // Type 0 is stored at once as a consumption row of its own port, 1 to 4; the other
            // types are gathered for one common row after the loop.
            if (tipo == 0) {
                if (!insere(QStringLiteral("MED_CONSUMO"),
                            {{QStringLiteral("CLIENTE"), cliente},
                             {QStringLiteral("COD_EQUIP"), m_eq.codigo},
                             {QStringLiteral("PORTA"), i + 1},
                             {QStringLiteral("DATA"), data},
                             {QStringLiteral("CODIGO"), QStringLiteral("01")},
                             {QStringLiteral("CONS_ATIVO"), primeiro}})) {
                    m_db.rollback();
                    return falhou();
                }
            } else {
                pulsos = true;
                // Unit 1 keeps the count, any other multiplies it by 1000: 5 becomes 5000. The
                // largest 32-bit count times 1000 still fits in 64 bits.
                const qint64 fator = unidade == 1 ? 1 : 1000;
                volume[i] = primeiro * fator;
                vazao[i] = segundo * fator;
            }
        }
        if (pulsos) {
            QList<QPair<QString, QVariant>> c{{QStringLiteral("COD_EQUIP"), m_eq.codigo},
                                             {QStringLiteral("CLIENTE"), cliente},
                                             {QStringLiteral("DATA"), data}};
            for (int i = 0; i < 4; ++i) {
                c.append({QStringLiteral("VOLUME_%1").arg(i + 1), volume[i]});
                c.append({QStringLiteral("VAZAO_%1").arg(i + 1), vazao[i]});
            }
            if (!insere(QStringLiteral("MOV_ED"), c)) {
                m_db.rollback();
                return falhou();
            }
        }
        if (!m_db.commit()) {
            // The error text is taken before the rollback, which could replace it.
            m_res.motivo = m_db.lastError().text();
            m_db.rollback();
            return falhou();
        }
        return sucesso();
    }

    if (m_familia == 3) {
        const auto ativa = le(3, 156, 2, 3, true);
        if (!ativa)
            return falhou();
        const auto fornecida = le(3, 180, 2, 3, true);
        if (!fornecida)
            return falhou();
        // Ten registers give 20 bytes, of which the first four (active demand) and the last four
        // (reactive demand) are used.
        const auto demandas = le(4, 118, 10, 3, true);
        if (!demandas)
            return falhou();
        // Runs only after all three reads succeeded, so no partial row is stored. The supplied
        // energy loses its sign: -12.5 goes in as 12.5.
        if (!insere(QStringLiteral("MED_CONSUMO"),
                    {{QStringLiteral("CLIENTE"), cliente},
                     {QStringLiteral("COD_EQUIP"), m_eq.codigo},
                     {QStringLiteral("PORTA"), 0},
                     {QStringLiteral("DATA"), data},
                     {QStringLiteral("CODIGO"), QStringLiteral("01")},
                     {QStringLiteral("CONS_ATIVO"), SingleInvertido(*ativa)},
                     {QStringLiteral("CONS_REATIVO"), 0},
                     {QStringLiteral("DEM_ATIVA"), SingleInvertido(demandas->left(4))},
                     {QStringLiteral("DEM_REATIVA"), SingleInvertido(demandas->mid(16, 4))},
                     {QStringLiteral("CONS_ATIVO_FORNECIDO"), std::fabs(SingleInvertido(*fornecida))},
                     {QStringLiteral("CONS_REATIVO_FORNECIDO"), 0}}))
            return falhou();
        return sucesso();
    }

    // Other models: the device answers register 2 first (it is only a probe of the link).
    if (!le(3, 2, 1, 30, false))
        return falhou();
    qint64 multiplicador = 0;
    if (modelo.tpPrimarioSecundario(m_eq.serie.trimmed())) {
        // Three registers: a 16-bit divisor, then a 32-bit dividend from byte 2. One try is made,
        // as the probe above has just been answered.
        const auto m = le(3, 58, 3, 1, false);
        if (!m)
            return falhou(TextoRes(20809) + QLatin1Char(' ') + m_res.motivo);
        const int divisor = U16(*m, 0);
        if (divisor == 0)
            return falhou(TextoRes(20809));
        // The ratio is rounded to a whole number and its low 16 bits kept: 13800 over 110 is
        // 125.45 and gives 125.
        multiplicador = qint64(std::lround(double(U32(*m, 2)) / divisor)) & 0xFFFF;
    } else {
        const auto m = le(3, 17, 1, 1, false);
        if (!m)
            return falhou(TextoRes(20809) + QLatin1Char(' ') + m_res.motivo);
        multiplicador = U16(*m, 0);
    }
    if (status)
        status(TextoRes(20101));
    const auto c = le(4, 27, 2, 3, true);
    if (!c)
        return falhou();
    // Widened before multiplying: 3000000000 times 120 is 360000000000, far past 32 bits.
    const qint64 consumo = qint64(U32(*c, 0)) * multiplicador;
    if (!insere(QStringLiteral("MED_CONSUMO"), {{QStringLiteral("CLIENTE"), cliente},
                                                {QStringLiteral("COD_EQUIP"), m_eq.codigo},
                                                {QStringLiteral("PORTA"), 0},
                                                {QStringLiteral("DATA"), data},
                                                {QStringLiteral("CODIGO"), QStringLiteral("01")},
                                                {QStringLiteral("CONS_ATIVO"), consumo}}))
        return falhou();
    return sucesso();
}

// The common path of the Kron and ABB meters: one block read with up to 30 tries, decoded as abb
// says, and stored as one row.
ResultadoColeta ColetaConsumo::energias(int inicio, int registros, bool abb)
{
    m_res = {};
    if (status)
        status(TextoRes(20100));
    const auto d = le(4, inicio, registros, 30, false);
    if (!d)
        return falhou();
    double ativa, reativa, ativaForn = 0, reativaForn = 0;
    // ABB energies start every six bytes, at 2, 8, 14 and 20, each taking four. The other layout
    // has two 4-byte floats at the start, rounded to whole units (1234.6 gives 1235), and its
    // supplied energies stay 0.
    if (abb) {
        // Each energy: an unsigned 16-bit whole part, then its thousandths.
        ativa = InteiroEMilesimos(*d, 2);
        reativa = InteiroEMilesimos(*d, 8);
        ativaForn = InteiroEMilesimos(*d, 14);
        reativaForn = InteiroEMilesimos(*d, 20);
    } else {
        ativa = std::round(BytesParaSingle(d->left(4)));
        reativa = std::round(BytesParaSingle(d->mid(4, 4)));
    }
    // Dated when the row is stored, with its seconds, unlike the reading of Coleta_ConsumoModBus.
    if (!insere(QStringLiteral("MED_CONSUMO"), {{QStringLiteral("COD_EQUIP"), m_eq.codigo},
                                                {QStringLiteral("PORTA"), 0},
                                                {QStringLiteral("CLIENTE"), QStringLiteral("")},
                                                {QStringLiteral("DATA"), m_agora()},
                                                {QStringLiteral("CODIGO"), QStringLiteral("01")},
                                                {QStringLiteral("CONS_ATIVO"), ativa},
                                                {QStringLiteral("CONS_REATIVO"), reativa},
                                                {QStringLiteral("CONS_ATIVO_FORNECIDO"), ativaForn},
                                                {QStringLiteral("CONS_REATIVO_FORNECIDO"), reativaForn}}))
        return falhou();
    return sucesso();
}

ResultadoColeta ColetaConsumo::Coleta_Kron() { return energias(52, 16, false); }

ResultadoColeta ColetaConsumo::Coleta_ABB() { return energias(127, 22, true); }

}  // namespace Coleta
