// The query windows' database side on a real embedded database: the default period of
// an equipment, and the deletes (whole result, a portable collection, selected rows),
// which touch the chosen equipment's rows and nothing else, all or none.
#include "BaseCadastroTeste.h"
#include "ConsultaRegistros.h"

#include "platform/Relogio.h"
#include "RelogioFixo.h"

#include <QSqlQuery>

namespace {

const QDateTime kAgora(QDate(2024, 1, 15), QTime(10, 0, 0));

QDateTime Dt(int dia, int h, int m = 0, int s = 0, int ms = 0) { return QDateTime(QDate(2024, 1, dia), QTime(h, m, s, ms)); }

class ConsultaRegistrosTeste : public BaseCadastroTeste {
protected:
    void SetUp() override
    {
        BaseCadastroTeste::SetUp();
        sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Alfa')"));
        sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('002','Beta')"));
        for (int c : {1, 2, 3})
            sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) VALUES (?,'KM1',?,'S',?,4,0)"),
                {c, QString::number(c), c});
    }
    // One register row of the table for the equipment at the instant.
    void linha(const TabelaConsulta& t, int cod, const QDateTime& data, const QString& cliente = QStringLiteral("000"),
               int porta = 1)
    {
        if (t.tabela == QLatin1String("MEDIDAS"))
            sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (?,?,?,'01',220)"),
                {cod, cliente, data});
        else if (t.tabela == QLatin1String("MED_CONSUMO"))
            sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (?,?,?,?)"),
                {cod, cliente, data, porta});
        else
            sql(QStringLiteral("INSERT INTO %1 (COD_EQUIP,CLIENTE,DATA) VALUES (?,?,?)").arg(t.tabela), {cod, cliente, data});
    }
    void ponteiros(int cod)
    {
        sql(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,GRAND_L,OCORRE_L,GRAND_P,OCORRE_P,GRAND_MDT,CH_L,CH_P,CH_MDT) "
                           "VALUES (?,5,6,7,8,?,9,10,?)"),
            {cod, Dt(1, 0), Dt(1, 0)});
    }
    qint64 linhas(const QString& tabela, int cod)
    {
        return conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=?").arg(tabela), {cod});
    }
    // The pointer columns of the equipment's REG_POS row as one text.
    QString estadoPonteiros(int cod)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT GRAND_L,OCORRE_L,GRAND_P,OCORRE_P,GRAND_MDT,CH_L,CH_P,CH_MDT FROM REG_POS "
                                 "WHERE COD_EQUIP=?"));
        q.addBindValue(cod);
        if (!q.exec() || !q.next())
            return QStringLiteral("?");
        QStringList l;
        for (int i = 0; i < 8; ++i)
            l << (q.value(i).isNull() ? QStringLiteral("N") : q.value(i).toString());
        return l.join(QLatin1Char(','));
    }
};

// ---------------------------------------------------------------- default period

TEST_F(ConsultaRegistrosTeste, PeriodoPadraoDoEquipamento)
{
    const struct {
        const char* nome;
        bool temLinha;
        QVariant min, max;
        QDateTime inicio, fim;
    } casos[] = {
        {"sem linha: hoje 00:00:00 ate agora", false, {}, {}, QDateTime(kAgora.date(), QTime(0, 0)), kAgora},
        {"limites nulos: agora e agora", true, {}, {}, kAgora, kAgora},
        {"so o inicio: o fim e o inicio", true, Dt(3, 8, 15), {}, Dt(3, 8, 15), Dt(3, 8, 15)},
        {"ambos", true, Dt(3, 8, 15, 20), Dt(9, 17, 0, 5), Dt(3, 8, 15, 20), Dt(9, 17, 0, 5)},
        {"fim com fracao arredonda para cima", true, Dt(3, 8), Dt(9, 17, 0, 5, 300), Dt(3, 8), Dt(9, 17, 0, 6)},
    };
    RelogioFixo relogio(kAgora);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sql(QStringLiteral("DELETE FROM REG_POS"));
        if (c.temLinha)
            sql(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,DATA_MIN,DATA_MAX) VALUES (1,?,?)"),
                {c.min.isNull() ? QVariant(QMetaType(QMetaType::QDateTime)) : c.min,
                 c.max.isNull() ? QVariant(QMetaType(QMetaType::QDateTime)) : c.max});
        const Periodo p = PeriodoDoEquipamento(db(), 1, relogio);
        EXPECT_EQ(p.inicio, c.inicio);
        EXPECT_EQ(p.fim, c.fim);
    }
    const Periodo vazio = PeriodoVazio(relogio);
    EXPECT_EQ(vazio.inicio, kAgora.addDays(1));
    EXPECT_EQ(vazio.fim, kAgora.addDays(1));
}

// ---------------------------------------------------------------- whole result

struct CasoTabela {
    const char* nome;
    const TabelaConsulta& (*tabela)();
};
const CasoTabela kTabelas[] = {
    {"MEDIDAS", TabelaMedidas}, {"CH", TabelaCH}, {"MOV_ED", TabelaMovED}, {"MED_CONSUMO", TabelaConsumo}};

