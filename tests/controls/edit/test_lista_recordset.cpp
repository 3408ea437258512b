// A lookup list over the program's Recordset, searched by the control.
#include "BancoLista.h"
#include "CaixaVisivel.h"
#include "FonteListaRecordset.h"
#include "ModFennick.h"
#include "RegionalFixo.h"
#include "gMask.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(FennickListaRecordset, BuscaPosicionaEFiltraSemMoverOCursorDoHospedeiro)
{
    RegionalFixo regional(true, QStringLiteral(","));
    BancoLista banco(BancoLista::Sqlite);
    ASSERT_TRUE(banco.ok());
    ASSERT_TRUE(banco.criaClientes({{1, QStringLiteral("Ana"), 1, QVariant()},
                                    {2, QStringLiteral("Bruna"), 1, QVariant()},
                                    {3, QStringLiteral("Bruno"), 1, QVariant()},
                                    {4, QStringLiteral("Carlos"), 0, QVariant()}}));
    Recordset rs;
    ASSERT_TRUE(rs.Open(banco.db(), QStringLiteral("SELECT CODIGO, NOME, ATIVO FROM CLIENTES ORDER BY NOME")));
    rs.MoveLast();
    auto fonte = std::make_shared<FonteListaRecordset>(rs, banco.db());
    EXPECT_EQ(fonte->contagem(), 4);

    QWidget w;
    auto* l = new QVBoxLayout(&w);
    auto* m = new gMask(&w);
    l->addWidget(m);
    m->setBoundColumn(QStringLiteral("CODIGO"));
    m->setRecordSource(fonte);
    m->setListFields(QStringLiteral("NOME"));
    w.show();
    QApplication::setActiveWindow(&w);
    (void)QTest::qWaitForWindowExposed(&w);
    m->setFocus();
    QWidget* caixa = CaixaVisivel(m);
    ASSERT_NE(caixa, nullptr);
    QTest::keyClicks(caixa, QStringLiteral("bru"));
    EXPECT_EQ(m->Text(), QStringLiteral("Bruna"));
    EXPECT_EQ(m->Value().toInt(), 2);
    QTest::keyClick(caixa, Qt::Key_Down);
    EXPECT_EQ(m->Text(), QStringLiteral("Bruno"));
    m->setValue(1);
    EXPECT_EQ(m->Text(), QStringLiteral("Ana"));
    m->setFilter(QStringLiteral("ATIVO = 0"));
    EXPECT_EQ(fonte->contagem(), 1);
    EXPECT_FALSE(fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("B")).has_value());
    // the host's recordset stays where it was
    EXPECT_EQ(rs.Valor(QStringLiteral("NOME")).toString(), QStringLiteral("Carlos"));
}

} // namespace
