#include "MotorModBus.h"

#include "Transporte.h"

#include <QPair>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// An owed answer is awaited this many waits after its try at most, whatever delay the
// device has shown: past that, the line is taken to have lost it.
constexpr int kHorizonteDevidas = 4;
// An answer given up is still suspected this many waits after its try.
constexpr int kHorizonteSuspeitas = 8;
// A request in doubt is asked again at most this many times beyond its tries.
constexpr int kMaisConfirmacoes = 3;
constexpr size_t kMaisDevidas = 32;
// Answers taken within the last waits, whose repeats are told apart by time: this many
// waits (a repeat comes within a wait of the answer it repeats, and that answer may come
// after the one taken), and this many answers at most.
constexpr int kHorizonteRepeticoes = 2;
constexpr size_t kMaisRepeticoes = 128;
// The longest RTU frame.
constexpr int kMaiorQuadro = 256;
// What a try's wait keeps of bytes that are no answer, before dropping the oldest.
constexpr int kMaiorEntrada = 4 * kMaiorQuadro;
// An answer that comes during a retry past the device's usual answer time (twice it, and
// this margin) is taken for the earlier try's. Also the least room a held answer is given
// for another to follow it (see pedidoLinha).
constexpr qint64 kFolgaLatenciaMs = 20;
// The device's recent answers whose start tells its timing (the newest of each address),
// how many must have come before an answer is judged too early by the shortest of them,
// and how many the line keeps in all.
constexpr size_t kAmostrasInicio = 16;
constexpr size_t kMinAmostrasInicio = 3;
constexpr size_t kAmostrasLinha = 64;

constexpr int kTxtMotorRespostaAtrasada = 6921;
constexpr int kTxtMotorRuidoNaLinha = 6922;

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

bool CrcBom(const QByteArray& q)
{
    const int n = int(q.size());
    if (n < 4)
        return false;
    const long crc = CalculaCRC16(q.left(n - 2));
    return quint8(q[n - 2]) == ((crc >> 8) & 0xFF) && quint8(q[n - 1]) == (crc & 0xFF);
}

// A whole RTU answer to a request of this address and function found in the bytes: its
// start and length. The first offset that starts one (the address, the function or an
// exception form of it, the byte count a read asks for, the length the head announces, a
// good CRC) wins; the bytes before it can be no answer to the request.
struct Achado {
    int inicio = -1;
    int tamanho = 0;
};
Achado ProcuraResposta(const QByteArray& buf, quint8 endereco, int funcao, int contaEsperada)
{
    const int fe1 = FuncaoExcecao1(funcao), fe2 = FuncaoExcecao2(funcao);
    for (int i = 0; i + 5 <= buf.size(); ++i) {
        if (quint8(buf[i]) != endereco)
            continue;
        const int fn = quint8(buf[i + 1]);
        if (fn != funcao && fn != fe1 && fn != fe2)
            continue;
        if (fn == funcao && contaEsperada >= 0 && quint8(buf[i + 2]) != contaEsperada)
            continue;
        const QByteArray resto = buf.mid(i);
        const int n = TamanhoRespostaRtu(resto, funcao);
        if (n < 5 || n > kMaiorQuadro || resto.size() < n)
            continue;
        if (CrcBom(resto.left(n)))
            return {i, n};
    }
    return {};
}

// The bytes start as this request's answer would (or too few are in to tell): its address,
// then its function or an exception form, then the byte count a read asks for.
bool CabecaPropria(const QByteArray& buf, quint8 endereco, int funcao, int contaEsperada)
{
    if (buf.isEmpty() || quint8(buf[0]) != endereco)
        return false;
    if (buf.size() < 2)
        return true;
    const int fn = quint8(buf[1]);
    if (fn != funcao)
        return fn == FuncaoExcecao1(funcao) || fn == FuncaoExcecao2(funcao);
    return buf.size() < 3 || contaEsperada < 0 || quint8(buf[2]) == contaEsperada;
}

