#include "MotorModBus.h"

#include "Transporte.h"

#include <QPair>

#include <algorithm>


namespace {

// A request in doubt is asked again at most this many times beyond its tries.
constexpr int kMaisConfirmacoes = 3;

constexpr int kTxtMotorSemResposta = 6920;
constexpr int kTxtMotorRespostaAtrasada = 6921;
constexpr int kTxtMotorRuidoNaLinha = 6922;
constexpr int kTxtMotorRespostaCortada = 6923;
constexpr int kTxtMotorExcecao = 6924;
constexpr int kTxtMotorFuncaoDiferente = 6925;
constexpr int kTxtMotorEquipDiferente = 6930;
constexpr int kTxtMotorCrcDiferente = 6935;
constexpr int kTxtMotorDadosInvalidos = 6940;
constexpr int kTxtMotorErroCrc = 6950;
constexpr int kTxtMotorRespostaInvalida = 6955;

// Hexadecimal dump for the log with the bytes [de, ate) masked: values of a sensitive
// transaction never reach the file.
QString hexMascarado(const QByteArray& q, int de = 0, int ate = 0)
{
    if (ate <= de)
        return ConvHLinha(q);
    QString s;
    for (int i = 0; i < q.size(); ++i)
        s += (i >= de && i < ate) ? QStringLiteral("** ") : ConvHLinha(q.mid(i, 1));
    return s;
}

// Byte range of the values of a request frame, for masking.
QPair<int, int> faixaDosValores(const PedidoModBus& p, const QByteArray& pdu, bool fabricante16, int cabecalho)
{
    const int n = int(p.valores.size());
    if (n == 0)
        return {0, 0};
    const int de = int(pdu.size()) - 2 * n - (fabricante16 && p.funcao == 16 ? 1 : 0);
    return {cabecalho + de, cabecalho + de + 2 * n};
}

} // namespace

EnquadramentoModBus::~EnquadramentoModBus() = default;

QByteArray EnquadramentoRtu::monta(const QByteArray& pdu, quint16) const { return MontaRtu(pdu); }

int EnquadramentoRtu::tamanho(QByteArray& buf, int funcao, quint16, const std::function<void(const QByteArray&, int)>&) const
{
    return TamanhoRespostaRtu(buf, funcao);
}

QByteArray EnquadramentoMbap::monta(const QByteArray& pdu, quint16 idTransacao) const
{
    return MontaMbap(idTransacao, pdu);
}

int EnquadramentoMbap::tamanho(QByteArray& buf, int, quint16 idTransacao,
                               const std::function<void(const QByteArray&, int)>& alheio) const
{
    for (;;) {
        const int n = TamanhoQuadroMbap(buf);
        if (n == 0 || buf.size() < n)
            return 0;
        const int recebido = PalavraBE(buf, 1);
        if (recebido == idTransacao)
            return n;
        if (alheio)
            alheio(buf.left(n), recebido);
        buf.remove(0, n);
    }
}

const EnquadramentoModBus& QuadroRtu()
{
    static const EnquadramentoRtu e;
    return e;
}

const EnquadramentoModBus& QuadroMbap()
{
    static const EnquadramentoMbap e;
    return e;
}

QByteArray RespostaModBus::texto() const
{
    switch (estado) {
    case Dados: return dados;
    case Ok: return QByteArrayLiteral("OK");
    case Excecao: return QByteArrayLiteral("-2");
    case Falha: break;
    }
    return QByteArrayLiteral("-1");
}

QString TextoErroLink(int codigo, const std::function<QString(int)>& texto)
{
    if (!texto || codigo <= 0)
        return {};
    switch (codigo) {
    case kErroRespostaInvalida: return texto(kTxtMotorRespostaInvalida);
    case kErroDadosInvalidos: return texto(kTxtMotorDadosInvalidos);
    case kErroCrc: return texto(kTxtMotorErroCrc);
    case kErroSemResposta: return texto(kTxtMotorSemResposta);
    case kErroRespostaAtrasada: return texto(kTxtMotorRespostaAtrasada);
    case kErroRuidoNaLinha: return texto(kTxtMotorRuidoNaLinha);
    case kErroRespostaCortada: return texto(kTxtMotorRespostaCortada);
    default: break;
    }
    // A device's exception codes are one byte.
    return codigo < 100 ? texto(kTxtMotorExcecao) + QStringLiteral(" ") + QString::number(codigo) : QString();
}

