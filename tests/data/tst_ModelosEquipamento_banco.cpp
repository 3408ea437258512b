// The model catalogue and the database: the rows the structure script ships are the rows
// a database holds once the script has run, every column of every DET_EQUIP row; and the
// catalogue answers with the rows of the database it works on, read once per attachment,
// whatever the shipped ones say (an older, adapted or restored database).
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Estrutura.h"
#include "ModelosEquipamento.h"
#include "TabelasFixas.h"

#include <QFile>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using Modelos::CatalogoModelos;

namespace {

void Executa(const QSqlDatabase& db, const char* sql)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql << ": " << q.lastError().text().toStdString();
}

}  // namespace

TEST(CatalogoModelosBanco, Linhas_como_o_banco_as_guarda)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    const std::shared_ptr<const CatalogoModelos> doBanco = Modelos::DoBanco(banco.db());
    EXPECT_FALSE(doBanco->erro().isValid()) << doBanco->erro().text().toStdString();
    QSqlQuery q(banco.db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM DET_EQUIP ORDER BY REF")));
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        const QSqlRecord r = q.record();
        const QString ref = r.value(QStringLiteral("REF")).toString();
        // the shipped row, and the database's row as its catalogue holds it
        for (const Modelos::Modelo& m : {CatalogoModelos::padrao().exato(ref), doBanco->exato(ref)}) {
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
    }
    EXPECT_EQ(linhas, CatalogoModelos::padrao().codigos().size());
    const QStringList doScript = CatalogoModelos::padrao().codigos(), lidos = doBanco->codigos();
    EXPECT_EQ(QSet<QString>(lidos.begin(), lidos.end()), QSet<QString>(doScript.begin(), doScript.end()));
}

// A database whose rows differ from the shipped ones: the program's catalogue (the main
// connection's) answers as the database's row says, the shipped catalogue as shipped.
TEST(CatalogoModelosBanco, Responde_com_as_linhas_do_banco)
{
    struct Caso {
        const char* caso;
        std::vector<const char*> sql;
        const char* nome;
        bool temLinha;
        bool portatil;
        int fases;
        const char* falta;
        const char* retorno;
    } casos[] = {
        {"the shipped row", {}, "KM4100T", true, false, 3, "32", "24"},
        {"a row changed",
         {"UPDATE DET_EQUIP SET PORTATIL=1, FASE=1, EVEFALTA='41', EVERETORNO='42' WHERE REF='KM4100T'"},
         "KM4100T", true, true, 1, "41", "42"},
        {"a row gone", {"DELETE FROM DET_EQUIP WHERE REF='KM4100T'"}, "KM4100T", false, false, 0, "", ""},
        {"a row the program does not ship, nulls in it",
         {"INSERT INTO DET_EQUIP (REF,PORTATIL,FASE) VALUES ('KMP',1,3)"}, "KMP", true, true, 3, "", ""},
        {"a name with blanks at its end, as the database compares it", {}, "KM4100T  ", true, false, 3, "32", "24"},
        {"a name with a blank before it", {}, " KM4100T", false, false, 0, "", ""},
        {"a name in other letters", {}, "km4100t", false, false, 0, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        BancoTeste banco;
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        for (const char* sql : c.sql)
            Executa(banco.db(), sql);
        const Modelos::Modelo m = Modelos::Exato(QString::fromLatin1(c.nome));
        EXPECT_EQ(m.linha() != nullptr, c.temLinha);
        EXPECT_EQ(m.portatil(), c.portatil);
        EXPECT_EQ(m.fases(), c.fases);
        EXPECT_EQ(m.eventoFalta(), QLatin1String(c.falta));
        EXPECT_EQ(m.eventoRetorno(), QLatin1String(c.retorno));
        // the same as the model table answers a bound code
        QSqlQuery q(banco.db());
        ASSERT_TRUE(q.prepare(QStringLiteral("SELECT PORTATIL, FASE FROM DET_EQUIP WHERE REF=?")));
        q.addBindValue(QString::fromLatin1(c.nome));
        ASSERT_TRUE(q.exec());
        EXPECT_EQ(q.next(), c.temLinha);
        // what the row does not hold stays the model's, with or without its row
        EXPECT_EQ(Modelos::Exato(QStringLiteral("KM4100T")).formaProgramacao().familia, 3);
        EXPECT_EQ(CatalogoModelos::padrao().exato(QStringLiteral("KM4100T")).fases(), 3);
    }
}

// The rows are read once per attachment: a change made meanwhile is seen after the
// program says it wrote them (Releia), or once the connection attaches again.
TEST(CatalogoModelosBanco, Le_as_linhas_uma_vez_por_anexo)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    const std::shared_ptr<const CatalogoModelos> primeiro = Modelos::DoBanco(banco.db());
    EXPECT_EQ(Modelos::DoBanco(banco.db()), primeiro);
    const Modelos::Modelo antes = Modelos::Exato(QStringLiteral("KM4100T"));
    Executa(banco.db(), "UPDATE DET_EQUIP SET FASE=1 WHERE REF='KM4100T'");
    EXPECT_EQ(Modelos::Exato(QStringLiteral("KM4100T")).fases(), 3);

    Modelos::Releia(banco.db());
    EXPECT_EQ(Modelos::Exato(QStringLiteral("KM4100T")).fases(), 1);
    // a model taken before keeps the row it was given
    EXPECT_EQ(antes.fases(), 3);

    Executa(banco.db(), "UPDATE DET_EQUIP SET FASE=2 WHERE REF='KM4100T'");
    banco.fecha();
    // with no database open the program answers with the shipped rows
    EXPECT_EQ(Modelos::Exato(QStringLiteral("KM4100T")).fases(), 3);
    ASSERT_TRUE(banco.abre()) << banco.erro().toStdString();
    EXPECT_EQ(Modelos::Exato(QStringLiteral("KM4100T")).fases(), 2);
    EXPECT_NE(Modelos::DoBanco(banco.db()), primeiro);
}

