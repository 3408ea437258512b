#include "CustosInstalacao.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "FormulasRelatorio.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace modRelat {

namespace {

QList<EquipamentoCusto> EquipamentosDa(qint32 codInstala, QList<std::array<QString, 5>>* descricoes = nullptr)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT CODIGO,SERIE,REF,LOCALIZACAO,DESC_ED1,DESC_ED2,DESC_ED3,DESC_ED4 FROM EQUIP "
                             "WHERE COD_INSTALA=? ORDER BY REF,SERIE"));
    q.addBindValue(codInstala);
    ExecutaOuLanca(q);
    QList<EquipamentoCusto> l;
    while (q.next()) {
        l << EquipamentoCusto{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        if (descricoes) {
            std::array<QString, 5> d;
            for (int k = 1; k <= 4; ++k) {
                const QString ed = QStringLiteral("ED%1").arg(k);
                d[k] = Vazio(q.value(3 + k)) ? ed : u'(' + ed + QStringLiteral(") ") + q.value(3 + k).toString();
            }
            *descricoes << d;
        }
    }
    return l;
}

}  // namespace

bool CriaRelCustoEx(const PedidoInstalacao& p, Dialogos& dialogos, const ProgressoRelatorio& progresso)
{
    try {
        LimpaTmpConsumo();
        progresso.contaEquipamento(0, 1);
        RegistroTarifa registro;
        if (p.tarifa) {
            registro = *p.tarifa;
        } else {
            QSqlQuery q(modData::vgConexao());
            ExecutaOuLanca(q, QStringLiteral("SELECT COUNT(*) FROM TAB_TARIFA WHERE COD_EQUIP=0"));
            if (!q.next() || q.value(0).toInt() == 0) {
                dialogos.avisa(TextoRes(20900) + u' ' + p.descInstala, TextoRes(44));
                return false;
            }
            registro = CarregaTarifas(0);
        }
        const ValoresTarifa t = DeRegistro(registro);
        const QList<EquipamentoCusto> equips = EquipamentosDa(p.codInstala);
        // the second bar counts the equipment
        const int maximo = int(equips.size()) + 1;
        progresso.contaEquipamento(1, maximo);
        for (int i = 0; i < equips.size(); ++i) {
            EquipamentoCusto e = equips.at(i);
            progresso.contaEquipamento(i + 2, maximo);
            if (progresso.cancelou())
                break;
            e.localizacao = QStringLiteral("Equip.:") + e.serie + u'-' + e.ref + u' ' + e.localizacao;
            PedidoCusto pc;
            pc.equip = e;
            pc.inicio = p.inicio;
            pc.fim = p.fim;
            pc.pt = p.pt;
            pc.tarifa = registro;
            pc.acumula = pc.instalacao = true;
            pc.faturadas = p.faturadas;
            if (!Cria_RTarifas(pc, dialogos, progresso))
                return false;
        }
        if (progresso.cancelamentoPedido()) {
            dialogos.informa(TextoRes(790));
            return false;
        }
        const int g = t.classif;
        if (equips.isEmpty() || (g != 2 && g != 3))
            return true;

        QSqlQuery q(modData::vgConexao());
        ExecutaOuLanca(q, QStringLiteral(
                              "SELECT SUM(CONSUMO_FP2),SUM(CONSUMO_FP),SUM(CONSUMO_PT2),SUM(CONSUMO_PT),"
                              "SUM(FAT_CONSUMO_FP),SUM(FAT_CONSUMO_PT),SUM(DEMANDA_FP),SUM(EX_DEMANDA_FP),"
                              "SUM(FER_FP),SUM(FDR_FP),SUM(DEMANDA_PT),SUM(EX_DEMANDA_PT),SUM(FER_PT),SUM(FDR_PT) "
                              "FROM TMP_REL_CONSUMO"));
        q.next();
        auto s = [&](int i) { return NumDbl(q.value(i)); };
        auto R = Arredonda;
        LinhaTabela l;
        auto col = [&](const char* nome, const QVariant& v) { l.append({QString::fromLatin1(nome), v}); };
        col("CLIENTE", QString());
        col("CLASSIF", g);
        col("COD_EQUIP", 0);
        col("LOCALIZACAO", TextoRes(22609).arg(p.descInstala));
        ColunasTarifa(l, t, g);
        col("DEMANDA_PT", g == 3 ? R(s(10), 2) : 0.0);
        col("EX_DEMANDA_FP", s(7));
        col("EX_DEMANDA_PT", g == 3 ? s(11) : 0.0);
        col("DEMANDA_FP", R(s(6), 2));
        col("FER_PT", double(Trunca3(R(s(12), 0))));
        col("FER_FP", double(Trunca3(R(s(8), 0))));
        col("FAT_CONSUMO_FP", R(s(4), 2));
        col("CONSUMO_FP", R(s(1), 1));
        col("CONSUMO_FP2", R(s(0), 1));
        col("FAT_CONSUMO_PT", R(s(5), 2));
        col("CONSUMO_PT", R(s(3), 2));
        col("CONSUMO_PT2", R(s(2), 2));
        col("FDR_PT", g == 3 ? double(Trunca3(s(13))) : 0.0);
        col("FDR_FP", double(Trunca3(s(9))));
        InsereLinha(QStringLiteral("TMP_REL_CONSUMO"), l);
        if (p.faturadas) {
            QuantidadesFaturadas total;
            for (const QuantidadesFaturadas& f : std::as_const(*p.faturadas)) {
                total.fp += f.fp;
                total.fp2 += f.fp2;
                total.pt += f.pt;
                total.pt2 += f.pt2;
            }
            p.faturadas->append(total);
        }
        return true;
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QStringLiteral("frmRelatorio, CriaRelCustoEx"));
        return false;
    }
}