QString MotorModBus::txt(int n) const { return texto ? texto(n) : QString(); }

void MotorModBus::erro(int codigo, int numeroTexto)
{
    codigoErro_ = codigo;
    textoErro_ = numeroTexto ? txt(numeroTexto) : QString();
}

void MotorModBus::contaTx()
{
    if (++contTx_ > 9990) {
        contTx_ = 0;
        contRx_ = 0;
    }
}

MotorModBus::Conferencia MotorModBus::confere(const QByteArray& q, const PedidoModBus& p, const QByteArray& pdu,
                                              bool comCrc, bool socket)
{
    Conferencia a;
    const bool completa = ajustes.conferenciaCompleta;
    const int fe1 = FuncaoExcecao1(p.funcao), fe2 = FuncaoExcecao2(p.funcao);
    if (completa)
        erro(0, 0);
    if (q.isEmpty()) {
        erro(kErroSemResposta, kTxtMotorSemResposta);
        log([&] { return txt(kTxtMotorSemResposta); });
        return a;
    }
    if (q.size() < 2 || quint8(q[0]) != quint8(p.endereco)) {
        if (completa) {
            log([&] {
                return txt(kTxtMotorEquipDiferente) + HexZeros(p.endereco, 2) + QStringLiteral("<-")
                       + HexZeros(quint8(q[0]), 2) + QStringLiteral(")");
            });
            erro(kErroRespostaInvalida, kTxtMotorRespostaInvalida);
        }
        return a;
    }
    const int fn = quint8(q[1]);
    if (fn != p.funcao && fn != fe1 && fn != fe2) {
        if (completa) {
            log([&] {
                return txt(kTxtMotorFuncaoDiferente) + HexZeros(p.funcao, 2) + QStringLiteral("<-") + HexZeros(fn, 2)
                       + QStringLiteral(")");
            });
            erro(kErroRespostaInvalida, kTxtMotorRespostaInvalida);
        }
        return a;
    }
    if (socket && aoTrafegoSocket)
        aoTrafegoSocket();

    const QByteArray corpo = comCrc ? q.left(q.size() - 2) : q;
    auto crcBom = [&]() {
        if (!comCrc)
            return true;
        const long crc = CalculaCRC16(corpo);
        const int b1 = quint8(q[q.size() - 2]), b2 = quint8(q[q.size() - 1]);
        if (b1 == ((crc >> 8) & 0xFF) && b2 == (crc & 0xFF))
            return true;
        if (completa) {
            erro(kErroCrc, kTxtMotorErroCrc);
            log([&] {
                return txt(kTxtMotorCrcDiferente) + HexZeros(crc, 4) + QStringLiteral("<-") + HexZeros(b1, 2)
                       + HexZeros(b2, 2) + QStringLiteral(")");
            });
        }
        return false;
    };

    if (fn != p.funcao) {
        // Either exception form: address, function byte, exception code (and CRC).
        if (corpo.size() < 3 || (comCrc && q.size() < 5))
            return a;
        if (!crcBom())
            return a;
        a.termina = true;
        a.r.codigoExcecao = quint8(corpo[2]);
        if (completa) {
            codigoErro_ = a.r.codigoExcecao;
            textoErro_ = TextoErroLink(a.r.codigoExcecao, texto);
            log([&] { return textoErro_; });
        }
        // The standard form is kept apart ("-2") but stays a failed exchange.
        a.r.estado = completa && fn == fe1 ? RespostaModBus::Falha : RespostaModBus::Excecao;
        return a;
    }

    bool valido = false;
    bool semCodigo = false;
    switch (p.funcao) {
    case 1: case 3: case 4: case 17: {
        if (corpo.size() < 3)
            break;
        const int conta = quint8(corpo[2]);
        if (completa && (p.funcao == 3 || p.funcao == 4) && conta != 2 * p.quantidade)
            break;
        if (corpo.size() < conta + 3)
            break;
        valido = true;
        a.r.estado = RespostaModBus::Dados;
        a.r.dados = corpo.mid(3, conta);
        break;
    }
    case 5: case 6:
        valido = corpo.size() >= (p.funcao == 5 && !socket ? 6 : 5);
        a.r.estado = RespostaModBus::Ok;
        break;
    case 16:
        if (corpo.size() >= 6) {
            valido = !completa || corpo.mid(2, 4) == pdu.mid(2, 4);
            semCodigo = !valido;  // a wrong echo only invalidates the answer
        }
        a.r.estado = RespostaModBus::Ok;
        break;
    default:
        valido = corpo.size() >= 2;
        a.r.estado = RespostaModBus::Ok;
        break;
    }
    if (!valido) {
        a.r = RespostaModBus{};
        if (!semCodigo && completa)
            erro(kErroDadosInvalidos, kTxtMotorDadosInvalidos);
        return a;
    }
    if (!crcBom()) {
        a.r = RespostaModBus{};
        return a;
    }
    a.termina = true;
    return a;
}

