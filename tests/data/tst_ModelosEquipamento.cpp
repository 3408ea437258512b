// The model catalogue answers every question the subsystems asked by comparing names as
// they answered it (tests/data/fixtures/modelos_esperados.tsv, one line per model, and
// nomes_esperados.tsv, names that are no model's code; printed from the frozen predicates
// in modelos/ModelosHoje.cpp), cell by cell; and it holds exactly the rows of the
// structure script.
#include "Estrutura.h"
#include "ModelosEquipamento.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace Modelos;

namespace {

// The environment variable, when set, replaces the path fixed at build time, so the tests can run
// against a source tree in another place. Both the fixtures and KESTR.def are found from here.
QString Fonte() { return qEnvironmentVariable("QUELMAR_SOURCE_DIR", QStringLiteral(QUELMAR_SOURCE_DIR_PADRAO)); }

QString Bit(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// The parameters a cell runs through, as the table's header says.
const QStringList kSeries{QStringLiteral("1234A"), QStringLiteral("1234D"), QStringLiteral("1234F"),
                          QStringLiteral("1234")};
// The order is part of the fixture's format: the character at position i of a [v] cell answers
// version i, so such a cell has 18 characters. Many neighbours stand on either side of a step,
// such as 1.99 and 2.00. The last, 10.0, is greater than 2.00 as a number but comes before it as
// text.
const QStringList kVersoes{QString(),         QStringLiteral("1.99"), QStringLiteral("2.00"), QStringLiteral("2.01"),
                           QStringLiteral("2.02"), QStringLiteral("2.19"), QStringLiteral("2.20"), QStringLiteral("3.00"),
                           QStringLiteral("3.01"), QStringLiteral("3.99"), QStringLiteral("4.00"), QStringLiteral("6.00"),
                           QStringLiteral("6.01"), QStringLiteral("8.01"), QStringLiteral("8.02"), QStringLiteral("8.09"),
                           QStringLiteral("8.10"), QStringLiteral("10.0")};
// A [p] cell has three characters, for protocols 0, 1 and 2 in this order.
const QList<int> kProtocolos{0, 1, 2};

// Joins the yes or no of each series into one cell: 0100 means that only 1234D, the second series,
// gets a yes.
template <class F>
QString PorSerie(F f)
{
    QString r;
    for (const QString& s : kSeries)
        r += Bit(f(s));
    return r;
}
// Here f returns the character itself, not a bool, because some questions have three answers (N, M
// or a dash). It must return exactly one character, or the later versions would shift in the cell.
template <class F>
QString PorVersao(F f)
{
    QString r;
    for (const QString& v : kVersoes)
        r += f(v);
    return r;
}
// For a question written as !(p != 2 && !has), a model without the feature gives 001: protocols 0
// and 1 depend on the model, while protocol 2 gets a yes either way.
template <class F>
QString PorProtocolo(F f)
{
    QString r;
    for (int p : kProtocolos)
        r += Bit(f(p));
    return r;
}

using Resposta = std::function<QString(const QString&)>;

// Each column of the table as the subsystems now ask it: which lookup (the whole name,
// or its first seven characters) and which question.
const QHash<QString, Resposta>& Perguntas()
{
    using S = const QString&;
    // Keyed by the column's name exactly as the table's header writes it, so the columns may stand
    // in any order. Each entry keeps its own treatment of the name: Exato or PelosSete, trimmed or
    // not, upper case or not. Making these uniform would change the answers for names that are no
    // model's code.
    static const QHash<QString, Resposta> p = {
        {"entradas12", [](S n) { return Bit(Exato(n.trimmed().toUpper()).entradasDigitais() > 0); }},
        {"entradas34", [](S n) { return Bit(Exato(n.trimmed().toUpper()).entradasDigitais() == 4); }},
        {"integrador", [](S n) { return Bit(Exato(n).integrador()); }},
        {"consulta.codigo[p]",
         [](S n) { return PorProtocolo([&](int p) { return !(p != 2 && !PelosSete(n).registraCodigo()); }); }},
        {"consulta.frequencia[p]",
         [](S n) { return PorProtocolo([&](int p) { return !(p != 2 && !PelosSete(n).registraFrequencia()); }); }},
        {"consulta.tensaoCH[p]",
         [](S n) { return PorProtocolo([&](int p) { return !(p != 2 && !PelosSete(n).tensaoHarmonica()); }); }},
        {"consulta.todasOrdens[p]",
         [](S n) { return PorProtocolo([&](int p) { return !(p == 1 && !PelosSete(n).harmonicasAte49()); }); }},
        {"plano.semMemoria", [](S n) { return Bit(Exato(n).planoSemMemoria()); }},
        {"km7800c",
         [](S n) {
             const Modelo m = Exato(n);
             // One old question is now two in the catalogue, and both must agree. When they differ
             // the cell becomes a question mark, which matches neither 0 nor 1 and so fails the
             // comparison.
             return m.programaProprio() == m.relesRL() ? Bit(m.programaProprio()) : QStringLiteral("?");
         }},
        {"varianteA[s]", [](S n) { return PorSerie([&](S s) { return Exato(n).varianteA(s); }); }},
        {"tpPrimSec[s]", [](S n) { return PorSerie([&](S s) { return PelosSete(n).tpPrimarioSecundario(s); }); }},
        {"onl.bidirecional[s]",
         [](S n) {
             return PorSerie(
                 [&](S s) { return Exato(n).energiaBidirecional() || PelosSete(n).varianteBidirecional(s); });
         }},
        {"onl.entradasDigitais", [](S n) { return Bit(Exato(n).entradasDigitais() > 0); }},
        {"ponteira500", [](S n) { return Bit(PelosSete(n).ponteira500()); }},
        {"onl.semBotoesBanco", [](S n) { return Bit(Exato(n).bancosSemComando()); }},
        {"escalaCorrente[v]", [](S n) { return PorVersao([&](S v) { return Bit(PelosSete(n).escalaCorrente(v)); }); }},
        {"ponteiraPortatil[v]",
         [](S n) {
             return PorVersao([&](S v) {
                 switch (PelosSete(n).ponteiraPortatil(true, v)) {
                 case PonteiraPortatil::PorTabela:
                     return QStringLiteral("N");
                 case PonteiraPortatil::Fixa:
                     return QStringLiteral("M");
                 case PonteiraPortatil::Nenhuma:
                     // Nenhuma leaves the switch and gets the dash below.
                     break;
                 }
                 return QStringLiteral("-");
             });
         }},
        {"ponteiraPortatil.fixo[v]",
         [](S n) {
             return PorVersao(
                 [&](S v) { return Bit(PelosSete(n).ponteiraPortatil(false, v) != PonteiraPortatil::Nenhuma); });
         }},
        {"ondaLonga[v]", [](S n) { return PorVersao([&](S v) { return Bit(PelosSete(n).ondaLonga(v)); }); }},
        {"kvar32[v]", [](S n) { return PorVersao([&](S v) { return Bit(PelosSete(n).kvarEm32avos(v)); }); }},
        {"km4800", [](S n) { return Bit(PelosSete(n).quatroCanais()); }},
        {"painel.canais", [](S n) { return QString::number(Exato(n).entradasDigitais() == 4 ? 4 : 2); }},
        {"painel.consumoSQL", [](S n) { return Bit(Exato(n).painelConsumo()); }},
        {"painel.digitalSQL", [](S n) { return Bit(Exato(n).entradasDigitais() > 0); }},
        {"painel.tpPrimSecRef", [](S n) { return Bit(PelosSete(n).tpPrimarioSecundario(n)); }},
        {"codigo7600", [](S n) { return Bit(PelosSete(n).integrador()); }},
        {"km7700c", [](S n) { return Bit(PelosSete(n).tcNeutro()); }},
        {"areaConsumo[s]",
         [](S n) {
             return PorSerie([&](S s) {
                 const AreaMemoria a = PelosSete(n).areaConsumo(s);
                 // The table holds a yes only for this one area. A model with another start or
                 // another quantity gives 0, the same as a model with no area.
                 return a.inicio == 8737 && a.quantidade == 417;
             });
         }},
        {"coletorConsumo", [](S n) { return Bit(PelosSete(n).coletaPorContadores()); }},
        {"consumo.km4800t", [](S n) { return Bit(PelosSete(n).entradasDigitais() == 4); }},
        {"coleta.semMemoriaSQL", [](S n) { return Bit(Exato(n).coletaSemMemoria()); }},
        {"coleta.modo4", [](S n) { return Bit(PelosSete(n).memoriaPorModo()); }},
        {"gateway", [](S n) { return Bit(Exato(n.trimmed()).gateway()); }},
        {"km4800t",
         [](S n) {
             const Modelo m = Exato(n);
             // Having four digital inputs and having no measurement of its own must go together. A
             // model with only one of the two gives a question mark, which no 0 or 1 in the table
             // can match.
             return (m.entradasDigitais() == 4) == !m.medicaoPropria() ? Bit(!m.medicaoPropria()) : QStringLiteral("?");
         }},
        {"km8700r", [](S n) { return Bit(Exato(n).geracaoPossivel()); }},
        {"geracao[v]", [](S n) { return PorVersao([&](S v) { return Bit(Exato(n.trimmed()).geracao(v)); }); }},
        {"grafico.tensaoCH[p]",
         [](S n) { return PorProtocolo([&](int p) { return !(p == 1 && !PelosSete(n).tensaoHarmonica()); }); }},
        {"momento.tensao[p]",
         [](S n) { return PorProtocolo([&](int p) { return p != 1 || PelosSete(n).tensaoHarmonica(); }); }},
        {"momento.ordemMax[p]",
         [](S n) { return PorProtocolo([&](int p) { return p == 1 && !PelosSete(n).harmonicasAte49(); }); }},
        {"formaProgramacao",
         [](S n) {
             const FormaProgramacao f = Exato(n).formaProgramacao();
             // The one cell made of two numbers, the family and the connection types with a slash
             // between them.
             return QStringLiteral("%1/%2").arg(f.familia).arg(f.tiposLigacao);
         }},
        {"prog.doisCanais", [](S n) { return Bit(Exato(n).entradasDigitais() == 2); }},
        {"controladorBancos", [](S n) { return Bit(PelosSete(n).controladorBancos()); }},
        {"prog.kwAlto[v]", [](S n) { return PorVersao([&](S v) { return Bit(PelosSete(n).kwAlto(v)); }); }},
        {"prog.semTempoRegistros", [](S n) { return Bit(PelosSete(n).semTempoEntreRegistros()); }},
        {"prog.potenciaInstalada[v]",
         [](S n) {
             return PorVersao([&](S v) {
                 const int m = Exato(n).potenciaInstaladaMaxima(v);
                 // H stands for a maximum of 65000 and L for 4000. Any other number gives a dash,
                 // so a new limit in the catalogue needs its own letter here to be told apart.
                 return m == 65000 ? QStringLiteral("H") : m == 4000 ? QStringLiteral("L") : QStringLiteral("-");
             });
         }},
        {"prog.modosMedicao", [](S n) { return Bit(Exato(n).modosMedicao()); }},
        {"prog.feriados[v]", [](S n) { return PorVersao([&](S v) { return Bit(PelosSete(n).feriados(v)); }); }},
        {"prog.semPonta[v]", [](S n) { return PorVersao([&](S v) { return Bit(PelosSete(n).pontaEscondida(v)); }); }},
        {"prog.pontaPorVersao[v]",
         [](S n) { return PorVersao([&](S v) { return Bit(PelosSete(n).horarioPontaPorVersao(v)); }); }},
        {"calibrador.usaPonteira[v]",
         [](S n) { return PorVersao([&](S v) { return Bit(Exato(n).usaPonteiraNaCalibracao(v)); }); }},
    };
    return p;
}

// Cells where the catalogue answers otherwise than the comparison it replaces, and why.
struct Desvio {
    // Compared whole with the name on the table's line, blanks and case included.
    const char* nome;
    const char* coluna;
    // What the catalogue must answer, in the cell's own format: 101 is yes for protocols 0 and 2
    // and no for protocol 1.
    const char* resposta;
    // Printed when the catalogue's answer is not the one given here.
    const char* motivo;
};
// An entry replaces the table's cell in the comparison. Each must be met in the tables, as the
// cell test counts them at its end, and each must differ from what the table says.
const Desvio kDesvios[] = {
    {"KM4800", "onl.entradasDigitais", "0",
     "the on-line window found the name inside \"KM4300T|KM4350T|KM8350R|KM8530R|KM4800T\": a piece of a code "
     "counted as a model with digital inputs"},
    {"RTA840", "grafico.tensaoCH[p]", "101",
     "the chart compared the first seven characters with \"RTA840 \" unpadded, so the RTA840 never matched: "
     "the voltage-harmonics chart was offered in protocol 1, where its records hold none"},
};

struct Tabela {
    // The header without its first cell, so that colunas[i] names the question answered by cell i
    // of every line.
    QStringList colunas;
    // A list rather than a map keeps a name that stands on two lines, which the checks below must
    // be able to see.
    QList<QPair<QString, QStringList>> linhas;  // name, cells
};

const char* const kTabelaModelos = "modelos_esperados.tsv";
const char* const kTabelaNomes = "nomes_esperados.tsv";

Tabela LeTabela(const char* arquivo)
{
    Tabela t;
    QFile f(Fonte() + QStringLiteral("/tests/data/fixtures/") + QLatin1String(arquivo));
    // A file that can't be opened gives a table without columns. Callers must check colunas first,
    // or a missing file would look like a table with nothing to compare.
    if (!f.open(QIODevice::ReadOnly))
        return t;
    for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (linha.startsWith(u'#'))
            continue;
        // Empty cells are kept here, unlike empty lines above, so a line with a blank cell still
        // has as many cells as the header.
        QStringList campos = linha.split(u'\t');
        const QString primeiro = campos.takeFirst();
        // The first line that is neither empty nor a # comment is the header.
        if (t.colunas.isEmpty()) {
            t.colunas = campos;
            continue;
        }
        // The name is stored with one delimiter at each end, and mid drops both. This way a
        // trailing blank or an empty name survives in the file: nine characters give the seven of
        // "RTA840 ", and two give the empty name.
        t.linhas.append({primeiro.mid(1, primeiro.size() - 2), campos});
    }
    return t;
}

// Gives a pointer into kDesvios, or null when the cell must match the table as it stands.
const Desvio* DesvioDe(const QString& nome, const QString& coluna)
{
    for (const Desvio& d : kDesvios)
        if (nome == QLatin1String(d.nome) && coluna == QLatin1String(d.coluna))
            return &d;
    return nullptr;
}

// Repeated names and the order of the lines are kept, since the two checks that take this list
// report by line.
QStringList NomesDasLinhas(const Tabela& t)
{
    QStringList r;
    for (const auto& linha : t.linhas)
        r << linha.first;
    return r;
}

// What is wrong with the lines of the models' table: a model without its line, a line
// that is no model's, a name on more than one line.
QStringList FaltasDaTabela(const QStringList& modelos, const QStringList& linhas)
{
    // Models without a line come first, in the catalogue's order, then the faults of the lines in
    // the table's order. The test of this function compares whole lists, so the order matters.
    QStringList r;
    for (const QString& m : modelos)
        if (!linhas.contains(m))
            r << QStringLiteral("no line for the model \"%1\"").arg(m);
    QSet<QString> vistos;
    for (const QString& n : linhas) {
        // Being no model is asked before being repeated, so an unknown name on two lines is
        // reported twice as no model. A model is reported once for every line after its first:
        // three lines give two messages.
        if (!modelos.contains(n))
            r << QStringLiteral("a line for \"%1\", no model").arg(n);
        else if (vistos.contains(n))
            r << QStringLiteral("\"%1\" on more than one line").arg(n);
        vistos.insert(n);
    }
    return r;
}

// What is wrong with the lines of the other names' table: a model's code (its line belongs
// in the models' table), a name on more than one line.
QStringList FaltasDosOutrosNomes(const QStringList& modelos, const QStringList& linhas)
{
    QStringList r;
    QSet<QString> vistos;
    for (const QString& n : linhas) {
        // A model's code is reported on each of its lines and never as repeated; only names that
        // are no model's reach the second question.
        if (modelos.contains(n))
            r << QStringLiteral("\"%1\" is a model: its line belongs in the models' table").arg(n);
        else if (vistos.contains(n))
            r << QStringLiteral("\"%1\" on more than one line").arg(n);
        vistos.insert(n);
    }
    return r;
}

std::string Junta(const QStringList& l) { return l.join(QStringLiteral("; ")).toStdString(); }

}  // namespace

