#include "FormulasRelatorio.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Equipamento.h"
#include "FaixaRelatorio.h"
#include "ModelosEquipamento.h"
#include "Globais.h"
#include "TabelaRelatorios.h"
#include "Textos.h"

#include <QSqlQuery>
#include <QTime>

namespace modRelat {

namespace {

// The header's labels, which most layouts share.
const RotuloRelatorio kCabecalho[] = {
    {QStringLiteral("Res01"), 1215, RotuloRelatorio::Rotulo}, {QStringLiteral("Res02"), 1220, RotuloRelatorio::Rotulo},
    {QStringLiteral("Res03"), 1205, RotuloRelatorio::Rotulo}, {QStringLiteral("Res04"), 3285, RotuloRelatorio::Rotulo},
    {QStringLiteral("Res05"), 5725, RotuloRelatorio::Rotulo}};

QString HHmm(const QString& t)
{
    const QTime h = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    return h.isValid() ? h.toString(QStringLiteral("HH:mm")) : t.left(5);
}

// The peak window as the reports print it: the first window's start to the second's end.
QString TextoHorarioPonta()
{
    return TextoRes(584) + HHmm(modGeral::vgPT[1]) + QStringLiteral(" A ") + HHmm(modGeral::vgPT[4]);
}

QString TextoSetPoint()
{
    return QStringLiteral(" SET-POINT: ") + QString::number(modGeral::vgSetP, 'f', 2) + QStringLiteral("   -   ")
           + TextoHorarioPonta();
}

// A date text of the dialog as "dd/MM/yyyy"; one that is no date stays as it is.
QString DataDoDialogo(const QString& t)
{
    const QVariant d = TextoParaData(t);
    return d.isNull() ? t : d.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
}

// The period of a cost report, from the dialog's date texts as the preparation left them.
QString TextoPeriodo(const EstadoRelatorio& r)
{
    return TextoRes(470) + u' ' + DataDoDialogo(r.vgTextoDataIni) + u' ' + TextoRes(283) + u' '
           + DataDoDialogo(r.vgTextoDataFim);
}

// Group B has no peak: its cost report prints no peak window.
Formula FaixaDePonta(const EstadoRelatorio& r)
{
    return Literal(QStringLiteral("FAIXA2"), r.vgTarifa.vgClassif == 0 ? QString() : TextoHorarioPonta());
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

Formula FormulaDoRotulo(const RotuloRelatorio& r)
{
    switch (r.tipo) {
    case RotuloRelatorio::Rotulo:
        return Literal(r.nome, TextoRes(r.texto) + u':');
    case RotuloRelatorio::Escolha: {
        auto lit = [](int n) {
            QString t = TextoRes(n) + u':';
            t.replace(u'\'', QStringLiteral("''"));
            return u'\'' + t + u'\'';
        };
        return Expressao(r.nome, QStringLiteral("If {RelConsumo.CLASSIF}<%1 Then\n%2\nElse\n%3")
                                     .arg(r.grupo)
                                     .arg(lit(r.texto), lit(r.outro)));
    }
    case RotuloRelatorio::Texto:
        break;
    }
    return Literal(r.nome, TextoRes(r.texto));
}

QList<Formula> TraduzRelatorio(const QString& n) { return TraduzRelatorio(LinhaOuVazia(n)); }

QList<Formula> TraduzRelatorio(const LinhaRelatorio& linha)
{
    QList<Formula> f;
    if (linha.rotulosCabecalho)
        for (const RotuloRelatorio& r : kCabecalho)
            f << FormulaDoRotulo(r);
    for (const RotuloRelatorio& r : linha.rotulos)
        f << FormulaDoRotulo(r);
    return f;
}

QList<Formula> FormulasConsumos(const EstadoRelatorio&)
{
    return {Expressao(QStringLiteral("TAMANHO"), QString::number(modGeral::vgTamFonte)),
            Literal(QStringLiteral("FAIXA2"), {})};
}

QList<Formula> FormulasEntradas(const EstadoRelatorio& r)
{
    QList<Formula> f;
    f << Expressao(QStringLiteral("TAMANHO"), QString::number(modGeral::vgTamFonte));
    const QString& c1 = r.vgDescED[1];
    const QString& c2 = r.vgDescED[2];
    const QString vaz = TextoRes(67), vol = TextoRes(68) + QStringLiteral(" (m3)");
    f << Literal(QStringLiteral("TIT2"), c1 + u'\n' + vaz) << Literal(QStringLiteral("TIT3"), c1 + u'\n' + vol)
      << Literal(QStringLiteral("TIT4"), c2 + u'\n' + vaz) << Literal(QStringLiteral("TIT5"), c2 + u'\n' + vol);
    if (Modelos::Exato(r.vgEscolha.ref).entradasDigitais() == 4) {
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
    return f;
}

QList<Formula> FormulasEstatistica(const EstadoRelatorio& r)
{
    QString t = TextoSetPoint();
    if (modEquipamento::vgVEstat.mid(16, 1) == QLatin1String("1"))
        t += TextoRes(21700) + r.vgPotInstalada;
    return {Expressao(QStringLiteral("TAMANHO"), QString::number(modGeral::vgTamFonte)), Literal(QStringLiteral("FAIXA2"), t)};
}

QList<Formula> FormulasMedicoes(const EstadoRelatorio&)
{
    return {Expressao(QStringLiteral("TAMANHO"), QString::number(modGeral::vgTamFonte)),
            Expressao(QStringLiteral("Grupo"), QStringLiteral("ToText({Medidas.Data},'yyyy/MM/dd')")),
            Expressao(QStringLiteral("CabGrupo"),
                      u'\'' + TextoRes(9710) + QStringLiteral(": '+ToText({Medidas.Data},'dd/MM/yyyy')")),
            Literal(QStringLiteral("RodGrupo"), QStringLiteral("Subtot.: ")),
            Literal(QStringLiteral("FAIXA2"), TextoSetPoint()),
            Expressao(QStringLiteral("TpGrupo"), QStringLiteral("1"))};
}

QList<Formula> FormulasOcorrencias(const EstadoRelatorio&) { return {Literal(QStringLiteral("FAIXA2"), TextoSetPoint())}; }

QList<Formula> FormulasInstalacao(const EstadoRelatorio&) { return {Literal(QStringLiteral("FAIXA2"), {})}; }

QList<Formula> FormulasCusto(const EstadoRelatorio& r) { return {FaixaDePonta(r)}; }

QList<Formula> FormulasRateio(const EstadoRelatorio& r)
{
    return {Expressao(QStringLiteral("EQUIP_PRINCIPAL"), QString::number(r.vgEscolha.codEquip)),
            Literal(QStringLiteral("PERIODO"), TextoPeriodo(r))};
}

QList<Formula> FormulasCustoInstalacao(const EstadoRelatorio& r)
{
    return {Literal(QStringLiteral("PERIODO"), TextoPeriodo(r)), Literal(QStringLiteral("LEITURA1"), TextoRes(5272)),
            Literal(QStringLiteral("LEITURA2"), TextoRes(5273))};
}

QList<Formula> FormulasCustoPonta(const EstadoRelatorio& r)
{
    return {Literal(QStringLiteral("PERIODO"), TextoPeriodo(r)), FaixaDePonta(r)};
}

QList<Formula> FormulasDoRelatorio(const QString& n, const EstadoRelatorio& r, const QString& versao)
{
    return FormulasDoRelatorio(LinhaOuVazia(n), r, versao);
}

QList<Formula> FormulasDoRelatorio(const LinhaRelatorio& linha, const EstadoRelatorio& r, const QString& versao)
{
    QList<Formula> f;
    f << Literal(QStringLiteral("FAIXA"), modGeral::vgTextoFaixa + u'.');
    if (linha.formulas)
        f << linha.formulas(r);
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
    const QString& lig = r.vgLigacao;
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