RespostaModBus MotorModBus::pedido(const PedidoModBus& p, bool sensivel, const std::function<bool(int)>& renovar)
{
    if (!transporte_ || !enquadramento_)
        return RespostaModBus{};
    codigoErro_ = 0;
    textoErro_.clear();
    registrando_ = registra && (!registrando || registrando());
    RespostaModBus r = ajustes.modo == AjustesMotor::Modo::Linha ? pedidoLinha(p, sensivel)
                                                                  : pedidoSocket(p, sensivel, renovar);
    r.codigoErro = codigoErro_;
    r.textoErro = textoErro_;
    return r;
}

// Reads the line until the rule lets the next try go out: answers of earlier requests that
// could be taken for this one's are let come first. The time is fixed by what was sent and
// seen before; the line's bytes meanwhile are seen, never taken.
FimEspera MotorModBus::aquieta(Transporte* t)
{
    // A later answer than any seen makes the time longer: looked at again a few times.
    for (int vez = 0; vez < 4; ++vez) {
        const qint64 resta = std::min(regra_.quietaAte() - agoraMs(), 12 * qint64(ajustes.espera.count()));
        if (resta <= 0)
            break;
        const FimEspera f = Espera(
            std::chrono::milliseconds(resta),
            [&] {
                le(t, nullptr);
                return regra_.quietaAte() <= agoraMs();
            },
            ajustes.abortado, t, std::chrono::milliseconds(10));
        if (f == FimEspera::Abortado)
            return f;
    }
    return FimEspera::Pronto;
}

RegraResposta::Decisao MotorModBus::le(Transporte* t, QByteArray* recebidoNoFim)
{
    // Nothing came before the read began: a thread that runs late after finding the port
    // empty has not seen what came meanwhile, so the instant taken after it would say the
    // line was quiet for longer than anyone knows.
    const qint64 antes = agoraMs();
    const QByteArray novo = t->leDisponivel(ajustes.leitura);
    if (novo.isEmpty())
        return regra_.chegou({}, antes);
    if (recebidoNoFim)
        *recebidoNoFim += novo;
    return regra_.chegou(novo, agoraMs());
}

