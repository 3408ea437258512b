/*
 * Answers protocol requests from register and coil maps, a running clock and an optional
 * extension, and spoils the answers on demand. respondeRtu() and respondeMbap() unwrap a frame,
 * respondePdu() makes the answer, estragaPdu() alters its content before it is framed again, and
 * entrega() alters the finished bytes and sets their timing. respondePdu() decides once per
 * request whether the faults apply and leaves that in falhaAgora_, which the later steps read, so
 * they must follow it. On an RTU line, proximoPedidoRtu() first cuts the requests out of the byte
 * stream.
 */
#include "DispositivoSimulado.h"

#include "Quadros.h"

namespace {
void poe16(QByteArray& q, int v)
{
    q.append(char((v >> 8) & 0xFF));
    q.append(char(v & 0xFF));
}
// Two decimal digits in one byte, for 0 to 99: 59 becomes 0x59, and deBcd() turns it back into 59.
int bcd(int v) { return ((v / 10) << 4) | (v % 10); }
int deBcd(int b) { return (b >> 4) * 10 + (b & 0x0F); }
} // namespace

DispositivoSimulado::DispositivoSimulado(int f, int e) : familia(f), endereco(e)
{
    if (familia == 2)
        serie = QStringLiteral("305419896");  // 0x12345678
    if (familia == 3) {
        serie = QStringLiteral("00070001");
        versao = QStringLiteral("12.3");
    }
    defineRelogio(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
}

void DispositivoSimulado::defineRelogio(const QDateTime& t)
{
    base_ = t;
    desde_.start();
}

// The clock runs on in real time from the last moment set; nothing stores the current time.
QDateTime DispositivoSimulado::relogio() const { return base_.addMSecs(desde_.elapsed()); }

// Uses up one count for each request that matches, so it must run once per request. With vezes at
// 2, two matching requests are hit and the third is answered normally; a negative count never runs
// out.
bool DispositivoSimulado::falhaAtiva(const QByteArray& pdu)
{
    if (falhas.vezes == 0 || (falhas.quais && !falhas.quais(pdu)))
        return false;
    if (falhas.vezes > 0)
        --falhas.vezes;
    return true;
}

// Clock registers are computed and win over holding, even after a write stored a value there. The
// fixed identification values give way as soon as holding has the register, and anything else
// unset reads 0.
quint16 DispositivoSimulado::leHolding(int reg) const
{
    const QDateTime t = relogio();
    const QDate d = t.date();
    const QTime h = t.time();
    if ((familia == 0 || familia == 1) && reg >= 22 && reg <= 27) {
        const int v[6] = {d.day(), d.month(), d.year() % 100, h.hour(), h.minute(), h.second()};
        return quint16(v[reg - 22]);
    }
    if (familia == 2 && reg >= 128 && reg <= 131) {
        // Qt counts Monday as 1 and Sunday as 7; here Sunday is 1 and Saturday 7. Tuesday 5 March
        // 2024 gives 3, so register 130 reads 0x0305.
        const int semana = d.dayOfWeek() % 7 + 1;
        switch (reg) {
        case 128: return quint16(bcd(h.second()));
        case 129: return quint16((bcd(h.minute()) << 8) | bcd(h.hour()));
        case 130: return quint16((bcd(semana) << 8) | bcd(d.day()));
        default: return quint16((bcd(d.month()) << 8) | bcd(d.year() % 100));
        }
    }
    if (familia == 3 && reg >= 300 && reg <= 308) {
        // Same order and bases as C's struct tm: months and days of the year from 0, years from
        // 1900, Sunday as 0. 5 March 2024 gives month 2, year 124, weekday 2 and day of the year
        // 64.
        const int v[9] = {h.second(), h.minute(), h.hour(), d.day(), d.month() - 1, d.year() - 1900,
                          d.dayOfWeek() % 7, d.dayOfYear() - 1, 0};
        return quint16(v[reg - 300]);
    }
    if (familia == 1 && reg == 80 && !holding.contains(80))
        return 0x0001;
    if (familia == 3 && reg >= 0 && reg <= 5 && !holding.contains(reg)) {
        // The serial is read as a decimal number: "00070001" is 70001, or 0x00011171, so register
        // 2 holds 0x1171 and register 3 holds 1.
        const quint32 s = serie.toUInt();
        const QStringList v = versao.split(QLatin1Char('.'));
        switch (reg) {
        case 0: return quint16(v.value(0).toUInt());
        case 2: return quint16(s & 0xFFFF);  // low word first
        case 3: return quint16(s >> 16);
        case 4: return quint16(v.value(1).toUInt());
        default: return 0;
        }
    }
    return holding.value(reg, 0);
}

quint16 DispositivoSimulado::leInput(int reg) const
{
    if (familia == 2 && (reg == 0 || reg == 1) && !input.contains(reg)) {
        // High word first, unlike family 3: the default serial reads 0x1234 in register 0 and
        // 0x5678 in register 1.
        const quint32 s = serie.toUInt();
        return reg == 0 ? quint16(s >> 16) : quint16(s & 0xFFFF);
    }
    return input.value(reg, 0);
}

bool DispositivoSimulado::escreveRelogio(int inicio, const QList<quint16>& v)
{
    // Fields that the request does not carry keep their current value. A single-register write is
    // therefore checked against the rest of the date: on 31 March, month 4 is refused until the
    // day is lowered.
    const QDateTime t = relogio();
    int dia = t.date().day(), mes = t.date().month(), ano = t.date().year();
    int hora = t.time().hour(), min = t.time().minute(), seg = t.time().second();
    if ((familia == 0 || familia == 1) && inicio >= 22 && inicio <= 27 && v.size() == 1) {
        switch (inicio) {
        case 22: dia = v[0]; break;
        case 23: mes = v[0]; break;
        case 24: ano = 2000 + v[0]; break;
        case 25: hora = v[0]; break;
        case 26: min = v[0]; break;
        default: seg = v[0]; break;
        }
    } else if (familia == 2 && inicio == 128 && v.size() == 4) {
        seg = deBcd(v[0] & 0xFF);
        min = deBcd(v[1] >> 8);
        hora = deBcd(v[1] & 0xFF);
        // The weekday in the high byte is ignored, since the date already determines it.
        dia = deBcd(v[2] & 0xFF);
        mes = deBcd(v[3] >> 8);
        ano = 2000 + deBcd(v[3] & 0xFF);
    } else if (familia == 3 && inicio == 300 && v.size() >= 6) {
        seg = v[0];
        min = v[1];
        hora = v[2];
        dia = v[3];
        mes = v[4] + 1;
        ano = v[5] + 1900;
    } else {
        return true;  // not the clock
    }
    const QDate d(ano, mes, dia);
    const QTime h(hora, min, seg);
    if (!d.isValid() || !h.isValid())
        return false;  // the device refuses an impossible date
    defineRelogio(QDateTime(d, h));
    return true;
}

QByteArray DispositivoSimulado::excecao(const QByteArray& pdu, int codigo, bool fabricante) const
{
    const int fn = quint8(pdu[1]);
    QByteArray r;
    r.append(pdu[0]);
    r.append(char(fabricante ? FuncaoExcecao1(fn) : FuncaoExcecao2(fn)));
    r.append(char(codigo));
    return r;
}

std::optional<QByteArray> DispositivoSimulado::respondePdu(const QByteArray& pdu, bool fabricante16)
{
    // Requests for another address are counted and recorded too, and can use up a fault count.
    ++pedidos;
    recebidos.append(pdu);
    falhaAgora_ = falhaAtiva(pdu);
    if (pdu.size() < 2 || quint8(pdu[0]) != endereco)
        return std::nullopt;
    // Exception faults come before the extension and the built-in map, so a write answered this
    // way is not applied.
    if (falhaAgora_ && falhas.excecaoPadrao)
        return excecao(pdu, falhas.excecaoPadrao, false);
    if (falhaAgora_ && falhas.excecaoFabricante)
        return excecao(pdu, falhas.excecaoFabricante, true);
    formaFabricante16 = fabricante16;
    if (extensao)
        if (auto r = extensao(pdu))
            return r->isEmpty() ? std::nullopt : r;  // an empty answer: the device keeps silent
    const int fn = quint8(pdu[1]);
    const int inicio = PalavraBE(pdu.mid(2), 1);
    // The second word is a count for reads and function 16, but the value itself for functions 5
    // and 6.
    const int qtd = PalavraBE(pdu.mid(2), 2);
    QByteArray r = pdu.left(2);
    switch (fn) {
    case 1: {
        if (qtd < 1 || qtd > 2000)
            return excecao(pdu, 3, false);
        // Rounded up to whole bytes, lowest bit first: 10 coils take 2 bytes, and the tenth is bit
        // 1 of the second.
        QByteArray bits((qtd + 7) / 8, 0);
        for (int i = 0; i < qtd; ++i)
            if (coils.value(inicio + i))
                bits[i / 8] = char(bits[i / 8] | (1 << (i % 8)));
        r.append(char(bits.size()));
        return r + bits;
    }
    case 3: case 4: {
        // 125 registers make 250 data bytes, which still fit the one-byte length.
        if (qtd < 1 || qtd > 125)
            return excecao(pdu, 3, false);
        r.append(char(2 * qtd));
        for (int i = 0; i < qtd; ++i)
            poe16(r, fn == 3 ? leHolding(inicio + i) : leInput(inicio + i));
        return r;
    }
    case 5:
        // Only 0xFF00 sets the coil; any other value clears it and is echoed all the same.
        coils[inicio] = qtd == 0xFF00;
        escritas.append({fn, inicio, {quint16(qtd)}});
        return pdu.left(6);
    case 6:
        // The clock is tried first, so a refused date leaves neither a stored register nor an
        // entry in escritas.
        if (!escreveRelogio(inicio, {quint16(qtd)}))
            return excecao(pdu, 3, false);
        holding[inicio] = quint16(qtd);
        escritas.append({fn, inicio, {quint16(qtd)}});
        return pdu.left(6);
    case 16: {
        if (qtd < 1 || pdu.size() < 6 + 2 * qtd)
            return excecao(pdu, 3, false);
        // The standard layout has a byte count at byte 6, before the values; the maker's starts
        // them there.
        const int deValores = fabricante16 ? 6 : 7;
        QList<quint16> v;
        for (int i = 0; i < qtd; ++i)
            v.append(quint16(PalavraBE(pdu.mid(deValores), i + 1)));
        if (!escreveRelogio(inicio, v))
            return excecao(pdu, 3, false);
        for (int i = 0; i < qtd; ++i)
            holding[inicio + i] = v[i];
        escritas.append({fn, inicio, v});
        return pdu.left(6);
    }
    case 17: {
        // Model (7), two blanks, version (4), a blank, serial (6) and a status tail.
        const QByteArray id = modelo.leftJustified(7, QLatin1Char(' '), true).toLatin1() + "  "
            + versao.leftJustified(4, QLatin1Char(' '), true).toLatin1() + " "
            + serie.rightJustified(6, QLatin1Char('0'), true).toLatin1() + " OK ";
        // Always 24 (7 + 2 + 4 + 1 + 6 + 4): longer texts are cut, so each field keeps its
        // position.
        r.append(char(id.size()));
        return r + id;
    }
    default:
        return excecao(pdu, 1, false);
    }
}

EntregaSimulada DispositivoSimulado::entrega(QByteArray q) const
{
    EntregaSimulada e;
    const int atraso = falhaAgora_ ? falhas.atrasoMs : 0;
    // The cut comes before the extra bytes, so with both faults the extra bytes follow a shortened
    // answer.
    if (falhaAgora_ && falhas.cortaFinal > 0)
        q.chop(falhas.cortaFinal);
    if (falhaAgora_ && !falhas.sobra.isEmpty())
        q += falhas.sobra;
    if (falhaAgora_ && falhas.gotejamentoMs >= 0) {
        for (int i = 0; i < q.size(); ++i)
            e.partes.append({i == 0 ? atraso : falhas.gotejamentoMs, q.mid(i, 1)});
    } else if (falhaAgora_ && falhas.partidaMs >= 0) {
        // Each delay counts from the previous part: 7 bytes with atrasoMs 20 and partidaMs 50 go
        // out as 3 bytes after 20 ms and 4 more 50 ms later.
        const int meio = int(q.size()) / 2;
        e.partes.append({atraso, q.left(meio)});
        e.partes.append({falhas.partidaMs, q.mid(meio)});
    } else {
        e.partes.append({atraso, q});
    }
    return e;
}

void DispositivoSimulado::estragaPdu(QByteArray& resp) const
{
    if (!falhaAgora_)
        return;
    if (falhas.enderecoErrado)
        resp[0] = char(quint8(resp[0]) + 1);
    // Picks a function that differs from the real one in every case. A read changed here is no
    // longer 3 or 4, so registroAMenos then has no effect.
    if (falhas.funcaoErrada)
        resp[1] = char(quint8(resp[1]) == 0x10 ? 0x0F : 0x10);
    const int fn = quint8(resp[1]);
    // The byte count shrinks along with the data, so the answer stays consistent and is merely one
    // register short. Exception answers do not match 3 or 4.
    if (falhas.registroAMenos && (fn == 3 || fn == 4) && resp.size() >= 5) {
        resp[2] = char(quint8(resp[2]) - 2);
        resp.chop(2);
    }
}

EntregaSimulada DispositivoSimulado::respondeRtu(const QByteArray& quadro, bool fabricante16)
{
    const QByteArray pdu = quadro.left(quadro.size() - 2);
    // The first CRC byte on the wire is the high half of the calculated value. A request that
    // fails here is not recorded in recebidos and uses up no fault count.
    if (CalculaCRC16(pdu) != ((quint8(quadro[quadro.size() - 2]) << 8) | quint8(quadro[quadro.size() - 1]))) {
        ++pedidos;  // a damaged request is never answered
        return {};
    }
    auto r = respondePdu(pdu, fabricante16);
    // Silence and reset are applied after respondePdu(), so a write takes effect even though its
    // answer is lost.
    if (!r || (falhaAgora_ && falhas.silencio))
        return {};
    if (falhaAgora_ && falhas.resetConexao) {
        EntregaSimulada e;
        e.reset = true;
        return e;
    }
    QByteArray resp = *r;
    estragaPdu(resp);
    QByteArray q = MontaRtu(resp);
    // Done after framing; flipping bits with a nonzero mask makes the CRC byte differ every time.
    if (falhaAgora_ && falhas.crcErrado)
        q[q.size() - 1] = char(quint8(q[q.size() - 1]) ^ 0x5A);
    return entrega(q);
}

EntregaSimulada DispositivoSimulado::respondeMbap(const QByteArray& quadro)
{
    const int id = PalavraBE(quadro, 1);
    // Skips the transaction, protocol and length words; the unit identifier that follows serves as
    // the PDU's address.
    auto r = respondePdu(quadro.mid(6), false);
    if (!r || (falhaAgora_ && falhas.silencio))
        return {};
    if (falhaAgora_ && falhas.resetConexao) {
        EntregaSimulada e;
        e.reset = true;
        return e;
    }
    QByteArray resp = *r;
    estragaPdu(resp);
    QByteArray q = MontaMbap(quint16(id), resp);
    // The same answer goes first under the previous transaction number; for number 0 that wraps to
    // 65535.
    if (falhaAgora_ && falhas.duplicataAtrasada)
        q = MontaMbap(quint16(id - 1), resp) + q;
    return entrega(q);
}

int DispositivoSimulado::tamanhoPedidoRtu(const QByteArray& buf)
{
    if (buf.size() < 2)
        return 0;
    switch (quint8(buf[1])) {
    case 16:
        if (buf.size() < 7)
            return 0;
        // Two registers make a request of 13 bytes.
        return 9 + 2 * PalavraBE(buf.mid(4, 2), 1);  // both layouts have 2 bytes per value + 1
    case 17:
        return 6;
    default:
        return 8;
    }
}

std::optional<QByteArray> DispositivoSimulado::proximoPedidoRtu(QByteArray& buf)
{
    constexpr int kMaiorQuadroRtu = 256;
    // Tries each offset as the start of a request and lets the CRC decide; 4 bytes is the least
    // that holds an address, a function and a CRC. A candidate that is still incomplete does not
    // stop the search further on.
    for (int de = 0; de + 4 <= buf.size(); ++de) {
        const QByteArray resto = buf.mid(de);
        const int n = tamanhoPedidoRtu(resto);
        if (n < 4 || n > kMaiorQuadroRtu || n > resto.size())
            continue;
        const long crc = CalculaCRC16(resto.left(n - 2));
        if (crc != ((quint8(resto[n - 2]) << 8) | quint8(resto[n - 1])))
            continue;
        // Drops the noise together with the request: 3 stray bytes before an 8-byte request remove
        // 11. Bytes after it stay for the next call.
        buf.remove(0, de + n);
        return resto.left(n);
    }
    return std::nullopt;
}
