#include "ApoioBanco.h"

#include "Caminhos.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>

// A new database from the program's own structure script, run whole.
TEST_F(AberturaTeste, EstruturaCompletaEmBancoNovo)
{
    DefineScriptEstrutura({});
    QList<int> percentuais;
    modData::avisos().percentual = [&](int p) { percentuais << p; };
    dialogos.responde(Dialogos::Sim);
    const bool aberto = AbreComoInicio();
    modData::avisos().percentual = {};
    ASSERT_TRUE(aberto) << (dialogos.mostradas().isEmpty() ? std::string()
                                                           : dialogos.mostradas().last().texto.toStdString());
    EXPECT_EQ(dialogos.mostradas().size(), 1);  // only the creation question
    EXPECT_EQ(Versao(), modData::VersaoPrograma());
    const char* tabelas[] = {"O_T2_VERSAO", "CNF_EMP", "PONTEIRAS", "TABOCORRE", "EQUIP", "DET_EQUIP", "CLIENTES",
                             "INSTALACAO", "TFXTENSAO", "MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "COLETAS",
                             "REG_POS", "CMD_EQUIP", "TBGATEWAY", "COMUNICACAO", "TAB_TARIFA", "TMP_REL_MED",
                             "TMP_REL_CONSUMO", "TMP_REL_VOLUME", "TMP_REL_INSTALA", "TMP_CONSUMO_EQUIPS", "REL_RES",
                             "REL_RES2", "TMP_REL_ESTAT"};
    for (const char* t : tabelas)
        EXPECT_TRUE(ExisteTabela(QLatin1String(t))) << t;
    // every object the script names is in the catalogue, under its own name
    {
        QFile arquivo(CaminhoScriptEstrutura());
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const ScriptEstrutura script = LeScript(arquivo.readAll());
        struct Tipo {
            const char* padrao;
            const char* catalogo;
        } tipos[] = {
            {"^\\s*CREATE\\s+TABLE\\s+(\\w+)", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='%1'"},
            {"^\\s*CREATE\\s+(?:UNIQUE\\s+)?(?:ASC\\w*\\s+|DESC\\w*\\s+)?INDEX\\s+(\\w+)",
             "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='%1'"},
            {"^\\s*CREATE\\s+(?:SEQUENCE|GENERATOR)\\s+(\\w+)",
             "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME='%1'"},
            {"^\\s*CREATE\\s+(?:OR\\s+ALTER\\s+)?TRIGGER\\s+(\\w+)",
             "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='%1'"},
            {"^\\s*ALTER\\s+TABLE\\s+\\w+\\s+ADD\\s+CONSTRAINT\\s+(\\w+)",
             "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME='%1'"},
        };
        int nomeados = 0;
        for (const BlocoScript& bloco : script.blocos)
            for (const Tipo& tipo : tipos) {
                const QRegularExpression re(QLatin1String(tipo.padrao), QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch m = re.match(bloco.sql);
                if (!m.hasMatch())
                    continue;
                ++nomeados;
                const QString nome = m.captured(1).toUpper();
                EXPECT_EQ(Conta(QLatin1String(tipo.catalogo).arg(nome)), 1) << nome.toStdString();
            }
        EXPECT_GT(nomeados, 50);
    }
    // every register table has its (COD_EQUIP, DATA) index both ways
    for (const char* t : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "COLETAS"}) {
        const QString sql = QStringLiteral(
            "SELECT COUNT(DISTINCT I.RDB$INDEX_NAME) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
            "ON S.RDB$INDEX_NAME=I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME='%1' AND S.RDB$FIELD_POSITION=0 "
            "AND S.RDB$FIELD_NAME='COD_EQUIP' AND COALESCE(I.RDB$INDEX_TYPE,0)=%2");
        EXPECT_GE(Conta(sql.arg(QLatin1String(t)).arg(0)), 1) << t;
        EXPECT_GE(Conta(sql.arg(QLatin1String(t)).arg(1)), 1) << t;
    }
    // the catalogue holds every model the program names by code, each row complete
    for (const char* ref : {"KM4300T", "KM4800T", "KM7200C", "KM7300C", "KM7400C", "KM7600C", "KM7700C", "KM7800C",
                            "KM8200R", "KM8300R", "KM8350R", "KM8400R", "KM8700R"})
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM DET_EQUIP WHERE REF='%1'").arg(QLatin1String(ref))), 1)
            << ref;
    const QSqlRecord colunas = modData::vgConexao().record(QStringLiteral("DET_EQUIP"));
    QStringList nulos;
    for (int i = 0; i < colunas.count(); ++i)
        nulos << colunas.fieldName(i) + QStringLiteral(" IS NULL");
    ASSERT_FALSE(nulos.isEmpty());
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM DET_EQUIP WHERE ") + nulos.join(QStringLiteral(" OR "))), 0);
    ASSERT_FALSE(percentuais.isEmpty());
    EXPECT_TRUE(std::is_sorted(percentuais.begin(), percentuais.end() - 1));
    EXPECT_EQ(percentuais.last(), -1);  // the caption given back

    FechaBanco();
    dialogos.limpa();
    ASSERT_TRUE(AbreComoInicio());
    EXPECT_TRUE(dialogos.mostradas().isEmpty());

    // the optimisation command runs the whole script again over the same structure
    const int modelos = Conta(QStringLiteral("SELECT COUNT(*) FROM DET_EQUIP"));
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON='000.000.000'")));
    FechaBanco();
    ASSERT_TRUE(AbreBanco(false, false, true, true, 11, false, false, false))
        << (dialogos.mostradas().isEmpty() ? std::string() : dialogos.mostradas().last().texto.toStdString());
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM DET_EQUIP")), modelos);
    EXPECT_EQ(Versao(), modData::VersaoPrograma());
}

// The network id the active server gives is up to 32 characters: a new database stores
// it whole, and a database made by the earlier structure (30 characters) is widened when
// the program opens it, its ids kept.
TEST_F(AberturaTeste, IdDeRedeInteiroEmBancoNovoEAntigo)
{
    DefineScriptEstrutura({});
    dialogos.responde(Dialogos::Sim);
    ASSERT_TRUE(AbreComoInicio());
    const QString tamanho = QStringLiteral(
        "SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
        "ON F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME='EQUIP' AND R.RDB$FIELD_NAME='GPRSID'");
    const QString id30 = QStringLiteral("REDE-ATIVA-0123456789-ABCDEFGH");
    const QString id32 = QStringLiteral("REDE-ATIVA-0123456789-ABCDEFGHIJ");
    ASSERT_EQ(id30.size(), 30);
    ASSERT_EQ(id32.size(), 32);
    struct Caso {
        const char* nome;
        bool estruturaAnterior;
    } casos[] = {{"new database", false}, {"database of the earlier structure", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QSqlDatabase db = modData::vgConexao();
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("DELETE FROM EQUIP")));
        if (c.estruturaAnterior) {
            ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("ALTER TABLE EQUIP DROP GPRSID")));
            ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("ALTER TABLE EQUIP ADD GPRSID VARCHAR(30)")));
            ASSERT_EQ(Conta(tamanho), 30);
            ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, GPRSID) "
                                                      "VALUES (1, 'KM4300T', '1', ?)"),
                                   {id30}));
            ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON='001.000.000'")));
            db = QSqlDatabase();
            FechaBanco();
            dialogos.limpa();
            ASSERT_TRUE(AbreBanco(false, true, true, true, 11, false, false, false))
                << (dialogos.mostradas().isEmpty() ? std::string()
                                                   : dialogos.mostradas().last().texto.toStdString());
            EXPECT_TRUE(dialogos.mostradas().isEmpty());
            EXPECT_EQ(Versao(), modData::VersaoPrograma());
            db = modData::vgConexao();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT GPRSID FROM EQUIP WHERE CODIGO=1")) && q.next());
            EXPECT_EQ(q.value(0).toString(), id30);
        } else {
            ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE) "
                                                      "VALUES (1, 'KM4300T', '1')")));
        }
        EXPECT_EQ(Conta(tamanho), 32);
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("UPDATE EQUIP SET GPRSID=? WHERE CODIGO=1"), {id32}));
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT GPRSID FROM EQUIP WHERE CODIGO=1")) && q.next());
        EXPECT_EQ(q.value(0).toString(), id32);
    }
}