void MotorModBus::semResposta(RegraResposta::Causa causa, const PedidoModBus& p, const QByteArray& pdu,
                              const std::function<QString(const QByteArray&, bool)>& hex)
{
    using Causa = RegraResposta::Causa;
    // The calibrator's engine logs complete answers only, and names no cause.
    if (!ajustes.conferenciaCompleta)
        return;
    const QByteArray& resto = regra_.restante();
    if (!resto.isEmpty() && !ajustes.registraNoFim)
        log([&] { return QStringLiteral("Rcv: ") + hex(resto, causa == Causa::Crc); });
    switch (causa) {
    case Causa::Crc:
        // The checks log the CRC that came against the one it should be.
        confere(enquadramento_->unidade(resto), p, pdu, true, false);
        erro(kErroCrc, kTxtMotorErroCrc);
        return;
    case Causa::Cortada:
        erro(kErroRespostaCortada, kTxtMotorRespostaCortada);
        break;
    case Causa::Ruido:
        erro(kErroRuidoNaLinha, kTxtMotorRuidoNaLinha);
        break;
    case Causa::Alheia:
        return;  // another's answer: its checks gave the code when it came
    case Causa::Duvida:
        erro(kErroRespostaAtrasada, kTxtMotorRespostaAtrasada);
        break;
    default:
        erro(kErroSemResposta, kTxtMotorSemResposta);
        break;
    }
    log([&] { return textoErro_; });
}

