/*
 * Computes capacitor bank step sequences and checks the loads of a demand controller, as plain
 * functions without shared state. For banks, the count gives a list of digit sequences, a position
 * in it survives or moves when the count changes, and the chosen digits turn bank 1's value into
 * those of the others. For loads, missing rows are filled with defaults, and an edited row must
 * pass ValidaCarga before CargaDaLinha converts it.
 */
#include "Bancos.h"

#include "Escala.h"
#include "Textos.h"

#include <QTime>

namespace Programacao {

QStringList SequenciasBancos(int n)
{
    switch (n) {
    case 2: return {"11", "12", "13", "14"};
    case 3: return {"111", "112", "122", "124", "144", "148", "123", "135"};
    case 4: return {"1111", "1112", "1122", "1222", "1224", "1244", "1248", "1223", "1233", "1234"};
    case 5:
        return {"11111", "11112", "11122", "11222", "12222", "12224", "12244", "12444",
                "12448", "12488", "11223", "12223", "12233", "12334", "12344", "12345"};
    default: break;
    }
    // From 6 banks on, a sequence is a prefix stretched to n digits with its fill digit: for n =
    // 6, prefix 12 with fill 4 gives 124444. A count outside 2 to 16 has no sequences.
    if (n < 6 || n > 16)
        return {};
    static const struct {
        const char* prefixo;
        char fill;
    } pares[] = {{"1", '1'},     {"11111", '2'}, {"1111", '2'}, {"111", '2'},  {"11", '2'},
                 {"1", '2'},     {"12222", '4'}, {"1222", '4'}, {"122", '4'},  {"12", '4'},
                 {"12444", '8'}, {"1244", '8'},  {"124", '8'},  {"1122", '3'}, {"1222", '3'},
                 {"122", '3'},   {"12233", '4'}, {"1233", '4'}, {"123", '4'},  {"12344", '5'},
                 {"1234", '5'},  {"12345", '6'}};
    QStringList r;
    for (const auto& p : pares) {
        QString s = QLatin1String(p.prefixo);
        while (s.size() < n)
            s += QLatin1Char(p.fill);
        r << s;
    }
    return r;
}

int PosicaoAposRecarga(int anterior, int nItens, int n, int maxBancos)
{
    if (anterior >= 0 && anterior < nItens)
        return anterior;
    if (n >= 2 && n <= maxBancos && nItens > 1)
        return 1;
    return -1;
}

QList<std::optional<int>> ValoresSequencia(const QString& seq, float kvar, int n, int min, int max)
{
    QList<std::optional<int>> r;
    for (int k = 2; k <= n; ++k) {
        if (k > seq.size()) {
            r << std::nullopt;
            continue;
        }
        // With sequence 124 and 2.5 kVAr, bank 2 gets 2 × 2.5 × 2 = 10 and bank 3 gets 20.
        const int d = seq.at(k - 1).digitValue();
        const qint32 v = ArredondaPar(double(d) * double(kvar) * 2.0);
        r << (v >= min && v <= max ? std::optional<int>(v) : std::nullopt);
    }
    return r;
}

void CompletaCargas(QList<Carga>& cargas, int n)
{
    for (int b = int(cargas.size()) + 1; b <= n; ++b) {
        Carga c;
        c.banco = b;
        cargas << c;
    }
}

namespace {
bool HoraValida(const QString& h)
{
    const QString t = h.trimmed();
    if (t.size() != 5 || t.at(2) != QLatin1Char(':'))
        return false;
    bool a = false, b = false;
    const int hh = t.left(2).toInt(&a), mm = t.mid(3, 2).toInt(&b);
    return a && b && QTime::isValid(hh, mm, 0);
}
}  // namespace

int ValidaCarga(const LinhaCarga& l)
{
    if (!(l.carga < 251))
        return 536;
    if (l.repouso < 30 || l.repouso > 240)
        return 537;
    // The times are checked for a load by demand as well, although CargaDaLinha then drops them.
    if (!HoraValida(l.hDesligar))
        return 541;
    if (!HoraValida(l.hLigar))
        return 542;
    return 0;
}

Carga CargaDaLinha(int banco, const LinhaCarga& l)
{
    Carga c;
    c.banco = banco;
    c.carga = l.carga;
    c.repouso = l.repouso;
    // Any text other than the demand caption becomes H; ConfirmaLinhaCarga relies on this.
    c.controle = l.controle == TextoRes(4380) ? QLatin1Char('D') : QLatin1Char('H');
    if (c.controle == QLatin1Char('H')) {
        c.hDesligar = l.hDesligar;
        c.hLigar = l.hLigar;
    }
    return c;
}

}  // namespace Programacao
