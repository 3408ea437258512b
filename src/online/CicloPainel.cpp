/*
 * Polls the devices of one installation in turn, one per tick, and shows and stores their energy
 * counters or digital inputs. A tick closes the link, reloads the device list if asked, then
 * identifies the next device, lets the reader fetch its values, works out the day's consumption,
 * writes it to EQUIP and hands the result to the view. The window's requests only set flags and
 * raise the port's stop flag, which makes a running read give up early; the tick that reloads
 * lowers it again. Interval results are milliseconds, 0 for a timer left off and -1 for a window
 * that must close.
 */
#include "CicloPainel.h"

#include "Dialogos.h"
#include "Gravacao.h"
#include "PortaDispositivo.h"
#include "Relogio.h"
#include "Textos.h"
#include "TrataErro.h"
#include "modComm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace OnLine {

namespace {

// Texts of the panels.
enum : int {
    kTxtAtencao = 44,
    kTxtComunicacao = 109,
    kTxtAguarde = 115,
    kTxtNaoConectou = 123,
    kTxtPortaDoColetor = 20870,
    kTxtFalhaLeitura = 208,
    kTxtIniciando = 321,
    kTxtSelecione = 302,
    kTxtSemEquipamentos = 337,
    kTxtLendoEnergia = 339,
    kTxtLeituraTerminada = 341,
    kTxtNenhumEquipamento = 377,
    kTxtConfigurando = 407,
    kTxtEquipamento = 1450,
    kTxtSemEndereco = 1455,
    kTxtCancelado = 1750,
    kTxtLendoParametros = 1775,
    kTxtLeitura = 4345,
    kTxtLendoMedicao = 21000,
    kTxtRelogioAcertado = 21001,
};

// High byte first, so 00 01 00 02 gives 65538. The casts to quint8 keep bytes above 127 from being
// extended with their sign. Nothing checks the length here: LeRegistros has already refused
// answers shorter than the registers asked for.
quint32 Be32(const QByteArray& d, int pos)
{
    return (quint32(quint8(d[pos])) << 24) | (quint32(quint8(d[pos + 1])) << 16) | (quint32(quint8(d[pos + 2])) << 8)
        | quint32(quint8(d[pos + 3]));
}

quint16 Be16(const QByteArray& d, int pos) { return quint16((quint8(d[pos]) << 8) | quint8(d[pos + 1])); }

QString Texto(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }
int Inteiro(const QVariant& v) { return v.isNull() ? 0 : v.toInt(); }

} // namespace

// Only the fields that describe the link are filled in; the rest of DadosEquip keeps its defaults,
// so the result serves SelecaoDe and is no full equipment record.
SelecaoLink EquipPainel::selecao() const
{
    DadosEquip d;
    d.codigo = codigo;
    d.ref = ref;
    d.serie = serie;
    d.meio = meio;
    d.ender = ender;
    d.taxa = taxa;
    d.veloc = veloc;
    d.ip = ip;
    d.porta = porta;
    d.tipoEquip = tipoEquip;
    return SelecaoDe(d);
}

QList<QPair<int, QString>> CarregaInstalacoes(QSqlDatabase db)
{
    QList<QPair<int, QString>> r;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A failed query gives an empty list, which the caller cannot tell from a database without
    // installations.
    if (!q.exec(QStringLiteral("SELECT COD_INSTALA,DESC_INSTALA FROM INSTALACAO ORDER BY DESC_INSTALA")))
        return r;
    while (q.next())
        r.append({q.value(0).toInt(), Texto(q.value(1))});
    return r;
}