// Line mode: every try's bytes go to the rule, which takes an answer only when it can be
// nothing but this request's own; in doubt the request is asked again once the line has
// gone quiet of whatever could answer in its place, and after its tries (and a few more
// for doubts) it fails with the cause of the last one.
RespostaModBus MotorModBus::pedidoLinha(const PedidoModBus& p, bool sensivel)
{
    using Decisao = RegraResposta::Decisao;
    Transporte* t = transporte_;
    const EnquadramentoModBus& e = *enquadramento_;
    if (!e.comCrc())
        return pedidoSocket(p, sensivel, {});  // frames that say how long they are
    const bool completa = ajustes.conferenciaCompleta;
    const QByteArray pdu = MontaPdu(p, ajustes.fabricante16);
    const QByteArray quadro = e.monta(pdu, 0);
    const auto mascara = sensivel ? faixaDosValores(p, pdu, ajustes.fabricante16, e.cabecalho()) : QPair<int, int>{0, 0};
    // The data bytes of a sensitive read are masked, whatever carried them; an answer
    // that did not complete has no CRC to leave in clear, so all after its head is masked.
    const bool dadosSensiveis = sensivel && (p.funcao == 3 || p.funcao == 4);
    const std::function<QString(const QByteArray&, bool)> hexRecebido = [&](const QByteArray& q, bool inteira) {
        return dadosSensiveis ? hexMascarado(q, 3, int(q.size()) - (inteira ? 2 : 0)) : hexMascarado(q);
    };
    if (linhaRegra_ != t->linha()) {
        regra_.esquece();
        linhaRegra_ = t->linha();
    }
    regra_.defineEspera(ajustes.espera.count());
    regra_.comeca(quadro, completa && (p.funcao == 3 || p.funcao == 4) ? int(2 * p.quantidade) : -1);
    RespostaModBus r;
    QByteArray recebidoNoFim;
    bool parou = false;
    int limite = ajustes.tentativas;
    for (int tentativa = 1; tentativa <= limite && !parou; ++tentativa) {
        Pausa(ajustes.pausaAntes, ajustes.abortado);
        if (tentativa == 2 && ajustes.bombeiaNaSegunda)
            Bombeia();
        if (parado() || (t->aberto() && aquieta(t) == FimEspera::Abortado)) {
            parou = true;
            break;
        }
        // What is in already came before this try: seen, never taken (a bridge hands its
        // input a report at a time).
        for (int i = 0; i < 64; ++i) {
            const QByteArray antes = t->leDisponivel(std::chrono::milliseconds(0));
            if (antes.isEmpty())
                break;
            regra_.chegou(antes, agoraMs());
        }
        t->descartaEntrada();
        t->envia(quadro);
        regra_.enviou(agoraMs());
        contaTx();
        log([&] { return QStringLiteral("Snd: ") + hexMascarado(quadro, mascara.first, mascara.second); });
        if (completa)
            codigoErro_ = 0;  // the text of an earlier try stays until a check gives another
        Decisao d = Decisao::Aguarda;
        int codigoAlheio = 0;
        const auto anotaVistos = [&] {
            for (const RegraResposta::Visto& v : regra_.vistos()) {
                if (v.tipo == RegraResposta::Visto::Proprio || ajustes.registraNoFim)
                    continue;
                log([&] { return QStringLiteral("Rcv: ") + hexRecebido(v.quadro, true); });
                if (v.tipo == RegraResposta::Visto::Alheio && completa) {
                    confere(e.unidade(v.quadro), p, pdu, true, false);
                    codigoAlheio = codigoErro_;
                }
            }
        };
        auto olha = [&] {
            if (d != Decisao::Aguarda)
                return true;
            d = le(t, ajustes.registraNoFim ? &recebidoNoFim : nullptr);
            anotaVistos();
            return d != Decisao::Aguarda;
        };
        // The turn-around: no answer is taken before it ends, but what comes meanwhile is read.
        if (ajustes.pausaVirada.count() > 0)
            Espera(
                ajustes.pausaVirada,
                [&] {
                    olha();
                    return false;
                },
                ajustes.abortado, t, std::chrono::milliseconds(10));
        if (Espera(ajustes.espera, olha, ajustes.abortado, t, std::chrono::milliseconds(10)) == FimEspera::Abortado) {
            parou = true;
            break;
        }
        // An answer held as perhaps another read's replay: taken when it came alone again,
        // otherwise asked again; what came since the last look is read first (the wait may
        // have ended long after it).
        if (d == Decisao::Aguarda)
            olha();
        if (d == Decisao::Aguarda) {
            d = regra_.soltaRetida();
            anotaVistos();
        }
        if (d == Decisao::PerguntaDeNovo) {
            erro(kErroRespostaAtrasada, kTxtMotorRespostaAtrasada);
            log([&] { return textoErro_; });
            if (limite < ajustes.tentativas + kMaisConfirmacoes)
                ++limite;
            continue;
        }
        if (d == Decisao::Aguarda) {
            const RegraResposta::Causa causa = regra_.fimDaEspera();
            if (causa == RegraResposta::Causa::Alheia)
                codigoErro_ = codigoAlheio;
            semResposta(causa, p, pdu, hexRecebido);
            continue;
        }
        buffer_ = regra_.tomada();
        if (!ajustes.registraNoFim)
            log([&] { return QStringLiteral("Rcv: ") + hexRecebido(buffer_, true); });
        const Conferencia a = confere(e.unidade(buffer_), p, pdu, true, false);
        r = a.r;
        if (!r.falhou())
            ++contRx_;
        if (a.termina)
            break;
    }
    // No answer of its own, while answers came after their wait or could not be told apart:
    // the device answers later than the wait.
    if (!parou && completa && r.falhou() && regra_.houveAtrasada()
        && (codigoErro_ == kErroSemResposta || codigoErro_ == kErroRuidoNaLinha || codigoErro_ == 0)) {
        erro(kErroRespostaAtrasada, kTxtMotorRespostaAtrasada);
        log([&] { return textoErro_; });
    }
    regra_.termina();
    if (parou)
        return RespostaModBus{};
    if (ajustes.registraNoFim && !recebidoNoFim.isEmpty())
        log([&] { return QStringLiteral("Rcv: ") + hexRecebido(recebidoNoFim, recebidoNoFim == buffer_); });
    return r;
}

void MotorModBus::reservaTransacao()
{
    if (idTransacao_ > 60000)
        idTransacao_ = 0;
    ++idTransacao_;
    reservada_ = true;
}

