#include "MotorModBus.h"

#include "Transporte.h"

#include <QPair>

#include <algorithm>

namespace {

// An owed answer is awaited this many answer windows after its try at most: past that, a
// later answer is taken for a newer try (a device that was away, a frame the line lost).
constexpr int kHorizonteDevidas = 8;
constexpr size_t kMaisDevidas = 32;
// The longest RTU frame.
constexpr int kMaiorQuadro = 256;

constexpr int kTxtMotorSemResposta = 6920;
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
        if (completa)
            erro(a.r.codigoExcecao, 0);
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

void MotorModBus::anotaTentativa(const QByteArray& quadro, int funcao, const Transporte* t, qint64 enviadaEm,
                                 bool respondida, qint64 agora)
{
    Devidas& d = devidas_;
    if (d.envios.empty()) {
        d.movimento = agora;
        if (respondida)
            return;  // its own answer: nothing is owed
        d.quadro = quadro;
        d.funcao = funcao;
        d.linha = t->linha();
        d.atrasoMaior = 0;
        d.sobra.clear();
    }
    d.envios.push_back(enviadaEm);
    if (d.envios.size() > kMaisDevidas)
        d.envios.pop_front();
    if (respondida)
        anotaResposta(agora);
    else
        d.movimento = agora;
}

// A whole answer came: it is the oldest owed try's, and tells how late the device is.
void MotorModBus::anotaResposta(qint64 instante)
{
    Devidas& d = devidas_;
    d.movimento = instante;
    const qint64 horizonte = kHorizonteDevidas * qint64(ajustes.espera.count());
    while (d.envios.size() > 1 && instante - d.envios.front() > horizonte)
        d.envios.pop_front();
    if (d.envios.empty())
        return;
    d.atrasoMaior = std::max(d.atrasoMaior, instante - d.envios.front());
    d.envios.pop_front();
    if (d.envios.empty())
        d.esquece(instante);
}

// What came on the line outside a try's wait: its whole answers to the owed frame (a good
// CRC) are counted; a byte that starts none is dropped.
void MotorModBus::recolhe(const QByteArray& novos, qint64 instante)
{
    Devidas& d = devidas_;
    if (novos.isEmpty() || d.envios.empty())
        return;
    d.movimento = instante;
    d.sobra += novos;
    const EnquadramentoModBus& e = *enquadramento_;
    while (!d.envios.empty()) {
        const int n = e.tamanho(d.sobra, d.funcao, 0, {});
        if (n == 0 || (n >= 5 && n <= kMaiorQuadro && d.sobra.size() < n))
            break;
        const QByteArray q = d.sobra.left(n);
        const long crc = CalculaCRC16(q.left(n - 2));
        const bool inteira = n >= 5 && n <= kMaiorQuadro && quint8(q[0]) == quint8(d.quadro[0])
                             && (!e.comCrc() || (quint8(q[n - 2]) == ((crc >> 8) & 0xFF) && quint8(q[n - 1]) == (crc & 0xFF)));
        d.sobra.remove(0, inteira ? n : 1);
        if (inteira)
            anotaResposta(instante);
    }
}

void MotorModBus::recolheDisponivel(Transporte* t)
{
    // A bridge hands its input a report at a time.
    for (int i = 0; i < 64 && !devidas_.envios.empty(); ++i) {
        const QByteArray novos = t->leDisponivel(std::chrono::milliseconds(0));
        if (novos.isEmpty())
            break;
        recolhe(novos, agoraMs());
    }
}

// Before a different frame goes out: the owed answers are taken off the line until all
// came, or until the line has been quiet for the answer window past the last movement (the
// longer of the wait and the delay the device has shown, and half a wait more).
FimEspera MotorModBus::drena(Transporte* t)
{
    Devidas& d = devidas_;
    const qint64 espera = ajustes.espera.count();
    while (!d.envios.empty()) {
        const qint64 janela = std::max(espera, d.atrasoMaior) + espera / 2;
        const qint64 resta = d.movimento + janela - agoraMs();
        if (resta <= 0)
            break;
        const FimEspera fim = Espera(
            std::chrono::milliseconds(resta),
            [&] {
                recolhe(t->leDisponivel(ajustes.leitura), agoraMs());
                return d.envios.empty();
            },
            ajustes.abortado, t, std::chrono::milliseconds(10));
        if (fim == FimEspera::Abortado)
            return fim;
    }
    d.esquece(agoraMs());
    return FimEspera::Pronto;
}

RespostaModBus MotorModBus::pedidoLinha(const PedidoModBus& p, bool sensivel)
{
    Transporte* t = transporte_;
    const EnquadramentoModBus& e = *enquadramento_;
    QByteArray& buf = buffer_;
    bool& pronto = completo_;
    const bool completa = ajustes.conferenciaCompleta;
    const QByteArray pdu = MontaPdu(p, ajustes.fabricante16);
    const QByteArray quadro = e.monta(pdu, 0);
    const auto mascara = sensivel ? faixaDosValores(p, pdu, ajustes.fabricante16, e.cabecalho()) : QPair<int, int>{0, 0};

    // The data bytes of a sensitive read are masked, whatever carried them; an answer
    // that did not complete has no CRC to leave in clear, so all after its head is masked.
    const bool dadosSensiveis = sensivel && (p.funcao == 3 || p.funcao == 4);
    auto hexRecebido = [&](const QByteArray& q, bool inteira) {
        return dadosSensiveis ? hexMascarado(q, 3, int(q.size()) - (inteira ? 2 : 0)) : hexMascarado(q);
    };
    // Answers still owed to another line are never coming here; to a different frame on
    // this line, they must not be taken for this one's.
    Devidas& devidas = devidas_;
    if (!devidas.envios.empty() && devidas.linha != t->linha())
        devidas.esquece(0);
    if (!devidas.envios.empty() && devidas.quadro != quadro && t->aberto() && drena(t) == FimEspera::Abortado)
        return RespostaModBus{};
    RespostaModBus r;
    QByteArray recebidoNoFim;
    for (int tentativa = 1; tentativa <= ajustes.tentativas; ++tentativa) {
        Pausa(ajustes.pausaAntes, ajustes.abortado);
        if (parado())
            return RespostaModBus{};
        if (tentativa == 2 && ajustes.bombeiaNaSegunda)
            Bombeia();
        // Stale input of an earlier exchange would be taken for this answer; the owed
        // answers in it are counted first.
        if (!devidas.envios.empty())
            recolheDisponivel(t);
        buf.clear();
        pronto = false;
        t->descartaEntrada();
        const bool enviada = t->envia(quadro);
        const qint64 enviadaEm = enviada ? agoraMs() : 0;
        contaTx();
        log([&] { return QStringLiteral("Snd: ") + hexMascarado(quadro, mascara.first, mascara.second); });
        if (completa)
            codigoErro_ = 0;  // the text of an earlier try stays until a check gives another
        Pausa(ajustes.pausaVirada, ajustes.abortado);
        int tamanho = 0;
        const FimEspera fim = Espera(
            ajustes.espera,
            [&] {
                const QByteArray novo = t->leDisponivel(ajustes.leitura);
                if (!novo.isEmpty()) {
                    buf += novo;
                    if (ajustes.registraNoFim)
                        recebidoNoFim += novo;
                }
                tamanho = e.tamanho(buf, p.funcao, 0, {});
                pronto = tamanho > 0 && buf.size() >= tamanho;
                return pronto;
            },
            ajustes.abortado, t, std::chrono::milliseconds(10));
        if (enviada) {
            // An answer cut short is no answer: the rest of it, or a whole one, may come.
            const bool respondida = pronto && tamanho >= 5;
            anotaTentativa(quadro, p.funcao, t, enviadaEm, respondida, agoraMs());
            if (respondida && !devidas.envios.empty())
                devidas.sobra = buf.mid(tamanho);
        }
        if (fim == FimEspera::Abortado)
            return RespostaModBus{};
        if (!completa) {
            // Another function's answer is noise on the line: nothing of it is decoded.
            if (!pronto || tamanho < 5)
                continue;
            const QByteArray q = buf.left(tamanho);
            log([&] { return QStringLiteral("Rcv: ") + hexRecebido(q, true); });
            Conferencia a = confere(e.unidade(q), p, pdu, e.comCrc(), false);
            r = a.r;
            if (r.estado == RespostaModBus::Dados || r.estado == RespostaModBus::Ok)
                ++contRx_;
            if (a.termina)
                break;
            continue;
        }
        if (buf.isEmpty()) {
            erro(kErroSemResposta, kTxtMotorSemResposta);
            log([&] { return txt(kTxtMotorSemResposta); });
            continue;
        }
        if (!ajustes.registraNoFim)
            log([&] { return QStringLiteral("Rcv: ") + hexRecebido(buf, pronto && buf.size() == tamanho); });
        if (!pronto && !ajustes.registraNoFim)
            continue;
        const QByteArray q = pronto ? buf.left(tamanho) : buf;
        Conferencia a = confere(e.unidade(q), p, pdu, e.comCrc(), false);
        r = a.r;
        if (!r.falhou())
            ++contRx_;
        if (a.termina)
            break;
    }
    if (ajustes.registraNoFim && !recebidoNoFim.isEmpty())
        log([&] {
            return QStringLiteral("Rcv: ")
                   + hexRecebido(recebidoNoFim, pronto && recebidoNoFim == buf
                                                    && recebidoNoFim.size() == e.tamanho(recebidoNoFim, p.funcao, 0, {}));
        });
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
