// The programming window's database side on a real embedded Firebird database.
#include "BancoPrograma.h"
#include "ModelosEquipamento.h"
#include "BancoTeste.h"
#include "Programa.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Programacao;

namespace {

// Runs the programming window's database functions against a real database and compares their
// answers with rows the tests inserted themselves. The fixture's helpers insert rows with bound
// values, then each test calls the function under test on the same connection. Tests of
// whole-table answers empty EQUIP first, because rows already there would change the result. A
// test that adds models to DET_EQUIP with plain SQL calls Modelos::Releia before using them. The
// identification test alone needs no database.
class BancoPrograma : public TesteComBanco
{
protected:
    // Values bind by position, so their order must match the question marks. A failed ASSERT
    // leaves only this helper: the test is marked failed, but its caller carries on with the next
    // statement.
    void Executa(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    void Ponteira(const char* ref, const char* versao, const char* nome, int corrente, int multi)
    {
        Executa("INSERT INTO PONTEIRAS (REF, VERSAO, PONTEIRA, CORRENTE, MULTI) VALUES (?, ?, ?, ?, ?)",
                {QString::fromLatin1(ref), QString::fromLatin1(versao), QString::fromLatin1(nome), corrente, multi});
    }
    // Leaving out ip and porta binds invalid QVariants, which are stored as NULL, as suits a
    // serial equipment.
    void Equip(int codigo, const char* ref, const char* serie, const char* meio, int ender, const QVariant& ip = {},
               const QVariant& porta = {})
    {
        Executa("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO, IP, PORTA) VALUES (?, ?, ?, ?, ?, 'M', ?, ?)",
                {codigo, QString::fromLatin1(ref), QString::fromLatin1(serie), QString::fromLatin1(meio), ender, ip,
                 porta});
    }
};

// The rows wanted are those of the highest VERSAO not above the device's, for that REF alone. The
// KM8330R row at 99.00 would win the empty-version case if REF were not filtered.
TEST_F(BancoPrograma, PonteirasDaVersaoDoEquipamento)
{
    ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
    Ponteira("KM8700R", "3.00", "PA", 20, 1);
    Ponteira("KM8700R", "9.00", "PB", 200, 10);
    Ponteira("KM8700R", "10.00", "PC", 3000, 100);
    Ponteira("KM8700R", "10.00", "PD", 600, 30);
    Ponteira("KM8330R", "99.00", "PX", 5, 1);
    // Comparing versions as text would fail two of these cases: "10.00" sorts before "2.00", so
    // 2.00 would find PC and PD instead of nothing, and the newest of all would be 9.00 instead of
    // 10.00.
    const struct {
        const char* versao;
        QStringList nomes;
    } casos[] = {
        {"", {"PC", "PD"}},        // newest of all before identification
        {"10.00", {"PC", "PD"}},
        {"9.50", {"PB"}},           // numeric: 10.00 is above 9.50
        {"3.00", {"PA"}},
        {"2.00", {}},
    };
    for (const auto& c : casos) {
        const Ponteiras p = CarregaPonteiras(banco->db(), "KM8700R", QLatin1String(c.versao));
        QStringList nomes;
        // The name is padded with spaces and the current follows it, so nine characters hold the
        // name without the current.
        for (const QString& t : p.textos)
            nomes << t.left(9).trimmed();
        EXPECT_EQ(nomes, c.nomes) << c.versao;
        // The two lists run in parallel: multi at an index belongs to the text at that index.
        EXPECT_EQ(p.multi.size(), p.textos.size());
    }
    const Ponteiras p = CarregaPonteiras(banco->db(), "KM8700R", "9.00");
    ASSERT_EQ(p.textos.size(), 1);
    EXPECT_EQ(p.textos.first(), "PB         200A");
    EXPECT_EQ(p.multi.first(), 10);
    // Texts from the device are values, never SQL.
    EXPECT_TRUE(CarregaPonteiras(banco->db(), "X' OR '1'='1", "").textos.isEmpty());
    // The REF exists here, so an unreadable version must give nothing, not fall back to the newest
    // as an empty one does.
    EXPECT_TRUE(CarregaPonteiras(banco->db(), "KM8700R", "1' OR '1'='1").textos.isEmpty());
}

TEST(Identificacao, TextosDoEquipamento)
{
    for (const char* t : {"KM7300C", "12.34/5", "A-1_2"})
        EXPECT_TRUE(IdentificacaoValida(QLatin1String(t))) << t;
    // "1234567890" has only accepted characters, so it is its length that gets it refused.
    for (const char* t : {"", "KM'7300C", "1234567890", "a b", "x;--"})
        EXPECT_FALSE(IdentificacaoValida(QLatin1String(t))) << t;
}

// Two rows must drop out: SEMDET has no DET_EQUIP row, and TIPO1 is of family 1. The rest sort by
// model and then serial, so code 3 (serial 10) comes before code 1 (serial 20).
TEST_F(BancoPrograma, ListaDeEquipamentos)
{
    ASSERT_TRUE(banco->ok());
    Executa("DELETE FROM EQUIP");
    Equip(1, "KM8700R", "20", "S", 1);
    Equip(2, "KM7300C", "9F", "S", 2);
    Equip(3, "KM8700R", "10", "S", 3);
    Equip(4, "SEMDET", "1", "S", 4);
    Executa("INSERT INTO DET_EQUIP (REF, TIPOEQUIP) VALUES ('TIPO1', 1)");
    Modelos::Releia(banco->db());
    Equip(5, "TIPO1", "1", "S", 5);
    const QList<EntradaEquip> l = ListaEquipamentos(banco->db());
    QStringList textos;
    for (const auto& e : l)
        textos << e.texto;
    EXPECT_EQ(textos, QStringList({"9F        -   KM7300C", "10        -   KM8700R", "20        -   KM8700R"}));
}

// On a database the program created, with an equipment of every model the catalogue
// knows and of models added to the model table (each family, and none), the list is the
// catalogue's answer: the equipment the model table's own statement gave (a row of the
// model, its family not 1), in the same order; none of a model without a row.
TEST_F(BancoPrograma, ListaDeEquipamentosEARespostaDoCatalogo)
{
    ASSERT_TRUE(banco->ok());
    Executa("DELETE FROM EQUIP");
    Executa("INSERT INTO DET_EQUIP (REF, TIPOEQUIP) VALUES ('KMNOVO2', 2)");
    Executa("INSERT INTO DET_EQUIP (REF, TIPOEQUIP) VALUES ('KMNOVO1', 1)");
    // No TIPOEQUIP is given, which covers the model without a family.
    Executa("INSERT INTO DET_EQUIP (REF) VALUES ('KMNOVO')");
    Modelos::Releia(banco->db());
    QStringList modelos = Modelos::DoBanco(banco->db())->codigos();
    ASSERT_TRUE(modelos.contains("KMNOVO2"));
    // Added after the catalogue's codes were read, so it gets equipment below but has no model
    // row.
    modelos << "SEMMODELO";
    int codigo = 0;
    for (const QString& m : modelos) {
        // two of each, the later code first in the order
        Executa("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO) VALUES (?, ?, '2', 'S', 1, 'M')",
                {++codigo, m});
        Executa("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO) VALUES (?, ?, '1', 'S', 1, 'M')",
                {++codigo, m});
    }
    QStringList esperados;
    QSqlQuery q(banco->db());
    // IS DISTINCT FROM keeps a model whose TIPOEQUIP is NULL; a plain <> 1 would evaluate to NULL
    // and drop it.
    ASSERT_TRUE(q.exec("SELECT E.CODIGO FROM EQUIP E JOIN DET_EQUIP D ON D.REF = E.REF "
                       "WHERE D.TIPOEQUIP IS DISTINCT FROM 1 ORDER BY E.REF, E.SERIE"));
    while (q.next())
        esperados << q.value(0).toString();
    QStringList lista, refs;
    for (const EntradaEquip& e : ListaEquipamentos(banco->db())) {
        lista << QString::number(e.codigo);
        refs << e.ref;
    }
    EXPECT_EQ(lista, esperados);
    EXPECT_TRUE(refs.contains("KMNOVO2"));
    EXPECT_TRUE(refs.contains("KMNOVO"));
    EXPECT_FALSE(refs.contains("KMNOVO1"));
    EXPECT_FALSE(refs.contains("SEMMODELO"));
    // Two rows were inserted per model, so a list of that full size would mean nothing was
    // filtered out.
    EXPECT_LT(lista.size(), 2 * modelos.size());
}

TEST_F(BancoPrograma, SelecaoTrazOLinkEOModelo)
{
    ASSERT_TRUE(banco->ok());
    Executa("DELETE FROM EQUIP");
    // The doubled quote is SQL escaping for KMT'1. The model must be found although its REF
    // contains a quote.
    Executa("INSERT INTO DET_EQUIP (REF, TIPOEQUIP, RELOGIO, SAIDAS, ALARMESP, PORTATIL, VELOC) VALUES ('KMT''1', 3, 1, 6, 1, 0, 3)");
    Modelos::Releia(banco->db());
    Equip(1, "KMT'1", "77", "T", 9, "127.0.0.1", 1502);
    Equip(2, "SEMDET", "5", "S", 4);
    const auto a = LeSelecaoEquip(banco->db(), 1);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->ref, "KMT'1");
    EXPECT_EQ(a->serie, "77");
    EXPECT_EQ(a->meio, "T");
    EXPECT_EQ(a->ip, "127.0.0.1");
    EXPECT_EQ(a->ender, 9);
    EXPECT_EQ(a->porta, 1502);
    EXPECT_EQ(a->tipoEquip, 3);
    EXPECT_EQ(a->saidas, 6);
    EXPECT_TRUE(a->relogio);
    EXPECT_TRUE(a->alarmesp);
    EXPECT_FALSE(a->portatil);
    // VELOC of the model gives 3 while TAXA is unset; once TAXA is 5 below, the equipment's own
    // value wins.
    EXPECT_EQ(a->velocidade, 3) << "the model's rate while the equipment has none";
    Executa("UPDATE EQUIP SET TAXA = 5, LOCALIZACAO = 'Subestação 2' WHERE CODIGO = 1");
    const auto a2 = LeSelecaoEquip(banco->db(), 1);
    ASSERT_TRUE(a2.has_value());
    EXPECT_EQ(a2->velocidade, 5);
    EXPECT_EQ(a2->localizacao, "Subestação 2");
    const auto b = LeSelecaoEquip(banco->db(), 2);
    ASSERT_TRUE(b.has_value()) << "a model missing from the catalogue still reaches the link";
    EXPECT_EQ(b->ender, 4);
    EXPECT_FALSE(b->relogio);
    EXPECT_FALSE(LeSelecaoEquip(banco->db(), 99).has_value());
    // an equipment whose address was never stored has none
    Executa("UPDATE EQUIP SET ENDER = NULL WHERE CODIGO = 2");
    const auto c = LeSelecaoEquip(banco->db(), 2);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->ender, 0);
}

