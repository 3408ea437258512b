// The numbers the import of the old program's Access files stores, checked by the engine's
// own text: each decimal cut as the import cuts it reaches its NUMERIC column exactly,
// and a number past its column is refused and asked about, never wrapped.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "EscritorJet4.h"
#include "ImportacaoMDB.h"
#include "LinhasBancoTeste.h"
#include "ValoresExatos.h"

#include "shell/Globais.h"

#include <QDir>
#include <QTemporaryDir>
#include <iterator>

using namespace modArquivo;

namespace {

class ExatidaoMDB : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        modGeral::vgLingua = 0;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM DET_EQUIP WHERE REF='KM8100W'")));
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP,COLETAREG) "
                                                           "VALUES ('KM8100W',1,2,1)")));
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (7,'KM8100W','000777')")));
        pasta = QDir(dir.path()).filePath(QStringLiteral("antigo"));
        QDir().mkpath(pasta);
        dados = QDir(pasta).filePath(QStringLiteral("KM8100W000777.MDB"));
    }
    static QDateTime Instante(int i) { return QDateTime(QDate(2015, 1, 2), QTime(0, 0)).addSecs(900 * i); }

    QTemporaryDir dir;
    QString pasta, dados;
};

TEST_F(ExatidaoMDB, DecimaisCortadosChegamExatos)
{
    struct Caso {
        double vr;             // the Access double
        const char* guardado;  // VR as stored; kRecusado: the row refused
    };
    const Caso casos[] = {
        {281470681677825.0, "281470681677825.00"},
        {4503599627370495.5, "4503599627370495.50"},
        {-4503599627370495.5, "-4503599627370495.50"},
        {9000000000000.125, "9000000000000.12"},  // cut, not rounded
        {-9000000000000.125, "-9000000000000.12"},
        {12.339999999, "12.34"},                  // the binary noise rounded away at the fifth
        {92233720368547760.0, ValoresExatos::kRecusado},
        {-1e18, ValoresExatos::kRecusado},
    };
    jet4::Tabela clientes = jet4::TabelaClientes();
    clientes.linhas << QVariantList{"001", QStringLiteral("Ana"), {}, {}, {}, {}, {}, {}, {}};
    jet4::Tabela medidas = jet4::TabelaMedidas();
    int recusadas = 0;
    for (int i = 0; i < int(std::size(casos)); ++i) {
        medidas.linhas << QVariantList{"001", Instante(i), 1, 5, 60.0, casos[i].vr, 1.5, 0.5, 1.0, 1.0, 0.5,
                                       1.0, 1.0, 0.5, 127, QStringLiteral("Y"), 1};
        recusadas += casos[i].guardado == ValoresExatos::kRecusado ? 1 : 0;
    }
    jet4::Tabela ch = jet4::TabelaCH();
    QVariantList h{"001", Instante(0)};
    for (int k = 2; k < ch.colunas.size(); ++k)
        h << (k == 2 ? 1e30 : 99.99);  // CHV_TR past its NUMERIC(9,2)
    ch.linhas << h;
    QString erro;
    ASSERT_TRUE(jet4::Escreve(QDir(pasta).filePath(QStringLiteral("KESTROM.MDB")), {clientes}, QStringLiteral("R482K"), &erro))
        << erro.toStdString();
    ASSERT_TRUE(jet4::Escreve(dados, {medidas, jet4::TabelaColetas(), ch}, {}, &erro)) << erro.toStdString();

    AmbienteImportacao amb;
    int perguntas = 0;
    amb.falha = [&](const QString&) {
        ++perguntas;
        return 5;  // ignore the row and go on
    };
    ImportacaoMDB imp(banco->db(), amb);
    ASSERT_EQ(imp.importa(7, dados), ImportacaoMDB::Resultado::Terminada) << imp.erro().toStdString();
    EXPECT_EQ(perguntas, recusadas + 1);  // and the harmonic row
    for (int i = 0; i < int(std::size(casos)); ++i) {
        SCOPED_TRACE(casos[i].vr);
        const QString guardado =
            ValoresExatos::Guardado(banco->db(), QStringLiteral("MEDIDAS"), QStringLiteral("VR"),
                                    QStringLiteral("COD_EQUIP=7 AND DATA='%1'")
                                        .arg(Instante(i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
        EXPECT_EQ(guardado, casos[i].guardado ? QString::fromLatin1(casos[i].guardado) : QStringLiteral("(no row)"));
    }
    EXPECT_EQ(LinhasBanco(banco->db(), "SELECT COUNT(*) FROM CH"), QStringList{"0"});
}

}  // namespace