// A read of the rows that failed is not kept for the attachment: the next question reads
// them again, and the database's rows answer once they can be read.
TEST(CatalogoModelosBanco, Leitura_falha_nao_fica)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    Executa(banco.db(), "UPDATE DET_EQUIP SET FASE=1 WHERE REF='KM4100T'");
    // a column that fails at every fetch: the read of the rows fails
    Executa(banco.db(), "ALTER TABLE DET_EQUIP ADD FALHA COMPUTED BY (1 / 0)");
    Modelos::Releia(banco.db());
    EXPECT_TRUE(Modelos::DoBanco(banco.db())->erro().isValid());
    Executa(banco.db(), "ALTER TABLE DET_EQUIP DROP FALHA");
    const std::shared_ptr<const CatalogoModelos> lido = Modelos::DoBanco(banco.db());
    EXPECT_FALSE(lido->erro().isValid()) << lido->erro().text().toStdString();
    EXPECT_EQ(Modelos::Exato(QStringLiteral("KM4100T")).fases(), 1);
    // and that read is the one kept
    EXPECT_EQ(Modelos::DoBanco(banco.db()), lido);
}

// Another database opened under the same connection name is read for itself.
TEST(CatalogoModelosBanco, Outro_banco_na_mesma_conexao)
{
    std::unique_ptr<BancoTeste> primeiro = std::make_unique<BancoTeste>();
    ASSERT_TRUE(primeiro->ok()) << primeiro->erro().toStdString();
    Executa(primeiro->db(), "UPDATE DET_EQUIP SET FASE=1 WHERE REF='KM4100T'");
    EXPECT_EQ(Modelos::Exato(QStringLiteral("KM4100T")).fases(), 1);
    primeiro.reset();
    BancoTeste segundo;
    ASSERT_TRUE(segundo.ok()) << segundo.erro().toStdString();
    EXPECT_EQ(Modelos::Exato(QStringLiteral("KM4100T")).fases(), 3);
}

