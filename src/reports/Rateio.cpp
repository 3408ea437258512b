#include "Rateio.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>

namespace modRelat {

namespace {

// One equipment's own figures in TMP_REL_CONSUMO, read once before any fold.
struct Totais {
    double consumo = 0, fatura = 0;
    int porta = 0;  // the row that receives the folds
    QVariant dtInicio, dtFim;
    double inicial = 0, final_ = 0;
    qint32 relacionado = 0, filiado = 0;
    QString descricao;
};

QMap<qint32, Totais> LeTotais()
{
    QSqlQuery q(modData::vgConexao());
    q.setForwardOnly(true);
    ExecutaOuLanca(q, QStringLiteral(
                          "SELECT T.COD_EQUIP,T.PORTA,T.CONSUMO_FP,T.FAT_CONSUMO_FP,T.DT_INICIO,T.DT_FIM,"
                          "T.CONSUMO_INICIAL,T.CONSUMO_FINAL,E.EQUIP_REL_CONSUMO,E.EQUIP_FILIADO,E.LOCALIZACAO,E.REF,"
                          "E.SERIE FROM TMP_REL_CONSUMO T INNER JOIN EQUIP E ON T.COD_EQUIP=E.CODIGO "
                          "ORDER BY T.COD_EQUIP,T.PORTA"));
    QMap<qint32, Totais> m;
    while (q.next()) {
        const qint32 cod = q.value(0).toInt();
        const bool primeira = !m.contains(cod);
        Totais& t = m[cod];
        t.consumo += NumDbl(q.value(2));
        t.fatura += NumDbl(q.value(3));
        if (primeira) {
            t.porta = NumInt(q.value(1));
            t.dtInicio = q.value(4);
            t.dtFim = q.value(5);
            t.inicial = NumDbl(q.value(6));
            t.final_ = NumDbl(q.value(7));
            t.relacionado = NumLng(q.value(8));
            t.filiado = NumLng(q.value(9));
            t.descricao = q.value(10).toString() + QStringLiteral(" (") + q.value(12).toString() + QStringLiteral(" - ")
                          + q.value(11).toString() + u')';
        }
    }
    return m;
}

class Dobra {
public:
    Dobra(const QMap<qint32, Totais>& t, Dialogos& d) : t_(t), d_(d) {}

    // Adds the chain of related equipment that starts at e to the owner's figures and
    // lists each one under the owner.
    void soma(qint32 e, qint32 dono, QSet<qint32>& vistos, double& consumo, double& fatura)
    {
        const auto it = t_.constFind(e);
        if (it == t_.constEnd())
            return;
        if (vistos.contains(e)) {
            ciclo(e);
            return;
        }
        vistos.insert(e);
        consumo += it->consumo;
        fatura += it->fatura;
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("INSERT INTO TMP_CONSUMO_EQUIPS (COD_EQUIP,EQUIP_REL_CONSUMO,LOCALIZACAO,CONSUMO,"
                                 "DT_INICIO,DT_FIM,CONSUMO_INICIAL,CONSUMO_FINAL) VALUES (?,?,?,?,?,?,?,?)"));
        for (const QVariant& v : {QVariant(dono), QVariant(e), QVariant(it->descricao), QVariant(it->consumo),
                                  it->dtInicio, it->dtFim, QVariant(it->inicial), QVariant(it->final_)})
            q.addBindValue(v);
        ExecutaOuLanca(q);
        if (it->relacionado > 0)
            soma(it->relacionado, dono, vistos, consumo, fatura);
    }

private:
    void ciclo(qint32 e)
    {
        if (avisou_)
            return;
        avisou_ = true;
        d_.avisa(TextoRes(20901) + u' ' + t_.value(e).descricao, TextoRes(44));
    }
    const QMap<qint32, Totais>& t_;
    Dialogos& d_;
    bool avisou_ = false;
};

void Acrescenta(qint32 cod, int porta, double consumo, double fatura)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("UPDATE TMP_REL_CONSUMO SET CONSUMO_FP=CONSUMO_FP+?,FAT_CONSUMO_FP=FAT_CONSUMO_FP+? "
                             "WHERE COD_EQUIP=? AND PORTA=?"));
    q.addBindValue(consumo);
    q.addBindValue(fatura);
    q.addBindValue(cod);
    q.addBindValue(porta);
    ExecutaOuLanca(q);
}

}  // namespace