// The embedded engine takes each statement of the structure run at once: no pause
// between them (they made most of a first start's time).
TEST_F(AberturaTeste, EmbutidoSemPausasEntreComandos)
{
    QList<int> pausas;
    const ResultadoAdaptacao r = CriaEAdapta(pausas);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_GT(r.executados, 0);
    EXPECT_TRUE(ExisteTabela(QStringLiteral("TC")));
    EXPECT_TRUE(pausas.isEmpty()) << pausas.size() << " pauses";
    EXPECT_EQ(r.msPausas, 0);
}

TEST_F(AberturaTeste, BlocoComFalha)
{
    struct Caso {
        Dialogos::Resposta resposta;
        bool abre;
        bool tabelaDepois;
    } casos[] = {{Dialogos::Nao, false, false}, {Dialogos::Sim, true, true}};
    DefineScriptEstrutura(Fixture("falha.def"));
    for (const auto& c : casos) {
        FechaBanco();
        QFile::remove(modGeral::vgCaminhoBanco);
        dialogos.limpa();
        encerrou = false;
        dialogos.responde({Dialogos::Sim, c.resposta, Dialogos::Ok});
        EXPECT_EQ(AbreComoInicio(), c.abre);
        EXPECT_EQ(encerrou, !c.abre);
        ASSERT_GE(dialogos.mostradas().size(), 2);
        EXPECT_TRUE(dialogos.mostradas()[1].texto.startsWith(TextoRes(9028)));
        EXPECT_TRUE(dialogos.mostradas()[1].texto.contains(QStringLiteral("SEM_FIM")));
        EXPECT_EQ(Mostrou(9033), c.abre ? 0 : 1);
        // the version never passes the block that did not run
        BancoTeste::PreparaAmbiente();
        FechaBanco();
        ASSERT_TRUE(AbreBanco(false, true, false, false, 3, false, false, false));
        EXPECT_EQ(Versao(), QStringLiteral("000.000.003"));
        EXPECT_EQ(ExisteTabela(QStringLiteral("TC")), c.tabelaDepois);
    }
}