class ExclusaoPorTabela : public ConsultaRegistrosTeste, public ::testing::WithParamInterface<CasoTabela> {};

TEST_P(ExclusaoPorTabela, ResultadoInteiroSoDoEquipamentoEscolhido)
{
    const TabelaConsulta& t = GetParam().tabela();
    // Two equipment share the period; equipment 1 also has a row after it.
    for (int cod : {1, 2}) {
        for (int h : {8, 9, 10})
            linha(t, cod, Dt(5, h));
        ponteiros(cod);
    }
    linha(t, 1, Dt(6, 8));
    const QString ponteiros2 = estadoPonteiros(2);
    const FiltroConsulta f = MontaFiltro(1, Dt(5, 0), Dt(5, 23, 59, 59));
    ASSERT_EQ(ExcluiResultado(db(), t, 1, f, 3, std::nullopt), ResultadoExclusao::Excluido);
    EXPECT_EQ(linhas(t.tabela, 1), 1);  // the row after the period stays
    EXPECT_EQ(linhas(t.tabela, 2), 3);
    EXPECT_EQ(estadoPonteiros(2), ponteiros2);
    if (t.tabela == QLatin1String("MEDIDAS"))
        EXPECT_EQ(estadoPonteiros(1), QStringLiteral("-1,-1,-1,-1,N,9,10,") + QVariant(Dt(1, 0)).toString());
    else if (t.tabela == QLatin1String("CH"))
        EXPECT_EQ(estadoPonteiros(1), QStringLiteral("5,6,7,8,") + QVariant(Dt(1, 0)).toString() + QStringLiteral(",-1,-1,N"));
    else
        EXPECT_EQ(estadoPonteiros(1), estadoPonteiros(2));
}

TEST_P(ExclusaoPorTabela, LinhaColetadaAposAConsultaNaoEExcluida)
{
    const TabelaConsulta& t = GetParam().tabela();
    for (int h : {8, 9})
        linha(t, 1, Dt(5, h));
    ponteiros(1);
    const QString antes = estadoPonteiros(1);
    const FiltroConsulta f = MontaFiltro(1, Dt(5, 0), Dt(5, 23, 59, 59));
    const qint64 confirmadas = conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(t.tabela, f.condicao), f.valores);
    ASSERT_EQ(confirmadas, 2);
    linha(t, 1, Dt(5, 10));  // collected while the user was answering
    EXPECT_EQ(ExcluiResultado(db(), t, 1, f, confirmadas, std::nullopt), ResultadoExclusao::Mudou);
    EXPECT_EQ(linhas(t.tabela, 1), 3);
    EXPECT_EQ(estadoPonteiros(1), antes);
}

TEST_P(ExclusaoPorTabela, LinhasSelecionadasPelaChave)
{
    const TabelaConsulta& t = GetParam().tabela();
    for (int cod : {1, 2})
        for (int h : {8, 9, 10})
            linha(t, cod, Dt(5, h));
    if (t.tabela == QLatin1String("MED_CONSUMO"))
        linha(t, 1, Dt(5, 9), QStringLiteral("000"), 2);  // another channel at the same instant
    auto chave = [&](int cod, const QDateTime& d) {
        QVariantList k{cod, d};
        if (t.chave.size() == 3)
            k << (t.tabela == QLatin1String("MEDIDAS") ? QVariant(QStringLiteral("01")) : QVariant(1));
        return k;
    };
    const qint64 antes1 = linhas(t.tabela, 1);
    ASSERT_EQ(ExcluiLinhas(db(), t, {chave(1, Dt(5, 10)), chave(1, Dt(5, 9))}), ResultadoExclusao::Excluido);
    EXPECT_EQ(linhas(t.tabela, 1), antes1 - 2);
    EXPECT_EQ(linhas(t.tabela, 2), 3);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=1 AND DATA=?").arg(t.tabela), {Dt(5, 8)}), 1);
    // One key whose row is already gone: none of the others goes either.
    EXPECT_EQ(ExcluiLinhas(db(), t, {chave(1, Dt(5, 8)), chave(1, Dt(5, 10))}), ResultadoExclusao::Mudou);
    EXPECT_EQ(linhas(t.tabela, 1), antes1 - 2);
}

INSTANTIATE_TEST_SUITE_P(Tabelas, ExclusaoPorTabela, ::testing::ValuesIn(kTabelas),
                         [](const ::testing::TestParamInfo<CasoTabela>& i) { return std::string(i.param.nome); });

// ---------------------------------------------------------------- portable collection

