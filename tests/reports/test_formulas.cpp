// Formula texts of a run: names found whatever the case, labels as literals, texts that
// come from data printed as typed.
#include "FormulasRelatorio.h"
#include "Pipeline.h"
#include "motor/LayoutRelatorio.h"
#include "motor/Relatorio.h"

#include "shell/Globais.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

using namespace modRelat;

TEST(FormulasTeste, BuscaFormulaSemDistinguirCaixa)
{
    const QStringList nomes{QStringLiteral("FAIXA"), QStringLiteral("Res01"), QStringLiteral("tit2")};
    struct Caso {
        const char* nome;
        int esperado;
    } casos[] = {{"faixa", 1}, {"RES01", 2}, {"Tit2", 3}, {"Tit3", -1}, {"", -1}};
    for (const auto& c : casos)
        EXPECT_EQ(BuscaFormula(nomes, QString::fromLatin1(c.nome)), c.esperado) << c.nome;
}

TEST(FormulasTeste, RotulosSaoLiterais)
{
    for (const char* codigo : {"OCORRE", "ENTPULSO", "MED1", "DEMANDA2", "ESTAT", "RELQUALI", "CONS_INST"}) {
        const auto f = TraduzRelatorio(QString::fromLatin1(codigo));
        ASSERT_FALSE(f.isEmpty()) << codigo;
        for (const auto& x : f)
            EXPECT_TRUE(x.literal) << codigo << " " << x.nome.toStdString();
    }
    EXPECT_TRUE(TraduzRelatorio(QStringLiteral("FALTA")).isEmpty());
    EXPECT_TRUE(TraduzRelatorio(QStringLiteral("CH")).isEmpty());
}

TEST(FormulasTeste, LegendaDoSegundoPreview)
{
    EXPECT_EQ(LegendaPreview(QStringLiteral("Ocorrências"), 0), QStringLiteral("Ocorrências"));
    EXPECT_EQ(LegendaPreview(QStringLiteral("Ocorrências"), 1), QStringLiteral("Ocorrências(2)"));
}

// Every shipped layout has a field for each name the run sets for its code, and every
// placeholder it declares (an empty literal) is filled by the run.
TEST(InventarioTeste, LayoutsDeclaramOsNomesDaExecucao)
{
    struct Caso {
        const char* codigo;
        const char* refEquip;
        QStringList daPreparacao;  // placeholders the report's preparation fills
    } casos[] = {{"OCORRE", "KM7600C", {}},
                 {"ENTPULSO", "KM4800T", {}},
                 {"ENTPULSO", "KM7600C", {}},
                 {"RELCUSTO", "KM7600C", {}},
                 {"RELCUSTO2", "KM7600C", {QStringLiteral("RotRateio")}},
                 {"RELCUSTO3", "KM7600C", {QStringLiteral("NotaDemanda")}},
                 {"RELCUSTO_P", "KM7600C", {QStringLiteral("NotaDemanda")}}};
    for (const auto& c : casos) {
        motor::ErroAbertura erro;
        auto rel = motor::Relatorio::Abre(QString::fromLatin1(c.codigo), &erro);
        ASSERT_TRUE(rel) << c.codigo << " " << erro.mensagem.toStdString();
        EstadoRelatorio r;
        r.vgEscolha.ref = QString::fromLatin1(c.refEquip);
        QList<Formula> f = TraduzRelatorio(QString::fromLatin1(c.codigo));
        f << FormulasDoRelatorio(QString::fromLatin1(c.codigo), r, QStringLiteral("1.0.0")) << PreencheCabecalho(r)
          << Literal(QStringLiteral("TITULO"), {});
        QSet<QString> definidos;
        for (const QString& n : c.daPreparacao)
            definidos << n.toUpper();
        for (const auto& x : f) {
            EXPECT_GT(rel->BuscaFormula(x.nome), 0) << c.codigo << ": " << x.nome.toStdString();
            definidos << x.nome.toUpper();
        }
        for (const auto& campo : rel->layout().formulas)
            if (campo.literal) {
                EXPECT_TRUE(definidos.contains(campo.nome.toUpper())) << c.codigo << ": " << campo.nome.toStdString();
            }
    }
}

