// The model catalogue answers every question the subsystems asked by comparing names as
// they answered it (tests/data/fixtures/modelos_esperados.tsv, printed from the frozen
// predicates in modelos/ModelosHoje.cpp), cell by cell; and it holds exactly the rows of
// the structure script.
#include "Estrutura.h"
#include "ModelosEquipamento.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace Modelos;

namespace {

QString Fonte() { return qEnvironmentVariable("QUELMAR_SOURCE_DIR", QStringLiteral(QUELMAR_SOURCE_DIR_PADRAO)); }

QString Bit(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// The parameters a cell runs through, as the table's header says.
const QStringList kSeries{QStringLiteral("1234A"), QStringLiteral("1234D"), QStringLiteral("1234F"),
                          QStringLiteral("1234")};
const QStringList kVersoes{QString(),         QStringLiteral("1.99"), QStringLiteral("2.00"), QStringLiteral("2.01"),
                           QStringLiteral("2.02"), QStringLiteral("2.19"), QStringLiteral("2.20"), QStringLiteral("3.00"),
                           QStringLiteral("3.01"), QStringLiteral("3.99"), QStringLiteral("4.00"), QStringLiteral("6.00"),
                           QStringLiteral("6.01"), QStringLiteral("8.01"), QStringLiteral("8.02"), QStringLiteral("8.09"),
                           QStringLiteral("8.10"), QStringLiteral("10.0")};
const QList<int> kProtocolos{0, 1, 2};

template <class F>
QString PorSerie(F f)
{
    QString r;
    for (const QString& s : kSeries)
        r += Bit(f(s));
    return r;
}
template <class F>
QString PorVersao(F f)
{
    QString r;
    for (const QString& v : kVersoes)
        r += f(v);
    return r;
}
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
    const char* nome;
    const char* coluna;
    const char* resposta;
    const char* motivo;
};
const Desvio kDesvios[] = {
    {"KM4800", "onl.entradasDigitais", "0",
     "the on-line window found the name inside \"KM4300T|KM4350T|KM8350R|KM8530R|KM4800T\": a piece of a code "
     "counted as a model with digital inputs"},
    {"RTA840", "grafico.tensaoCH[p]", "101",
     "the chart compared the first seven characters with \"RTA840 \" unpadded, so the RTA840 never matched: "
     "the voltage-harmonics chart was offered in protocol 1, where its records hold none"},
};

struct Tabela {
    QStringList colunas;
    QList<QPair<QString, QStringList>> linhas;  // name, cells
};

Tabela LeTabela()
{
    Tabela t;
    QFile f(Fonte() + QStringLiteral("/tests/data/fixtures/modelos_esperados.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return t;
    for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (linha.startsWith(u'#'))
            continue;
        QStringList campos = linha.split(u'\t');
        const QString primeiro = campos.takeFirst();
        if (t.colunas.isEmpty()) {
            t.colunas = campos;
            continue;
        }
        t.linhas.append({primeiro.mid(1, primeiro.size() - 2), campos});
    }
    return t;
}

const Desvio* DesvioDe(const QString& nome, const QString& coluna)
{
    for (const Desvio& d : kDesvios)
        if (nome == QLatin1String(d.nome) && coluna == QLatin1String(d.coluna))
            return &d;
    return nullptr;
}

}  // namespace

TEST(CatalogoModelos, Responde_como_as_comparacoes_de_nome_celula_a_celula)
{
    const Tabela t = LeTabela();
    ASSERT_FALSE(t.colunas.isEmpty()) << "modelos_esperados.tsv not read from " << Fonte().toStdString();
    ASSERT_GE(t.linhas.size(), CatalogoModelos::padrao().codigos().size());
    for (const QString& c : t.colunas)
        ASSERT_TRUE(Perguntas().contains(c)) << "no catalogue question for the column " << c.toStdString();
    int desvios = 0;
    for (const auto& [nome, celulas] : t.linhas) {
        ASSERT_EQ(celulas.size(), t.colunas.size()) << nome.toStdString();
        for (int i = 0; i < t.colunas.size(); ++i) {
            const QString& coluna = t.colunas.at(i);
            const QString resposta = Perguntas().value(coluna)(nome);
            if (const Desvio* d = DesvioDe(nome, coluna)) {
                ++desvios;
                EXPECT_NE(celulas.at(i), QLatin1String(d->resposta)) << "the table already says so: " << d->nome;
                EXPECT_EQ(resposta, QLatin1String(d->resposta)) << '"' << nome.toStdString() << "\" "
                                                                << coluna.toStdString() << ": " << d->motivo;
                continue;
            }
            EXPECT_EQ(resposta, celulas.at(i)) << '"' << nome.toStdString() << "\" " << coluna.toStdString();
        }
    }
    EXPECT_EQ(desvios, int(std::size(kDesvios)));
}

TEST(CatalogoModelos, Tem_os_modelos_das_linhas_do_script_e_so_eles)
{
    QFile f(Fonte() + QStringLiteral("/resources/KESTR.def"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray script = f.readAll();
    // the copy the program carries is the source tree's
    EXPECT_EQ(ScriptEstruturaEmbutido(), script);

    QStringList linhas;
    for (const LinhaModelo& l : CatalogoModelos::LinhasDoScript(script))
        linhas << l.ref;
    ASSERT_EQ(linhas.size(), 25);
    QStringList capacidades;
    for (const auto& [codigo, c] : CatalogoModelos::TabelaCapacidades())
        capacidades << QLatin1String(codigo);
    // every row has its line of capabilities and every line its row
    EXPECT_EQ(QSet<QString>(capacidades.begin(), capacidades.end()), QSet<QString>(linhas.begin(), linhas.end()));
    EXPECT_EQ(capacidades.size(), QSet<QString>(capacidades.begin(), capacidades.end()).size());
    EXPECT_EQ(CatalogoModelos::padrao().codigos(), linhas);
    for (const QString& c : linhas) {
        const Modelo m = Exato(c);
        EXPECT_TRUE(m.conhecido()) << c.toStdString();
        ASSERT_NE(m.linha(), nullptr) << c.toStdString();
    }
}

TEST(CatalogoModelos, Linhas_do_script_com_textos_entre_aspas_e_nulos)
{
    const QByteArray script =
        "'---------- rows\r\n"
        "INSERT INTO DET_EQUIP (REF, TIPOEQUIP, EVESTART, OCORRE_FMT, FASE)\r\n"
        "VALUES ('KM0''01', 2, '26', NULL, 3)\r\n"
        "#$$$#001.000.000\r\n"
        "INSERT INTO EQUIP (CODIGO, REF) VALUES (1, 'KM4300T')\r\n"
        "#$$$#001.000.000\r\n";
    const QList<LinhaModelo> l = CatalogoModelos::LinhasDoScript(script);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].ref, QStringLiteral("KM0'01"));
    EXPECT_EQ(l[0].inteiro("TIPOEQUIP"), 2);
    EXPECT_EQ(l[0].texto("EVESTART"), QStringLiteral("26"));
    EXPECT_TRUE(l[0].campos.value(QStringLiteral("OCORRE_FMT")).isNull());
    EXPECT_EQ(l[0].inteiro("FASE"), 3);
}
