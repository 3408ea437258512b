// The range check on a real database: each failed check stops the run with its own
// message, whatever a later check finds; the data sets carry their values bound.
#include "BancoTeste.h"
#include "FaixaRelatorio.h"

#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

class FaixaTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA,LOCALIZACAO,DESC_ED1) "
                                              "VALUES (7,'KM7600C','00123','S',1,4,0,'Sala ''A''','Água')")));
        modGeral::vgCodEquip = 0;
    }
    static EntradaFaixa Boa()
    {
        EntradaFaixa e;
        e.clienteEscolhido = true;
        e.clienteTexto = QStringLiteral("001 - O'Brien");
        e.coletaEscolhida = true;
        e.coletaTexto = QStringLiteral("Galpão 3       01/03/2024 00:00:00 31/03/2024 23:59:59");
        e.dataIni = QStringLiteral("01/03/2024");
        e.dataFim = QStringLiteral("31/03/2024");
        e.horaIni = QStringLiteral("00:00:00");
        e.horaFim = QStringLiteral("23:59:59");
        e.equipEscolhido = true;
        e.ref = QStringLiteral("KM7600C");
        e.serie = QStringLiteral("00123");
        e.instalaEscolhida = true;
        e.codInstala = 2;
        return e;
    }
};

TEST_F(FaixaTeste, CadaFalhaParaComSuaMensagem)
{
    struct Caso {
        const char* nome;
        bool cliente, inst;
        std::function<void(EntradaFaixa&)> muda;
        int mensagem;  // 0: passes
    } casos[] = {
        {"tudo certo", true, false, [](EntradaFaixa&) {}, 0},
        {"sem cliente", true, false, [](EntradaFaixa& e) { e.clienteEscolhido = false; }, 690},
        {"sem coleta", true, false, [](EntradaFaixa& e) { e.coletaEscolhida = false; }, 691},
        {"fim antes do início", false, false, [](EntradaFaixa& e) { e.dataFim = QStringLiteral("01/02/2024"); }, 692},
        {"hora vazia", false, false, [](EntradaFaixa& e) { e.horaFim.clear(); }, 693},
        {"sem instalação", false, true, [](EntradaFaixa& e) { e.instalaEscolhida = false; }, 694},
        {"sem equipamento", false, false, [](EntradaFaixa& e) { e.equipEscolhido = false; }, 5465},
        // an earlier failure is not overridden by later checks that pass
        {"cliente falha, datas boas", true, true, [](EntradaFaixa& e) { e.clienteEscolhido = false; }, 690},
        {"datas falham, instalação boa", false, true, [](EntradaFaixa& e) { e.dataIni = QStringLiteral("xx"); }, 692},
    };
    for (const auto& c : casos) {
        dialogos->limpa();
        EstadoRelatorio r;
        r.vgNomeRel = QStringLiteral("MED");
        r.vgPedeData = r.vgPedeHora = r.vgPedeEquip = true;
        r.vgPedeCliente = r.bTemCliente = c.cliente;
        r.vgPedeInst = c.inst;
        EntradaFaixa e = Boa();
        c.muda(e);
        const bool ok = VerFaixa(r, e, *dialogos);
        EXPECT_EQ(ok, c.mensagem == 0) << c.nome;
        if (c.mensagem == 0) {
            EXPECT_TRUE(dialogos->mostradas().isEmpty()) << c.nome;
            continue;
        }
        ASSERT_EQ(dialogos->mostradas().size(), 1) << c.nome;
        EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(c.mensagem)) << c.nome;
        EXPECT_EQ(dialogos->mostradas()[0].titulo, TextoRes(5725)) << c.nome;
    }
}

TEST_F(FaixaTeste, SemHorasCobreDiasInteirosEConsultasComValores)
{
    EstadoRelatorio r;
    r.vgNomeRel = QStringLiteral("OCORRE");
    r.vgPedeData = r.vgPedeEquip = true;
    ASSERT_TRUE(VerFaixa(r, Boa(), *dialogos));
    EXPECT_EQ(modGeral::vgCodEquip, 7);
    EXPECT_EQ(r.vgDataIni, QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0)));
    EXPECT_EQ(r.vgDataFim, QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
    ASSERT_EQ(r.vgSql.size(), 2);
    EXPECT_EQ(r.vgSql[0].sql, QStringLiteral("SELECT * FROM TABOCORRE ORDER BY CODIGO"));
    EXPECT_EQ(r.vgSql[1].valores, (QVariantList{7, r.vgDataIni, r.vgDataFim}));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.prepare(r.vgSql[1].sql)) << q.lastError().text().toStdString();
    for (const auto& v : r.vgSql[1].valores)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_EQ(r.vgLocalizacao, QStringLiteral("Sala 'A'"));
    EXPECT_EQ(r.vgDescED[1], QStringLiteral("(ED1) Água"));
    EXPECT_EQ(r.vgDescED[2], QStringLiteral("ED2"));
}