class ColetaPortatil : public ConsultaRegistrosTeste, public ::testing::WithParamInterface<CasoTabela> {
protected:
    void SetUp() override
    {
        ConsultaRegistrosTeste::SetUp();
        // Two collections of one client whose places share their first 14 characters,
        // with instants that are not whole seconds, and one of another client.
        coleta(QStringLiteral("001"), kLocal, Dt(10, 8, 0, 0, 250), Dt(10, 12, 0, 0, 750));
        coleta(QStringLiteral("001"), QStringLiteral("Subestação Norte 456"), Dt(11, 8), Dt(11, 12));
        coleta(QStringLiteral("002"), kLocal, Dt(12, 8), Dt(12, 12));
        for (int dia : {10, 11, 12})
            for (int h : {9, 10, 11})
                for (const TabelaConsulta* t : {&TabelaMedidas(), &TabelaCH()})
                    linha(*t, 3, Dt(dia, h), dia == 12 ? QStringLiteral("002") : QStringLiteral("001"));
        ponteiros(3);
    }
    void coleta(const QString& cliente, const QString& local, const QDateTime& ini, const QDateTime& fim)
    {
        sql(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2) VALUES (3,?,?,?,?)"),
            {cliente, local, ini, fim});
    }
    const QString kLocal = QStringLiteral("Subestação Norte 123");  // 20 characters
};

TEST_P(ColetaPortatil, ExcluiLinhasCompanheirasEAColetaPelaChave)
{
    const TabelaConsulta& t = GetParam().tabela();
    const QList<Coleta> coletas = ListaColetas(db(), 3, QStringLiteral("001"));
    ASSERT_EQ(coletas.size(), 2);
    const Coleta& c = coletas.first();
    EXPECT_EQ(c.local, kLocal);
    EXPECT_EQ(c.inicio, Dt(10, 8, 0, 0, 250));
    const FiltroConsulta f = MontaFiltro(3, c.inicio, c.fim);
    ASSERT_EQ(ExcluiResultado(db(), t, 3, f, 3, c), ResultadoExclusao::Excluido);
    for (const char* tabela : {"MEDIDAS", "CH"}) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=3 AND DATA<?").arg(QLatin1String(tabela)),
                        {Dt(11, 0)}),
                  0);
        EXPECT_EQ(linhas(QLatin1String(tabela), 3), 6);
    }
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM COLETAS WHERE COD_EQUIP=3")), 2);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM COLETAS WHERE DATA=?"), {c.inicio}), 0);
    const QList<Coleta> depois = ListaColetas(db(), 3, QStringLiteral("001"));
    ASSERT_EQ(depois.size(), 1);
    EXPECT_EQ(depois.first().local, QStringLiteral("Subestação Norte 456"));
}

TEST_P(ColetaPortatil, UmaFalhaNaoMudaNada)
{
    const TabelaConsulta& t = GetParam().tabela();
    const QList<Coleta> coletas = ListaColetas(db(), 3, QStringLiteral("001"));
    ASSERT_FALSE(coletas.isEmpty());
    const Coleta& c = coletas.first();
    const FiltroConsulta f = MontaFiltro(3, c.inicio, c.fim);
    sql(QStringLiteral("CREATE EXCEPTION E_FALHA_TESTE 'falha de teste'"));
    const struct {
        const char* onde;
        const char* gatilho;
    } falhas[] = {
        {"propria tabela", "CREATE TRIGGER T_FALHA FOR %1 BEFORE DELETE AS BEGIN EXCEPTION E_FALHA_TESTE; END"},
        {"ponteiros", "CREATE TRIGGER T_FALHA FOR REG_POS BEFORE UPDATE AS BEGIN EXCEPTION E_FALHA_TESTE; END"},
        {"companheira", "CREATE TRIGGER T_FALHA FOR %2 BEFORE DELETE AS BEGIN EXCEPTION E_FALHA_TESTE; END"},
        {"coleta", "CREATE TRIGGER T_FALHA FOR COLETAS BEFORE DELETE AS BEGIN EXCEPTION E_FALHA_TESTE; END"},
    };
    const QString ponteirosAntes = estadoPonteiros(3);
    for (const auto& falha : falhas) {
        SCOPED_TRACE(falha.onde);
        sql(QString::fromLatin1(falha.gatilho)
                .replace(QStringLiteral("%1"), t.tabela)
                .replace(QStringLiteral("%2"), t.companheira));
        QSqlError erro;
        EXPECT_EQ(ExcluiResultado(db(), t, 3, f, 3, c, &erro), ResultadoExclusao::Falhou);
        EXPECT_TRUE(erro.isValid());
        EXPECT_EQ(linhas(QStringLiteral("MEDIDAS"), 3), 9);
        EXPECT_EQ(linhas(QStringLiteral("CH"), 3), 9);
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM COLETAS WHERE COD_EQUIP=3")), 3);
        EXPECT_EQ(estadoPonteiros(3), ponteirosAntes);
        sql(QStringLiteral("DROP TRIGGER T_FALHA"));
    }
}

INSTANTIATE_TEST_SUITE_P(Tabelas, ColetaPortatil, ::testing::Values(kTabelas[0], kTabelas[1]),
                         [](const ::testing::TestParamInfo<CasoTabela>& i) { return std::string(i.param.nome); });

}  // namespace
