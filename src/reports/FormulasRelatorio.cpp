#include "FormulasRelatorio.h"

#include "Banco.h"
#include "Dialeto.h"
#include "Equipamento.h"
#include "FaixaRelatorio.h"
#include "ModelosEquipamento.h"
#include "Globais.h"
#include "Textos.h"

#include <QSqlQuery>
#include <QTime>

namespace modRelat {

namespace {

Formula Rotulo(const QString& nome, int texto) { return Literal(nome, TextoRes(texto) + u':'); }
Formula Texto(const QString& nome, int texto) { return Literal(nome, TextoRes(texto)); }

// A label that follows the tariff group of the cost row.
Formula Escolha(const QString& nome, int g, int a, int b)
{
    auto lit = [](int n) {
        QString t = TextoRes(n) + u':';
        t.replace(u'\'', QStringLiteral("''"));
        return u'\'' + t + u'\'';
    };
    return Expressao(nome, QStringLiteral("If {RelConsumo.CLASSIF}<%1 Then\n%2\nElse\n%3").arg(g).arg(lit(a), lit(b)));
}

bool Em(const QString& n, const char* lista) { return QString::fromLatin1(lista).split(u'|').contains(n); }

QString HHmm(const QString& t)
{
    const QTime h = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    return h.isValid() ? h.toString(QStringLiteral("HH:mm")) : t.left(5);
}

QString TextoSetPoint()
{
    return QStringLiteral(" SET-POINT: ") + QString::number(modGeral::vgSetP, 'f', 2) + QStringLiteral("   -   ")
           + TextoRes(584) + HHmm(modGeral::vgPT[1]) + QStringLiteral(" A ") + HHmm(modGeral::vgPT[4]);
}

QString SemAspaFinal(QString t)
{
    if (t.endsWith(u'\''))
        t.chop(1);
    return t;
}

}  // namespace

int BuscaFormula(const QStringList& nomes, const QString& nome)
{
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes[i].compare(nome, Qt::CaseInsensitive) == 0)
            return i + 1;
    return -1;
}

QList<Formula> TraduzRelatorio(const QString& n)
{
    QList<Formula> f;
    if (!Em(n, "CH|FALTA|CUSTODIGITAL|CUSTODIGITAL_INST"))
        f << Rotulo(QStringLiteral("Res01"), 1215) << Rotulo(QStringLiteral("Res02"), 1220)
          << Rotulo(QStringLiteral("Res03"), 1205) << Rotulo(QStringLiteral("Res04"), 3285)
          << Rotulo(QStringLiteral("Res05"), 5725);
    if (Em(n, "DEMANDA|DEMANDA1|DEMANDA2")) {
        f << Texto(QStringLiteral("Res10"), 9700) << Texto(QStringLiteral("Res11"), 9701)
          << Texto(QStringLiteral("Res12"), 9702);
    } else if (n == QLatin1String("ENTPULSO")) {
        f << Texto(QStringLiteral("Tit1"), 3560) << Texto(QStringLiteral("Tit6"), 9946)
          << Texto(QStringLiteral("Tit7"), 9945);
    } else if (Em(n, "MED1|MED2|RELCONSCOL")) {
        f << Texto(QStringLiteral("Res12"), 9947);
    } else if (n == QLatin1String("OCORRE")) {
        f << Texto(QStringLiteral("Res10"), 9710) << Texto(QStringLiteral("Res11"), 9711)
          << Texto(QStringLiteral("Res12"), 9712);
    } else if (n == QLatin1String("ESTAT")) {
        const int t[] = {561, 562, 563, 9946, 866, 867};
        for (int i = 0; i < 6; ++i)
            f << Texto(QStringLiteral("Tit%1").arg(i + 1), t[i]);
    } else if (n == QLatin1String("RELQUALI")) {
        const int t[] = {8166, 8167, 8168, 8169, 8171, 569, 571, 8174, 573, 576, 8178, 577, 579, 8182, 581, 582, 583, 586};
        for (int i = 0; i < 18; ++i)
            f << Rotulo(QStringLiteral("Res%1").arg(10 + i), t[i]);
    } else if (Em(n, "RELCUSTO|RELCUSTO2|RELCUSTO3|RELCUSTO_P")) {
        const int r[] = {593, 594, 597, 598, 617, 618};
        for (int i = 0; i < 6; ++i)
            f << Rotulo(QStringLiteral("Res%1").arg(13 + i), r[i]);
        f << Escolha(QStringLiteral("Tit1"), 2, 436, 616) << Rotulo(QStringLiteral("Tit2"), 599)
          << Rotulo(QStringLiteral("Tit3"), 601) << Escolha(QStringLiteral("Tit4"), 3, 4380, 602)
          << Rotulo(QStringLiteral("Tit5"), 603) << Escolha(QStringLiteral("Tit6"), 3, 607, 604)
          << Rotulo(QStringLiteral("Tit7"), 606) << Rotulo(QStringLiteral("Tit8"), 607)
          << Rotulo(QStringLiteral("Tit9"), 608) << Rotulo(QStringLiteral("Tit10"), 609)
          << Escolha(QStringLiteral("Tit11"), 3, 619, 611) << Rotulo(QStringLiteral("Tit12"), 614)
          << Texto(QStringLiteral("Classif0"), 538) << Texto(QStringLiteral("Classif1"), 551)
          << Texto(QStringLiteral("Classif2"), 556) << Texto(QStringLiteral("Classif3"), 559);
    } else if (n == QLatin1String("CONS_INST")) {
        f << Texto(QStringLiteral("Res13"), 65);
        const int t[] = {3560, 3690, 3695, 3700, 92, 94, 3685};
        for (int i = 0; i < 7; ++i)
            f << Texto(QStringLiteral("Tit%1").arg(i + 1), t[i]);
    }
    return f;
}

