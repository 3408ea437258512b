// The options panel's rules: peak window, phases, quantities on offer, blocks and the
// report-file variant.
#include "OpcoesRelatorio.h"

#include <gtest/gtest.h>

using namespace modRelat;

TEST(JanelaPontaTeste, LimitesDaJanela)
{
    struct Caso {
        const char *ini, *fim, *pt1, *pt2, *pt3, *pt4;
    } casos[] = {
        {"22:00", "02:00", "22:00:00", "24:00:00", "00:00:00", "02:00:00"},
        {"18:00", "21:00", "18:00:00", "21:00:00", "18:00:00", "21:00:00"},
        {"22:00", "01:00", "22:00:00", "24:00:00", "00:00:00", "01:00:00"},
        {"00:00", "00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"},
    };
    for (const auto& c : casos) {
        const auto pt = JanelaPonta(QString::fromLatin1(c.ini), QString::fromLatin1(c.fim));
        EXPECT_EQ(pt[1], QString::fromLatin1(c.pt1)) << c.ini << "-" << c.fim;
        EXPECT_EQ(pt[2], QString::fromLatin1(c.pt2)) << c.ini << "-" << c.fim;
        EXPECT_EQ(pt[3], QString::fromLatin1(c.pt3)) << c.ini << "-" << c.fim;
        EXPECT_EQ(pt[4], QString::fromLatin1(c.pt4)) << c.ini << "-" << c.fim;
    }
}

TEST(FasesTeste, FasesGravadas)
{
    struct Caso {
        std::array<bool, 4> marcas;
        bool trifasico, harmonicas;
        const char* esperado;
    } casos[] = {
        {{false, true, true, true}, false, false, "1000"},  // single-phase: R alone
        {{false, false, false, false}, true, false, "1000"},
        {{false, false, false, true}, true, true, "1001"},  // harmonics without R, S, T print R
        {{false, false, false, false}, true, true, "1000"},
        {{false, true, false, true}, true, false, "0101"},
        {{false, false, false, true}, true, false, "0001"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FasesGravadas(c.marcas, c.trifasico, c.harmonicas), QString::fromLatin1(c.esperado)) << c.esperado;
}

TEST(CamposTeste, DemandaOfereceCargasSoNoKM7600C)
{
    std::array<QString, 14> d;
    for (int i = 1; i < 14; ++i)
        d[i] = QStringLiteral("q%1").arg(i);
    struct Caso {
        bool km7600;
        int relTP;
        bool cargas, secundaria;
    } casos[] = {{true, 1, true, false}, {false, 1, false, false}, {false, 2, false, true}, {true, 5, true, true}};
    for (const auto& c : casos) {
        const QList<int> l = CamposDemOferecidos(d, c.km7600, c.relTP);
        EXPECT_EQ(l.contains(ItemCargas), c.cargas) << c.km7600 << c.relTP;
        EXPECT_EQ(l.contains(ItemTensaoSecundaria), c.secundaria) << c.km7600 << c.relTP;
        EXPECT_TRUE(l.contains(8)) << "consumption is offered on every model";
        // Ticks kept from before lose what is not offered now, and only that.
        const QString v = DesmarcaNaoOferecidos(QString(32, u'1'), d, l);
        EXPECT_EQ(v[ItemCargas - 1] == u'1', c.cargas) << c.km7600 << c.relTP;
        EXPECT_EQ(v[ItemTensaoSecundaria - 1] == u'1', c.secundaria) << c.km7600 << c.relTP;
        EXPECT_EQ(v.count(u'0'), int(!c.cargas) + int(!c.secundaria)) << c.km7600 << c.relTP;
    }
}

TEST(CamposTeste, MedicaoSemItem14NemGeracaoForaDoKM8700R)
{
    std::array<QString, 24> d;
    for (int i = 1; i < 24; ++i)
        d[i] = QStringLiteral("q%1").arg(i);
    const QList<int> km7600 = CamposMedOferecidos(d, true, false);
    EXPECT_FALSE(km7600.contains(7));
    EXPECT_FALSE(km7600.contains(13));
    EXPECT_FALSE(km7600.contains(14));
    EXPECT_FALSE(km7600.contains(19));
    EXPECT_TRUE(CamposMedOferecidos(d, false, true).contains(23));
    // Ticks kept from before lose what is not offered now; a quantity without a name, and
    // the characters past the list, keep theirs.
    d[2].clear();
    const struct {
        const char* nome;
        QList<int> oferecidos;
        const char* esperado;
    } casos[] = {
        {"KM7600C", CamposMedOferecidos(d, true, false), "11111101111100111100000111111111"},
        {"KM8700R", CamposMedOferecidos(d, false, true), "11111111111110111111111111111111"},
        {"outro modelo", CamposMedOferecidos(d, false, false), "11111111111110111100000111111111"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DesmarcaNaoOferecidos(QString(32, u'1'), d, c.oferecidos), QString::fromLatin1(c.esperado))
            << c.nome;
}

namespace {
QString Marcas(std::initializer_list<int> itens)
{
    QString v(32, u'0');
    for (int i : itens)
        v[i - 1] = u'1';
    return v;
}
}  // namespace

TEST(EscolheRelatorioTeste, VarianteSegueOsBlocos)
{
    const QList<int> dem{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const QList<int> med{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    struct Caso {
        const char* nome;
        QString vsel;
        QList<int> lista;
        bool km7600;
        const char* esperado;
    } casos[] = {
        {"MED", Marcas({1, 2, 3, 4, 5, 6, 7, 8}), med, false, "MED2"},
        {"MED", Marcas({1, 2, 3, 4, 5, 6, 7, 8, 9}), med, false, "MED1"},
        {"MED1", Marcas({1}), med, true, "MED2"},
        {"MED", Marcas({1, 2, 3, 4, 5, 6, 7, 10}), med, true, "MED2"},  // only the demand loads count twice
        {"DEMANDA", Marcas({1, 2, 3, 4, 5, 6, 7, 8}), dem, false, "DEMANDA2"},
        {"DEMANDA", Marcas({1, 2, 3, 4, 5, 6, 7, 8, 9}), dem, false, "DEMANDA1"},
        {"DEMANDA", Marcas({1, 2, 3, 4, 5, 6, 7, 10}), dem, true, "DEMANDA1"},   // loads: two blocks
        {"DEMANDA", Marcas({1, 2, 3, 4, 5, 6, 7, 10}), dem, false, "DEMANDA2"},
        {"DEMANDA2", Marcas({1, 2, 3, 4, 5, 6, 7, 8}), dem, true, "DEMANDA2"},
        {"OCORRE", Marcas({1, 2, 3, 4, 5, 6, 7, 8, 9}), med, false, "OCORRE"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(EscolheRelatorio(QString::fromLatin1(c.nome), c.vsel, c.lista, c.km7600), QString::fromLatin1(c.esperado))
            << c.nome << " " << c.vsel.toStdString();
}

TEST(EscolheRelatorioTeste, CargasContamDoisNoLimiteDeDoze)
{
    QList<ItemCampo> doze;
    for (int i = 1; i <= 12; ++i)
        doze << ItemCampo{i, true};
    EXPECT_EQ(ContaBlocos(doze, true, false), 12);
    EXPECT_EQ(ContaBlocos(doze, true, true), 13);  // a thirteenth block would have no columns
    EXPECT_EQ(ContaBlocos(doze, false, true), 12);
}