std::vector<EquipPainel> CarregaEquipPainel(QSqlDatabase db, TipoPainel tipo, int codInstala)
{
    const bool consumo = tipo == TipoPainel::Consumo;
    // Both variants name five columns in the same order, the entry date and then four first
    // readings, because the loop below reads them by position as 13 to 17 whichever panel is asked
    // for.
    const QString dia = consumo ? QStringLiteral("E.DATA_ENTRADA_KWH,E.KWH_PRIMEIRA,E.KWH2_PRIMEIRA,E.KWH3_PRIMEIRA,E.KWH4_PRIMEIRA")
                                : QStringLiteral("E.DATA_ENTRADA_ED,E.ED1_PRIMEIRA,E.ED2_PRIMEIRA,E.ED3_PRIMEIRA,E.ED4_PRIMEIRA");
    // The installation's devices; which of them the panel reads, the database's model rows
    // say.
    const QString sql = QStringLiteral("SELECT E.CODIGO,E.REF,E.SERIE,E.TAXA,E.LOCALIZACAO,E.MEIO,E.ENDER,E.IP,E.PORTA,"
                                       "E.DESC_ED1,E.DESC_ED2,E.DESC_ED3,E.DESC_ED4,%1 "
                                       "FROM EQUIP E WHERE E.COD_INSTALA=? "
                                       "ORDER BY E.COLETA_AUTO DESC,E.REF ASC,E.SERIE ASC")
                            .arg(dia);
    std::vector<EquipPainel> r;
    const std::shared_ptr<const Modelos::CatalogoModelos> catalogo = Modelos::DoBanco(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    q.addBindValue(codInstala);
    if (!q.exec())
        return r;
    while (q.next()) {
        const Modelos::Modelo modelo = catalogo->exato(q.value(1).toString());
        // The filter runs on the model catalogue after the query, so the SQL returns devices of
        // both panels and rows of the other one are dropped here.
        if (consumo ? !modelo.noPainelConsumo() : !modelo.noPainelDigital())
            continue;
        EquipPainel e;
        e.codigo = q.value(0).toInt();
        e.ref = Texto(q.value(1));
        e.serie = Texto(q.value(2));
        e.taxa = Inteiro(q.value(3));
        e.localizacao = Texto(q.value(4));
        e.meio = Texto(q.value(5)).toUpper();
        if (e.meio.isEmpty())
            e.meio = QStringLiteral("S");
        // A null address becomes 0, which poll() refuses to talk to unless the medium is "A".
        e.ender = Inteiro(q.value(6));
        e.ip = Texto(q.value(7));
        e.porta = Inteiro(q.value(8));
        e.veloc = modelo.velocidade();
        e.relogio = modelo.relogio();
        e.tipoEquip = modelo.familia();
        for (int k = 0; k < 4; ++k)
            e.descEd[std::size_t(k)] = Texto(q.value(9 + k));
        // Positions count from the start of the SELECT: nine device columns (0 to 8), four input
        // descriptions (9 to 12), then the day's five. A column added before them moves these
        // numbers.
        e.dia = DiaEquip::DoBanco(q.value(13), {q.value(14), q.value(15), q.value(16), q.value(17)});
        r.push_back(std::move(e));
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Readers

LeitorPainel::~LeitorPainel() = default;
VistaPainel::~VistaPainel() = default;

void LeitorPainel::status(int texto) const
{
    if (status_)
        status_(TextoRes(texto));
}

// Writes the day's figures into the device's EQUIP row. Column names and values are collected side
// by side, so the placeholders and the bound values must grow in the same order. On failure it
// returns false with the database's text in erro, if given, and leaves the decision to retry to
// poll().
bool LeitorPainel::grava(QSqlDatabase db, const EquipPainel& e, const LeituraPainel& l, const ResultadoDia& dia,
                         QString* erro) const
{
    // Column names come from these fixed lists only.
    static const char* const kUltimaKwh[] = {"KWH_ULTIMA", "KWH2_ULTIMA", "KWH3_ULTIMA", "KWH4_ULTIMA"};
    static const char* const kPrimeiraKwh[] = {"KWH_PRIMEIRA", "KWH2_PRIMEIRA", "KWH3_PRIMEIRA", "KWH4_PRIMEIRA"};
    static const char* const kUltimaEd[] = {"ED1_ULTIMA", "ED2_ULTIMA", "ED3_ULTIMA", "ED4_ULTIMA"};
    static const char* const kPrimeiraEd[] = {"ED1_PRIMEIRA", "ED2_PRIMEIRA", "ED3_PRIMEIRA", "ED4_PRIMEIRA"};
    const bool consumo = tipo() == TipoPainel::Consumo;
    const char* const* ultima = consumo ? kUltimaKwh : kUltimaEd;
    const char* const* primeira = consumo ? kPrimeiraKwh : kPrimeiraEd;
    // An ordinary meter has only the first channel.
    const int canais = consumo && !e.km4800() ? 1 : 4;

    // A channel without a reading is bound as a typed null, so its column is cleared instead of
    // keeping a figure from an earlier poll.
    auto valor = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); };
    QStringList sets;
    QVariantList valores;
    for (int k = 0; k < canais; ++k) {
        sets << QString::fromLatin1(ultima[k]) + QStringLiteral("=?");
        valores << valor(l.contaDia[std::size_t(k)]);
    }
    // The first readings and their date are written only when the day's result asks for it; on
    // other polls the row keeps the ones it has.
    if (dia.gravaPrimeira) {
        sets << (consumo ? QStringLiteral("DATA_ENTRADA_KWH=?") : QStringLiteral("DATA_ENTRADA_ED=?"));
        valores << QVariant(e.dia.dataEntrada);
        for (int k = 0; k < canais; ++k) {
            sets << QString::fromLatin1(primeira[k]) + QStringLiteral("=?");
            valores << valor(e.dia.primeira[std::size_t(k)]);
        }
    }
    // a day count goes in rounded in decimal at its column's scale, never through a double
    // times 1000; one past the column's range is refused
    modData::Gravacao q(db);
    q.prepare(QStringLiteral("UPDATE EQUIP SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE CODIGO=?"));
    for (const QVariant& v : valores)
        q.addBindValue(v);
    // The key goes last because the WHERE placeholder follows all those of the SET list.
    q.addBindValue(e.codigo);
    if (q.exec())
        return true;
    if (erro)
        *erro = q.lastError().text();
    return false;
}

// Repeats one read until an answer is long enough, the tries run out or going on is pointless. A
// returned array holds at least two bytes per register, 40 for 20 registers, so callers index it
// without further checks.
std::optional<QByteArray> LeRegistros(TrocaDispositivo& porta, int funcao, long inicio, long quantidade, int tentativas,
                                      std::chrono::milliseconds pausa, bool* interrompida)
{
    PoliticaTentativas politica = PoliticaTentativas::Vezes(tentativas);
    politica.aceita = [quantidade](const RespostaModBus& r) {
        return !r.falhou() && r.dados.size() >= 2 * quantidade;
    };
    // The active server's own failure will not mend with another try; a stop request
    // that came during the try ends it before the pause.
    politica.desiste = [&porta](const RespostaModBus& r) {
        return r.codigoErro == kErroServAtivo || porta.parar();
    };
    // The pause first, then the events (which may bring the stop request).
    politica.entreTentativas = [&porta, pausa](int) {
        if (pausa > std::chrono::milliseconds(0))
            porta.pausa(pausa);
        porta.bombeia();
    };
    RespostaModBus r;
    const FimTentativas fim = Tenta(politica, [&porta] { return porta.parar(); }, [&](int) {
        r = porta.troca(PedidoModBus{porta.enderecoDispositivo(), funcao, inicio, quantidade, {}}, false);
        return Julga(politica, r);
    });
    // Tells a read that was cut short from one that merely used up its tries: only the second kind
    // is worth a message to the user. A stop that arrives during the last try counts as cut short
    // too.
    if (interrompida)
        *interrompida = !fim.aceita && (fim.parado || porta.parar() || r.codigoErro == kErroServAtivo);
    if (!fim.aceita)
        return std::nullopt;
    return r.dados;
}

namespace {

// A read of the device that brought no valid answer. The energy reads show the link's
// failure first (with its 1-second pause); then "Cancelado!". A close request or the
// active server's own failure ends the read at once, with nothing more shown.
class FalhaLeitura {
public:
    FalhaLeitura(PortaDispositivo& porta, std::function<void(int)> status)
        : porta_(porta), status_(std::move(status))
    {
    }
    std::optional<QByteArray> le(int funcao, long inicio, long quantidade, int tentativas,
                                 std::chrono::milliseconds pausa = std::chrono::milliseconds(0))
    {
        return LeRegistros(porta_, funcao, inicio, quantidade, tentativas, pausa, &interrompida_);
    }
    // Returns an empty reading in each case, so the callers can end with it directly; what varies
    // is how much the user is told. The port is asked again after mostraFalha because a stop may
    // arrive while the failure is on show.
    LeituraPainel falhou(bool mostraFalha)
    {
        if (interrompida_ || porta_.parar())
            return {};
        if (mostraFalha) {
            porta_.mostraFalha();
            if (porta_.parar())
                return {};
        }
        status_(kTxtCancelado);
        return {};
    }

private:
    PortaDispositivo& porta_;
    std::function<void(int)> status_;
    // Set anew by each le(), so falhou() speaks of the latest read and must be called before
    // another one starts.
    bool interrompida_ = false;
};

}  // namespace

bool LeitorConsumo::Escala(const QString& ref, const QString& versao) { return CalculaFlags(ref, versao, false).a; }

// Three kinds of device take separate paths: those of km4800() give four channels in one block,
// family 1 gives a single counter without parameters, and the others need a ratio and a multiplier
// first. ok is set only at the very end, so each early return counts as a failed reading.
LeituraPainel LeitorConsumo::le(PortaDispositivo& porta, const EquipPainel& e, const QString& versao)
{
    LeituraPainel l;
    FalhaLeitura leitura(porta, [this](int texto) { status(texto); });
    // The counters' reads show the link's failure; the parameter reads only the cancel.
    auto falha = [&](bool energia = false) { return leitura.falhou(energia); };
    status(kTxtLendoParametros);
    double relacao = 1, multiplicador = 1;
    QByteArray bloco;
    if (e.km4800()) {
        // The 40 bytes hold four groups of 8, each starting with a 32-bit counter, and then the
        // four channel types from byte 32 on. Channel index 2 has its counter at byte 16 and its
        // type at byte 36. The block is kept, so the energy step below needs no second read.
        const auto r = leitura.le(4, 67, 20, 3);
        if (!r)
            return falha();
        bloco = *r;
        for (int k = 0; k < 4; ++k)
            l.tipoCanal[std::size_t(k)] = Be16(bloco, 32 + 2 * k);
    } else if (e.tipoEquip != 1) {
        const auto tc = leitura.le(3, 2, 1, 10, std::chrono::milliseconds(10));
        if (!tc)
            return falha();
        relacao = Be16(*tc, 0);
        if (Modelos::PelosSete(e.ref).tpPrimarioSecundario(e.ref)) {
            const auto m = leitura.le(3, 58, 3, 3);
            // The first register is the divisor of the next line, so a zero is treated as a failed
            // read.
            if (!m || Be16(*m, 0) == 0)
                return falha();
            // Round half to even, as the meter's own display does.
            multiplicador = std::nearbyint(double(Be32(*m, 2)) / Be16(*m, 0));
        } else {
            const auto m = leitura.le(3, 17, 1, 3);
            if (!m)
                return falha();
            multiplicador = Be16(*m, 0);
        }
        // A zero parameter would show every counter as 0 as if it were a reading.
        if (multiplicador == 0)
            return falha();
    }
    status(kTxtLendoEnergia);
    if (e.km4800()) {
        for (int k = 0; k < 4; ++k) {
            const std::size_t i = std::size_t(k);
            // Type 0 is left without a value, so exibe() passes over the channel and its total is
            // stored as null. LeitorMedida::le takes the opposite choice and reads only channels
            // of type 0.
            if (l.tipoCanal[i] == 0)
                continue;
            l.valor[i] = double(Be32(bloco, 8 * k));
            // The divisor is for display only: the value itself stays undivided, and so does the
            // day's count taken from it.
            l.divisor[i] = l.tipoCanal[i] == 1 ? 1 : 1000;
        }
    } else if (e.tipoEquip == 1) {
        const auto r = leitura.le(4, 128, 2, 3);
        if (!r)
            return falha(true);
        // The first register holds thousandths and the second the whole units: 250 and 12 give
        // 12.25.
        l.valor[0] = Be16(*r, 0) / 1000.0 + Be16(*r, 2);
    } else {
        const auto r = leitura.le(4, 27, 2, 3);
        if (!r)
            return falha(true);
        double v = Be32(*r, 0);
        // Scaled counters are brought to the ratio over 5 and divided by 100: a count of 5000 with
        // a ratio of 200 becomes 5000 * 40 / 100 = 2000, before the multiplier. A zero ratio is
        // refused only here, because the unscaled path does not use it.
        if (Escala(e.ref, versao)) {
            if (relacao == 0)
                return falha();
            v = v * (relacao / 5) / 100;
        }
        l.valor[0] = v * multiplicador;
    }
    l.contaDia = l.valor;
    l.ok = true;
    status(kTxtLeituraTerminada);
    return l;
}

// Channels without a value are skipped and keep the defaults of CanalExibido. A day figure that
// could not be worked out is shown as 0, and the alarm is tested on that same figure.
ExibicaoEquip LeitorConsumo::exibe(const EquipPainel& e, const LeituraPainel& l, const ResultadoDia& dia) const
{
    ExibicaoEquip ex;
    const int canais = e.km4800() ? 4 : 1;
    for (int k = 0; k < canais; ++k) {
        const std::size_t i = std::size_t(k);
        CanalExibido& c = ex.canais[i];
        if (!l.valor[i])
            continue;
        c.habilitado = true;
        c.valor = *l.valor[i];
        c.dia = dia.consumoDia[i].value_or(0);
        c.divisor = l.divisor[i];
        c.grandeza = c.divisor == 1000 ? QStringLiteral("MWh") : QStringLiteral("kWh");
        c.alarme = AlarmeDia(c.dia, alarmeKwh_);
        // An alarm turns the channel to its day view, where the figure that raised it is the one
        // shown.
        if (c.alarme)
            c.vistaDia = true;
    }
    return ex;
}

QString LeitorMedida::unidade(int n) const
{
    // The settings are indexed from 1, by channel and by variable. A selection of 2 means flow and
    // whatever else is found counts as 1, the volume, so the index stays within the two variables.
    const int v = cfg_.varSel[std::size_t(n)] == 2 ? 2 : 1;
    switch (cfg_.unidade[std::size_t(n)][std::size_t(v)]) {
    case 0: return QStringLiteral("m3");
    case 1: return QStringLiteral("litros");
    default: return cfg_.outroMed[std::size_t(n)][std::size_t(v)];
    }
}

LeituraPainel LeitorMedida::le(PortaDispositivo& porta, const EquipPainel& e, const QString&)
{
    LeituraPainel l;
    FalhaLeitura leitura(porta, [this](int texto) { status(texto); });
    status(kTxtLendoMedicao);
    // Fills one channel, with n counting from 1 as in the settings while the reading's arrays
    // start at 0. The variable chosen by the user decides only what is shown; the day's count
    // comes from the volume even when the flow is on display. With conversion on and unit 0, a
    // volume of 12500 becomes 12.5.
    auto escolhe = [&](int n, double volume, double vazao, bool converte) {
        const std::size_t k = std::size_t(n);
        const int v = cfg_.varSel[k] == 2 ? 2 : 1;
        double mostrado = v == 2 ? vazao : volume;
        if (converte && cfg_.unidade[k][std::size_t(v)] == 0)
            mostrado /= 1000;
        double dia = volume;
        if (converte && cfg_.unidade[k][1] == 0)
            dia /= 1000;
        l.valor[k - 1] = mostrado;
        l.contaDia[k - 1] = dia;
    };
    if (e.km4800()) {
        const auto r = leitura.le(4, 67, 20, 3);
        if (!r)
            return leitura.falhou(true);
        for (int k = 0; k < 4; ++k) {
            l.tipoCanal[std::size_t(k)] = Be16(*r, 32 + 2 * k);
            // A channel configured for energy has no pulse input to show.
            if (l.tipoCanal[std::size_t(k)] >= 1 || k >= e.canaisDigitais())
                continue;
            escolhe(k + 1, Be32(*r, 8 * k), Be32(*r, 8 * k + 4), true);
        }
    } else {
        // Each channel takes three registers, a 32-bit volume and a 16-bit flow, so the second one
        // starts at byte 6. These values are used as they come, without the division by 1000.
        const auto r = leitura.le(4, 57, 6, 3);
        if (!r)
            return leitura.falhou(true);
        const QByteArray& d = *r;
        // A volume counter of all ones has never counted.
        auto volume = [&](int pos) { return d.mid(pos, 4) == QByteArray(4, '\xFF') ? 0.0 : double(Be32(d, pos)); };
        escolhe(1, volume(0), Be16(d, 4), false);
        escolhe(2, volume(6), Be16(d, 10), false);
    }
    l.ok = true;
    status(kTxtLeituraTerminada);
    return l;
}

ExibicaoEquip LeitorMedida::exibe(const EquipPainel& e, const LeituraPainel& l, const ResultadoDia& dia) const
{
    ExibicaoEquip ex;
    for (int k = 0; k < e.canaisDigitais(); ++k) {
        const std::size_t i = std::size_t(k), n = i + 1;
        CanalExibido& c = ex.canais[i];
        if (!l.valor[i])
            continue;
        const std::size_t v = cfg_.varSel[n] == 2 ? 2 : 1;
        c.habilitado = true;
        c.valor = *l.valor[i];
        c.dia = dia.consumoDia[i].value_or(0);
        c.mostraK = cfg_.unidade[n][v] == 1;
        c.grandeza = unidade(int(n));
        // A maximum of 0 in the settings means that there is no upper limit; taken literally it
        // would raise the alarm for each positive value.
        const double maximo = cfg_.vlrMax[n][v] == 0 ? kSemLimite : cfg_.vlrMax[n][v];
        // The order of the two tests matters: when the value is out of range and the day's figure
        // is in alarm as well, the second test wins and the day view is shown.
        if (ForaDaFaixa(c.valor, cfg_.vlrMin[n][v], maximo)) {
            c.vistaDia = false;
            c.alarme = true;
        }
        if (AlarmeDia(c.dia, cfg_.vlrAlm[n][v])) {
            c.vistaDia = true;
            c.alarme = true;
        }
    }
    return ex;
}

// ---------------------------------------------------------------------------------------
// The cycle


CicloPainel::CicloPainel(PortaDispositivo& porta, SelecaoDoLink& selecao, Relogio& relogio, Dialogos& dialogos,
                         LeitorPainel& leitor, VistaPainel& vista, QSqlDatabase db, Registro registraLog)
    : porta_(porta), selecao_(selecao), relogio_(relogio), dialogos_(dialogos), leitor_(leitor), vista_(vista),
      db_(std::move(db)),
      registraLog_(std::move(registraLog))
{
    // The callback holds this cycle's address, so the reader must not report a status once the
    // cycle has been destroyed.
    leitor_.defineStatus([this](const QString& t) { vista_.painel(PainelLink::Stat, t); });
}

int CicloPainel::ativa()
{
    timerLigado_ = true;
    return kIntervaloMs;
}

// Raising the stop flag makes a read still running for the former installation give up. The list
// itself is not touched here, since poll() may be holding a reference into it; the next tick
// reloads it. While the settings are open the choice is only noted, and closing them starts the
// timer.
int CicloPainel::selecionaInstalacao(int codigo)
{
    porta_.defineParar(true);
    codInstala_ = codigo;
    vista_.info(TextoRes(codigo != 0 ? kTxtIniciando : kTxtSelecione));
    bRecarregar = true;
    if (configurando_)
        return 0;
    timerLigado_ = true;
    return kIntervaloMs;
}

void CicloPainel::mostraConfiguracao()
{
    porta_.defineParar(true);
    configurando_ = true;
    timerLigado_ = false;
    vista_.info(TextoRes(kTxtConfigurando));
}

// Coming back from the settings forces a reload, which also clears the lists of failed devices, so
// each one gets another try. It also lowers the stop flag raised when the settings were opened.
int CicloPainel::escondeConfiguracao()
{
    configurando_ = false;
    vista_.info(TextoRes(codInstala_ != 0 ? kTxtIniciando : kTxtSelecione));
    bRecarregar = true;
    timerLigado_ = true;
    return kIntervaloMs;
}

// Returns true when the window may close at once, as no tick is expected: no installation chosen,
// timer off, program ending or a close made by code. On false the window must stay until tick()
// returns -1.
bool CicloPainel::pedeFechar(bool porCodigo)
{
    vista_.info(TextoRes(kTxtAguarde));
    bFechar = true;
    porta_.defineParar(true);
    if (porCodigo || codInstala_ == 0 || !timerLigado_ || Dialogos::encerramentoPedido())
        return true;
    // A tick is due (or running): it reaches its end and the next one closes the window.
    return false;
}

// Closing is checked both first and last, because a dialog in the reload or the events handled
// during a poll may bring the request while the tick is running.
int CicloPainel::tick()
{
    // An ending program (a signal, a logout) closes the window as Fechar would.
    if (Dialogos::encerramentoPedido())
        bFechar = true;
    if (bFechar) {
        timerLigado_ = false;
        porta_.fecha();
        return -1;
    }
    if (configurando_) {
        timerLigado_ = false;
        return 0;
    }
    // The link is closed at the start of each tick, so poll() makes a new connection for every
    // device it talks to.
    porta_.fecha();
    if (bRecarregar) {
        // This is the only place where the cycle lowers the stop flag. Left up, it would end each
        // later read before its first try.
        porta_.defineParar(false);
        falhas_.clear();
        semEndereco_.clear();
        // Without an installation the timer stops and the reload stays pending; choosing one
        // starts the ticks again.
        if (codInstala_ == 0) {
            timerLigado_ = false;
            return 0;
        }
        recarrega();
    }
    if (temEquip_ && !bFechar)
        poll();
    if (bFechar) {
        timerLigado_ = false;
        porta_.fecha();
        return -1;
    }
    timerLigado_ = true;
    return kIntervaloMs;
}

void CicloPainel::recarrega()
{
    equips_ = CarregaEquipPainel(db_, leitor_.tipo(), codInstala_);
    vista_.monta(equips_);
    if (equips_.empty()) {
        dialogos_.mostra({TextoRes(kTxtSemEquipamentos), TextoRes(kTxtAtencao), Dialogos::SoOk, Dialogos::Exclamacao});
        vista_.info(TextoRes(kTxtNenhumEquipamento));
    }
    // An empty list does not stop the timer: the ticks go on without polling until another
    // installation is chosen or the window closes.
    temEquip_ = !equips_.empty();
    indice_ = 0;
    bRecarregar = false;
}

// A failed device is remembered by its code, and poll() then leaves it alone until the next
// reload. Only the first failure may bring it into view.
void CicloPainel::falhou(int i, const EquipPainel& e)
{
    vista_.falha(i);
    if (!falhas_.contains(e.codigo)) {
        if (leitor_.focaErro())
            vista_.traz(i);
        falhas_.append(e.codigo);
    }
}

// Handles one device per call. The exits that are done with the device call avanca(); those for a
// close request or an aborted write do not, so the index stays where it was.
void CicloPainel::poll()
{
    if (indice_ >= int(equips_.size()))
        indice_ = 0;
    const int i = indice_;
    EquipPainel& e = equips_[std::size_t(i)];
    const QString nome = QStringLiteral(" ") + e.serie + QStringLiteral(" - ") + e.ref + QStringLiteral("...");

    // The device becomes the link's selection, every link field from its own rows.
    selecao_.defineSelecao(e.selecao());
    modGeral::vgProtocolo = 2;
    vista_.ativa(i);

    // Devices that already failed are marked and passed over without any exchange, so a dead one
    // does not cost its waiting time on every round.
    if (falhas_.contains(e.codigo) || semEndereco_.contains(e.codigo)) {
        vista_.falha(i);
        if (falhas_.contains(e.codigo))
            vista_.info(TextoRes(kTxtFalhaLeitura) + nome);
        avanca();
        return;
    }
    // 0 is the broadcast address: every device on the line would take the commands.
    if (e.ender == 0 && e.meio != QLatin1String("A")) {
        semEndereco_.insert(e.codigo);
        vista_.falha(i);
        vista_.info(TextoRes(kTxtEquipamento) + e.serie + QStringLiteral(" - ") + e.ref + TextoRes(kTxtSemEndereco));
        avanca();
        return;
    }
    vista_.info(TextoRes(kTxtLeitura) + QStringLiteral("...") + e.serie + QStringLiteral(" - ") + e.ref + QStringLiteral("..."));
    const QString meio = e.meio == QLatin1String("S")   ? QStringLiteral("SERIAL")
                         : e.meio == QLatin1String("T") ? QStringLiteral("TCP/IP")
                                                        : QStringLiteral("CENTRAL");
    vista_.painel(PainelLink::Prot, TextoRes(kTxtComunicacao) + meio);

    // Every poll checks who answers (model, serial, version) before anything is written
    // or stored: a re-addressed device must not land in this device's row.
    PortaDispositivo::Identificacao id;
    if (porta_.conecta())
        id = porta_.identifica();
    if (!id.ok) {
        // A port the collector service or another program holds is said as such.
        const QString segura = porta_.textoPortaSegura();
        vista_.painel(PainelLink::Stat, segura.isEmpty() ? TextoRes(kTxtNaoConectou) : segura);
        falhou(i, e);
        avanca();
        return;
    }
    // Events handled during the exchange may have asked to close. Leaving here keeps the clock
    // from being set and anything from being stored after that request.
    if (bFechar)
        return;
    vista_.ativa(i);
    if (e.relogio)
        acertaRelogio(e);

    const LeituraPainel l = leitor_.le(porta_, e, id.versao);
    if (bFechar)
        return;
    // A read cut short by a change of installation or by opening the settings ends here too. The
    // failure mark it leaves lasts only until the reload that both of them request.
    if (!l.ok) {
        falhou(i, e);
        avanca();
        return;
    }
    ResultadoDia dia = leitor_.tipo() == TipoPainel::Consumo
        ? AtualizaConsumoDia(e.dia, relogio_, l.contaDia)
        : AtualizaMedidaDia(e.dia, relogio_, l.contaDia);
    // A first reading that an earlier poll could not store is still owed, so it is written now
    // even if this poll found no new day.
    if (e.dia.primeiraPendente)
        dia.gravaPrimeira = true;
    // A day that does not go in is reported: Retry writes it again, Ignore shows the
    // reading all the same, Abort ends the tick on this device, which the next tick polls
    // again.
    bool gravou = false;
    // The loop ends by itself only on a successful write. Each failure fills erro, which the
    // report shows, and the error state is cleared before the answer is acted on, so a retry
    // starts without the old error.
    for (QString erro; !(gravou = leitor_.grava(db_, e, l, dia, &erro));) {
        DefineErro(-1, erro, QString());
        const int resposta = TrataErro(leitor_.tipo() == TipoPainel::Consumo
                                           ? QStringLiteral("frmPainelConsumo, tmComm_Timer")
                                           : QStringLiteral("frmPainelDigital, tmComm_Timer"));
        LimpaErro();
        if (resposta == Dialogos::Repetir)
            continue;
        if (resposta != Dialogos::Ignorar) {
            // The debt is noted before leaving, or the repeated poll might see the same day and no
            // longer write the first readings.
            e.dia.primeiraPendente = dia.gravaPrimeira;
            return;
        }
        break;
    }
    // With Ignore on the first reading of a day, gravaPrimeira is true and gravou false, so the
    // debt stays and the next poll of this device tries again. A successful write clears it.
    e.dia.primeiraPendente = dia.gravaPrimeira && !gravou;
    const ExibicaoEquip ex = leitor_.exibe(e, l, dia);
    vista_.exibe(i, ex);
    if (ex.alarme() && leitor_.focaAlarme())
        vista_.traz(i);
    avanca();
}

// Sets the device's clock without asking, once it is 60 seconds or more off: 59 is left alone. A
// clock that cannot be read or gives an invalid date is not touched, whereas the on-line cycle
// asks about an invalid one.
void CicloPainel::acertaRelogio(const EquipPainel& e)
{
    const std::optional<QDateTime> t = porta_.leRelogio();
    if (!t || !t->isValid())
        return;
    const QDateTime agora = relogio_.agora();
    if (std::llabs(t->secsTo(agora)) < 60)
        return;
    // The clock is set whether or not a log is attached; only the line depends on it. That line
    // gives the device's old time first and the computer's time second.
    if (porta_.acertaRelogio() && registraLog_)
        registraLog_(TextoRes(kTxtRelogioAcertado)
                         .arg(e.serie + QStringLiteral(" - ") + e.ref, t->toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                              agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))));
}

} // namespace OnLine