// A whole frame with a good CRC at the front of the bytes, of whatever address and
// function (another device's answer, another function's): its length, or 0.
int QuadroInteiroNaFrente(const QByteArray& buf)
{
    if (buf.size() < 5)
        return 0;
    for (int n : {5, 8, quint8(buf[2]) + 5, 6, 7})
        if (n <= buf.size() && n <= kMaiorQuadro && CrcBom(buf.left(n)))
            return n;
    return 0;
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

qint64 MotorModBus::janelaDevida() const
{
    const qint64 espera = ajustes.espera.count();
    return std::min(std::max(espera, devidas_.atrasoMaior) + espera / 8, kHorizonteDevidas * espera);
}

std::vector<qint64> MotorModBus::inicios(quint8 endereco) const
{
    std::vector<qint64> v;
    for (auto it = inicios_.rbegin(); it != inicios_.rend() && v.size() < kAmostrasInicio; ++it)
        if (it->first == endereco)
            v.push_back(it->second);
    return v;
}

qint64 MotorModBus::inicioMinimo(quint8 endereco) const
{
    const std::vector<qint64> v = inicios(endereco);
    return v.size() < kMinAmostrasInicio ? -1 : *std::min_element(v.begin(), v.end());
}

qint64 MotorModBus::inicioUsual(quint8 endereco) const
{
    std::vector<qint64> v = inicios(endereco);
    if (v.empty())
        return -1;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void MotorModBus::anotaInicio(quint8 endereco, qint64 ms)
{
    inicios_.emplace_back(endereco, std::max<qint64>(0, ms));
    if (inicios_.size() > kAmostrasLinha)
        inicios_.pop_front();
}

void MotorModBus::anotaTentativa(const QByteArray& quadro, int funcao, const Transporte* t, qint64 enviadaEm,
                                 bool respondida, qint64 inicio, qint64 agora)
{
    Devidas& d = devidas_;
    const qint64 levou = agora - enviadaEm;
    if (d.envios.empty()) {
        if (respondida) {
            // Its own answer: nothing is owed, and the time it took is the device's usual.
            latencia_ = latencia_ < 0 ? levou : (3 * latencia_ + levou) / 4;
            anotaInicio(quint8(quadro[0]), inicio - enviadaEm);
            return;
        }
        d.quadro = quadro;
        d.funcao = funcao;
        d.linha = t->linha();
        d.atrasoMaior = 0;
        d.sobra.clear();
    }
    // An answer within the device's usual time is this try's; a later one the oldest
    // owed try's, which tells how late the device is.
    if (respondida && latencia_ >= 0 && levou <= 2 * latencia_ + kFolgaLatenciaMs)
        return;
    d.envios.push_back(enviadaEm);
    if (d.envios.size() > kMaisDevidas)
        d.envios.pop_front();
    if (respondida)
        anotaResposta(agora);
}

// A whole answer came: it is the oldest owed try's, and tells how late the device is.
void MotorModBus::anotaResposta(qint64 instante)
{
    Devidas& d = devidas_;
    if (d.envios.empty())
        return;
    d.atrasoMaior = std::max(d.atrasoMaior, instante - d.envios.front());
    d.envios.pop_front();
    if (d.envios.empty())
        d.esquece();
}

// Owed tries past their window are given up: the line lost their answers.
void MotorModBus::esqueceVencidas(qint64 agora)
{
    Devidas& d = devidas_;
    const qint64 janela = janelaDevida();
    while (!d.envios.empty() && agora - d.envios.front() > janela) {
        suspeita(d, d.envios.front());
        d.envios.pop_front();
    }
    if (d.envios.empty())
        d.esquece();
}

bool MotorModBus::tiraSuspeitaConhecida(const QByteArray& quadro, const QByteArray& resposta, qint64 agora,
                                        bool comRepeticoes)
{
    while (!suspeitas_.empty() && suspeitas_.front().ate < agora)
        suspeitas_.pop_front();
    for (auto it = suspeitas_.begin(); it != suspeitas_.end(); ++it) {
        if (it->quadro != quadro && it->resposta == resposta) {
            suspeitas_.erase(it);
            return true;
        }
    }
    return comRepeticoes && repeticao(quadro, resposta, agora);
}

bool MotorModBus::repeticao(const QByteArray& quadro, const QByteArray& resposta, qint64 agora)
{
    return repeticoes(quadro, resposta, agora) > 0;
}

int MotorModBus::repeticoes(const QByteArray& quadro, const QByteArray& resposta, qint64 agora)
{
    while (!repeticoes_.empty() && repeticoes_.front().ate < agora)
        repeticoes_.pop_front();
    std::vector<const QByteArray*> quadros;
    for (const Suspeita& r : repeticoes_)
        if (r.quadro != quadro && r.resposta == resposta
            && std::none_of(quadros.begin(), quadros.end(), [&](const QByteArray* q) { return *q == r.quadro; }))
            quadros.push_back(&r.quadro);
    return int(quadros.size());
}

// An answer was taken: the same bytes, repeated within two waits, are told apart by time.
void MotorModBus::anotaAceita(const QByteArray& quadro, int funcao, const QByteArray& resposta)
{
    const qint64 agora = agoraMs();
    while (!repeticoes_.empty() && repeticoes_.front().ate < agora)
        repeticoes_.pop_front();
    Suspeita s;
    s.quadro = quadro;
    s.endereco = quint8(quadro[0]);
    s.funcao = funcao;
    s.resposta = resposta;
    s.ate = agora + kHorizonteRepeticoes * ajustes.espera.count();
    repeticoes_.push_back(s);
    if (repeticoes_.size() > kMaisRepeticoes)
        repeticoes_.pop_front();
}

void MotorModBus::conheceResposta(const QByteArray& quadro, const QByteArray& resposta)
{
    for (Suspeita& s : suspeitas_)
        if (s.quadro == quadro)
            s.resposta = resposta;
}

void MotorModBus::suspeita(const Devidas& d, qint64 enviadaEm)
{
    Suspeita s;
    s.quadro = d.quadro;
    s.endereco = d.quadro.isEmpty() ? 0 : quint8(d.quadro[0]);
    s.funcao = d.funcao;
    s.conta = (d.funcao == 3 || d.funcao == 4) && d.quadro.size() >= 6 ? 2 * PalavraBE(d.quadro, 3) : -1;
    s.resposta = d.resposta;
    s.ate = enviadaEm + kHorizonteSuspeitas * qint64(ajustes.espera.count());
    suspeitas_.push_back(s);
    if (suspeitas_.size() > kMaisDevidas)
        suspeitas_.pop_front();
}

bool MotorModBus::tiraSuspeita(const QByteArray& quadro, int funcao, int conta, qint64 agora)
{
    while (!suspeitas_.empty() && suspeitas_.front().ate < agora)
        suspeitas_.pop_front();
    const quint8 endereco = quint8(quadro[0]);
    for (auto it = suspeitas_.begin(); it != suspeitas_.end(); ++it) {
        if (it->quadro == quadro || !it->resposta.isEmpty() || it->endereco != endereco || it->funcao != funcao)
            continue;
        if (it->conta >= 0 && conta >= 0 && it->conta != conta)
            continue;
        suspeitas_.erase(it);
        return true;
    }
    return false;
}

// What came on the line outside a try's wait: its whole answers to the owed frame are
// counted; bytes that start none are noise, dropped.
void MotorModBus::recolhe(const QByteArray& novos, qint64 instante)
{
    Devidas& d = devidas_;
    if (novos.isEmpty() || d.envios.empty())
        return;
    d.sobra += novos;
    while (!d.envios.empty()) {
        const Achado a = ProcuraResposta(d.sobra, quint8(d.quadro[0]), d.funcao, -1);
        if (a.inicio < 0)
            break;
        ruido_ += a.inicio;
        const QByteArray q = d.sobra.mid(a.inicio, a.tamanho);
        d.sobra.remove(0, a.inicio + a.tamanho);
        // Another frame's late answer (known by its bytes, or not the owed frame's known
        // answer) settles nothing owed here.
        if (tiraSuspeitaConhecida(d.quadro, q, instante))
            continue;
        if (!d.resposta.isEmpty() && q != d.resposta) {
            const int conta = q.size() > 2 ? quint8(q[2]) : -1;
            if (!tiraSuspeita(d.quadro, d.funcao, conta, instante))
                ruido_ += q.size();
            continue;
        }
        d.resposta = q;
        conheceResposta(d.quadro, d.resposta);
        if (d.quadro == quadroDoPedido_)
            ++atrasadasDoPedido_;
        anotaResposta(instante);
    }
    if (d.sobra.size() > kMaiorEntrada) {
        ruido_ += d.sobra.size() - kMaiorEntrada;
        d.sobra = d.sobra.right(kMaiorEntrada);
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
// came, or until the window of the newest owed try is over. Nothing the line brings moves
// that end: a line that is never quiet holds the next request back no longer.
FimEspera MotorModBus::drena(Transporte* t)
{
    Devidas& d = devidas_;
    while (!d.envios.empty()) {
        const qint64 janela = janelaDevida();
        const qint64 resta = d.envios.back() + janela - agoraMs();
        if (resta <= 0)
            break;
        const FimEspera f = Espera(
            std::chrono::milliseconds(resta),
            [&] {
                recolhe(t->leDisponivel(ajustes.leitura), agoraMs());
                // A later answer than any seen makes the window longer.
                return d.envios.empty() || janelaDevida() != janela;
            },
            ajustes.abortado, t, std::chrono::milliseconds(10));
        if (f == FimEspera::Abortado)
            return f;
    }
    for (qint64 enviadaEm : d.envios)
        suspeita(d, enviadaEm);
    d.esquece();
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
    quadroDoPedido_ = quadro;
    atrasadasDoPedido_ = 0;
    if (!devidas.envios.empty() && devidas.linha != t->linha())
        devidas.esquece();
    if (linhaSuspeitas_ != t->linha()) {
        suspeitas_.clear();
        repeticoes_.clear();
        inicios_.clear();
        linhaSuspeitas_ = t->linha();
    }
    if (!devidas.envios.empty()) {
        esqueceVencidas(agoraMs());
        if (!devidas.envios.empty() && devidas.quadro != quadro && t->aberto() && drena(t) == FimEspera::Abortado)
            return RespostaModBus{};
    }
    const quint8 endereco = quint8(quadro[0]);
    const int contaEsperada = completa && (p.funcao == 3 || p.funcao == 4) ? int(2 * p.quantidade) : -1;
    RespostaModBus r;
    QByteArray recebidoNoFim;
    // The last answer in doubt (for the log).
    QByteArray candidata;
    int limite = ajustes.tentativas;
    for (int tentativa = 1; tentativa <= limite; ++tentativa) {
        Pausa(ajustes.pausaAntes, ajustes.abortado);
        if (parado())
            return RespostaModBus{};
        if (tentativa == 2 && ajustes.bombeiaNaSegunda)
            Bombeia();
        // Stale input of an earlier exchange would be taken for this answer; the owed
        // answers in it are counted first.
        if (!devidas.envios.empty()) {
            recolheDisponivel(t);
            esqueceVencidas(agoraMs());
        }
        buf.clear();
        pronto = false;
        t->descartaEntrada();
        const bool enviada = t->envia(quadro);
        const qint64 enviadaEm = enviada ? agoraMs() : 0;
        contaTx();
        log([&] { return QStringLiteral("Snd: ") + hexMascarado(quadro, mascara.first, mascara.second); });
        if (completa)
            codigoErro_ = 0;  // the text of an earlier try stays until a check gives another
        int tamanho = 0;
        long ruidoDaTentativa = 0;
        int codigoAlheio = 0;
        bool achada = false;
        // When each byte in buf came (monotonic ms): when an answer started to come tells a
        // repeat from an answer.
        QList<qint64> quando;
        auto junta = [&] {
            const QByteArray novo = t->leDisponivel(ajustes.leitura);
            if (novo.isEmpty())
                return;
            buf += novo;
            quando.insert(quando.size(), novo.size(), agoraMs());
            if (ajustes.registraNoFim)
                recebidoNoFim += novo;
        };
        auto tira = [&](qsizetype n) {
            buf.remove(0, n);
            quando.remove(0, std::min(n, quando.size()));
        };
        auto instante = [&](qsizetype i) { return i >= 0 && i < quando.size() ? quando[i] : agoraMs(); };
        // The turn-around: no answer is taken before it ends, but what comes meanwhile is read
        // with the instant it came.
        if (ajustes.pausaVirada.count() > 0)
            Espera(
                ajustes.pausaVirada,
                [&] {
                    junta();
                    return false;
                },
                ajustes.abortado, t, std::chrono::milliseconds(10));
        // An answer of the bytes of one just taken for another frame is a repeat of that one
        // (a repeater, a gateway), or this request's own when both read the same values (a
        // block of zeros, values that did not change). Only time tells them apart. One that
        // started to come sooner than the device answers (under half its shortest recent
        // time after the request went out, and 20 ms short of it), or before the device's
        // time is known, is a
        // repeat: dropped, and the wait goes on. Any other is held until it is whole and the
        // device's usual time has passed, with room for its jitter: an answer that comes by
        // then is this request's (the one held was the repeat), else the one held is; of two
        // such answers, the one nearer the device's usual time.
        const qint64 minimo = inicioMinimo(endereco), usual = inicioUsual(endereco);
        const qint64 folga = kFolgaLatenciaMs + std::max<qint64>(usual, 0) / 4;
        QByteArray retida;
        qint64 retidaAte = 0;
        // When the first answer dropped as too early started to come (-1: none).
        qint64 cedo = -1;
        // Two such answers came at the device's time: the try ends at once, in doubt.
        bool duvidaRepeticao = false;
        // When the answer taken started to come and was whole (a held one came before it was
        // taken): the device's timing is told by them, never by the hold.
        qint64 inicioRetida = 0, chegadaRetida = 0, inicio = 0, chegada = 0;
        auto tomaRetida = [&] {
            inicio = inicioRetida;
            chegada = chegadaRetida;
            buf.prepend(retida);
            tamanho = int(retida.size());
            retida.clear();
            pronto = true;
            achada = true;
        };
        auto registraRepeticao = [&](const QByteArray& q) {
            log([&] { return QStringLiteral("Rcv: ") + hexRecebido(q, true); });
        };
        const FimEspera fim = Espera(
            ajustes.espera,
            [&] {
                junta();
                if (!e.comCrc()) {
                    tamanho = e.tamanho(buf, p.funcao, 0, {});
                    pronto = tamanho > 0 && buf.size() >= tamanho;
                    return pronto;
                }
                // The answer wherever it starts: what comes before it can be none.
                Achado a = ProcuraResposta(buf, endereco, p.funcao, contaEsperada);
                while (a.inicio >= 0 && quint8(buf[a.inicio + 1]) == p.funcao) {
                    const QByteArray q = buf.mid(a.inicio, a.tamanho);
                    const qint64 agora = agoraMs();
                    const qint64 comecou = instante(a.inicio), acabou = instante(a.inicio + a.tamanho - 1);
                    // The late answer of another frame, known by its bytes: dropped, and this
                    // request's own may still come.
                    // Bytes taken for more than one other frame of late (a block of zeros)
                    // say nothing of which try they answer: time tells, as for a repeat.
                    const bool comuns = repeticoes(quadro, q, agora) > 1;
                    if (!comuns && tiraSuspeitaConhecida(quadro, q, agora, false)) {
                        log([&] { return QStringLiteral("Rcv: ") + hexRecebido(q, true); });
                        log([&] { return txt(kTxtMotorRespostaAtrasada); });
                        codigoAlheio = kErroRespostaAtrasada;
                        ++atrasadasDoPedido_;
                    } else if (!repeticao(quadro, q, agora) || q == retida) {
                        break;
                    } else if (usual < 0
                               || (minimo >= 0 && 2 * (comecou - enviadaEm) < minimo
                                   && comecou - enviadaEm + kFolgaLatenciaMs < minimo)) {
                        registraRepeticao(q);
                        if (cedo < 0)
                            cedo = comecou;
                    } else if (const qint64 alvo = enviadaEm + usual; retida.isEmpty()
                               || std::abs(comecou - alvo) + folga / 2 < std::abs(inicioRetida - alvo)) {
                        // Of two such answers, the one that started clearly nearer the
                        // device's usual time is the request's; the other is the repeat.
                        if (!retida.isEmpty())
                            registraRepeticao(retida);
                        retida = q;
                        inicioRetida = comecou;
                        chegadaRetida = acabou;
                        retidaAte = std::max(acabou, enviadaEm + usual) + folga;
                    } else if (std::abs(inicioRetida - alvo) + folga / 2 < std::abs(comecou - alvo)) {
                        registraRepeticao(q);
                    } else {
                        // Nothing tells which is the request's: neither is taken, and the
                        // request is asked again.
                        registraRepeticao(retida);
                        registraRepeticao(q);
                        retida.clear();
                        codigoAlheio = kErroRespostaAtrasada;
                        ++atrasadasDoPedido_;
                        ruidoDaTentativa += a.inicio;
                        tira(a.inicio + a.tamanho);
                        duvidaRepeticao = true;
                        return true;
                    }
                    ruidoDaTentativa += a.inicio;
                    tira(a.inicio + a.tamanho);
                    a = ProcuraResposta(buf, endereco, p.funcao, contaEsperada);
                }
                if (a.inicio >= 0 && !retida.isEmpty()) {
                    // Another answer came: the one held was the repeat (the same bytes again
                    // are this request's either way).
                    if (buf.mid(a.inicio, a.tamanho) != retida)
                        registraRepeticao(retida);
                    retida.clear();
                }
                if (a.inicio >= 0) {
                    ruidoDaTentativa += a.inicio;
                    inicio = instante(a.inicio);
                    chegada = instante(a.inicio + a.tamanho - 1);
                    tira(a.inicio);
                    tamanho = a.tamanho;
                    pronto = true;
                    achada = true;
                    return true;
                }
                // An answer of this request's head still coming (a long block on a slow line)
                // keeps the one held until it is whole, or the wait ends.
                if (!retida.isEmpty() && agoraMs() >= retidaAte
                    && !CabecaPropria(buf, endereco, p.funcao, contaEsperada)) {
                    tomaRetida();
                    return true;
                }
                tamanho = e.tamanho(buf, p.funcao, 0, {});
                const bool cabecaPropria = CabecaPropria(buf, endereco, p.funcao, contaEsperada);
                // Another device's or request's whole answer: what its checks find is
                // logged, and it is dropped; this request's may still come.
                if (const int n = QuadroInteiroNaFrente(buf); n > 0 && !cabecaPropria) {
                    const QByteArray q = buf.left(n);
                    if (completa) {
                        log([&] { return QStringLiteral("Rcv: ") + hexRecebido(q, true); });
                        confere(e.unidade(q), p, pdu, true, false);
                        codigoAlheio = codigoErro_;
                    }
                    tira(n);
                    return false;
                }
                // This request's head with a CRC that does not match: the checks refuse it.
                if (cabecaPropria && tamanho >= 5 && buf.size() >= tamanho) {
                    inicio = instante(0);
                    chegada = instante(tamanho - 1);
                    pronto = true;
                    return true;
                }
                if (buf.size() > kMaiorEntrada) {
                    ruidoDaTentativa += buf.size() - kMaiorEntrada;
                    tira(buf.size() - kMaiorEntrada);
                }
                return false;
            },
            ajustes.abortado, t, std::chrono::milliseconds(10));
        if (duvidaRepeticao) {
            buf.clear();
            if (limite < ajustes.tentativas + kMaisConfirmacoes)
                ++limite;
        }
        // Nothing else came in the whole wait: the answer held is this request's.
        if (!pronto && !retida.isEmpty() && fim != FimEspera::Abortado) {
            if (!CabecaPropria(buf, endereco, p.funcao, contaEsperada))
                ruidoDaTentativa += buf.size();
            buf.clear();
            tomaRetida();
        }
        if (!pronto && !buf.isEmpty()) {
            // What is left is noise unless it starts as this request's answer would.
            if (!CabecaPropria(buf, endereco, p.funcao, contaEsperada))
                ruidoDaTentativa += buf.size();
        }
        ruido_ += ruidoDaTentativa;
        // Only an answer taken for too early came: the device may answer sooner than it did,
        // and its timing learns it (a repeat taken for one costs a hold, never data).
        if (!pronto && cedo >= 0 && fim == FimEspera::Tempo)
            anotaInicio(endereco, cedo - enviadaEm);
        // A data answer of the shape of an answer given up to another frame may be that one,
        // come late: each such answer is counted against one of them, and the frame is asked
        // again until nothing is left that its answer could be.
        bool duvidosa = false;
        if (achada && quint8(buf[1]) == p.funcao) {
            const QByteArray q = buf.left(tamanho);
            if (tiraSuspeita(quadro, p.funcao, contaEsperada, agoraMs())) {
                duvidosa = true;
                candidata = q;
                ++atrasadasDoPedido_;
            } else {
                conheceResposta(quadro, q);
            }
        }
        if (enviada) {
            // An answer cut short is no answer: the rest of it, or a whole one, may come.
            // Two answers that could not be told apart: the device answered all the same.
            const bool respondida = (pronto && tamanho >= 5 && !duvidosa) || duvidaRepeticao;
            if (chegada <= 0)
                inicio = chegada = agoraMs();
            anotaTentativa(quadro, p.funcao, t, enviadaEm, respondida, inicio, chegada);
            if (respondida && !devidas.envios.empty()) {
                devidas.sobra = buf.mid(tamanho);
                if (devidas.quadro == quadro && achada)
                    devidas.resposta = buf.left(tamanho);
            }
        }
        if (fim == FimEspera::Abortado)
            return RespostaModBus{};
        if (duvidosa) {
            log([&] { return QStringLiteral("Rcv: ") + hexRecebido(candidata, true); });
            log([&] { return txt(kTxtMotorRespostaAtrasada); });
            if (completa)
                erro(kErroRespostaAtrasada, kTxtMotorRespostaAtrasada);
            if (limite < ajustes.tentativas + kMaisConfirmacoes)
                ++limite;
            continue;
        }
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
            if (a.termina) {
                if (achada && r.estado == RespostaModBus::Dados)
                    anotaAceita(quadro, p.funcao, q);
                break;
            }
            continue;
        }
        if (buf.isEmpty()) {
            if (codigoAlheio == kErroRespostaAtrasada) {
                erro(kErroRespostaAtrasada, kTxtMotorRespostaAtrasada);
            } else if (codigoAlheio != 0) {
                codigoErro_ = codigoAlheio;  // another's answer, logged when it came
            } else if (ruidoDaTentativa > 0 && e.comCrc()) {
                erro(kErroRuidoNaLinha, kTxtMotorRuidoNaLinha);
                log([&] { return txt(kTxtMotorRuidoNaLinha); });
            } else {
                erro(kErroSemResposta, kTxtMotorSemResposta);
                log([&] { return txt(kTxtMotorSemResposta); });
            }
            continue;
        }
        if (!ajustes.registraNoFim)
            log([&] { return QStringLiteral("Rcv: ") + hexRecebido(buf, pronto && buf.size() == tamanho); });
        if (!pronto && ruidoDaTentativa > 0 && e.comCrc()) {
            erro(kErroRuidoNaLinha, kTxtMotorRuidoNaLinha);
            log([&] { return txt(kTxtMotorRuidoNaLinha); });
            continue;
        }
        if (!pronto && !ajustes.registraNoFim)
            continue;
        const QByteArray q = pronto ? buf.left(tamanho) : buf;
        Conferencia a = confere(e.unidade(q), p, pdu, e.comCrc(), false);
        r = a.r;
        if (!r.falhou())
            ++contRx_;
        if (a.termina) {
            if (achada && r.estado == RespostaModBus::Dados)
                anotaAceita(quadro, p.funcao, q);
            break;
        }
    }
    // A request that got no answer of its own in time, while answers came after their wait
    // (its own, or an earlier request's): the device answers too late for the wait.
    if (completa && r.falhou() && atrasadasDoPedido_ > 0
        && (codigoErro_ == kErroSemResposta || codigoErro_ == kErroRuidoNaLinha || codigoErro_ == 0)) {
        erro(kErroRespostaAtrasada, kTxtMotorRespostaAtrasada);
        log([&] { return txt(kTxtMotorRespostaAtrasada); });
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