QList<Formula> FormulasDoRelatorio(const QString& n, const EstadoRelatorio& r, const QString& versao)
{
    QList<Formula> f;
    f << Literal(QStringLiteral("FAIXA"), modGeral::vgTextoFaixa + u'.');
    const QString tamanho = QString::number(modGeral::vgTamFonte);
    if (n == QLatin1String("RELCONSCOL")) {
        f << Expressao(QStringLiteral("TAMANHO"), tamanho) << Literal(QStringLiteral("FAIXA2"), {});
    } else if (n == QLatin1String("ENTPULSO")) {
        f << Expressao(QStringLiteral("TAMANHO"), tamanho);
        const QString& c1 = r.vgDescED[1];
        const QString& c2 = r.vgDescED[2];
        const QString vaz = TextoRes(67), vol = TextoRes(68) + QStringLiteral(" (m3)");
        f << Literal(QStringLiteral("TIT2"), c1 + u'\n' + vaz) << Literal(QStringLiteral("TIT3"), c1 + u'\n' + vol)
          << Literal(QStringLiteral("TIT4"), c2 + u'\n' + vaz) << Literal(QStringLiteral("TIT5"), c2 + u'\n' + vol);
        if (Modelos::Exato(modGeral::vgRefSel).entradasDigitais() == 4) {
            f << Literal(QStringLiteral("TIT8"), r.vgDescED[3] + u'\n' + vaz)
              << Literal(QStringLiteral("TIT9"), r.vgDescED[3] + u'\n' + TextoRes(68))
              << Literal(QStringLiteral("TIT10"), r.vgDescED[4] + u'\n' + vaz)
              << Literal(QStringLiteral("TIT11"), r.vgDescED[4] + u'\n' + TextoRes(68));
        } else {
            for (int i = 8; i <= 11; ++i)
                f << Literal(QStringLiteral("TIT%1").arg(i), {});
        }
        f << Literal(QStringLiteral("TIT12"), c1 + u'\n' + TextoRes(9964))
          << Literal(QStringLiteral("TIT13"), c2 + u'\n' + TextoRes(9964));
    } else if (n == QLatin1String("ESTAT")) {
        QString t = TextoSetPoint();
        if (modEquipamento::vgVEstat.mid(16, 1) == QLatin1String("1"))
            t += QStringLiteral(" - Potência Instalada: ") + r.vgPotInstalada;
        f << Expressao(QStringLiteral("TAMANHO"), tamanho) << Literal(QStringLiteral("FAIXA2"), t);
    } else if (Em(n, "DEMANDA1|DEMANDA2|MED1|MED2")) {
        f << Expressao(QStringLiteral("TAMANHO"), tamanho)
          << Expressao(QStringLiteral("Grupo"), QStringLiteral("ToText({Medidas.Data},'yyyy/MM/dd')"))
          << Expressao(QStringLiteral("CabGrupo"),
                       u'\'' + TextoRes(9710) + QStringLiteral(": '+ToText({Medidas.Data},'dd/MM/yyyy')"))
          << Literal(QStringLiteral("RodGrupo"), QStringLiteral("Subtot.: "))
          << Literal(QStringLiteral("FAIXA2"), TextoSetPoint()) << Expressao(QStringLiteral("TpGrupo"), QStringLiteral("1"));
    } else if (n == QLatin1String("OCORRE")) {
        f << Literal(QStringLiteral("FAIXA2"), TextoSetPoint());
    } else if (n == QLatin1String("CONS_INST")) {
        f << Literal(QStringLiteral("FAIXA2"), {});
    }
    f << Literal(QStringLiteral("SOFTWARE"), QStringLiteral("Quelmar v.") + versao);
    return f;
}

