// The model catalogue reads the model rows of the structure script as the database holds
// them once the script has run: every column of every DET_EQUIP row.
#include "BancoTeste.h"
#include "ModelosEquipamento.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

TEST(CatalogoModelosBanco, Linhas_como_o_banco_as_guarda)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    QSqlQuery q(banco.db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM DET_EQUIP ORDER BY REF")));
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        const QSqlRecord r = q.record();
        const QString ref = r.value(QStringLiteral("REF")).toString();
        const Modelos::Modelo m = Modelos::Exato(ref);
        ASSERT_NE(m.linha(), nullptr) << ref.toStdString();
        for (int i = 0; i < r.count(); ++i) {
            const QString coluna = r.fieldName(i).toUpper();
            const QVariant banco = r.value(i);
            const QVariant catalogo = m.linha()->campos.value(coluna);
            EXPECT_EQ(banco.isNull(), catalogo.isNull()) << ref.toStdString() << ' ' << coluna.toStdString();
            if (r.field(i).metaType().id() == QMetaType::QString)
                EXPECT_EQ(banco.toString(), catalogo.toString()) << ref.toStdString() << ' ' << coluna.toStdString();
            else
                EXPECT_EQ(banco.toLongLong(), catalogo.toLongLong()) << ref.toStdString() << ' ' << coluna.toStdString();
        }
    }
    EXPECT_EQ(linhas, Modelos::CatalogoModelos::padrao().codigos().size());
}
