#include "BancoTeste.h"
#include "Dialeto.h"
#include "Empresa.h"
#include "Globais.h"

#include <QSqlQuery>

using TesteEmpresa = TesteComBanco;

TEST_F(TesteEmpresa, TabelaVaziaGanhaALinhaPadrao)
{
    modGeral::vgCnpj = QStringLiteral("antigo");
    CarregaEmpresa();
    EXPECT_EQ(modGeral::vgEmpresa, QStringLiteral("Kestrom Sistemas Eletrônicos"));
    EXPECT_EQ(modGeral::vgCnpj, QString());  // Null gives an empty text
    CarregaEmpresa();
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM CNF_EMP")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(TesteEmpresa, GravaELeOsOitoCampos)
{
    using namespace modGeral;
    vgEmpresa = QStringLiteral("Água & Luz 'Ltda'");
    vgCnpj = QStringLiteral("12.345.678/0001-90");
    vgInscEst = QStringLiteral("123");
    vgEndereco = QStringLiteral("Rua A, 1");
    vgCep = QStringLiteral("01234-567");
    vgCidade = QStringLiteral("São Paulo");
    vgUF = QStringLiteral("SP");
    vgFone = QStringLiteral("(11) 5555-0000");
    GravaEmpresa();
    GravaEmpresa();
    const QStringList antes = {vgEmpresa, vgCnpj, vgInscEst, vgEndereco, vgCep, vgCidade, vgUF, vgFone};
    for (QString* g : {&vgEmpresa, &vgCnpj, &vgInscEst, &vgEndereco, &vgCep, &vgCidade, &vgUF, &vgFone})
        g->clear();
    CarregaEmpresa();
    EXPECT_EQ((QStringList{vgEmpresa, vgCnpj, vgInscEst, vgEndereco, vgCep, vgCidade, vgUF, vgFone}), antes);
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM CNF_EMP")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// A database holding two company rows (left by an old import): the row written is the
// row read back, and the other row is left as it was.
TEST_F(TesteEmpresa, DuasLinhasGravaELeAMesma)
{
    using namespace modGeral;
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO CNF_EMP (EMPRESA, CNPJ) VALUES ('Primeira', '1')")));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO CNF_EMP (EMPRESA, CNPJ) VALUES ('Segunda', '2')")));
    // a long value moves the first row's data elsewhere in the file; its key stays
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("UPDATE CNF_EMP SET ENDERECO = '%1' WHERE CNPJ = '1'")
                                   .arg(QString(50, u'x'))));
    CarregaEmpresa();
    EXPECT_EQ(vgEmpresa, QStringLiteral("Primeira"));
    for (int i = 0; i < 3; ++i) {
        vgEmpresa = QStringLiteral("Gravada %1").arg(i);
        GravaEmpresa();
        vgEmpresa.clear();
        CarregaEmpresa();
        EXPECT_EQ(vgEmpresa, QStringLiteral("Gravada %1").arg(i));
    }
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM CNF_EMP WHERE EMPRESA = 'Segunda' AND CNPJ = '2'"))
                && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}