// Serial equipment 1 and 2 share one bus, while 3 and 5 share another through equal IP and port.
// Equipment 4 differs from those by IP alone.
TEST_F(BancoPrograma, EnderecoEmUsoSoNoMesmoBarramento)
{
    ASSERT_TRUE(banco->ok());
    Executa("DELETE FROM EQUIP");
    Equip(1, "KM8700R", "A", "S", 1);
    Equip(2, "KM8700R", "B", "S", 5);
    Equip(3, "KM8700R", "C", "T", 1, "10.0.0.1", 502);
    Equip(4, "KM8700R", "D", "T", 7, "10.0.0.2", 502);
    Equip(5, "KM8700R", "E", "T", 9, "10.0.0.1", 502);
    EXPECT_TRUE(EnderecoEmUso(banco->db(), 1, 5)) << "another serial equipment has 5";
    EXPECT_FALSE(EnderecoEmUso(banco->db(), 1, 7)) << "7 is on another bus";
    // Equipment 3 also has address 1, but over TCP, so neither it nor the equipment's own row
    // counts.
    EXPECT_FALSE(EnderecoEmUso(banco->db(), 1, 1)) << "its own address";
    EXPECT_TRUE(EnderecoEmUso(banco->db(), 3, 9)) << "same IP and port";
    EXPECT_FALSE(EnderecoEmUso(banco->db(), 3, 7)) << "another IP";
    EXPECT_FALSE(EnderecoEmUso(banco->db(), 3, 5)) << "a serial one is another bus";

    ASSERT_TRUE(GravaEndereco(banco->db(), 1, 7));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT ENDER FROM EQUIP WHERE CODIGO = 1") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
}

