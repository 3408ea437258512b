#include "TabelaRelatorios.h"

#include "PreparacoesCustos.h"
#include "PreparacoesEstatistica.h"
#include "PreparacoesMedidas.h"
#include "PreparacoesQualidade.h"
#include "QualidadeEnergia.h"

#include <initializer_list>

namespace modRelat {

namespace {

constexpr bool T = true;
constexpr bool F = false;

RotuloRelatorio Texto(const char* nome, int texto) { return {QString::fromLatin1(nome), texto, RotuloRelatorio::Texto}; }
RotuloRelatorio Rotulo(const char* nome, int texto) { return {QString::fromLatin1(nome), texto, RotuloRelatorio::Rotulo}; }
RotuloRelatorio Escolha(const char* nome, int grupo, int abaixo, int acima)
{
    return {QString::fromLatin1(nome), abaixo, RotuloRelatorio::Escolha, grupo, acima};
}

// Labels numbered from `primeiro` ("Res10", "Res11"…), one per text.
QList<RotuloRelatorio> Serie(const char* prefixo, int primeiro, RotuloRelatorio::Tipo tipo, std::initializer_list<int> textos)
{
    QList<RotuloRelatorio> l;
    int n = primeiro;
    for (int t : textos)
        l << RotuloRelatorio{QString::fromLatin1(prefixo) + QString::number(n++), t, tipo};
    return l;
}

// The data sets of a table over the range: the equipment's records between start and end.
ConsultaDaFaixa DaFaixa(const char* tabela, const char* ordem)
{
    return {QStringLiteral("SELECT * FROM %1 WHERE COD_EQUIP=? AND DATA BETWEEN ? AND ? ORDER BY %2")
                .arg(QString::fromLatin1(tabela), QString::fromLatin1(ordem)),
            true};
}

// The labels and layout facts the four electrical cost reports share.
QList<RotuloRelatorio> RotulosCusto()
{
    QList<RotuloRelatorio> l = Serie("Res", 13, RotuloRelatorio::Rotulo, {593, 594, 597, 598, 617, 618});
    l << Escolha("Tit1", 2, 436, 616) << Rotulo("Tit2", 599) << Rotulo("Tit3", 601) << Escolha("Tit4", 3, 4380, 602)
      << Rotulo("Tit5", 603) << Escolha("Tit6", 3, 607, 604) << Rotulo("Tit7", 606) << Rotulo("Tit8", 607)
      << Rotulo("Tit9", 608) << Rotulo("Tit10", 609) << Escolha("Tit11", 3, 619, 611) << Rotulo("Tit12", 614)
      << Texto("Classif0", 538) << Texto("Classif1", 551) << Texto("Classif2", 556) << Texto("Classif3", 559);
    return l;
}

LinhaRelatorio CustoEletrico(const char* codigo, int titulo, PedidosRelatorio pede, Preparacao preparacao)
{
    LinhaRelatorio l;
    l.codigo = QString::fromLatin1(codigo);
    l.titulo = titulo;
    l.pede = pede;
    l.custo = PainelCusto::Eletrico;
    l.integracaoPropria = true;
    l.preparacao = std::move(preparacao);
    l.rotulos = RotulosCusto();
    l.layouts = {l.codigo};
    return l;
}

// The measurement records of the range, then the work rows a preparation may build from
// them; the records are the typed selection as well.
QList<ConsultaDaFaixa> ConsultasDeMedidas()
{
    return {DaFaixa("MEDIDAS", "CLIENTE,DATA,CODIGO"),
            {QStringLiteral("SELECT * FROM TMP_REL_MED ORDER BY CLIENTE,DATA,CODIGO"), F}};
}

// The reports of one equipment's records: harmonics, consumption, demand, digital inputs,
// measurements, outages and occurrences.
void MontaRegistros(QList<LinhaRelatorio>& t)
{
    const QList<ConsultaDaFaixa> medidas = ConsultasDeMedidas();
    LinhaRelatorio l;
    l.codigo = QStringLiteral("CH");
    l.titulo = 6480;
    l.pede = {T, T, T, T, T, F};
    l.opcoes.vgUsaCH = true;
    l.soHarmonicos = true;
    l.tamanho89 = true;
    l.tensaoOuCorrente = true;
    l.consultas = {DaFaixa("CH", "DATA,COD_EQUIP")};
    l.preparacao = PreparaHarmonicos;
    l.rotulosCabecalho = false;  // the preparation labels the header in the same words
    l.layouts = {l.codigo};
    t << l;

    l = {};
    l.codigo = QStringLiteral("RELCONSCOL");
    l.titulo = 6798;
    l.pede = {T, T, T, T, T, F};
    l.opcoes.vgSemFases = true;
    l.consultas = {DaFaixa("MED_CONSUMO", "DATA,COD_EQUIP")};
    l.preparacao = PreparaConsumos;
    l.rotulos = {Texto("Res12", 9947)};
    l.formulas = FormulasConsumos;
    l.layouts = {l.codigo};
    t << l;

    l = {};
    l.codigo = QStringLiteral("DEMANDA");
    l.titulo = 4380;
    l.pede = {T, T, T, T, T, F};
    l.opcoes.vgRelDem = l.opcoes.vgUsaPonta = true;
    l.tamanho89 = true;
    l.integracao = true;
    l.opcoesAoAbrir = true;
    l.consultas = medidas;
    l.selecaoTipada = true;
    l.preparacao = PreparaDemandas;
    l.rotulos = Serie("Res", 10, RotuloRelatorio::Texto, {9700, 9701, 9702});
    l.formulas = FormulasMedicoes;
    l.layouts = {QStringLiteral("DEMANDA1"), QStringLiteral("DEMANDA2")};
    t << l;

    l = {};
    l.codigo = QStringLiteral("ENTPULSO");
    l.titulo = 291;
    l.pede = {T, T, T, F, F, F};
    l.opcoes.vgSemFases = true;
    l.consultas = {DaFaixa("MOV_ED", "DATA,COD_EQUIP")};
    l.preparacao = PreparaEntradas;
    l.preparaComFormulas = false;
    l.rotulos = {Texto("Tit1", 3560), Texto("Tit6", 9946), Texto("Tit7", 9945)};
    l.formulas = FormulasEntradas;
    l.layouts = {l.codigo};
    t << l;

    l = {};
    l.codigo = QStringLiteral("MED");
    l.titulo = 296;
    l.pede = {T, T, T, T, T, F};
    l.opcoes.vgRelMed = l.opcoes.vgUsaSetPoint = l.opcoes.vgUsaPonta = true;
    l.tamanho89 = true;
    l.consultas = medidas;
    l.selecaoTipada = true;
    l.preparacao = PreparaMedicoes;
    l.rotulos = {Texto("Res12", 9947)};
    l.formulas = FormulasMedicoes;
    l.layouts = {QStringLiteral("MED1"), QStringLiteral("MED2")};
    t << l;

    l = {};
    l.codigo = QStringLiteral("FALTA");
    l.titulo = 6735;
    l.pede = {T, F, T, F, F, F};
    l.recDesc = true;
    l.preparacao = PreparaFaltas;
    l.conjuntosPrincipais = -1;
    l.rotulosCabecalho = false;  // the preparation labels the header
    l.layouts = {l.codigo};
    t << l;

    l = {};
    l.codigo = QStringLiteral("OCORRE");
    l.titulo = 6505;
    l.pede = {T, T, T, F, T, F};
    l.consultas = {{QStringLiteral("SELECT * FROM TABOCORRE ORDER BY CODIGO"), F},
                   {QStringLiteral("SELECT M.*,T.DESCRICAO FROM MEDIDAS M LEFT JOIN TABOCORRE T ON T.CODIGO=M.CODIGO "
                                   "WHERE M.CODIGO<>'01' AND M.COD_EQUIP=? AND M.DATA BETWEEN ? AND ? "
                                   "ORDER BY M.DATA,M.CODIGO"),
                    T}};
    l.conjuntosPrincipais = 2;
    l.rotulos = Serie("Res", 10, RotuloRelatorio::Texto, {9710, 9711, 9712});
    l.formulas = FormulasOcorrencias;
    l.layouts = {l.codigo};
    t << l;
}

// The cost reports: electrical (of an equipment, of an installation, extended,
// apportioned) and of the digital inputs.
void MontaCustos(QList<LinhaRelatorio>& t)
{
    LinhaRelatorio l = CustoEletrico("RELCUSTO", 6802, {T, T, T, F, T, F}, PreparaCusto);
    l.formulas = FormulasCusto;
    l.soMedicaoPropria = true;
    t << l;

    l = CustoEletrico("RELCUSTO3", 271, {T, T, F, F, F, F}, PreparaCustoInstalacao);
    l.formulas = FormulasCustoInstalacao;
    l.pedeInst = true;
    l.tarifaDaInstalacao = true;
    l.grupoFixo = true;
    t << l;

    l = CustoEletrico("RELCUSTO_P", 6823, {T, T, F, F, F, F}, PreparaCustoInstalacao);
    l.formulas = FormulasCustoPonta;
    l.pedeInst = true;
    l.tarifaDaInstalacao = true;
    l.gruposVerdeAzul = true;
    t << l;

    l = CustoEletrico("RELCUSTO2", 287, {T, T, T, F, F, F}, PreparaRateio);
    l.formulas = FormulasRateio;
    l.pedeInst = true;
    l.tituloEquip = 507;
    l.grupoFixo = true;
    t << l;

    l = {};
    l.codigo = QStringLiteral("CUSTODIGITAL");
    l.titulo = 6819;
    l.pede = {T, F, T, T, F, F};
    l.custo = PainelCusto::Entrada;
    l.integracaoPropria = true;
    l.preparacao = PreparaCustoEntrada;
    l.rotulosCabecalho = false;
    l.layouts = {l.codigo};
    t << l;

    l = {};
    l.codigo = QStringLiteral("CUSTODIGITAL_INST");
    l.titulo = 6825;
    l.pede = {T, T, F, F, F, F};
    l.pedeInst = true;
    l.custo = PainelCusto::Entradas;
    l.integracaoPropria = true;
    l.tarifaDaInstalacao = true;
    l.preparacao = PreparaCustoEntradas;
    l.rotulosCabecalho = false;
    l.layouts = {l.codigo};
    t << l;
}

// Statistics, the consolidated installation and voltage quality.
void MontaConsolidados(QList<LinhaRelatorio>& t)
{
    LinhaRelatorio l;
    l.codigo = QStringLiteral("ESTAT");
    l.titulo = 6805;
    l.pede = {T, T, T, F, T, F};
    l.opcoes.vgUsaCH = l.opcoes.vgUsaSetPoint = l.opcoes.vgUsaPonta = true;
    l.tamanho89 = true;
    l.integracao = true;
    l.listaEstat = true;
    l.preparacao = PreparaEstatistica;
    l.rotulos = Serie("Tit", 1, RotuloRelatorio::Texto, {561, 562, 563, 9946, 866, 867});
    l.formulas = FormulasEstatistica;
    l.layouts = {l.codigo};
    t << l;

    l = {};
    l.codigo = QStringLiteral("CONS_INST");
    l.titulo = 6806;
    l.pede = {T, F, F, T, F, F};
    l.pedeInst = true;
    l.opcoes.vgSemFases = true;
    l.tamanhoFixo = true;
    l.opcoesAoAbrir = true;
    l.preparacao = PreparaInstalacao;
    l.conjuntosPrincipais = 2;
    l.rotulos = {Texto("Res13", 65)};
    l.rotulos << Serie("Tit", 1, RotuloRelatorio::Texto, {3560, 3690, 3695, 3700, 92, 94, 3685});
    l.formulas = FormulasInstalacao;
    l.layouts = {l.codigo};
    t << l;

    l = {};
    l.codigo = QStringLiteral("RELQUALI");
    l.titulo = 6807;
    l.pede = {T, T, T, F, T, T};
    l.consultas = {{QStringLiteral("SELECT * FROM REL_RES"), F}, {QStringLiteral("SELECT * FROM REL_RES2 ORDER BY PERCE"), F}};
    l.pergunta = PedeDadosQuali;  // the invoice and the tap multiplier
    l.preparacao = PreparaQualidade;
    l.rotulos = Serie("Res", 10, RotuloRelatorio::Rotulo,
                      {8166, 8167, 8168, 8169, 8171, 569, 571, 8174, 573, 576, 8178, 577, 579, 8182, 581, 582, 583, 586});
    l.layouts = {l.codigo};
    t << l;
}

QList<LinhaRelatorio> Monta()
{
    QList<LinhaRelatorio> t;
    MontaRegistros(t);
    MontaCustos(t);
    MontaConsolidados(t);
    return t;
}

}  // namespace

const QList<LinhaRelatorio>& TabelaRelatorios()
{
    static const QList<LinhaRelatorio> t = Monta();
    return t;
}

const LinhaRelatorio* LinhaDoRelatorio(const QString& codigo)
{
    for (const LinhaRelatorio& l : TabelaRelatorios())
        if (l.codigo == codigo || l.layouts.contains(codigo))
            return &l;
    return nullptr;
}

const LinhaRelatorio& LinhaOuVazia(const QString& codigo)
{
    static const LinhaRelatorio vazia;
    const LinhaRelatorio* l = LinhaDoRelatorio(codigo);
    return l ? *l : vazia;
}

QString NomeJanelaRelatorio(const QString& codigo) { return QStringLiteral("frmRelatorio:") + codigo; }

}  // namespace modRelat