bool CriaRelCustoED(const PedidoDigital& p, bool acumula, Dialogos& dialogos, const ProgressoRelatorio& progresso)
{
    progresso.iniciaCalculo();
    // every way out: the gauge full, the title shown, Cancel disabled unless the
    // installation goes on with its next equipment (and can still be stopped there)
    struct Saida {
        const ProgressoRelatorio& g;
        bool acumula;
        ~Saida()
        {
            g.mostraGauge(100);
            g.terminaPreparacao(acumula);
        }
    } saida{progresso, acumula};
    try {
        if (!acumula)
            LimpaTmpConsumo();
        QSqlQuery q(modData::vgConexao());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4 FROM MOV_ED WHERE COD_EQUIP=? "
                                 "AND DATA BETWEEN ? AND ? ORDER BY DATA"));
        q.addBindValue(p.equip.codigo);
        q.addBindValue(p.inicio);
        q.addBindValue(p.fim);
        ExecutaOuLanca(q);
        std::array<qint64, 5> inicial{}, ultimo{};
        std::array<double, 5> consumo{};
        bool algum = false;
        PosicaoNoPeriodo posicao(p.inicio, p.fim);
        qint64 n = 0;
        while (q.next()) {
            for (int k = 1; k <= 4; ++k) {
                const qint64 v = std::llround(q.value(k).toDouble());
                if (!algum) {
                    inicial[k] = ultimo[k] = v;
                    continue;
                }
                // a counter below the previous reading started again from zero
                consumo[k] += double(v < ultimo[k] ? v : v - ultimo[k]);
                ultimo[k] = v;
            }
            algum = true;
            if (++n % 125 == 0) {
                progresso.mostraGauge(posicao.percentual(q.value(0).toDateTime()));
                if (progresso.cancelou()) {
                    dialogos.informa(TextoRes(790));
                    return false;
                }
                progresso.mostraLidos(n);
            }
        }
        if (!algum)
            return true;
        LinhaTabela l;
        auto col = [&](const QString& nome, const QVariant& v) { l.append({nome, v}); };
        col(QStringLiteral("COD_EQUIP"), p.equip.codigo);
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("DESC_ED%1").arg(k), p.descED[k]);
        col(QStringLiteral("LOCALIZACAO"),
            p.equip.localizacao + QStringLiteral(" (") + p.equip.serie + QStringLiteral(" - ") + p.equip.ref + u')');
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("TARIFA_V%1").arg(k), Trunca6(p.tarifa[k]));
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("VOLUME_INIC%1").arg(k), inicial[k]);
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("VOLUME_FIM%1").arg(k), ultimo[k]);
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("VOLUME_CONS%1").arg(k), consumo[k]);
        for (int k = 1; k <= 4; ++k) {
            double custo = consumo[k] * p.tarifa[k];
            if (p.litros[k])
                custo /= 1000;
            col(QStringLiteral("FAT_VOLUME%1").arg(k), Arredonda(custo, 2));
        }
        InsereLinha(QStringLiteral("TMP_REL_VOLUME"), l);
        return true;
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QStringLiteral("frmRelatorio, CriaRelCustoED"));
        return false;
    }
}

