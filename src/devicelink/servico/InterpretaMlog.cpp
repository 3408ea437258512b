/*
 * Turns a log of ModBus frames written in hex into a text report with address changes, record time
 * stamps and identifications, each under the number of its log line. InterpretaArquivo reads the
 * lines in file order and hands each to linha, which finds the marker, rebuilds the frame bytes
 * and appends to a buffer. A sent request sets the flags by which the following answer is decoded,
 * and identification traffic tells whether frames carry a TCP header, so lines must not be skipped
 * or reordered.
 */
#include "InterpretaMlog.h"

#include "ContextoLink.h"

#include "Cp1252.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// The markers start where the time stamp of a log line ends (column 14), or three
// columns later in logs written with a longer stamp.
constexpr int kColunasMarca[] = {13, 16};
// The ModBus TCP header has seven bytes, but the last is the unit address; skipping six leaves the
// address as byte 0, as in an RTU frame.
constexpr int kTamanhoMbap = 6;
constexpr int kRegistroCurto = 32;
constexpr int kRegistroLongo = 248;

int marca(const QByteArray& t, const char* m)
{
    for (int c : kColunasMarca)
        if (t.size() >= c + 5 && t.mid(c, 5) == m)
            return c;
    return -1;
}

// The length is tested first, so a line that ends right after its marker is refused without
// reading beyond it.
bool digitos(const QByteArray& t, int i)
{
    return t.size() > i + 1 && std::isdigit(uchar(t[i])) && std::isdigit(uchar(t[i + 1]));
}

int valorHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray dois(int v)
{
    return v < 10 ? QByteArray("0") + QByteArray::number(v) : QByteArray::number(v);
}

}  // namespace

// With nLinha at 12 a line comes out as " 12 DATA: ...", so the caller has to advance nLinha
// before it hands over each log line.
void InterpretadorMlog::escreve(QByteArray& saida, const QByteArray& texto) const
{
    saida += ' ';
    saida += QByteArray::number(nLinha);
    saida += ' ';
    saida += texto;
    saida += "\r\n";
}

// Each byte takes three columns, so byte n stands at m + 5 + 3n: m + 20 is byte 5 and m + 26 is
// byte 7. The length 0x28 is 40, the 37 bytes counted by 0x25 plus address, function and count. A
// line that fits neither form keeps the mode already learned.
void InterpretadorMlog::atualizaModo(const QByteArray& t, int m)
{
    // A ModBus TCP identification answer: low length byte 0x28, function 0x11, count 0x25.
    if (t.mid(m + 20, 2) == "28" && t.mid(m + 26, 5) == "11 25")
        bCabecalho = true;
    // An RTU identification request: a non-zero address, function 0x11, start 0.
    else if (t.mid(m + 5, 2) != "00" && t.mid(m + 8, 8) == "11 00 00")
        bCabecalho = false;
}

// Reading ends at the first character that is neither a space nor a hex digit, so text after the
// frame is left out, and a last digit without its pair is dropped.
QByteArray InterpretadorMlog::bytesDoQuadro(const QByteArray& t, int m) const
{
    QByteArray r;
    r.reserve((t.size() - m) / 3 + 1);
    int i = m + 5 + (bCabecalho ? 3 * kTamanhoMbap : 0);
    int alto = -1;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == ' ')
            continue;
        const int v = valorHex(c);
        if (v < 0)
            break;
        if (alto < 0) {
            alto = v;
        } else {
            r += char(alto * 16 + v);
            alto = -1;
        }
    }
    return r;
}

// Requests and answers share iEnderAtual, so a run of exchanges with one device gives a single
// address line.
void InterpretadorMlog::endereco(const QByteArray& q, QByteArray& saida)
{
    if (q.isEmpty())
        return;
    // Without uchar, an address above 127 could come out negative where char is signed.
    const int e = uchar(q[0]);
    if (e != iEnderAtual) {
        iEnderAtual = e;
        escreve(saida, "Ender.Modbus: " + QByteArray::number(e));
    }
}