RespostaModBus MotorModBus::pedidoSocket(const PedidoModBus& p, bool sensivel, const std::function<bool(int)>& renovar)
{
    Transporte* w = transporte_;
    const EnquadramentoModBus& e = *enquadramento_;
    QByteArray& buf = buffer_;
    QByteArray& ultimo = ultimoAlheio_;
    if (!reservada_)
        reservaTransacao();
    reservada_ = false;
    const quint16 id = quint16(idTransacao_);
    const bool rtu = e.comCrc();

    QByteArray pdu, resposta;
    // Answers of other transactions are logged once each.
    const std::function<void(const QByteArray&, int)> alheio = [&](const QByteArray& outro, int recebido) {
        if (outro != ultimo) {
            log([&] {
                return QStringLiteral("TI Diferente (") + HexZeros(id, 4) + QStringLiteral("<-") + HexZeros(recebido, 4)
                       + QStringLiteral(")");
            });
            ultimo = outro;
        }
    };
    const std::function<bool()> inteiraJa = [&] {
        buf += w->leDisponivel(std::chrono::milliseconds(0));
        const int n = e.tamanho(buf, p.funcao, id, alheio);
        if (n > 0 && buf.size() >= n) {
            resposta = buf.left(n);
            return true;
        }
        return false;
    };
    bool inteira = false;
    for (int tentativa = 1; tentativa <= ajustes.tentativas && !inteira; ++tentativa) {
        if (tentativa > 1) {
            if (renovar && !renovar(tentativa))
                return RespostaModBus{};
            if (parado())
                return RespostaModBus{};
        }
        pdu = MontaPdu(p, ajustes.fabricante16);
        const QByteArray quadro = e.monta(pdu, id);
        buf.clear();
        w->descartaEntrada();
        w->envia(quadro);
        log([&] {
            const auto mascara = sensivel ? faixaDosValores(p, pdu, ajustes.fabricante16, e.cabecalho())
                                          : QPair<int, int>{0, 0};
            return QStringLiteral("Snd: ") + hexMascarado(quadro, mascara.first, mascara.second);
        });
        Pausa(ajustes.pausaEnvioSocket, ajustes.abortado);
        Bombeia();
        const FimEspera fim = Espera(ajustes.espera, inteiraJa, ajustes.abortado, w, std::chrono::milliseconds(10));
        if (fim == FimEspera::Abortado)
            return RespostaModBus{};
        inteira = fim == FimEspera::Pronto;
    }
    // The values of a sensitive read never reach the log: a complete answer keeps its head
    // and CRC in clear, an answer cut short only its head.
    const bool dadosSensiveis = sensivel && (p.funcao == 3 || p.funcao == 4);
    const int cab = e.cabecalho() + 3;
    const int fimMascara = !dadosSensiveis ? 0
                           : inteira       ? int(resposta.size()) - (rtu ? 2 : 0)
                                           : int(buf.size());
    log([&] { return QStringLiteral("Rcv: ") + hexMascarado(buf, dadosSensiveis ? cab : 0, fimMascara); });
    if (!inteira) {
        if (buf.isEmpty())
            Bombeia();
        erro(kErroSemResposta, kTxtMotorSemResposta);
        return RespostaModBus{};
    }
    if (rtu)
        Bombeia();
    return confere(e.unidade(resposta), p, pdu, rtu, true).r;
}

FimEspera MotorModBus::trocaBruta(const QByteArray& quadro, std::chrono::milliseconds limite,
                                  const std::function<bool(QByteArray&, qint64)>& inteira,
                                  const std::function<void()>& antesDeEnviar, std::chrono::milliseconds leitura)
{
    if (!transporte_)
        return FimEspera::Tempo;
    Transporte* t = transporte_;
    QByteArray& buf = buffer_;
    buf.clear();
    t->descartaEntrada();
    if (antesDeEnviar)
        antesDeEnviar();
    t->envia(quadro);
    const auto& agora = ajustes.monotonicoMs;
    qint64 ultimaChegada = agora();
    return Espera(
        limite,
        [&] {
            const QByteArray novo = t->leDisponivel(leitura);
            if (!novo.isEmpty()) {
                buf += novo;
                ultimaChegada = agora();
            }
            return inteira(buf, agora() - ultimaChegada);
        },
        ajustes.abortado, t, std::chrono::milliseconds(10));
}
