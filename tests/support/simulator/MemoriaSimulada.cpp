/*
 * Simulates a meter's recording memory: builds records byte for byte, keeps them in rings or banks
 * by address and answers ModBus reads of them. The define methods lay out an area as erased, grava
 * appends at the write pointer and poe places a record without moving it. Pointer and bank changes
 * reach the device's holding registers through atualizaRegistradores. Requests arrive through the
 * extensao hook in responde; where it returns nullopt, the device's own map answers. An area has
 * to be defined before records go into it.
 */
#include "MemoriaSimulada.h"

#include "Quadros.h"

#include <QtMath>
#include <cmath>

namespace {
void anexa16(QByteArray& q, int v)
{
    q.append(char((v >> 8) & 0xFF));
    q.append(char(v & 0xFF));
}
void poe32(QByteArray& q, quint32 v)
{
    anexa16(q, int(v >> 16));
    anexa16(q, int(v & 0xFFFF));
}
// The word whose reading word / escala, truncated to two decimals, gives x back when the
// resolution allows: the magnitude rounded up, with room for the binary error of x.
int PalavraEscalada(double x, double escala)
{
    // Example: a power factor of 0.92 gives 942.08, stored as 943, which reads 0.9209 and
    // truncates to 0.92; 942 would read 0.91. The 1e-6 keeps a product a hair above a whole number
    // from going up one word.
    const double m = std::ceil(std::fabs(x) * escala - 1e-6);
    const int w = int(m);
    return x < 0 ? -w : w;
}
} // namespace

namespace RegistroSimulado {

QByteArray Instante(const QDateTime& t, int flags)
{
    QByteArray b;
    const QDate d = t.date();
    const QTime h = t.time();
    // The day needs only the low five bits, so the phase flags share its byte: day 15 with 0x80
    // gives 0x8F.
    b.append(char((d.day() & 0x1F) | (flags & 0xE0)));
    b.append(char(d.month()));
    b.append(char(d.year() % 100));
    b.append(char(h.hour()));
    b.append(char(h.minute()));
    b.append(char(h.second()));
    return b;
}

QByteArray Medida(const ValoresMedida& v)
{
    QByteArray b;
    b.append(char(v.codigo));
    const int flags = (v.geracao[0] ? 0x80 : 0) | (v.geracao[1] ? 0x40 : 0) | (v.geracao[2] ? 0x20 : 0);
    b += Instante(v.instante, flags);
    b.append(char(qRound(v.frequencia * 4)));
    for (int f = 0; f < 3; ++f) {
        anexa16(b, PalavraEscalada(v.tensao[f], 64));
        anexa16(b, PalavraEscalada(v.corrente[f], 8 / v.escalaCorrente));
        anexa16(b, PalavraEscalada(v.fp[f], 1024) & 0xFFFF);
    }
    // 26 bytes are in place here (code, instant, frequency, three phases of six), so these fields
    // fall on bytes 27 to 32.
    b.append(char(v.sonda));
    b.append(char(v.modo));
    b.append(char(v.tensaoNominal));
    b.append(v.ligacao);
    anexa16(b, v.relTP);
    return b;
}

QByteArray Texto(const QDateTime& instante, const QByteArray& texto, int codigo)
{
    QByteArray b;
    b.append(char(codigo));
    b += Instante(instante);
    b.append(char(0));
    b += texto.left(24);
    b.append(QByteArray(32 - b.size(), '\0'));
    return b;
}

QByteArray Harmonico(const QDateTime& instante, char letra, const QList<quint16>& amostras, int codigo)
{
    QByteArray b;
    b.append(char(codigo));
    b += Instante(instante);
    b.append(letra);
    for (quint16 a : amostras)
        anexa16(b, a);
    return b;
}

QByteArray Consumo(const ValoresConsumo& v)
{
    QByteArray b = Instante(v.instante);
    for (quint32 x : {v.ativo, v.reativo, v.ativoFornecido, v.reativoFornecido, v.volume1, v.volume2})
        poe32(b, x);
    b.append(QByteArray(2, '\0'));
    return b;
}

QByteArray Apagado(int bytes) { return QByteArray(bytes, char(0xFF)); }

QList<quint16> Ciclo(int n, const QList<double>& amplitudes)
{
    QList<quint16> r;
    for (int i = 0; i < n; ++i) {
        double s = 2048;
        // amplitudes[0] is the fundamental. With n = 4 and {100} the samples are 2048, 2148, 2048
        // and 1948.
        for (int k = 0; k < amplitudes.size(); ++k)
            s += amplitudes[k] * std::sin(2 * M_PI * (k + 1) * i / n);
        r.append(quint16(qBound(0, qRound(s), 65535)));
    }
    return r;
}

} // namespace RegistroSimulado

