// The old-database import window opened from the real main window's Arquivo menu:
// Escape closes it without importing, the checks speak before anything is read, and a
// run shows its end and leaves the rows in the database.
#include "EscritorJet4.h"
#include "PrincipalTeste.h"
#include "Textos.h"
#include "frmImpMDB.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class JanelaImportacao : public TesteComPrincipal
{
protected:
    void SetUp() override
    {
        TesteComPrincipal::SetUp();
        Exec("DELETE FROM DET_EQUIP WHERE REF IN ('KM8100W','KM4100T')");
        Exec("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP,COLETAREG) VALUES ('KM8100W',1,2,1)");
        Exec("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP,COLETAREG) VALUES ('KM4100T',0,1,0)");
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO) VALUES (7,'KM8100W','000777','Sala B')");
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (8,'KM4100T','000888')");  // keeps no registers
        pasta = dir.filePath(QStringLiteral("antigo"));
        QDir().mkpath(pasta);
        jet4::Tabela clientes = jet4::TabelaClientes();
        clientes.linhas << QVariantList{"001", QStringLiteral("Ana"), {}, {}, {}, {}, {}, {}, {}};
        jet4::Tabela medidas = jet4::TabelaMedidas();
        for (int i = 0; i < 12; ++i)
            medidas.linhas << QVariantList{"001", QDateTime(QDate(2015, 3, 1), QTime(i, 0)), 1, 5, 60.0, 12.3456, 1.5,
                                           0.98765, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 7, "Y", 1};
        ASSERT_TRUE(jet4::Escreve(QDir(pasta).filePath(QStringLiteral("KESTROM.MDB")), {clientes}, QStringLiteral("R482K")));
        ASSERT_TRUE(jet4::Escreve(QDir(pasta).filePath(QStringLiteral("KM8100W000777.MDB")),
                                  {medidas, jet4::TabelaColetas(), jet4::TabelaCH()}));
        AbrePrincipal();
    }
    void Exec(const char* sql)
    {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql << " " << q.lastError().text().toStdString();
    }
    qint64 Medidas()
    {
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS")));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // Opens the window from the menu and runs the script while it is shown; the window
    // is closed afterwards if the script left it open (then aberto is true).
    void Abre(const std::function<void(frmImpMDB*)>& roteiro)
    {
        bool visto = false;
        QTimer::singleShot(0, principal.get(), [&] {
            QCoreApplication::processEvents();
            auto* w = qobject_cast<frmImpMDB*>(QApplication::activeModalWidget());
            if (!w)
                return;
            visto = true;
            roteiro(w);
            QCoreApplication::processEvents();
            if (w->isVisible()) {
                aberto = true;
                w->done(QDialog::Rejected);
            }
        });
        principal->acao(QStringLiteral("mnuImpMDB"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(visto);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    static void Escolhe(frmImpMDB* w, int indice)
    {
        auto* cb = w->findChild<QComboBox*>(QStringLiteral("cbEquip"));
        cb->setCurrentIndex(indice);
        emit cb->activated(indice);
    }

    QTemporaryDir dir;
    QString pasta;
    bool aberto = false;
};

TEST_F(JanelaImportacao, EscapeClosesAndNeverImports)
{
    Abre([&](frmImpMDB* w) {
        Escolhe(w, 0);
        w->defineArquivo(QDir(pasta).filePath(QStringLiteral("KM8100W000777.MDB")));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(aberto);
    EXPECT_EQ(Medidas(), 0);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

TEST_F(JanelaImportacao, ChecksFirstThenARunToTheEnd)
{
    QStringList lista, status;
    QString local;
    int progresso = -1;
    Abre([&](frmImpMDB* w) {
        auto* cb = w->findChild<QComboBox*>(QStringLiteral("cbEquip"));
        for (int i = 0; i < cb->count(); ++i)
            lista << cb->itemText(i);
        auto* importar = w->findChild<QPushButton*>(QStringLiteral("botImportar"));
        importar->click();  // no equipment yet
        Escolhe(w, 0);
        local = w->findChild<QLabel*>(QStringLiteral("lbLocal"))->text();
        importar->click();  // no file yet
        w->defineArquivo(QDir(pasta).filePath(QStringLiteral("KM8100W000777")));  // ".MDB" is added
        importar->click();
        status << w->findChild<QLabel*>(QStringLiteral("lbStatus"))->text();
        progresso = w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value();
        EXPECT_TRUE(importar->isEnabled());
        EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("botCancelar"))->isVisible());
        w->findChild<QPushButton*>(QStringLiteral("botFechar"))->click();
    });
    EXPECT_FALSE(aberto);
    EXPECT_EQ(lista, QStringList{QStringLiteral("000777    -   KM8100W")});
    EXPECT_EQ(local, QStringLiteral("Sala B"));
    QStringList textos;
    for (const auto& m : dialogos->mostradas())
        textos << m.texto;
    EXPECT_EQ(textos, (QStringList{TextoRes(258), TextoRes(259)}));
    EXPECT_EQ(status, QStringList{TextoRes(356)});
    EXPECT_EQ(progresso, 100);
    EXPECT_EQ(Medidas(), 12);
    EXPECT_EQ(modGeral::vgCodEquip, 7);
}

}  // namespace
