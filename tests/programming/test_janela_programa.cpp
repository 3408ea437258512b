// The programming window opened through the window registry on a fresh database: it builds,
// lists no equipment, keeps Send off and closes with Fechar.
#include "BancoTeste.h"
#include "Dialogos.h"
#include "RegistroJanelas.h"
#include "frmProgram.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

void RegistraJanelasProgramacao();

TEST(JanelaPrograma, AbrePeloRegistroEFechaSemEquipamento)
{
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Ok);
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    RegistraJanelasProgramacao();
    ASSERT_TRUE(RegistroJanelas::existe(QStringLiteral("frmProgram")));

    QWidget* w = RegistroJanelas::cria(QStringLiteral("frmProgram"), nullptr);
    auto* janela = qobject_cast<frmProgram*>(w);
    ASSERT_NE(janela, nullptr);
    janela->show();
    EXPECT_EQ(janela->cbEquip->count(), 0);
    EXPECT_FALSE(janela->botEnviar->isEnabled());
    janela->botFechar->click();
    EXPECT_FALSE(janela->isVisible());
    delete janela;
}