QList<Formula> PreencheCabecalho(const EstadoRelatorio& r)
{
    QList<Formula> f;
    bool cliente = false;
    if (r.bTemCliente) {
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT NOME,CNPJ,ENDERECO,CIDADE,UF,FONE,CEP FROM CLIENTES WHERE CODIGO=?"));
        q.addBindValue(r.vgCliente);
        if (q.exec() && q.next()) {
            cliente = true;
            f << Literal(QStringLiteral("1EMPRESA"), q.value(0).toString())
              << Literal(QStringLiteral("1CNPJ"), q.value(1).toString())
              << Literal(QStringLiteral("1ENDERECO"), q.value(2).toString() + QStringLiteral(" - ") + q.value(3).toString()
                                                          + u'/' + q.value(4).toString())
              << Literal(QStringLiteral("1FONE"), q.value(5).toString())
              << Literal(QStringLiteral("1CEP"), q.value(6).toString());
        }
    }
    if (!cliente) {
        using namespace modGeral;
        f << Literal(QStringLiteral("1EMPRESA"), vgEmpresa) << Literal(QStringLiteral("1CNPJ"), vgCnpj)
          << Literal(QStringLiteral("1ENDERECO"), vgEndereco + QStringLiteral(" - ") + vgCidade + u'/' + vgUF)
          << Literal(QStringLiteral("1FONE"), vgFone) << Literal(QStringLiteral("1CEP"), vgCep);
    }
    // the location of the chosen collection (empty for an equipment without clients)
    f << Literal(QStringLiteral("LOCALCOL"), r.bTemCliente ? r.vgLocalColeta : QString());
    const QString lig = modGeral::vgFaixa.value(9);
    if (lig == QLatin1String("Y"))
        f << Literal(QStringLiteral("LIGACAO"), QStringLiteral("- ") + SemAspaFinal(TextoRes(9942)));
    else if (lig == QLatin1String("D"))
        f << Literal(QStringLiteral("LIGACAO"), QStringLiteral("- ") + SemAspaFinal(TextoRes(9943)));
    else
        f << Literal(QStringLiteral("LIGACAO"), {});
    return f;
}

void LimpaTmpMed()
{
    ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM TMP_REL_MED"));
}

void LimpaTmpConsumo()
{
    ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM TMP_REL_CONSUMO"));
    ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM TMP_CONSUMO_EQUIPS"));
    ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM TMP_REL_VOLUME"));
}

}  // namespace modRelat