TEST(CatalogoModelos, Conferencia_das_linhas_das_tabelas)
{
    // A small catalogue of three codes, so that the two checks are tested apart from the real
    // models and the fixture files.
    const QStringList modelos{QStringLiteral("KM4100T"), QStringLiteral("KM8700R"), QStringLiteral("RTA840")};
    // These helpers build the messages word for word as the checks do. A change of wording there
    // must be made here too.
    auto semLinha = [](const char* m) { return QStringLiteral("no line for the model \"%1\"").arg(QLatin1String(m)); };
    auto semModelo = [](const char* n) { return QStringLiteral("a line for \"%1\", no model").arg(QLatin1String(n)); };
    auto repetido = [](const char* n) { return QStringLiteral("\"%1\" on more than one line").arg(QLatin1String(n)); };
    auto modelo = [](const char* n) {
        return QStringLiteral("\"%1\" is a model: its line belongs in the models' table").arg(QLatin1String(n));
    };
    const struct {
        const char* caso;
        QStringList linhas;
        QStringList faltas;
    } tabelaModelos[] = {
        {"one line per model", modelos, {}},
        {"the same lines in another order", {"RTA840", "KM4100T", "KM8700R"}, {}},
        {"a model without its line", {"KM4100T", "RTA840"}, {semLinha("KM8700R")}},
        {"no line at all", {}, {semLinha("KM4100T"), semLinha("KM8700R"), semLinha("RTA840")}},
        {"a line for no model", modelos + QStringList{"KM9999X"}, {semModelo("KM9999X")}},
        {"a line for a code one blank longer", modelos + QStringList{"RTA840 "}, {semModelo("RTA840 ")}},
        {"a line for a series' name", modelos + QStringList{"KM4800"}, {semModelo("KM4800")}},
        {"a model on two lines", modelos + QStringList{"KM8700R"}, {repetido("KM8700R")}},
        {"a model on three lines",
         modelos + QStringList{"KM4100T", "KM4100T"},
         {repetido("KM4100T"), repetido("KM4100T")}},
    };
    for (const auto& c : tabelaModelos)
        EXPECT_EQ(FaltasDaTabela(modelos, c.linhas), c.faltas) << c.caso;

    const struct {
        const char* caso;
        QStringList linhas;
        QStringList faltas;
    } tabelaNomes[] = {
        {"names that are no model", {"KM4800", "KM4100TF", "", "km4100t", "RTA840 "}, {}},
        {"a model's code", {"KM4800", "KM8700R"}, {modelo("KM8700R")}},
        {"a name on two lines", {"KM4800", "", "KM4800"}, {repetido("KM4800")}},
    };
    for (const auto& c : tabelaNomes)
        EXPECT_EQ(FaltasDosOutrosNomes(modelos, c.linhas), c.faltas) << c.caso;
}