GeradorMedidas::GeradorMedidas(quint32 semente, const QDateTime& inicio, int passoSeg)
    : rng_(semente), t_(inicio), passo_(passoSeg)
{
}

// Draws from the seeded generator in a fixed order, so the same seed, start and settings give the
// same series; adding or moving a draw changes what follows.
ValoresMedida GeradorMedidas::proxima()
{
    ValoresMedida v;
    v.instante = t_;
    t_ = t_.addSecs(passo_);
    v.escalaCorrente = escalaCorrente;
    v.frequencia = 59.75 + rng_.bounded(3) * 0.25;
    for (int f = 0; f < 3; ++f) {
        // Steps of the words' resolution, so every value reads back exactly.
        v.tensao[f] = (std::floor(tensaoNominal * 0.95 * 64) + rng_.bounded(int(tensaoNominal * 0.1 * 64))) / 64.0;
        v.corrente[f] = rng_.bounded(int(correnteMaxima * 8 / escalaCorrente)) * escalaCorrente / 8;
        v.fp[f] = (768 + rng_.bounded(257)) / 1024.0;
    }
    return v;
}

MemoriaSimulada::MemoriaSimulada(DispositivoSimulado& d) : d_(d)
{
    // Replaces whatever hook the device had, without chaining, and holds this object's address:
    // install it before hooks that pass requests on, and don't move it.
    d_.extensao = [this](const QByteArray& pdu) { return responde(pdu); };
    atualizaRegistradores();
}

MemoriaSimulada::Area& MemoriaSimulada::area(AreaMemoria a)
{
    switch (a) {
    case AreaMemoria::Medidas: return medidas_;
    case AreaMemoria::Ocorrencias: return ocorrencias_;
    case AreaMemoria::Harmonicos: return harmonicos_;
    default: return consumo_;
    }
}

const MemoriaSimulada::Area& MemoriaSimulada::area(AreaMemoria a) const
{
    return const_cast<MemoriaSimulada*>(this)->area(a);
}

void MemoriaSimulada::prepara(Area& ar, int inicio, int quantidade, int bytes, int bancos)
{
    ar.presente = true;
    ar.inicio = inicio;
    ar.quantidade = quantidade;
    ar.bytesRegistro = bytes;
    ar.bancos = qMax(1, bancos);
    ar.ultimo = -1;
    ar.bancoUltimo = 0;
    // registros() is quantidade + 1, as both end addresses count, so quantidade and bancos have to
    // be set before this line.
    ar.dados = QVector<QVector<QByteArray>>(ar.bancos, QVector<QByteArray>(ar.registros(), RegistroSimulado::Apagado(bytes)));
    atualizaRegistradores();
}

void MemoriaSimulada::defineMedidas(int inicio, int quantidade, int bancos)
{
    prepara(medidas_, inicio, quantidade, 32, bancos);
}

void MemoriaSimulada::defineOcorrencias(int inicio, int quantidade)
{
    prepara(ocorrencias_, inicio, quantidade, 32, 1);
}

void MemoriaSimulada::defineHarmonicos(int inicio, int quantidade, int amostras, bool modo4)
{
    // Set before prepara, whose last step publishes the mode and the write bank from it.
    modo4_ = modo4;
    prepara(harmonicos_, inicio, quantidade, 2 * amostras + 8, modo4 ? 3 : 1);
}

void MemoriaSimulada::defineConsumo(bool presente)
{
    // quantidade is the distance to the last address, hence one less than the count: 8737 + 417 =
    // 9154.
    if (presente)
        prepara(consumo_, kConsumoInicio, kConsumoRegistros - 1, 32, 1);
    else
        consumo_ = Area();
}

