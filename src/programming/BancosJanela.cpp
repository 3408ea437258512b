/*
 * Connects the bank and load rules to the programming window's form state, values and control
 * names. carrega rebuilds the sequence list and its position for the current bank count; aplica
 * then reads that list and position, so it must run after carrega whenever the count changes.
 * aplica writes the computed values, enables the controls in use and records the locked boxes that
 * travado reports. ConfirmaLinhaCarga stands apart and turns the texts of one grid row into a load
 * or an error number.
 */
#include "BancosJanela.h"

#include "Textos.h"
#include "Vocabulario.h"

#include <algorithm>
#include <limits>

namespace Programacao {

namespace {

// Bank k (1..16): rest-time box and spinner, and the captions of its value and rest time.
QString RepousoBanco(int k) { return QStringLiteral("TxBox(%1)").arg(k <= 12 ? 16 + k : 62 + k); }
// Control indices run on for banks 1 to 12 and jump for 13 to 16: rest time uses 17 to 28, then 75
// to 78.
QString SpinRepousoBanco(int k) { return QStringLiteral("Upd1(%1)").arg(k <= 12 ? 16 + k : 62 + k); }
QString LegendasBanco(int k, bool valor)
{
    return QStringLiteral("lbCampo(%1)").arg(valor ? (k <= 12 ? 32 + k : 67 + k) : (k <= 12 ? 20 + k : 60 + k));
}

}  // namespace

QString CaixaValorBanco(int k) { return QStringLiteral("TxBox(%1)").arg(k <= 12 ? 28 + k : 52 + k); }
// Values use 29 to 40, then 65 to 68; index 29, bank 1, is the base that aplica reads.
QString SpinValorBanco(int k) { return QStringLiteral("Upd1(%1)").arg(k <= 12 ? 28 + k : 52 + k); }

Limite LimiteSpin(const EstadoForma& f, const QString& spin)
{
    if (const auto l = f.limite(spin))
        return *l;
    return FaixaDesenho(spin).value_or(Limite{0, 65535, 1});
}

void SequenciaBancos::limpa()
{
    itens_.clear();
    travados_.clear();
}

int SequenciaBancos::NumeroBancos(const EstadoForma& f, const ValoresForma& v)
{
    const Limite lim = LimiteSpin(f, QStringLiteral("Upd1(16)"));
    // The upper limit is raised to the lower one if needed, because std::clamp is undefined when
    // they cross.
    return std::clamp(v.upd1.value(16), lim.min, std::max(lim.min, lim.max));
}

void SequenciaBancos::carrega(const EstadoForma& f, ValoresForma& v)
{
    const int n = NumeroBancos(f, v);
    // The extra first item makes position 0 mean no sequence, which is why aplica tests pos > 0.
    itens_ = QStringList{TextoRes(5265)} + SequenciasBancos(n);
    const int p = v.listas.value(QStringLiteral("cbSeq"), -1);
    v.listas[QStringLiteral("cbSeq")] =
        PosicaoAposRecarga(p, int(itens_.size()), n, LimiteSpin(f, QStringLiteral("Upd1(16)")).max);
}

void SequenciaBancos::aplica(bool recalcula, const QHash<QString, CampoJanela>& campos, EstadoForma& f,
                             ValoresForma& v)
{
    const int n = NumeroBancos(f, v);
    const int pos = v.listas.value(QStringLiteral("cbSeq"), -1);
    const bool escolhida = pos > 0;
    if (escolhida && recalcula) {
        const QString seq = itens_.value(pos);
        // The spinner counts half kVAr: 5 is 2.5 kVAr, and digit 2 then gives raw 10.
        const float kvar = float(v.upd1.value(29)) / 2.0f;
        // The widest limits turn off the filter in ValoresSequencia, since each bank's own range
        // is tested below.
        const auto valores = ValoresSequencia(seq, kvar, n, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max());
        for (int k = 2; k <= n && k <= 16; ++k) {
            const std::optional<int> bruto = valores.value(k - 2);
            const Limite lim = LimiteSpin(f, SpinValorBanco(k));
            // A value outside the bank's range leaves the bank as it was.
            if (bruto && *bruto >= lim.min && *bruto <= lim.max)
                ConfirmaSpin(campos.value(CaixaValorBanco(k)), *bruto, v);
        }
    }
    travados_.clear();
    for (int k = 1; k <= 16; ++k) {
        const bool usado = k <= n;
        f.defineHabilitado({RepousoBanco(k), SpinRepousoBanco(k), CaixaValorBanco(k), LegendasBanco(k, true),
                            LegendasBanco(k, false)},
                           usado);
        // Bank 1 stays adjustable under a sequence because the other values derive from it.
        f.defineHabilitado(SpinValorBanco(k), usado && (!escolhida || k == 1));
        if (escolhida && k > 1)
            travados_.insert(CaixaValorBanco(k));
    }
}

CargaConfirmada ConfirmaLinhaCarga(const QStringList& colunas, const Carga& atual)
{
    const auto texto = [&](int col) { return colunas.value(col).trimmed(); };
    bool okCarga = false, okRepouso = false;
    LinhaCarga l;
    l.carga = texto(1).toInt(&okCarga);
    l.repouso = texto(2).toInt(&okRepouso);
    // The column holds one of its two items; anything else leaves the load's control as it was.
    const int escolha = ItensControleCarga().indexOf(texto(3));
    const bool porHorario = escolha < 0 ? atual.controle != QLatin1Char('D') : escolha == 1;
    l.controle = porHorario ? QStringLiteral("H") : TextoRes(4380);
    l.hDesligar = texto(4);
    l.hLigar = texto(5);
    CargaConfirmada r;
    // A negative load is caught here, as ValidaCarga tests only its upper limit.
    r.erro = okCarga && l.carga >= 0 ? 0 : 536;
    if (!r.erro)
        r.erro = okRepouso ? ValidaCarga(l) : 537;
    if (!r.erro)
        r.carga = CargaDaLinha(atual.banco, l);
    return r;
}

}  // namespace Programacao
