#include "BancoTeste.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Vazao.h"

#include <QSqlQuery>
#include <array>
#include <optional>
#include <vector>

namespace {

using Vazoes = std::array<std::optional<double>, 4>;
constexpr std::nullopt_t N = std::nullopt;
const Vazoes kNulas = {N, N, N, N};
const Vazoes kZero = {0.0, 0.0, 0.0, 0.0};

struct Leitura {
    const char* hora;  // "hh:mm" on 15/06/2024; "-hh:mm" on the day before
    std::array<double, 4> volume;
    Vazoes vazao = kNulas;  // stored before the computation (Null when unset)
    const char* cliente = "001";
};

struct CasoVazao {
    const char* nome;
    std::vector<Leitura> leituras;
    std::vector<Vazoes> esperado;  // flows of every reading afterwards, in order
    bool soComCliente = false;
};

QDateTime Instante(const char* hora)
{
    QString h = QString::fromLatin1(hora);
    QDate dia(2024, 6, 15);
    if (h.startsWith(u'-')) {
        dia = dia.addDays(-1);
        h.remove(0, 1);
    }
    return QDateTime(dia, QTime::fromString(h, QStringLiteral("hh:mm")));
}

std::array<double, 4> V(double v) { return {v, v, v, v}; }
Vazoes F(double f) { return {f, f, f, f}; }

class VazaoTeste : public TesteComBanco
{
protected:
    void Grava(qint32 equip, const Leitura& l)
    {
        QVariantList p{equip, QString::fromLatin1(l.cliente), Instante(l.hora)};
        for (int k = 0; k < 4; ++k) {
            p << l.volume[k];
            p << (l.vazao[k] ? QVariant(*l.vazao[k]) : QVariant(QMetaType(QMetaType::Double)));
        }
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VAZAO_1,VOLUME_2,"
                                              "VAZAO_2,VOLUME_3,VAZAO_3,VOLUME_4,VAZAO_4) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                               p));
    }
    std::vector<Vazoes> Le(qint32 equip)
    {
        std::vector<Vazoes> r;
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT VAZAO_1,VAZAO_2,VAZAO_3,VAZAO_4 FROM MOV_ED WHERE COD_EQUIP=? ORDER BY DATA"));
        q.addBindValue(equip);
        EXPECT_TRUE(q.exec());
        while (q.next()) {
            Vazoes v;
            for (int k = 0; k < 4; ++k)
                if (!q.value(k).isNull())
                    v[k] = q.value(k).toDouble();
            r.push_back(v);
        }
        return r;
    }
    static void Compara(const std::vector<Vazoes>& obtido, const std::vector<Vazoes>& esperado)
    {
        ASSERT_EQ(obtido.size(), esperado.size());
        for (size_t i = 0; i < obtido.size(); ++i)
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(testing::Message() << "reading " << i << ", input " << k + 1);
                ASSERT_EQ(obtido[i][k].has_value(), esperado[i][k].has_value());
                if (esperado[i][k]) {
                    EXPECT_NEAR(*obtido[i][k], *esperado[i][k], 1e-9);
                }
            }
    }
};

class VazaoCalculo : public VazaoTeste, public testing::WithParamInterface<CasoVazao>
{
};

TEST_P(VazaoCalculo, SoAsVazoesNulasSaoCalculadasEGravadas)
{
    const CasoVazao& c = GetParam();
    for (const Leitura& l : c.leituras)
        Grava(1, l);
    // another equipment's readings are neither computed nor used as references
    Grava(2, {"10:00", V(0)});
    Grava(2, {"10:30", V(100000)});

    ProcessaVazao(1, c.soComCliente);

    Compara(Le(1), c.esperado);
    Compara(Le(2), {kNulas, kNulas});
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
    // nothing is left to do for the pass that was asked for
    if (!c.soComCliente) {
        EXPECT_FALSE(PrecisaCalcVazao(1));
    }
}