TEST_F(BancoPrograma, ProgramaGravadoInteiroComAcentos)
{
    ASSERT_TRUE(banco->ok());
    Executa("DELETE FROM EQUIP");
    Equip(1, "KM8700R", "A", "S", 1);
    ValoresForma v = ValoresForma::Vazia();
    // Six characters in every numeric field make the text long, so a column or buffer that cuts it
    // short shows up.
    for (auto it = v.upd1.begin(); it != v.upd1.end(); ++it)
        it.value() = -30000;
    for (auto it = v.txbox.begin(); it != v.txbox.end(); ++it)
        it.value() = QStringLiteral("Aç=|%;");
    CompletaCargas(v.cargas, 16);
    // The time is taken once, while building the text; both sides of the later comparison use that
    // same text.
    const QString texto = MontaTextoPrograma(ItensPrograma(v, false, QDateTime::currentDateTime()));
    ASSERT_TRUE(GravaProgramaGravado(banco->db(), 1, texto)) << texto.size() << " characters";
    // A missing program becomes an empty string, so the comparison fails instead of reading an
    // empty optional.
    EXPECT_EQ(LeProgramaGravado(banco->db(), 1).value_or(QString()), texto);
    EXPECT_FALSE(LeProgramaGravado(banco->db(), 99).has_value());
}

}  // namespace