void InterpretadorMlog::linha(const QByteArray& t, QByteArray& saida)
{
    int m = marca(t, "Snd: ");
    if (m >= 0 && digitos(t, m + 5)) {
        atualizaModo(t, m);
        const QByteArray q = bytesDoQuadro(t, m);
        endereco(q, saida);
        if (q.size() >= 2 && q[1] == 4) {
            if (q.size() >= 4) {
                // The answer does not repeat the start address, so the record size is settled
                // here: 03 E8 is 1000 and means short records, 1F 40 is 8000 and means long ones,
                // and up to 999 no records are expected.
                const int inicio = (uchar(q[2]) << 8) | uchar(q[3]);
                bRegistros = inicio > 999;
                bRegistrosLongos = inicio > 7999;
            }
        } else {
            bRegistros = false;
        }
    }

    m = marca(t, "Rcv: ");
    if (m < 0 || !digitos(t, m + 5))
        return;
    atualizaModo(t, m);
    const QByteArray q = bytesDoQuadro(t, m);
    endereco(q, saida);
    if (q.size() < 3)
        return;
    const int funcao = uchar(q[1]);
    if (funcao == 4 && bRegistros) {
        // A byte count of 64 with short records gives 2; 80 gives 2.5, which rounds to 2.
        const int tam = bRegistrosLongos ? kRegistroLongo : kRegistroCurto;
        // The count to the nearest whole record, halves to the even one.
        const int n = int(std::nearbyint(double(uchar(q[2])) / tam));
        static const QByteArray invalidos = ParaCp1252(QStringLiteral(" - DADOS INVÁLIDOS."));
        for (int i = 0; i < n; ++i) {
            // Records follow the address, function and count bytes, so the second short one starts
            // at byte 3 + 32 = 35.
            const QByteArray reg = q.mid(3 + i * tam, tam);
            if (reg.size() < 7)
                break;  // the answer ended before this record's time stamp
            // Only the low five bits of the byte hold the day; without the mask, any higher bit
            // set would spoil the date.
            const int dia = uchar(reg[1]) & 0x1F, mes = uchar(reg[2]), ano = uchar(reg[3]);
            const int h = uchar(reg[4]), mi = uchar(reg[5]), s = uchar(reg[6]);
            QByteArray txt = "DATA: " + dois(dia) + '/' + dois(mes) + '/' + dois(ano) + ' ' + dois(h) + ':' +
                             dois(mi) + ':' + dois(s);
            // The note is added only when the first seven bytes are all 0xFF, printed as
            // 31/255/255 255:255:255; other impossible dates are written without it.
            const bool valida = ano < 100 && QDate::isValid(2000 + ano, mes, dia) && QTime::isValid(h, mi, s);
            if (!valida && reg.left(7) == QByteArray(7, char(0xFF)))
                txt += invalidos;
            escreve(saida, txt);
        }
    } else if (funcao == 17) {
        QByteArray id = q.mid(3);
        if (!bCabecalho)
            id.chop(2);  // the CRC
        escreve(saida, "IDENTIFICACAO: " + id);
    }
}

// The last four characters are dropped as the extension, so "dia.log" gives "dia-Inter.TXT"; the
// name must end in a dot and three letters.
QString NomeInterpretacao(const QString& entrada)
{
    return entrada.left(entrada.size() - 4) + QStringLiteral("-Inter.TXT");
}

// An existing report is emptied as soon as it is opened. Cancelling keeps what was interpreted up
// to then.
ResultadoInterpretacao InterpretaArquivo(const QString& entrada, const std::function<bool(int)>& progresso)
{
    ResultadoInterpretacao r;
    r.saida = NomeInterpretacao(entrada);
    QFile in(entrada);
    if (!in.open(QIODevice::ReadOnly)) {
        r.erro = in.errorString();
        return r;
    }
    QFile out(r.saida);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        r.erro = out.errorString();
        return r;
    }
    const qint64 tamanho = in.size();
    qint64 lidos = 0;
    InterpretadorMlog interp;
    QByteArray saida;
    r.estado = ResultadoInterpretacao::Terminado;
    while (!in.atEnd()) {
        QByteArray t = in.readLine();
        ++interp.nLinha;
        // Counted before the line end is cut, so that the sum reaches the file size and the
        // percentage 100.
        lidos += t.size();
        while (t.endsWith('\n') || t.endsWith('\r'))
            t.chop(1);
        interp.linha(t, saida);
        if (saida.size() >= 1 << 16) {
            out.write(saida);
            saida.clear();
        }
        // Progress is reported, and a cancel noticed, only every 16 lines, so a shorter log never
        // calls progresso.
        if (interp.nLinha % 16 == 0 && progresso) {
            const int pct = tamanho > 0 ? int(std::min<qint64>(100, 100 * lidos / tamanho)) : 100;
            if (!progresso(pct)) {
                r.estado = ResultadoInterpretacao::Cancelado;
                break;
            }
        }
    }
    // The rest of the buffer is written after a cancel too, and a write error then replaces the
    // cancelled state.
    out.write(saida);
    if (out.error() != QFileDevice::NoError) {
        r.estado = ResultadoInterpretacao::Erro;
        r.erro = out.errorString();
    }
    return r;
}

// With no folder function set the result is an empty text, which the caller has to expect.
QString PastaDosLogs(const ContextoLink& link)
{
    const auto& pasta = link.servicos.pastaLogs;
    return pasta ? pasta() : QString();
}