// Flows are the volume's rise over the reference reading / 3600, rounded by the column
// to six decimals.
const CasoVazao kCasos[] = {
    {"Horario", {{"10:00", V(500)}, {"11:00", V(860)}}, {kZero, F(0.1)}},
    {"QuinzeMinutos", {{"10:00", V(500)}, {"10:15", V(590)}}, {kZero, F(0.025)}},
    {"ContadorVoltou", {{"10:00", V(500)}, {"11:00", V(400)}}, {kZero, kZero}},
    {"CadaEntradaPorSi",
     {{"10:00", {100, 200, 300, 400}}, {"11:00", {460, 200, 100, 3999.999}}},
     {kZero, {0.1, 0.0, 0.0, 1.0}}},
    {"ReferenciaGravadaDentroDeUmaHora",
     {{"10:58", V(1000), F(0.5)}, {"11:05", V(1042)}},
     {F(0.5), F(0.011667)}},
    {"ReferenciaDuasViradasDeHoraAntes",
     {{"09:59", V(1000), F(0.5)}, {"11:05", V(1042)}},
     {F(0.5), kZero}},
    {"LacunaDeDuasHoras", {{"10:00", V(500)}, {"12:30", V(900)}}, {kZero, kZero}},
    {"LacunaComAnteriorNaHoraAnterior", {{"10:00", V(500)}, {"11:30", V(860)}}, {kZero, F(0.1)}},
    {"VirandoODia", {{"-23:30", V(500)}, {"00:15", V(860)}}, {kZero, F(0.1)}},
    {"SoVazao3Nula",
     {{"10:00", V(100), F(0.2)}, {"11:00", V(460), {9.0, 9.0, N, 9.0}}},
     {F(0.2), {9.0, 9.0, 0.1, 9.0}}},
    {"VazaoDoAparelhoFica",
     {{"10:00", V(100), F(0.2)}, {"11:00", V(460), {5.0, N, N, N}}},
     {F(0.2), {5.0, 0.1, 0.1, 0.1}}},
    {"ComecaNaPrimeiraNula",
     {{"10:00", V(100), F(0.2)}, {"11:00", V(460), F(7.0)}, {"12:00", V(820)}, {"13:00", V(1000), F(3.0)},
      {"13:30", V(1360)}},
     {F(0.2), F(7.0), F(0.1), F(3.0), F(0.1)}},
    {"SoComClientePulaLeiturasSemCliente",
     {{"10:00", V(500), F(0.2)}, {"10:30", V(700), kNulas, ""}, {"11:00", V(860)}},
     {F(0.2), kNulas, F(0.1)},
     true},
    {"SoComClienteReferenciaSemClienteNaHoraAnterior",
     {{"09:00", V(100), F(0.2)}, {"10:50", V(500), F(0.3), ""}, {"11:10", V(860)}},
     {F(0.2), F(0.3), F(0.1)},
     true},
    {"SemLeituras", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Tabela, VazaoCalculo, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<CasoVazao>& i) { return std::string(i.param.nome); });

struct CasoPrecisa {
    const char* nome;
    Vazoes vazao;
    qint32 equip;  // the reading's equipment; the test asks for equipment 1
    bool esperado;
};

class VazaoPrecisa : public VazaoTeste, public testing::WithParamInterface<CasoPrecisa>
{
};