TEST(CatalogoModelos, Uma_linha_por_modelo_e_os_outros_nomes_a_parte)
{
    const QStringList modelos = CatalogoModelos::padrao().codigos();
    const Tabela t = LeTabela(kTabelaModelos);
    // Stops here when the file was not read; otherwise every model would be reported as having no
    // line, hiding the real cause.
    ASSERT_FALSE(t.colunas.isEmpty()) << kTabelaModelos << " not read from " << Fonte().toStdString();
    const QStringList faltas = FaltasDaTabela(modelos, NomesDasLinhas(t));
    EXPECT_TRUE(faltas.isEmpty()) << kTabelaModelos << ": " << Junta(faltas);
    const Tabela outros = LeTabela(kTabelaNomes);
    ASSERT_FALSE(outros.colunas.isEmpty()) << kTabelaNomes << " not read from " << Fonte().toStdString();
    // Both tables are put to the same questions, so their headers must agree in names and in
    // order.
    EXPECT_EQ(outros.colunas, t.colunas);
    const QStringList faltasNomes = FaltasDosOutrosNomes(modelos, NomesDasLinhas(outros));
    EXPECT_TRUE(faltasNomes.isEmpty()) << kTabelaNomes << ": " << Junta(faltasNomes);
}

TEST(CatalogoModelos, Responde_como_as_comparacoes_de_nome_celula_a_celula)
{
    // Counts the cells that kDesvios replaces, over both tables together.
    int desvios = 0;
    for (const char* arquivo : {kTabelaModelos, kTabelaNomes}) {
        const Tabela t = LeTabela(arquivo);
        ASSERT_FALSE(t.colunas.isEmpty()) << arquivo << " not read from " << Fonte().toStdString();
        // Checked before any cell: a column without a question would give an empty function below,
        // and calling it throws instead of naming the column.
        for (const QString& c : t.colunas)
            ASSERT_TRUE(Perguntas().contains(c)) << "no catalogue question for the column " << c.toStdString();
        for (const auto& [nome, celulas] : t.linhas) {
            // The loop below takes each cell by the column's index, so a line with fewer cells
            // must stop here.
            ASSERT_EQ(celulas.size(), t.colunas.size()) << nome.toStdString();
            for (int i = 0; i < t.colunas.size(); ++i) {
                const QString& coluna = t.colunas.at(i);
                const QString resposta = Perguntas().value(coluna)(nome);
                if (const Desvio* d = DesvioDe(nome, coluna)) {
                    ++desvios;
                    // If the table already holds the catalogue's answer, the entry in kDesvios has
                    // nothing left to explain and must go.
                    EXPECT_NE(celulas.at(i), QLatin1String(d->resposta)) << "the table already says so: " << d->nome;
                    EXPECT_EQ(resposta, QLatin1String(d->resposta)) << '"' << nome.toStdString() << "\" "
                                                                    << coluna.toStdString() << ": " << d->motivo;
                    // The table's cell is known to differ here, so the plain comparison below must
                    // not run.
                    continue;
                }
                EXPECT_EQ(resposta, celulas.at(i)) << '"' << nome.toStdString() << "\" " << coluna.toStdString();
            }
        }
    }
    // An entry with a mistyped name or column, or whose line left the tables, is never met and
    // shows up here as a lower count.
    EXPECT_EQ(desvios, int(std::size(kDesvios)));
}

