// The six cost reports from the main window's report menu to a preview and a PDF: the
// tariff rows hold exactly what was typed in the panel, and the demand interval is back
// to its value once the report is shown.
#include "MenuRelatorioTeste.h"
#include "modRelat.h"
#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/desktop/RegistroLocal.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CustosMenuTeste : public MenuRelatorioTeste {
protected:
    void SetUp() override
    {
        MenuRelatorioTeste::SetUp();
        sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (1,'Fábrica')"));
        for (int i = 0; i < 3; ++i)
            sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA,COD_INSTALA,EQUIP_REL_CONSUMO,"
                               "EQUIP_FILIADO,DEM_CONTRATO,DEM_CONT_PT) VALUES (?,'KM4100T',?,?,'S',1,4,1,?,?,5,8)"),
                {7 + i, QStringLiteral("0010%1").arg(i + 1), QStringLiteral("Quadro %1").arg(i + 1), i == 1 ? 9 : 0, 0});
        for (qint32 cod : {7, 8})
            for (int i = 0; i <= 8; ++i) {
                const QDateTime t = QDateTime(QDate(2024, 6, 3), QTime(17, 0)).addSecs(i * 900);
                const double a = t.time() < QTime(18, 0) ? 10 : 20;
                sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,LIGACAO) "
                                   "VALUES (?,'000',?,'01',220,?,-0.8,220,?,-0.8,220,?,-0.8,'Y')"),
                    {cod, t, a, a, a});
            }
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 2; ++k) {
                sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO) VALUES (?,'000',?,0,?)"),
                    {7 + i, QDateTime(QDate(2024, 6, 3 + k), QTime(0, 0)), k * 100.0 * (3 - i)});
                sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4) "
                                   "VALUES (?,'000',?,?,10,0,0)"),
                    {7 + i, QDateTime(QDate(2024, 6, 3 + k), QTime(0, 0)), 1200 + k * 160});
            }
        modGeral::vgRefSel = QStringLiteral("KM4100T");
        modGeral::vgSerieSel = QStringLiteral("00101");
        AbrePrincipal();
    }
    QVariant tarifa(qint32 cod, const QString& coluna)
    {
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT %1 FROM TAB_TARIFA WHERE COD_EQUIP=?").arg(coluna));
        q.addBindValue(cod);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }
    // The dialog of a cost report filled as the user does: the installation (when the report
    // asks it), June, the first group or input, the units and the panel's boxes.
    static void preenche(frmRelatorio* f, const char* item, bool instalacao, const QMap<int, QString>& caixas)
    {
        if (instalacao) {
            f->cbSel1->setCurrentIndex(f->cbSel1->findData(1));
            emit f->cbSel1->activated(f->cbSel1->currentIndex());
        }
        f->DTPick0->setDate(QDate(2024, 6, 1));
        f->DTPick1->setDate(QDate(2024, 6, 30));
        f->EdBox2->setText(QStringLiteral("00:00:00"));
        f->EdBox3->setText(QStringLiteral("23:59:59"));
        // the digital-input layout lists the inputs in the group box: the first one
        if (item == QLatin1String("mnuCustoDigital") || (f->cbGrupo->isEnabled() && f->cbGrupo->currentIndex() < 0)) {
            f->cbGrupo->setCurrentIndex(0);
            emit f->cbGrupo->activated(0);
        }
        for (QComboBox* u : f->Painel3->findChildren<QComboBox*>())
            if (u->objectName().startsWith(QStringLiteral("cbUnidade")) && u->currentIndex() < 0)
                u->setCurrentIndex(0);
        for (auto it = caixas.cbegin(); it != caixas.cend(); ++it) {
            auto* caixa = f->findChild<QLineEdit*>(QStringLiteral("EdBox%1").arg(it.key()));
            ASSERT_NE(caixa, nullptr) << item << ": EdBox" << it.key();
            caixa->setText(it.value());
        }
    }
    int linhasTarifa()
    {
        QSqlQuery q(banco->db());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM TAB_TARIFA"));
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_F(CustosMenuTeste, SeisRelatoriosDoMenuAoPdf)
{
    struct Caso {
        const char* item;
        bool instalacao;
        QMap<int, QString> caixas;
        qint32 linha;  // the tariff row the panel stores
        QMap<QString, double> gravado;
    } casos[] = {
        {"mnuRelCusto", false, {{11, "8"}, {12, "6"}, {13, "1,5"}, {16, "0,3"}}, 7,
         {{"TARIFA_C_PT", 1.5}, {"TARIFA_C_FP", 0.3}, {"DEMANDA_CONT_PT", 8}, {"DEMANDA_CONT_FP", 6}, {"CLASSIF", 3}}},
        {"mnuRelCustoRat", true, {{10, "0,5"}}, 7, {{"TARIFA_C", 0.5}, {"CLASSIF", 3}}},
        {"menuRelCusto3", true, {{10, "0,7"}}, 0, {{"TARIFA_C", 0.7}, {"CLASSIF", 3}}},
        {"menuRelCusto_P", true, {{11, "8"}, {12, "6"}, {13, "1,5"}, {16, "0,25"}}, 0,
         {{"TARIFA_C_FP", 0.25}, {"TARIFA_C_PT", 1.5}}},
        {"mnuCustoDigital", false, {{10, "5,5"}}, 7, {{"TARIFA_VOLUME_ED1", 5.5}}},
        {"mnuCustoInstDigital", true, {{23, "5,5"}, {15, "2"}, {7, "1"}, {5, "1"}}, 0,
         {{"TARIFA_VOLUME_ED1", 5.5}, {"TARIFA_VOLUME_ED2", 2}}},
    };
    QTemporaryDir pasta;
    int mostrados = 0;
    for (const auto& c : casos) {
        const qint16 integra = modEquipamento::vgIntegra = 5;
        dialogos->limpa();
        ASSERT_TRUE(RodaRelatorio(c.item, [&](frmRelatorio* f) { preenche(f, c.item, c.instalacao, c.caixas); }))
            << c.item;
        for (const auto& m : dialogos->mostradas())
            if (m.texto != TextoRes(865))
                ADD_FAILURE() << c.item << ": " << m.texto.toStdString();
        const QList<frmCRPreview*> p = previews();
        ASSERT_EQ(p.size(), ++mostrados) << c.item;
        const QString pdf = pasta.filePath(QString::fromLatin1(c.item) + QStringLiteral(".pdf"));
        EXPECT_TRUE(p.last()->salvaPdf(pdf)) << c.item;
        EXPECT_GT(QFileInfo(pdf).size(), 0) << c.item;
        EXPECT_EQ(modEquipamento::vgIntegra, integra) << c.item;
        for (auto it = c.gravado.cbegin(); it != c.gravado.cend(); ++it)
            EXPECT_NEAR(tarifa(c.linha, it.key()).toDouble(), it.value(), 1e-9) << c.item << " " << it.key().toStdString();
        // no preparation writes a tariff row of its own (the sub-meters have none)
        EXPECT_FALSE(tarifa(8, QStringLiteral("CLASSIF")).isValid()) << c.item;
        EXPECT_FALSE(tarifa(9, QStringLiteral("CLASSIF")).isValid()) << c.item;
    }
    EXPECT_LE(linhasTarifa(), 2);
}

// A demand typed with decimals in the cost panel, as the user types it (either decimal
// separator), goes into its whole-number column rounded half away from zero, as the
// restore and every write of a number round it: never cut to the whole part.
TEST_F(CustosMenuTeste, DemandaDigitadaComDecimaisArredondada)
{
    struct Caso {
        const char* nome;
        int grupo;
        QMap<int, QString> caixas;
        QMap<QString, qint64> gravado;
    } casos[] = {
        {"azul", 3, {{11, "123,5"}, {12, "99,4"}, {13, "1,5"}, {16, "0,3"}},
         {{"DEMANDA_CONT_PT", 124}, {"DEMANDA_CONT_FP", 99}, {"CLASSIF", 3}}},
        {"azul com ponto", 3, {{11, "7.5"}, {12, "0,5"}, {13, "1,5"}, {16, "0,3"}},
         {{"DEMANDA_CONT_PT", 8}, {"DEMANDA_CONT_FP", 1}}},
        {"convencional", 1, {{10, "0,5"}, {11, "12,5"}, {14, "1"}, {15, "1"}}, {{"DEMANDA_CONTRATO", 13}, {"CLASSIF", 1}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos->limpa();
        ASSERT_TRUE(RodaRelatorio("mnuRelCusto", [&](frmRelatorio* f) {
            f->DTPick0->setDate(QDate(2024, 6, 1));
            f->DTPick1->setDate(QDate(2024, 6, 30));
            f->EdBox2->setText(QStringLiteral("00:00:00"));
            f->EdBox3->setText(QStringLiteral("23:59:59"));
            f->cbGrupo->setCurrentIndex(c.grupo);
            emit f->cbGrupo->activated(c.grupo);
            for (auto it = c.caixas.cbegin(); it != c.caixas.cend(); ++it) {
                auto* caixa = f->findChild<QLineEdit*>(QStringLiteral("EdBox%1").arg(it.key()));
                ASSERT_NE(caixa, nullptr) << "EdBox" << it.key();
                caixa->setFocus();
                caixa->selectAll();
                QTest::keyClick(caixa, Qt::Key_Delete);
                QTest::keyClicks(caixa, it.value());
                ASSERT_EQ(caixa->text(), it.value()) << "EdBox" << it.key();
            }
        }));
        for (const auto& m : dialogos->mostradas())
            if (m.texto != TextoRes(865))
                ADD_FAILURE() << m.texto.toStdString();
        for (auto it = c.gravado.cbegin(); it != c.gravado.cend(); ++it)
            EXPECT_EQ(tarifa(7, it.key()).toLongLong(), it.value()) << it.key().toStdString();
    }
}

// The cost preparations can be stopped from the progress window: it opens with its message
// lines alone and Cancel disabled, the preparation enables Cancel while it reads (an
// installation's between its equipment too), and Cancel stops it: told once, no preview, the
// dialog back. In both languages.
TEST_F(CustosMenuTeste, PreparacoesCanceladasPelaJanela)
{
    // a record and a digital-input reading every minute of a day for the two meters
    {
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db), ed(db);
        q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,"
                                 "LIGACAO) VALUES (?,'000',?,'01',220,10,-0.8,220,10,-0.8,220,10,-0.8,'Y')"));
        ed.prepare(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4) "
                                  "VALUES (?,'000',?,?,10,0,0)"));
        for (qint32 cod : {7, 8})
            for (int i = 0; i < 400; ++i) {
                const QDateTime t = QDateTime(QDate(2024, 6, 4), QTime(0, 0, 30)).addSecs(60 * i);
                q.addBindValue(cod);
                q.addBindValue(t);
                ASSERT_TRUE(q.exec()) << i;
                ed.addBindValue(cod);
                ed.addBindValue(t);
                ed.addBindValue(1400 + i);
                ASSERT_TRUE(ed.exec()) << i;
            }
        ASSERT_TRUE(db.commit());
    }
    const struct {
        const char* item;
        int lingua;
        bool instalacao;
        QMap<int, QString> caixas;
        int titulo;  // the report's title
    } casos[] = {
        {"mnuRelCusto", 0, false, {{11, "8"}, {12, "6"}, {13, "1,5"}, {16, "0,3"}}, 6802},
        {"mnuRelCustoRat", 30000, true, {{10, "0,5"}}, 287},
        {"menuRelCusto3", 0, true, {{10, "0,7"}}, 271},
        {"mnuCustoInstDigital", 30000, true, {{23, "5,5"}, {15, "2"}, {7, "1"}, {5, "1"}}, 6825},
        {"mnuCustoDigital", 0, false, {{10, "5,5"}}, 6819},
    };
    const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        modGeral::vgLingua = c.lingua;
        dialogos->limpa();
        const CancelamentoVisto v =
            RodaECancela(c.item, [&](frmRelatorio* f) { preenche(f, c.item, c.instalacao, c.caixas); });
        ASSERT_TRUE(v.aberta);
        EXPECT_EQ(v.altura, 880 / 15);
        EXPECT_FALSE(v.gauge);
        EXPECT_FALSE(v.cancelar);
        EXPECT_EQ(v.linha1, TextoRes(553) + TextoRes(c.titulo) + QStringLiteral("]..."));
        EXPECT_EQ(v.linha2, TextoRes(554));
        EXPECT_TRUE(v.cancelado);
        EXPECT_EQ(v.linha2AoCancelar, TextoRes(8255));
        // the gauge beside the second bar's place
        EXPECT_EQ(v.larguraGauge, 2475 / 15);
        QStringList mostradas;
        for (const auto& m : dialogos->mostradas())
            if (m.texto != TextoRes(865))
                mostradas << m.texto;
        EXPECT_EQ(mostradas, QStringList{TextoRes(790)});
        EXPECT_TRUE(v.dialogoDeVolta);
        EXPECT_FALSE(v.progressoVisivel);
        EXPECT_TRUE(previews().isEmpty());
    }
}

}  // namespace