// The header's labels fit their boxes in both languages: a longer one would print over the
// value beside it.
TEST(InventarioTeste, RotulosDoCabecalhoCabemNasCaixas)
{
    const QStringList arquivos = QDir(QStringLiteral(":/relatorios")).entryList({QStringLiteral("*.json")});
    ASSERT_FALSE(arquivos.isEmpty());
    int medidos = 0;
    for (const int lingua : {0, 30000}) {
        modGeral::vgLingua = lingua;
        for (const QString& arquivo : arquivos) {
            const QString codigo = QFileInfo(arquivo).completeBaseName();
            motor::ErroAbertura erro;
            auto rel = motor::Relatorio::Abre(codigo, &erro);
            ASSERT_TRUE(rel) << codigo.toStdString() << " " << erro.mensagem.toStdString();
            QMap<QString, QString> rotulos;
            for (const Formula& f : TraduzRelatorio(codigo))
                if (f.literal)
                    rotulos.insert(QStringLiteral("{@%1}").arg(f.nome).toUpper(), f.texto);
            const motor::Layout& l = rel->layout();
            for (const motor::Banda* b : {&l.principal.cabecalhoRelatorio, &l.principal.cabecalhoPagina})
                for (const motor::Elemento& e : b->elementos) {
                    const QString texto = rotulos.value(e.expressao.trimmed().toUpper());
                    if (e.tipo != motor::Elemento::Texto || texto.isEmpty())
                        continue;
                    // as the page draws it: the font's size in tenths of a millimetre
                    QFont fonte(e.fonte.familia);
                    fonte.setPixelSize(qMax(1, qRound(e.fonte.pontos * 0.3528 * 10)));
                    fonte.setBold(e.fonte.negrito);
                    fonte.setItalic(e.fonte.italico);
                    const double mm = QFontMetricsF(fonte).horizontalAdvance(texto) / 10;
                    EXPECT_LE(mm, e.area.width()) << codigo.toStdString() << ": \"" << texto.toStdString() << "\" "
                                                  << mm << " mm in " << e.area.width() << " mm";
                    ++medidos;
                }
        }
    }
    modGeral::vgLingua = 0;
    EXPECT_GT(medidos, 0);
}

// Every element of every layout the program carries lies inside the printable part of the
// A4 page its own orientation gives: a landscape layout left as "retrato" previews cut.
TEST(InventarioTeste, ElementosDentroDaPaginaDaSuaOrientacao)
{
    const QStringList arquivos = QDir(QStringLiteral(":/relatorios")).entryList({QStringLiteral("*.json")});
    ASSERT_FALSE(arquivos.isEmpty());
    constexpr double folga = 0.01;  // mm
    for (const QString& arquivo : arquivos) {
        const QString codigo = QFileInfo(arquivo).completeBaseName();
        motor::ErroAbertura erro;
        auto rel = motor::Relatorio::Abre(codigo, &erro);
        ASSERT_TRUE(rel) << codigo.toStdString() << " " << erro.mensagem.toStdString();
        const motor::Layout& l = rel->layout();
        const QSizeF folha = l.orientacao == 2 ? QSizeF(297, 210) : QSizeF(210, 297);
        const QRectF util(0, 0, folha.width() - l.margens.left() - l.margens.right(),
                          folha.height() - l.margens.top() - l.margens.bottom());
        QStringList fora;
        auto confere = [&](const motor::Banda& b, const QString& banda) {
            for (int i = 0; i < b.elementos.size(); ++i) {
                const QRectF a = b.elementos[i].area.normalized();
                if (a.left() < util.left() - folga || a.right() > util.right() + folga || a.top() < util.top() - folga
                    || a.bottom() > util.bottom() + folga)
                    fora << QStringLiteral("%1[%2] %3..%4 mm").arg(banda).arg(i).arg(a.left()).arg(a.right());
            }
        };
        auto corpo = [&](const motor::Corpo& c, const QString& nome) {
            confere(c.cabecalhoRelatorio, nome + QStringLiteral(".cabecalhoRelatorio"));
            confere(c.cabecalhoPagina, nome + QStringLiteral(".cabecalhoPagina"));
            confere(c.detalhe, nome + QStringLiteral(".detalhe"));
            confere(c.rodapeRelatorio, nome + QStringLiteral(".rodapeRelatorio"));
            confere(c.rodapePagina, nome + QStringLiteral(".rodapePagina"));
            for (const motor::Grupo& g : c.grupos) {
                confere(g.cabecalho, nome + QStringLiteral(".grupo ") + g.nome + QStringLiteral(".cabecalho"));
                confere(g.rodape, nome + QStringLiteral(".grupo ") + g.nome + QStringLiteral(".rodape"));
            }
        };
        corpo(l.principal, QStringLiteral("relatorio"));
        for (const motor::Subrelatorio& s : l.subrelatorios)
            corpo(s.corpo, s.nome);
        EXPECT_TRUE(fora.isEmpty()) << arquivo.toStdString() << " ("
                                    << (l.orientacao == 2 ? "paisagem" : "retrato") << ", "
                                    << util.width() << " x " << util.height() << " mm printable): "
                                    << fora.join(QStringLiteral("; ")).toStdString();
    }
}