TEST_P(VazaoPrecisa, QualquerDasQuatroVazoesNula)
{
    const CasoPrecisa& c = GetParam();
    Grava(1, {"09:00", V(1), F(0.1)});
    Grava(c.equip, {"10:00", V(2), c.vazao});
    EXPECT_EQ(PrecisaCalcVazao(1), c.esperado);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

const CasoPrecisa kPrecisa[] = {
    {"TodasGravadas", F(0.1), 1, false},
    {"Vazao1Nula", {N, 0.1, 0.1, 0.1}, 1, true},
    {"Vazao2Nula", {0.1, N, 0.1, 0.1}, 1, true},
    {"Vazao3Nula", {0.1, 0.1, N, 0.1}, 1, true},
    {"SoVazao4Nula", {0.1, 0.1, 0.1, N}, 1, true},
    {"NulaEmOutroEquipamento", kNulas, 2, false},
};

INSTANTIATE_TEST_SUITE_P(Tabela, VazaoPrecisa, testing::ValuesIn(kPrecisa),
                         [](const testing::TestParamInfo<CasoPrecisa>& i) { return std::string(i.param.nome); });

// Answers the error report; on its first question it can take the fault away first.
class DialogosQueConsertam : public DialogosRoteiro
{
public:
    explicit DialogosQueConsertam(QSqlDatabase db) : DialogosRoteiro(true), db_(db) {}
    Resposta mostra(const Mensagem& m) override
    {
        // the report is asked with no transaction left open on the connection
        if (db_.transaction())
            db_.rollback();
        else
            emTransacao = true;
        if (conserta && mostradas().isEmpty()) {
            EXPECT_TRUE(ExecutaSQL(db_, QStringLiteral("DELETE FROM FALHA_VAZAO")));
        }
        return DialogosRoteiro::mostra(m);
    }
    bool conserta = false;
    bool emTransacao = false;

private:
    QSqlDatabase db_;
};

struct CasoFalha {
    const char* nome;
    std::vector<Dialogos::Resposta> respostas;
    bool conserta;  // the fault is gone before the first answer
    std::vector<Vazoes> esperado;
    int relatos;
};

class VazaoFalha : public VazaoTeste, public testing::WithParamInterface<CasoFalha>
{
};

TEST_P(VazaoFalha, FalhaDesfazTudo)
{
    const CasoFalha& c = GetParam();
    QSqlDatabase db = banco->db();
    // a fault of the engine on the third reading's write, while FALHA_VAZAO has a row
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE FALHA_VAZAO (X INTEGER)")));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE EXCEPTION E_FALHA_VAZAO 'falha injetada'")));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TRIGGER T_FALHA_VAZAO FOR MOV_ED BEFORE UPDATE AS BEGIN "
                                              "IF (NEW.DATA = '2024-06-15 12:00:00' AND EXISTS "
                                              "(SELECT 1 FROM FALHA_VAZAO)) THEN EXCEPTION E_FALHA_VAZAO; END")));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO FALHA_VAZAO VALUES (1)")));
    for (const char* h : {"10:00", "11:00", "12:00", "13:00"})
        Grava(1, {h, V(QTime::fromString(QLatin1String(h), QStringLiteral("hh:mm")).hour() * 360.0)});

    dialogos.reset();
    DialogosQueConsertam respostas(db);
    respostas.conserta = c.conserta;
    for (auto r : c.respostas)
        respostas.responde(r);

    ProcessaVazao(1, false);

    Compara(Le(1), c.esperado);
    ASSERT_EQ(respostas.mostradas().size(), c.relatos);
    for (const auto& m : respostas.mostradas())
        EXPECT_TRUE(m.texto.contains(QLatin1String("modRelat, ProcessaVazao"))) << m.texto.toStdString();
    EXPECT_FALSE(respostas.emTransacao);
    // the connection is left without a transaction
    ASSERT_TRUE(db.transaction());
    db.rollback();
}

const CasoFalha kFalhas[] = {
    {"Abortar", {Dialogos::Abortar}, false, {kNulas, kNulas, kNulas, kNulas}, 1},
    {"Ignorar", {Dialogos::Ignorar}, false, {kNulas, kNulas, kNulas, kNulas}, 1},
    {"RepetirAindaFalha", {Dialogos::Repetir, Dialogos::Abortar}, false, {kNulas, kNulas, kNulas, kNulas}, 2},
    {"RepetirDepoisDeConsertado", {Dialogos::Repetir}, true, {kZero, F(0.1), F(0.1), F(0.1)}, 1},
};

INSTANTIATE_TEST_SUITE_P(Tabela, VazaoFalha, testing::ValuesIn(kFalhas),
                         [](const testing::TestParamInfo<CasoFalha>& i) { return std::string(i.param.nome); });

struct CasoFronteira {
    const char* a;
    const char* b;
    qint64 horas, minutos;
};

class VazaoFronteiras : public testing::TestWithParam<CasoFronteira>
{
};

TEST_P(VazaoFronteiras, ContaViradasDoRelogio)
{
    const CasoFronteira& c = GetParam();
    const QDateTime a = QDateTime::fromString(QLatin1String(c.a), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDateTime b = QDateTime::fromString(QLatin1String(c.b), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    EXPECT_EQ(HorasEntre(a, b), c.horas);
    EXPECT_EQ(MinutosEntre(a, b), c.minutos);
}

INSTANTIATE_TEST_SUITE_P(Tabela, VazaoFronteiras,
                         testing::Values(CasoFronteira{"2024-06-15 10:58:00", "2024-06-15 11:05:00", 1, 7},
                                         CasoFronteira{"2024-06-15 09:59:59", "2024-06-15 11:05:00", 2, 66},
                                         CasoFronteira{"2024-06-15 10:00:59", "2024-06-15 11:00:00", 1, 60},
                                         CasoFronteira{"2024-06-14 23:59:00", "2024-06-15 00:00:01", 1, 1},
                                         // a clock change in between counts no extra hour
                                         CasoFronteira{"2024-10-27 01:30:00", "2024-10-27 03:10:00", 2, 100}));

}  // namespace