TEST_F(FaixaTeste, SelecaoDoClienteTipada)
{
    EstadoRelatorio r;
    r.vgNomeRel = QStringLiteral("MED");
    r.vgPedeData = r.vgPedeHora = r.vgPedeEquip = r.vgPedeCliente = r.bTemCliente = true;
    ASSERT_TRUE(VerFaixa(r, Boa(), *dialogos));
    ASSERT_TRUE(r.vgSelecao.has_value());
    EXPECT_EQ(r.vgSelecao->codEquip, 7);
    EXPECT_EQ(r.vgSelecao->cliente, std::optional<QString>(QStringLiteral("001")));
    EXPECT_EQ(r.vgLocalColeta, QStringLiteral("Galpão 3"));
    r.bTemCliente = r.vgPedeCliente = false;
    ASSERT_TRUE(VerFaixa(r, Boa(), *dialogos));
    EXPECT_FALSE(r.vgSelecao->cliente.has_value());
}

TEST_F(FaixaTeste, TextoDaFaixa)
{
    struct Caso {
        bool data, hora, equip;
        std::function<void(EntradaFaixa&)> muda;
        const char* esperado;
    } casos[] = {
        {true, false, true, [](EntradaFaixa&) {}, "Período:01/03/2024 a 31/03/2024 > Equip.:00123-KM7600C"},
        {true, true, true, [](EntradaFaixa&) {},
         "Período:01/03/2024 (00:00:00) a 31/03/2024 (23:59:59) > Equip.:00123-KM7600C"},
        {true, true, true, [](EntradaFaixa& e) { e.horaFim.clear(); },
         "Período:01/03/2024 a 31/03/2024 > Equip.:00123-KM7600C"},
    };
    for (const auto& c : casos) {
        EstadoRelatorio r;
        r.vgPedeData = c.data;
        r.vgPedeHora = c.hora;
        r.vgPedeEquip = c.equip;
        EntradaFaixa e = Boa();
        c.muda(e);
        MontaTextoFaixa(r, e);
        EXPECT_EQ(modGeral::vgTextoFaixa.trimmed(), QString::fromUtf8(c.esperado));
    }
}

}  // namespace

namespace {

TEST_F(FaixaTeste, EstatisticasComDezenovePosicoes)
{
    modGeral::vgRefSel = QStringLiteral("KM7600C");
    modGeral::vgSerieSel = QStringLiteral("00123");
    QList<bool> marcas(19, false);
    marcas[17] = true;  // item 18
    MarcaEstatisticas(marcas, *dialogos);
    EXPECT_EQ(modEquipamento::vgVEstat, QString(17, u'0') + QStringLiteral("10"));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT VESTAT FROM EQUIP WHERE CODIGO=7")) && q.next());
    EXPECT_EQ(q.value(0).toString(), modEquipamento::vgVEstat);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());

    MarcaEstatisticas(QList<bool>(19, false), *dialogos);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(5670));
    EXPECT_EQ(modEquipamento::vgVEstat, QString(19, u'0'));
}

// The confirmed range lands in the remembered one at the program's positions: the dates
// and times only when the report asks them, the harmonic option as "0" (voltage) or "1";
// what the report does not ask keeps the earlier report's.
TEST_F(FaixaTeste, FaixaGuardadaNasPosicoesDoPrograma)
{
    struct Caso {
        const char* nome;
        bool data, hora, inst, tensao;
        QStringList esperada;
    } casos[] = {
        {"tudo pedido", true, true, true, false,
         {"02/03/2024", "31/03/2024", "01:00:00", "23:00:00", "4", "0", "1", "001", "", "", "", "", "10,00", "1,05",
          "12,5"}},
        {"nada pedido", false, false, false, true,
         {"antes", "antes", "antes", "antes", "antes", "0", "0", "001", "antes", "antes", "antes", "antes", "10,00",
          "1,05", "12,5"}},
    };
    for (const Caso& c : casos) {
        EstadoRelatorio r;
        r.vgPedeData = c.data;
        r.vgPedeHora = c.hora;
        r.vgPedeInst = c.inst;
        r.tensao = c.tensao;
        r.vgTextoDataIni = QStringLiteral("02/03/2024");
        r.vgTextoDataFim = QStringLiteral("31/03/2024");
        r.vgTextoHoraIni = QStringLiteral("01:00:00");
        r.vgTextoHoraFim = QStringLiteral("23:00:00");
        r.vgCodInstala = 4;
        r.vgCliente = QStringLiteral("001");
        r.vgFatura = QStringLiteral("10,00");
        r.vgMultTap = QStringLiteral("1,05");
        r.vgPotInstalada = QStringLiteral("12,5");
        QStringList faixa(15, QStringLiteral("antes"));
        if (c.data)
            faixa = QStringList(8, QString());  // a short list grows to its fifteen positions
        GuardaFaixa(r, faixa);
        EXPECT_EQ(faixa, c.esperada) << c.nome;
    }
}

}  // namespace
