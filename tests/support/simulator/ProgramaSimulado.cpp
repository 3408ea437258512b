#include "ProgramaSimulado.h"

namespace {

int Palavra(const QByteArray& b, int pos) { return (quint8(b[pos]) << 8) | quint8(b[pos + 1]); }

QByteArray Excecao(const QByteArray& pdu, int codigo, bool fabricante)
{
    const int fn = quint8(pdu[1]);
    QByteArray r;
    r.append(pdu[0]);
    r.append(char(fabricante ? (fn & 0x7F) * 2 + 1 : fn | 0x80));
    r.append(char(codigo));
    return r;
}

}  // namespace

ProgramaSimulado::ProgramaSimulado(DispositivoSimulado& d) : d_(d)
{
    d_.extensao = [this](const QByteArray& pdu) { return responde(pdu); };
}

void ProgramaSimulado::define(int registro, quint16 valor, int min, int max) { regs_[registro] = {valor, min, max}; }

void ProgramaSimulado::defineBloco(int inicio, int quantidade, quint16 valor, int min, int max)
{
    for (int i = 0; i < quantidade; ++i)
        define(inicio + i, valor, min, max);
}

std::optional<QByteArray> ProgramaSimulado::responde(const QByteArray& pdu)
{
    if (pdu.size() < 6 || quint8(pdu[0]) != d_.endereco)
        return std::nullopt;
    const int fn = quint8(pdu[1]);
    if (fn != 3 && fn != 6 && fn != 16)
        return std::nullopt;
    const int inicio = Palavra(pdu, 2);
    const int qtd = fn == 6 ? 1 : Palavra(pdu, 4);
    // Registers outside the programme (the clock, the collection's) are the device's.
    bool algum = false;
    for (int i = 0; i < qtd; ++i)
        algum = algum || regs_.contains(inicio + i);
    if (!algum && !falhas.contains(inicio) && !exclusivo)
        return std::nullopt;
    for (int i = 0; i < qtd; ++i) {
        const auto f = falhas.constFind(inicio + i);
        if (f == falhas.constEnd())
            continue;
        switch (*f) {
        case Falha::SemResposta: return QByteArray();  // silence
        case Falha::ExcecaoPadrao: return Excecao(pdu, 4, false);
        case Falha::ExcecaoFabricante: return Excecao(pdu, 4, true);
        case Falha::Curta: break;
        }
    }
    for (int i = 0; i < qtd; ++i)
        if (!regs_.contains(inicio + i))
            return Excecao(pdu, 2, false);
    if (fn == 3) {
        ++leituras;
        const bool curta = [&] {
            for (int i = 0; i < qtd; ++i)
                if (falhas.value(inicio + i, Falha::SemResposta) == Falha::Curta && falhas.contains(inicio + i))
                    return true;
            return false;
        }();
        const int n = curta ? qtd - 1 : qtd;
        QByteArray r = pdu.left(2);
        r.append(char(2 * n));
        for (int i = 0; i < n; ++i) {
            const quint16 v = regs_.value(inicio + i).valor;
            r.append(char(v >> 8)).append(char(v & 0xFF));
        }
        return r;
    }
    QList<quint16> valores;
    if (fn == 6) {
        valores << quint16(Palavra(pdu, 4));
    } else {
        // Either layout of function 16: with the byte count (7) or the maker's (6), as the
        // carrier that brought the request uses it.
        const int de = d_.formaFabricante16 ? 6 : 7;
        if (pdu.size() < de + 2 * qtd)
            return Excecao(pdu, 3, false);
        for (int i = 0; i < qtd; ++i)
            valores << quint16(Palavra(pdu, de + 2 * i));
    }
    for (int i = 0; i < qtd; ++i) {
        const Registro& r = regs_.value(inicio + i);
        if (valores[i] < r.min || valores[i] > r.max)
            return Excecao(pdu, 3, false);
    }
    for (int i = 0; i < qtd; ++i) {
        regs_[inicio + i].valor = valores[i];
        diario.append({fn, inicio + i, valores[i]});
        if (inicio + i == registroEndereco && valores[i] >= 1 && valores[i] <= 247)
            d_.endereco = valores[i];
    }
    return pdu.left(6);
}