// The cost reports' own formulas by code, tariff group and language: the peak window only
// outside group B, from the first window's start to the second window's end; the period
// from the dialog's dates, whatever time the end date text carries.
TEST(FormulasTeste, FormulasDosCustos)
{
    using F = Formula;
    const std::array<QString, 5> ponta = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"),
                                          QStringLiteral("18:00:00"), QStringLiteral("21:00:00")};
    // 22:00 to 01:00 crosses midnight: two windows
    const std::array<QString, 5> madrugada = {QString(), QStringLiteral("22:00:00"), QStringLiteral("24:00:00"),
                                              QStringLiteral("00:00:00"), QStringLiteral("01:00:00")};
    const QString periodoPt = QStringLiteral("Período: 01/03/2024 até 30/06/2024");
    const QString periodoEs = QStringLiteral("Período: 01/03/2024 hasta 30/06/2024");
    const QString pontaPt = QStringLiteral("HORÁRIO DE PONTA: 18:00 A 21:00");
    struct Caso {
        const char* codigo;
        int grupo;
        int lingua;
        std::array<QString, 5> pt;
        const char* dataFim;
        QList<Formula> esperado;
    } casos[] = {
        {"RELCUSTO", 0, 0, ponta, "30/06/2024", {Literal(QStringLiteral("FAIXA2"), {})}},
        {"RELCUSTO", 1, 0, ponta, "30/06/2024", {Literal(QStringLiteral("FAIXA2"), pontaPt)}},
        {"RELCUSTO", 3, 0, madrugada, "30/06/2024",
         {Literal(QStringLiteral("FAIXA2"), QStringLiteral("HORÁRIO DE PONTA: 22:00 A 01:00"))}},
        {"RELCUSTO", 2, 30000, ponta, "30/06/2024",
         {Literal(QStringLiteral("FAIXA2"), QStringLiteral("HORARIO DE PUNTA: 18:00 A 21:00"))}},
        {"RELCUSTO_P", 0, 0, ponta, "30/06/2024",
         {Literal(QStringLiteral("PERIODO"), periodoPt), Literal(QStringLiteral("FAIXA2"), {})}},
        {"RELCUSTO_P", 2, 0, ponta, "30/06/2024",
         {Literal(QStringLiteral("PERIODO"), periodoPt), Literal(QStringLiteral("FAIXA2"), pontaPt)}},
        {"RELCUSTO2", 0, 0, ponta, "30/06/2024",
         {Expressao(QStringLiteral("EQUIP_PRINCIPAL"), QStringLiteral("108")), Literal(QStringLiteral("PERIODO"), periodoPt)}},
        {"RELCUSTO2", 0, 0, ponta, "30/06/2024 23:45:10",
         {Expressao(QStringLiteral("EQUIP_PRINCIPAL"), QStringLiteral("108")), Literal(QStringLiteral("PERIODO"), periodoPt)}},
        {"RELCUSTO3", 1, 0, ponta, "30/06/2024",
         {Literal(QStringLiteral("PERIODO"), periodoPt), Literal(QStringLiteral("LEITURA1"), QStringLiteral("Leitura Inicial:")),
          Literal(QStringLiteral("LEITURA2"), QStringLiteral("Leitura Final:"))}},
        {"RELCUSTO3", 0, 30000, ponta, "30/06/2024",
         {Literal(QStringLiteral("PERIODO"), periodoEs), Literal(QStringLiteral("LEITURA1"), QStringLiteral("Lectura Inicial:")),
          Literal(QStringLiteral("LEITURA2"), QStringLiteral("Lectura Final:"))}},
    };
    const std::array<QString, 5> ptAntes = modGeral::vgPT;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " group " + std::to_string(c.grupo) + " language " + std::to_string(c.lingua));
        modGeral::vgLingua = c.lingua;
        modGeral::vgPT = c.pt;
        EstadoRelatorio r;
        r.vgTarifa.vgClassif = qint16(c.grupo);
        r.vgEscolha.codEquip = 108;
        r.vgTextoDataIni = QStringLiteral("01/03/2024");
        r.vgTextoDataFim = QString::fromLatin1(c.dataFim);
        const QList<F> f = FormulasDoRelatorio(QString::fromLatin1(c.codigo), r, QStringLiteral("1.0.0"));
        ASSERT_GE(f.size(), 2);
        // between FAIXA and SOFTWARE
        const QList<F> proprias = f.mid(1, f.size() - 2);
        ASSERT_EQ(proprias.size(), c.esperado.size());
        for (int i = 0; i < proprias.size(); ++i) {
            EXPECT_EQ(proprias[i].nome, c.esperado[i].nome) << i;
            EXPECT_EQ(proprias[i].literal, c.esperado[i].literal) << proprias[i].nome.toStdString();
            EXPECT_EQ(proprias[i].texto, c.esperado[i].texto) << proprias[i].nome.toStdString();
        }
    }
    modGeral::vgLingua = 0;
    modGeral::vgPT = ptAntes;
}