void MemoriaSimulada::defineFatos(int tensao, int corrente, int relTP, int modoIU, int modoIU2)
{
    d_.holding[RegMemoria::Tensao] = quint16(tensao);
    d_.holding[RegMemoria::Corrente] = quint16(corrente);
    d_.holding[RegMemoria::RelTP] = quint16(relTP);
    d_.holding[RegMemoria::ModoIU] = quint16(modoIU);
    d_.holding[RegMemoria::ModoIU2] = quint16(modoIU2);
}

void MemoriaSimulada::definePortatil(int modos, bool circular)
{
    d_.holding[RegMemoria::Modos] = quint16(modos);
    d_.holding[RegMemoria::Circular] = circular ? 1 : 0;
}

void MemoriaSimulada::atualizaRegistradores()
{
    // The register holds a position counted from 1, not an address: with inicio 100 and the last
    // record at 104 it reads 5, and 0 means nothing written.
    const auto ponteiro = [](const Area& ar) { return quint16(ar.ultimo < 0 ? 0 : ar.ultimo - ar.inicio + 1); };
    d_.holding[RegMemoria::PonteiroMedidas] = ponteiro(medidas_);
    d_.holding[RegMemoria::PonteiroOcorrencias] = ponteiro(ocorrencias_);
    d_.holding[RegMemoria::PonteiroHarmonicos] = ponteiro(harmonicos_);
    // One write-bank register serves two memories: banked measurements take it first, otherwise
    // the harmonics of the alternative layout.
    if (medidas_.bancos > 1) {
        d_.holding[RegMemoria::Bancos] = quint16(medidas_.bancos);
        d_.holding[RegMemoria::RegistrosPorBanco] = quint16(medidas_.quantidade);
        d_.holding[RegMemoria::BancoEscrita] = quint16(medidas_.bancoUltimo);
    } else {
        d_.holding[RegMemoria::Bancos] = 1;
        d_.holding[RegMemoria::BancoEscrita] = quint16(modo4_ ? harmonicos_.bancoUltimo : 0);
    }
    if (modo4_)
        d_.holding[RegMemoria::Modo] = 4;
}

void MemoriaSimulada::grava(AreaMemoria a, const QByteArray& registro)
{
    Area& ar = area(a);
    Q_ASSERT(ar.presente);
    int proximo = ar.ultimo < 0 ? ar.inicio : ar.ultimo + 1;
    int banco = ar.ultimo < 0 ? 0 : ar.bancoUltimo;
    // With inicio 100 and quantidade 9 the ring ends at 109, so the record after it goes to 100 in
    // the next bank; the last bank leads back to bank 0, and a single bank stays 0.
    if (proximo > ar.inicio + ar.quantidade) {
        proximo = ar.inicio;
        banco = (banco + 1) % ar.bancos;
    }
    // Cut or zero filled to the exact record size, since leRegistros lays records end to end and a
    // short one would shift those after it.
    QByteArray r = registro.left(ar.bytesRegistro);
    r.append(QByteArray(ar.bytesRegistro - r.size(), '\0'));
    ar.dados[banco][proximo - ar.inicio] = r;
    ar.ultimo = proximo;
    ar.bancoUltimo = banco;
    atualizaRegistradores();
}

void MemoriaSimulada::gravaMedidas(GeradorMedidas& g, int n)
{
    for (int i = 0; i < n; ++i)
        grava(AreaMemoria::Medidas, RegistroSimulado::Medida(g.proxima()));
}

void MemoriaSimulada::poe(AreaMemoria a, int endereco, const QByteArray& registro, int banco)
{
    Area& ar = area(a);
    Q_ASSERT(ar.presente && endereco >= ar.inicio && endereco <= ar.inicio + ar.quantidade && banco < ar.bancos);
    QByteArray r = registro.left(ar.bytesRegistro);
    r.append(QByteArray(ar.bytesRegistro - r.size(), '\0'));
    ar.dados[banco][endereco - ar.inicio] = r;
}

QByteArray MemoriaSimulada::registro(AreaMemoria a, int endereco, int banco) const
{
    const Area& ar = area(a);
    // Outside the area the result is empty, unlike a record never written, which comes back as
    // 0xFF bytes.
    if (!ar.presente || endereco < ar.inicio || endereco > ar.inicio + ar.quantidade || banco >= ar.bancos)
        return {};
    return ar.dados[banco][endereco - ar.inicio];
}