TEST_F(AberturaTeste, TabelaDeVersao)
{
    ASSERT_TRUE(CriaBancoFDB());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
    modData::ConfiguraConexao(db);
    ASSERT_TRUE(db.open());
    QList<modData::IndiceBanco> indices{{}};
    aFdbTbIndexes(db, indices);
    EXPECT_TRUE(indices.isEmpty());  // only system indexes
    EXPECT_EQ(LeVersaoBD(db), QStringLiteral("000.000.000"));

    ASSERT_TRUE(CriaTabelaVersao(db));  // missing: created with the zero version
    EXPECT_EQ(Versao(), QStringLiteral("000.000.000"));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("DELETE FROM O_T2_VERSAO")));
    ASSERT_TRUE(CriaTabelaVersao(db));  // empty: the row comes back
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM O_T2_VERSAO")), 1);
    ASSERT_TRUE(GravaVersaoBD(QStringLiteral("001.002.003")));  // through a second connection
    EXPECT_EQ(LeVersaoBD(db), QStringLiteral("001.002.003"));
    ASSERT_TRUE(CriaTabelaVersao(db));  // present: left alone
    EXPECT_EQ(LeVersaoBD(db), QStringLiteral("001.002.003"));
}

TEST_F(AberturaTeste, CriacaoNaoSobrescreveArquivoExistente)
{
    QFile f(modGeral::vgCaminhoBanco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("dados");
    f.close();
    QString motivo;
    EXPECT_FALSE(CriaBancoFDB(&motivo));
    EXPECT_FALSE(motivo.isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("dados"));
    // the creation script never stays behind
    EXPECT_FALSE(QFile::exists(QDir(Caminhos::trabalho()).filePath(QStringLiteral("CriarFDB.SQL"))));
}

// A repeated structure statement is told apart by the engine's code and the catalogue,
// never by the words of the message.
using ErroToleradoBanco = TesteComBanco;

TEST_F(ErroToleradoBanco, ColunaRepetidaPeloCatalogoDuplicataPeloCodigo)
{
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE T_TOL (A INTEGER, B INTEGER)")));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO T_TOL VALUES (1, 1)")));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO T_TOL VALUES (1, 2)")));
    struct Caso {
        const char* sql;
        bool comBanco;
        bool tolerado;
    } casos[] = {
        {"ALTER TABLE T_TOL ADD B INTEGER", true, true},     // the column is there already
        {"ALTER TABLE t_tol ADD b INTEGER", true, true},
        {"ALTER TABLE T_TOL ADD B INTEGER", false, false},   // without the catalogue, nothing is assumed
        {"ALTER TABLE T_TOL ADD CONSTRAINT UQ_TOL UNIQUE (A)", true, false},  // duplicate rows
        {"CREATE UNIQUE INDEX UX_TOL ON T_TOL (A)", true, false},
        {"ALTER TABLE T_NAO_HA ADD B INTEGER", true, false},
        // the engine refuses a direct change to its catalogue: the statement is left out
        {"UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG=1 WHERE RDB$RELATION_NAME='T_TOL' AND RDB$FIELD_NAME='A'", true,
         true},
        {"UPDATE T_TOL SET A='x'", true, false},
    };
    for (const auto& c : casos) {
        QSqlQuery q(db);
        const QString sql = QString::fromLatin1(c.sql);
        // DDL may fail at its commit: either way the failure is the one to judge
        QSqlError erro;
        if (!q.exec(sql))
            erro = q.lastError();
        else if (q.lastError().isValid())
            erro = q.lastError();
        ASSERT_TRUE(erro.isValid()) << c.sql;
        EXPECT_EQ(ErroTolerado(erro, sql, c.comBanco ? db : QSqlDatabase()), c.tolerado)
            << c.sql << " / " << erro.nativeErrorCode().toStdString() << " " << erro.text().toStdString();
    }
}