bool Cria_RCustoEDInst(qint32 codInstala, const QDateTime& inicio, const QDateTime& fim,
                       const std::array<double, 5>& tarifa, const std::array<bool, 5>& litros, Dialogos& dialogos,
                       const ProgressoRelatorio& progresso)
{
    // every way out: the title shown, Cancel disabled
    struct Saida {
        const ProgressoRelatorio& g;
        ~Saida() { g.terminaPreparacao(); }
    } saida{progresso};
    // the run can be stopped before each equipment
    progresso.permiteCancelar(true);
    try {
        progresso.contaEquipamento(0, 1);
        QList<std::array<QString, 5>> descricoes;
        const QList<EquipamentoCusto> equips = EquipamentosDa(codInstala, &descricoes);
        // the second bar counts the equipment
        const int maximo = int(equips.size()) + 1;
        progresso.contaEquipamento(1, maximo);
        progresso.deixaEventos();
        LimpaTmpConsumo();
        for (int i = 0; i < equips.size(); ++i) {
            progresso.contaEquipamento(i + 2, maximo);
            if (progresso.cancelou()) {
                dialogos.informa(TextoRes(790));
                return false;
            }
            PedidoDigital pd;
            pd.equip = equips[i];
            pd.descED = descricoes[i];
            pd.inicio = inicio;
            pd.fim = fim;
            pd.tarifa = tarifa;
            pd.litros = litros;
            if (!CriaRelCustoED(pd, true, dialogos, progresso))
                return false;
        }
        QSqlQuery q(modData::vgConexao());
        ExecutaOuLanca(q, QStringLiteral(
                              "SELECT COUNT(*),SUM(VOLUME_INIC1),SUM(VOLUME_INIC2),SUM(VOLUME_INIC3),SUM(VOLUME_INIC4),"
                              "SUM(VOLUME_FIM1),SUM(VOLUME_FIM2),SUM(VOLUME_FIM3),SUM(VOLUME_FIM4),"
                              "SUM(VOLUME_CONS1),SUM(VOLUME_CONS2),SUM(VOLUME_CONS3),SUM(VOLUME_CONS4),"
                              "SUM(FAT_VOLUME1),SUM(FAT_VOLUME2),SUM(FAT_VOLUME3),SUM(FAT_VOLUME4) FROM TMP_REL_VOLUME"));
        if (!q.next() || q.value(0).toInt() == 0)
            return true;
        LinhaTabela l;
        auto col = [&](const QString& nome, const QVariant& v) { l.append({nome, v}); };
        col(QStringLiteral("COD_EQUIP"), 0);
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("TARIFA_V%1").arg(k), Trunca6(tarifa[k]));
        col(QStringLiteral("LOCALIZACAO"), QStringLiteral("TOTALIZADOR"));
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("DESC_ED%1").arg(k), QStringLiteral("ED%1").arg(k));
        // counters summed in 64 bits
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("VOLUME_INIC%1").arg(k), q.value(k).toLongLong());
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("VOLUME_FIM%1").arg(k), q.value(4 + k).toLongLong());
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("VOLUME_CONS%1").arg(k), Arredonda(NumDbl(q.value(8 + k)), 1));
        for (int k = 1; k <= 4; ++k)
            col(QStringLiteral("FAT_VOLUME%1").arg(k), Arredonda(NumDbl(q.value(12 + k)), 2));
        InsereLinha(QStringLiteral("TMP_REL_VOLUME"), l);
        return true;
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QStringLiteral("frmRelatorio, Cria_RCustoEDInst"));
        return false;
    }
}

}  // namespace modRelat