// The next grava continues from this address, so it has to lie inside the ring or be -1.
void MemoriaSimulada::definePonteiro(AreaMemoria a, int endereco, int banco)
{
    Area& ar = area(a);
    ar.ultimo = endereco;
    ar.bancoUltimo = banco;
    atualizaRegistradores();
}

int MemoriaSimulada::enderecoEscrita(AreaMemoria a) const { return area(a).ultimo; }
int MemoriaSimulada::bancoEscrita(AreaMemoria a) const { return area(a).bancoUltimo; }
int MemoriaSimulada::bancoSelecionado() const { return d_.holding.value(RegMemoria::BancoLeitura, 0); }

// Joins whole records until there are enough bytes, then cuts: 125 registers are 250 bytes, so
// eight 32-byte records are joined and 6 bytes dropped.
QByteArray MemoriaSimulada::leRegistros(const Area& ar, bool anel, int banco, int endereco, int bytes) const
{
    QByteArray r;
    int a = endereco;
    while (r.size() < bytes) {
        if (a > ar.inicio + ar.quantidade) {
            if (!anel) {  // past the end of a plain area: erased
                r += RegistroSimulado::Apagado(bytes - int(r.size()));
                break;
            }
            // The read wraps inside the same bank; only writing moves to the next one.
            a = ar.inicio;
        }
        r += ar.dados[banco][a - ar.inicio];
        ++a;
    }
    return r.left(bytes);
}

std::optional<QByteArray> MemoriaSimulada::responde(const QByteArray& pdu)
{
    if (pdu.size() < 6)
        return std::nullopt;
    const int fn = quint8(pdu[1]);
    // The two words after the function code: the address, then the register count, or the value
    // written for functions 5 and 6.
    const int inicio = PalavraBE(pdu.mid(2), 1);
    const int qtd = PalavraBE(pdu.mid(2), 2);
    const auto excecao = [&](int codigo) {
        QByteArray r = pdu.left(1);
        r.append(char(fn | 0x80));
        r.append(char(codigo));
        return r;
    };
    if (fn == 6 && inicio == RegMemoria::BancoLeitura) {
        const int bancos = qMax(medidas_.bancos, modo4_ ? 3 : 1);
        if (qtd >= bancos)
            return excecao(3);
        return std::nullopt;  // the device's map keeps the choice
    }
    if (fn == 5) {
        // Refusals come first, so a refused erase coil leaves its area untouched.
        if (bobinasRecusadas.contains(inicio))
            return excecao(4);
        Area* apagada = inicio == BobinaMemoria::ApagaMedidas       ? &medidas_
                        : inicio == BobinaMemoria::ApagaOcorrencias ? &ocorrencias_
                        : inicio == BobinaMemoria::ApagaHarmonicos  ? &harmonicos_
                                                                    : nullptr;
        // Only the ON value 0xFF00 erases. The area is rebuilt with its own geometry, which also
        // sets its pointer back to none.
        if (apagada && apagada->presente && qtd == 0xFF00)
            prepara(*apagada, apagada->inicio, apagada->quantidade, apagada->bytesRegistro, apagada->bancos);
        return std::nullopt;  // the device's map records the coil
    }
    if (fn != 4)
        return std::nullopt;
    const int banco = bancoSelecionado();
    struct Escolha { const Area* ar; bool anel; bool bancada; };
    const Escolha escolhas[] = {{&medidas_, true, medidas_.bancos > 1},
                                {&ocorrencias_, true, false},
                                {&harmonicos_, true, modo4_},
                                {&consumo_, false, false}};
    // The start address alone picks the area, and the first match wins where areas overlap.
    for (const Escolha& e : escolhas) {
        const Area& ar = *e.ar;
        if (!ar.presente || inicio < ar.inicio || inicio > ar.inicio + ar.quantidade)
            continue;
        if (qtd < 1 || qtd > 125)
            return excecao(3);
        // With four measurement banks, bank 3 can be selected, but harmonics with three banks then
        // answer exception 2.
        if (e.bancada && banco >= ar.bancos)
            return excecao(2);
        leituras.append({inicio, qtd});
        QByteArray r = pdu.left(2);
        r.append(char(2 * qtd));
        return r + leRegistros(ar, e.anel, e.bancada ? banco : 0, inicio, 2 * qtd);
    }
    return std::nullopt;
}