// What the program itself writes into the rows is read again without being told: the
// structure script and the repair.
TEST(CatalogoModelosBanco, Releitura_depois_do_que_o_programa_escreve)
{
    struct Caso {
        const char* caso;
        const char* antes;  // written by the test before the catalogue is read
        std::function<void(const QSqlDatabase&, const QString& pasta)> escreve;
        bool faseNula;
        int fases;
    } casos[] = {
        {"the structure script",
         nullptr,
         [](const QSqlDatabase& db, const QString& pasta) {
             QFile f(pasta + QStringLiteral("/modelo.def"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("UPDATE DET_EQUIP SET FASE=1 WHERE REF='KM4100T'\r\n#$$$#001.000.001\r\n");
             f.close();
             const ResultadoAdaptacao r = ExecutaAdaptacao(db, f.fileName(), QStringLiteral("001.000.000"), true);
             ASSERT_TRUE(r.ok) << r.erro.toStdString();
             ASSERT_GE(r.executados, 1);
         },
         false, 1},
        {"the repair",
         "UPDATE DET_EQUIP SET FASE=NULL WHERE REF='KM4100T'",
         [](const QSqlDatabase& db, const QString&) { CorrigeBanco(db); },
         false, 0},
        {"nothing", "UPDATE DET_EQUIP SET FASE=NULL WHERE REF='KM4100T'", [](const QSqlDatabase&, const QString&) {},
         true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        BancoTeste banco;
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        if (c.antes)
            Executa(banco.db(), c.antes);
        const QSqlDatabase db = banco.db();
        ASSERT_NE(Modelos::Exato(QStringLiteral("KM4100T")).linha(), nullptr);
        c.escreve(db, banco.pasta());
        if (testing::Test::HasFatalFailure())
            return;
        const Modelos::Modelo m = Modelos::Exato(QStringLiteral("KM4100T"));
        ASSERT_NE(m.linha(), nullptr);
        EXPECT_EQ(m.linha()->campos.value(QStringLiteral("FASE")).isNull(), c.faseNula);
        EXPECT_EQ(m.fases(), c.fases);
    }
}

// A connection that is not an open Firebird one has no attachment to keep the rows by:
// each call reads them.
TEST(CatalogoModelosBanco, Conexao_sem_anexo_le_a_cada_vez)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString nome = QStringLiteral("catalogo-sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(pasta.filePath(QStringLiteral("modelos.db")));
        ASSERT_TRUE(db.open());
        Executa(db, "CREATE TABLE DET_EQUIP (REF VARCHAR(9) PRIMARY KEY, FASE SMALLINT)");
        Executa(db, "INSERT INTO DET_EQUIP (REF, FASE) VALUES ('KM4100T', 3)");
        EXPECT_EQ(Modelos::DoBanco(db)->exato(QStringLiteral("KM4100T")).fases(), 3);
        Executa(db, "UPDATE DET_EQUIP SET FASE=1");
        EXPECT_EQ(Modelos::DoBanco(db)->exato(QStringLiteral("KM4100T")).fases(), 1);
        db.close();
        const std::shared_ptr<const CatalogoModelos> fechado = Modelos::DoBanco(db);
        EXPECT_TRUE(fechado->erro().isValid());
        EXPECT_EQ(fechado->exato(QStringLiteral("KM4100T")).linha(), nullptr);
        // the capabilities answer without rows
        EXPECT_TRUE(fechado->exato(QStringLiteral("KM7600C")).integrador());
    }
    QSqlDatabase::removeDatabase(nome);
}

// What the device link, the on-line cycle and the programming read of a model come from
// its row as the database holds it: a row changed in the database, one holding nothing
// but its code, and a code with no row.
TEST(CatalogoModelosBanco, Colunas_lidas_pelo_enlace)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    Executa(banco.db(),
            "UPDATE DET_EQUIP SET TIPOEQUIP=3, VELOC=5, SAIDAS=4, FASE=1, RELOGIO=0, PORTATIL=1, ALARMESP=1, "
            "GRAND_EI=10, GRAND_QR=20, OCORRE_EI=30, OCORRE_QR=40, CH_EI=50, CH_QR=60, CH_T_M=128, CH_C_M=32, "
            "CH_T_R=120, CH_T_MO=0, CH_C_MO=-1, EVESTART=' 7', EVEEND='8 ', DEMANDA='m', CONSUMOS='M', "
            "EXC_KVAR='S', FALTA_KVAR=NULL WHERE REF='KM4100T'");
    Executa(banco.db(), "INSERT INTO DET_EQUIP (REF) VALUES ('KMVAZIO')");
    Modelos::Releia(banco.db());
    const std::shared_ptr<const CatalogoModelos> c = Modelos::DoBanco(banco.db());

    const Modelos::Modelo m = c->exato(QStringLiteral("KM4100T"));
    ASSERT_NE(m.linha(), nullptr);
    EXPECT_EQ(m.familia(), 3);
    EXPECT_EQ(m.velocidade(), 5);
    EXPECT_EQ(m.saidas(), 4);
    EXPECT_EQ(m.fases(), 1);
    EXPECT_FALSE(m.relogio());
    EXPECT_TRUE(m.portatil());
    EXPECT_TRUE(m.alarmesProgramaveis());
    EXPECT_EQ(m.grandezas().inicio, 10);
    EXPECT_EQ(m.grandezas().quantidade, 20);
    EXPECT_EQ(m.ocorrencias().inicio, 30);
    EXPECT_EQ(m.ocorrencias().quantidade, 40);
    EXPECT_EQ(m.harmonicas().inicio, 50);
    EXPECT_EQ(m.harmonicas().quantidade, 60);
    EXPECT_EQ(m.amostrasTensao(), 128);
    EXPECT_EQ(m.amostrasCorrente(), 32);
    EXPECT_EQ(m.amostrasRegistro(), 120);
    EXPECT_FALSE(m.ondaTensao());
    EXPECT_TRUE(m.ondaCorrente());
    EXPECT_EQ(m.eventoInicio(), QLatin1String("7"));
    EXPECT_EQ(m.eventoFim(), QLatin1String("8"));
    EXPECT_TRUE(m.mede("DEMANDA"));
    EXPECT_TRUE(m.mede("CONSUMOS"));
    EXPECT_FALSE(m.mede("EXC_KVAR"));
    EXPECT_FALSE(m.mede("FALTA_KVAR"));

    // nulls read as nothing; a code with no row has nothing either
    for (const char* nome : {"KMVAZIO", "KMNENHUM"}) {
        SCOPED_TRACE(nome);
        const Modelos::Modelo v = c->exato(QString::fromLatin1(nome));
        EXPECT_EQ(v.linha() != nullptr, QByteArray(nome) == "KMVAZIO");
        EXPECT_EQ(v.familia() + v.velocidade() + v.saidas() + v.fases(), 0);
        EXPECT_FALSE(v.relogio() || v.portatil() || v.alarmesProgramaveis() || v.ondaTensao() || v.ondaCorrente());
        EXPECT_FALSE(v.grandezas().existe() || v.ocorrencias().existe() || v.harmonicas().existe());
        EXPECT_EQ(v.amostrasTensao() + v.amostrasCorrente() + v.amostrasRegistro(), 0);
        EXPECT_TRUE(v.eventoInicio().isEmpty() && v.eventoFim().isEmpty());
        EXPECT_FALSE(v.mede("DEMANDA"));
    }
}
