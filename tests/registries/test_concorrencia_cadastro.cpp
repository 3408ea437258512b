// The statements after an equipment save against a second workstation: another
// attachment to the same file, on a thread of its own, holds or changes the linked
// equipment's row while the new equipment is saved from the window; on an embedded file
// and through a Firebird server.
#include "JanelasCadastroTeste.h"
#include "OutraEstacao.h"
#include "Transacoes.h"
#include "data/Banco.h"
#include "shell/Configuracao.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <cstdio>

namespace {


// One second of lock wait keeps the cases short: a try that meets a held row gives up
// within that second.
constexpr int kEspera = 1;

class ConcorrenciaCadastroTeste : public JanelasCadastroTeste, public ::testing::WithParamInterface<BancoTeste::Via> {
protected:
    BancoTeste::Via via() const override { return GetParam(); }
    void SetUp() override
    {
        JanelasCadastroTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        esperaAntes_ = modGeral::vgEsperaBloqueio;
        // the setting ("Geral"/"AC_ESPERA") as every new transaction applies it
        modGeral::vgEsperaBloqueio = kEspera;
        modData::DefineEsperaBloqueio(kEspera);
    }
    void TearDown() override
    {
        modGeral::vgEsperaBloqueio = esperaAntes_;
        modData::DefineEsperaBloqueio(esperaAntes_);
        JanelasCadastroTeste::TearDown();
    }

private:
    int esperaAntes_ = modGeral::kEsperaBloqueioPadrao;
};

enum class Outro { SeguraEDesfaz, SeguraSempre, AlteraEConfirma };

TEST_P(ConcorrenciaCadastroTeste, AposGravarRepeteNoMaximoTresVezesEFalhaSemLinhaNova)
{
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    const struct {
        Outro outro;
        bool gravado;  // the new equipment stored with its link's plan copied
    } casos[] = {
        // let go within the tries: the save goes through
        {Outro::SeguraEDesfaz, true},
        // held past every try: the error, and no new row
        {Outro::SeguraSempre, false},
        // changed and committed while this save waits: an update conflict on every try
        {Outro::AlteraEConfirma, false},
    };
    menu("mnuCadEquip");
    frmEquip* j = janela<frmEquip>("frmEquip");
    ASSERT_TRUE(j);
    int serie = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.outro));
        // The save copies the new equipment's plan (none) onto the linked one.
        sql(QStringLiteral("UPDATE EQUIP SET COD_INSTALA=0, COLETA_INTER=15 WHERE CODIGO=1"));
        const qint64 antes = conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP"));
        const qint64 linhasAntes = j->registros().RecordCount();
        menu("mnuIncluir");
        ASSERT_EQ(j->vgSituacao, Situacao::Incluindo);
        const QString nova = QStringLiteral("N%1").arg(++serie);
        j->campo(1)->setText(QStringLiteral("KM1"));
        j->campo(0)->setText(nova);
        j->campo(4)->setText(QString::number(10 + serie));
        ASSERT_TRUE(escolheVinculo(j->botSelEquipRel, 1));
        ASSERT_EQ(j->lbRelac->text(), QStringLiteral("A - KM1"));

        // The linked equipment's row is what the after-save statement writes.
        std::unique_ptr<OutraEstacao> outra;
        switch (c.outro) {
        case Outro::SeguraEDesfaz:
            outra = std::make_unique<OutraEstacao>(
                banco->caminho(), QStringList{QStringLiteral("UPDATE EQUIP SET COLETA_INTER=99 WHERE CODIGO=1")}, false, 300);
            break;
        case Outro::SeguraSempre:
            outra = std::make_unique<OutraEstacao>(
                banco->caminho(), QStringList{QStringLiteral("UPDATE EQUIP SET COLETA_INTER=99 WHERE CODIGO=1")}, false, -1);
            break;
        case Outro::AlteraEConfirma:
            outra = std::make_unique<OutraEstacao>(
                banco->caminho(), QStringList{QStringLiteral("UPDATE EQUIP SET LOCALIZACAO='outra' WHERE CODIGO=1")}, true, 300);
            break;
        }
        ASSERT_TRUE(outra->ok());
        dialogos->limpa();
        QElapsedTimer relogio;
        relogio.start();
        menu("mnuGravar");
        const qint64 ms = relogio.elapsed();
        outra->termina();
        std::printf("save against the other workstation (case %d): %lld ms\n", int(c.outro), static_cast<long long>(ms));

        // Three tries of at most the lock wait each, never an endless repetition.
        EXPECT_LT(ms, 3 * 1000 * kEspera + 1500);
        const qint64 gravadas = conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE SERIE=?"), {nova});
        if (c.gravado) {
            EXPECT_EQ(gravadas, 1);
            EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP")), antes + 1);
            EXPECT_EQ(conta(QStringLiteral("SELECT EQUIP_REL_CONSUMO FROM EQUIP WHERE SERIE=?"), {nova}), 1);
            EXPECT_EQ(conta(QStringLiteral("SELECT COLETA_INTER FROM EQUIP WHERE CODIGO=1")), 0);
            EXPECT_TRUE(dialogos->mostradas().isEmpty()) << dialogos->mostradas().value(0).texto.toStdString();
            menu("mnuCancelar");
        } else {
            // The failure is shown with the engine's error; nothing of the save is left,
            // in the table nor among the window's rows.
            EXPECT_EQ(gravadas, 0);
            EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP")), antes);
            ASSERT_FALSE(dialogos->mostradas().isEmpty());
            menu("mnuCancelar");
            EXPECT_EQ(j->vgSituacao, Situacao::Navegando);
            EXPECT_EQ(j->registros().RecordCount(), linhasAntes);
            EXPECT_EQ(conta(QStringLiteral("SELECT COLETA_INTER FROM EQUIP WHERE CODIGO=1")), 15);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Vias, ConcorrenciaCadastroTeste,
                         ::testing::Values(BancoTeste::Via::Embutido, BancoTeste::Via::Servidor),
                         [](const auto& i) { return std::string(i.param == BancoTeste::Via::Servidor ? "servidor" : "embutido"); });

} // namespace