bool Cria_Rateio(const PedidoRateio& p, Dialogos& dialogos, const ProgressoRelatorio& progresso)
{
    // every way out shows the title and disables Cancel
    struct Saida {
        const ProgressoRelatorio& g;
        ~Saida() { g.terminaPreparacao(); }
    } saida{progresso};
    try {
        // the other meters, in the order they are priced
        QList<EquipamentoCusto> outros;
        {
            QSqlQuery q(modData::vgConexao());
            q.prepare(QStringLiteral("SELECT CODIGO,SERIE,REF,LOCALIZACAO FROM EQUIP WHERE COD_INSTALA=? ORDER BY REF,SERIE"));
            q.addBindValue(p.codInstala);
            ExecutaOuLanca(q);
            while (q.next())
                if (q.value(0).toInt() != p.principal.codigo)
                    outros << EquipamentoCusto{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                                               q.value(3).toString()};
        }
        // the second bar counts the meters, the main one first
        const int quantos = int(outros.size()) + 1;
        progresso.contaEquipamento(1, quantos);
        PedidoCusto principal;
        principal.equip = p.principal;
        principal.inicio = p.inicio;
        principal.fim = p.fim;
        principal.pt = p.pt;
        principal.tarifa = p.tarifa;
        principal.consumo = true;
        if (!Cria_RTarifas(principal, dialogos, progresso))
            return false;
        {
            QSqlQuery q(modData::vgConexao());
            q.prepare(QStringLiteral("SELECT LOCALIZACAO FROM TMP_REL_CONSUMO WHERE COD_EQUIP=?"));
            q.addBindValue(p.principal.codigo);
            ExecutaOuLanca(q);
            const QString local = q.next() ? q.value(0).toString() : QString();
            QSqlQuery u(modData::vgConexao());
            u.prepare(QStringLiteral("UPDATE TMP_REL_CONSUMO SET LOCALIZACAO=? WHERE COD_EQUIP=?"));
            u.addBindValue(QStringLiteral("*PRINCIPAL* ") + local);
            u.addBindValue(p.principal.codigo);
            ExecutaOuLanca(u);
        }

        // the other meters, in group B at the main meter's consumption tariff
        RegistroTarifa sub;
        sub.vgClassif = 0;
        sub.vgTarifaC = p.tarifa.vgTarifaC;
        for (int i = 0; i < outros.size(); ++i) {
            const EquipamentoCusto& e = outros.at(i);
            progresso.contaEquipamento(i + 2, quantos);
            if (progresso.cancelou())
                break;
            PedidoCusto pc = principal;
            pc.equip = e;
            pc.tarifa = sub;
            pc.acumula = true;
            if (!Cria_RTarifas(pc, dialogos, progresso))
                return false;
        }
        if (progresso.cancelamentoPedido()) {
            dialogos.informa(TextoRes(790));
            return false;
        }

        // every fold reads the equipment's own figures, whatever was folded before
        const QMap<qint32, Totais> totais = LeTotais();
        Dobra dobra(totais, dialogos);
        QList<qint32> relacionados;
        QMap<qint32, QPair<double, double>> somas;
        for (auto it = totais.cbegin(); it != totais.cend(); ++it) {
            if (it->relacionado <= 0)
                continue;
            QSet<qint32> vistos{it.key()};
            double c = 0, f = 0;
            dobra.soma(it->relacionado, it.key(), vistos, c, f);
            somas[it.key()] = {c, f};
            if (!relacionados.contains(it->relacionado))
                relacionados << it->relacionado;
        }
        for (auto it = somas.cbegin(); it != somas.cend(); ++it)
            Acrescenta(it.key(), totais.value(it.key()).porta, it->first, it->second);
        for (qint32 cod : relacionados) {
            for (const char* tabela : {"TMP_REL_CONSUMO", "TMP_CONSUMO_EQUIPS"})
                ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM %1 WHERE COD_EQUIP=?").arg(QLatin1String(tabela)),
                           {cod});
            if (cod == p.principal.codigo)
                dialogos.erro(TextoRes(834), TextoRes(44));
        }

        // affiliated meters: their own consumption goes out of the meter they hang from
        for (auto it = totais.cbegin(); it != totais.cend(); ++it) {
            const qint32 fil = it->filiado;
            if (fil <= 0 || fil == it.key() || relacionados.contains(it.key()) || !totais.contains(fil))
                continue;
            const Totais& t = totais[fil];
            Acrescenta(it.key(), it->porta, -t.consumo, -t.fatura);
        }

        // the unexplained part of the main meter, shared by the other rows
        double consumoPrincipal = 0, soma = 0;
        int n = 0;
        {
            QSqlQuery q(modData::vgConexao());
            q.setForwardOnly(true);
            ExecutaOuLanca(q, QStringLiteral("SELECT COD_EQUIP,CONSUMO_FP FROM TMP_REL_CONSUMO"));
            while (q.next()) {
                if (q.value(0).toInt() == p.principal.codigo) {
                    consumoPrincipal += NumDbl(q.value(1));
                } else {
                    soma += NumDbl(q.value(1));
                    ++n;
                }
            }
        }
        double parcela = n > 0 ? (consumoPrincipal - soma) / n : 0;
        if (parcela < 0)
            parcela = 0;
        const double dif = Arredonda(parcela, 1);
        const double fatDif = Arredonda(Trunca6(p.tarifa.vgTarifaC) * dif, 2);
        ExecutaSQL(modData::vgConexao(),
                   QStringLiteral("UPDATE TMP_REL_CONSUMO SET CONSUMO_DIF=0,FAT_CONSUMO_DIF=0 WHERE COD_EQUIP=?"),
                   {p.principal.codigo});
        QSqlQuery u(modData::vgConexao());
        u.prepare(QStringLiteral("UPDATE TMP_REL_CONSUMO SET CONSUMO_DIF=?,FAT_CONSUMO_DIF=? WHERE COD_EQUIP<>?"));
        u.addBindValue(dif);
        u.addBindValue(fatDif);
        u.addBindValue(p.principal.codigo);
        ExecutaOuLanca(u);
        return true;
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QStringLiteral("frmRelatorio, Cria_Rateio"));
        return false;
    }
}

}  // namespace modRelat