TEST(CatalogoModelos, Tem_os_modelos_das_linhas_do_script_e_so_eles)
{
    QFile f(Fonte() + QStringLiteral("/resources/KESTR.def"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read as raw bytes, so the comparison with the embedded copy covers line breaks and encoding
    // as well.
    const QByteArray script = f.readAll();
    // the copy the program carries is the source tree's
    EXPECT_EQ(ScriptEstruturaEmbutido(), script);

    QStringList linhas;
    // Repeated codes and the order of the rows are kept for the last comparison with the
    // catalogue.
    for (const LinhaModelo& l : CatalogoModelos::LinhasDoScript(script))
        linhas << l.ref;
    ASSERT_FALSE(linhas.isEmpty());
    // every row has its line of capabilities and every line its row: a catalogue over no
    // rows knows the models of the capabilities alone, a line without a row would follow
    // the rows in the shipped catalogue (a model with two lines stops the program at its
    // first question). Each missing piece is named by its model.
    const QStringList capacidades = CatalogoModelos({}).codigos();
    // Lists what stands in the first list and not in the second. It is used in both directions,
    // because either side may have a piece the other lacks.
    auto fora = [](const QStringList& de, const QStringList& em) {
        QStringList l;
        for (const QString& c : de)
            if (!em.contains(c))
                l << c;
        return l.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ(fora(linhas, capacidades), "") << "models with a row in KESTR.def and no line of capabilities";
    EXPECT_EQ(fora(capacidades, linhas), "") << "models with a line of capabilities and no row in KESTR.def";
    // The codes are joined in order, so this also fails when both sides hold the same models in
    // another order, or when a row is repeated on one side only. The two checks above name the
    // missing model; this one covers the rest.
    EXPECT_EQ(CatalogoModelos::padrao().codigos().join(QStringLiteral(", ")).toStdString(),
              linhas.join(QStringLiteral(", ")).toStdString());
    for (const QString& c : linhas)
        ASSERT_NE(Exato(c).linha(), nullptr) << c.toStdString();
}

TEST(CatalogoModelos, Linhas_do_script_com_textos_entre_aspas_e_nulos)
{
    // One row of models with the awkward values, then a row of another table that also has a REF
    // column. The #$$$# lines separate the statements, and the line that opens with a single quote
    // is a comment, not the start of a text.
    const QByteArray script =
        "'---------- rows\r\n"
        "INSERT INTO DET_EQUIP (REF, TIPOEQUIP, EVESTART, OCORRE_FMT, FASE)\r\n"
        "VALUES ('KM0''01', 2, '26', NULL, 3)\r\n"
        "#$$$#001.000.000\r\n"
        "INSERT INTO EQUIP (CODIGO, REF) VALUES (1, 'KM4300T')\r\n"
        "#$$$#001.000.000\r\n";
    const QList<LinhaModelo> l = CatalogoModelos::LinhasDoScript(script);
    // The INSERT into EQUIP gives no model, although it names KM4300T. The size is asserted
    // because the checks below read l[0].
    ASSERT_EQ(l.size(), 1);
    // A doubled quote inside a text stands for one, so it neither ends the value nor shifts the
    // ones after it.
    EXPECT_EQ(l[0].ref, QStringLiteral("KM0'01"));
    EXPECT_EQ(l[0].inteiro("TIPOEQUIP"), 2);
    EXPECT_EQ(l[0].texto("EVESTART"), QStringLiteral("26"));
    // NULL without quotes is read as a null value, not as a text of four letters.
    EXPECT_TRUE(l[0].campos.value(QStringLiteral("OCORRE_FMT")).isNull());
    // The NULL before it still takes its place in the list, so the 3 goes to FASE and not to
    // OCORRE_FMT.
    EXPECT_EQ(l[0].inteiro("FASE"), 3);
}
