// Import of the old program's Access files into an embedded database: the client map
// that every table goes through, exact cuts of the decimals, the data file checks, a
// second run, cancel, failed rows and the periods recalculated afterwards. The Access
// files are written by the test writer; the main one carries a database password.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "EscritorJet4.h"
#include "ImportacaoMDB.h"
#include "LinhasBancoTeste.h"
#include "Textos.h"

#include "shell/Globais.h"

#include <cstring>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace modArquivo;

namespace {

QDateTime Em2015(int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(2015, m, d), QTime(h, mi, s));
}

QVariantList Medida(const char* cliente, const QDateTime& data, int codigo, double vr, double fpr)
{
    return {QString::fromUtf8(cliente), data, codigo, 5, 60.0, vr, 1.5, fpr, 12.34, 3.0, 0.5, 4.0, 5.0, 0.25, 7,
            QStringLiteral("Y"), 1};
}

class Importacao : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        modGeral::vgLingua = 0;
        Exec("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Outro Cliente')");
        Exec("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('005','josé')");
        Exec("DELETE FROM DET_EQUIP WHERE REF='KM8100W'");
        Exec("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP,COLETAREG) VALUES ('KM8100W',1,2,1)");
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (7,'KM8100W','000777')");
        pasta = QDir(dir.path()).filePath(QStringLiteral("antigo"));
        QDir().mkpath(pasta);
        dados = QDir(pasta).filePath(QStringLiteral("KM8100W000777.MDB"));

        clientes = jet4::TabelaClientes();
        clientes.linhas << QVariantList{"001", QString("Ana D'Ávila"), "1", "Rua A", {}, {}, QString("São Paulo"), {}, "SP"}
                        << QVariantList{"002", QString("JOSÉ"), {}, {}, {}, {}, {}, {}, {}}
                        << QVariantList{"003", QString("Zé"), {}, {}, {}, {}, {}, {}, {}};
        medidas = jet4::TabelaMedidas();
        medidas.linhas << Medida("001", Em2015(1, 2), 1, 12.3456, 0.98765) << Medida("002 ", Em2015(1, 2, 23, 59, 59), 2, 7.0, 1.0)
                       << Medida("003", Em2015(1, 3, 10), 1, -2.999, -0.5) << Medida("009", Em2015(1, 4), 1, 0.0, 0.0);
        coletas = jet4::TabelaColetas();
        coletas.linhas << QVariantList{"001", QString("Posto Ñ"), Em2015(1, 2), Em2015(1, 2, 23, 59, 59), "Y"}
                       << QVariantList{"003", QString("Poço"), Em2015(1, 3), Em2015(1, 3, 12), {}};
        ch = jet4::TabelaCH();
        QVariantList h{"001", Em2015(1, 2)};
        for (int k = 2; k < ch.colunas.size(); ++k)
            h << 1.239;
        ch.linhas << h;
    }
    void Exec(const char* sql)
    {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql << " " << q.lastError().text().toStdString();
    }
    QStringList Linhas(const char* sql) { return LinhasBanco(banco->db(), sql); }
    qint64 Conta(const char* tabela)
    {
        return Linhas((std::string("SELECT COUNT(*) FROM ") + tabela).c_str()).value(0).toLongLong();
    }
    void Escreve()
    {
        QString erro;
        ASSERT_TRUE(jet4::Escreve(QDir(pasta).filePath(QStringLiteral("KESTROM.MDB")), {clientes}, QStringLiteral("R482K"), &erro))
            << erro.toStdString();
        ASSERT_TRUE(jet4::Escreve(dados, {medidas, coletas, ch}, {}, &erro)) << erro.toStdString();
    }
    ImportacaoMDB::Resultado Importa(const AmbienteImportacao& amb = {})
    {
        ImportacaoMDB imp(banco->db(), amb);
        const auto r = imp.importa(7, dados);
        erro = imp.erro();
        adicionadas = imp.adicionadas();
        return r;
    }

    QTemporaryDir dir;
    QString pasta, dados, erro;
    jet4::Tabela clientes, medidas, coletas, ch;
    QMap<QString, qint64> adicionadas;
};

TEST_F(Importacao, EveryTableGoesThroughOneClientMap)
{
    Escreve();
    ASSERT_EQ(Importa(), ImportacaoMDB::Resultado::Terminada) << erro.toStdString();
    // 001 is another client's here: Ana gets the next free code; JOSÉ is the database's
    // josé whatever the case; Zé keeps her free code
    EXPECT_EQ(Linhas("SELECT CODIGO,NOME,CIDADE FROM CLIENTES ORDER BY CODIGO"),
              (QStringList{"001|Outro Cliente|NULL", "003|Zé|NULL", "005|josé|NULL",
                           QString::fromUtf8("006|Ana D'Ávila|São Paulo")}));
    EXPECT_EQ(Linhas("SELECT CLIENTE,DATA,CODIGO,CAST(VR AS VARCHAR(20)),CAST(FPR AS VARCHAR(20)),CAST(VS AS VARCHAR(20)),"
                     "TN,LIGACAO,MODO FROM MEDIDAS WHERE COD_EQUIP=7 ORDER BY DATA"),
              (QStringList{"006|2015-01-02T00:00:00.000|01|12.34|0.987|12.34|7|Y|1",
                           "005|2015-01-02T23:59:59.000|02|7.00|1.000|12.34|7|Y|1",
                           "003|2015-01-03T10:00:00.000|01|-2.99|-0.500|12.34|7|Y|1",
                           "009|2015-01-04T00:00:00.000|01|0.00|0.000|12.34|7|Y|1"}));
    EXPECT_EQ(Linhas("SELECT CLIENTE,LOCAL,DATA,DATA2,LIGACAO FROM COLETAS WHERE COD_EQUIP=7 ORDER BY DATA"),
              (QStringList{QString::fromUtf8("006|Posto Ñ|2015-01-02T00:00:00.000|2015-01-02T23:59:59.000|Y"),
                           QString::fromUtf8("003|Poço|2015-01-03T00:00:00.000|2015-01-03T12:00:00.000|NULL")}));
    EXPECT_EQ(Linhas("SELECT CLIENTE,CAST(CHV_TR AS VARCHAR(20)),CAST(CHC_49T AS VARCHAR(20)) FROM CH WHERE COD_EQUIP=7"),
              QStringList{"006|1.23|1.23"});
    EXPECT_EQ(Conta("MEDIDAS WHERE CLIENTE='001'"), 0);
    // the equipment's stored period covers what came in
    EXPECT_EQ(Linhas("SELECT DATA_MIN,DATA_MAX FROM REG_POS WHERE COD_EQUIP=7"),
              QStringList{"2015-01-02T00:00:00.000|2015-01-04T00:00:00.000"});
}

TEST_F(Importacao, ASecondRunAddsNothing)
{
    Escreve();
    ASSERT_EQ(Importa(), ImportacaoMDB::Resultado::Terminada) << erro.toStdString();
    const QStringList antes = Linhas("SELECT (SELECT COUNT(*) FROM CLIENTES),(SELECT COUNT(*) FROM MEDIDAS),"
                                     "(SELECT COUNT(*) FROM COLETAS),(SELECT COUNT(*) FROM CH) FROM RDB$DATABASE");
    EXPECT_EQ(antes, QStringList{"4|4|2|1"});
    ASSERT_EQ(Importa(), ImportacaoMDB::Resultado::Terminada) << erro.toStdString();
    EXPECT_TRUE(adicionadas.isEmpty());
    EXPECT_EQ(Linhas("SELECT (SELECT COUNT(*) FROM CLIENTES),(SELECT COUNT(*) FROM MEDIDAS),"
                     "(SELECT COUNT(*) FROM COLETAS),(SELECT COUNT(*) FROM CH) FROM RDB$DATABASE"),
              antes);
}

struct ArquivoRecusado {
    const char* nome;
    bool comPrincipal;
    int texto;
};

class ArquivosRecusados : public Importacao, public ::testing::WithParamInterface<ArquivoRecusado> {};

TEST_P(ArquivosRecusados, NothingIsRead)
{
    const ArquivoRecusado& c = GetParam();
    Escreve();
    dados = QDir(pasta).filePath(QString::fromLatin1(c.nome));
    QString e;
    ASSERT_TRUE(jet4::Escreve(dados, {medidas, coletas, ch}, {}, &e));
    if (!c.comPrincipal)
        ASSERT_TRUE(QFile::remove(QDir(pasta).filePath(QStringLiteral("KESTROM.MDB"))));
    EXPECT_EQ(ImportacaoMDB::VerificaArquivo(dados), c.comPrincipal ? c.texto : 0);
    EXPECT_EQ(Importa(), ImportacaoMDB::Resultado::Recusada);
    EXPECT_TRUE(erro.startsWith(TextoRes(c.texto))) << erro.toStdString();
    EXPECT_EQ(Conta("CLIENTES"), 2);
    EXPECT_EQ(Conta("MEDIDAS"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Nomes, ArquivosRecusados,
    ::testing::Values(ArquivoRecusado{"KM8100W00077.MDB", true, 264},    // 16 characters
                      ArquivoRecusado{"KM8100W0007777.MDB", true, 264},  // 18
                      ArquivoRecusado{"a.b", true, 259},                  // nothing chosen
                      ArquivoRecusado{"KM8100W000778.MDB", false, 266}),  // 17, no KESTROM.MDB beside it
    [](const auto& i) { return std::to_string(i.index); });

TEST_F(Importacao, CancelStopsAtTheNextRowAndKeepsWhatCameIn)
{
    medidas.linhas.clear();
    for (int i = 0; i < 25; ++i)
        medidas.linhas << Medida("003", Em2015(2, 1).addSecs(i * 900), 1, 1.0, 1.0);
    Escreve();
    bool cancelar = false;
    AmbienteImportacao amb;
    amb.cancelado = [&] { return cancelar; };
    amb.progresso = [&](const QString& status, int) {
        if (status.startsWith(TextoRes(309)) && status.contains(QLatin1String("10")))
            cancelar = true;
    };
    EXPECT_EQ(Importa(amb), ImportacaoMDB::Resultado::Cancelada);
    EXPECT_EQ(Conta("MEDIDAS"), 10);
    EXPECT_EQ(Conta("COLETAS"), 0);
    EXPECT_EQ(Conta("CH"), 0);
    EXPECT_EQ(Linhas("SELECT DATA_MIN,DATA_MAX FROM REG_POS WHERE COD_EQUIP=7"),
              QStringList{"2015-02-01T00:00:00.000|2015-02-01T02:15:00.000"});
}

// A row the database refuses for another reason than being there already.
struct LinhaRecusada {
    int resposta;  // the error report's answer; 0: none asked
    ImportacaoMDB::Resultado resultado;
    qint64 medidas;
};

class LinhasRecusadas : public Importacao, public ::testing::WithParamInterface<LinhaRecusada> {};

TEST_P(LinhasRecusadas, StopOrGoOnAsAnswered)
{
    medidas.linhas[1][2] = 123;  // no room for three digits in CODIGO
    Escreve();
    AmbienteImportacao amb;
    int perguntas = 0;
    if (GetParam().resposta)
        amb.falha = [&](const QString&) {
            ++perguntas;
            return GetParam().resposta;
        };
    EXPECT_EQ(Importa(amb), GetParam().resultado);
    EXPECT_EQ(Conta("MEDIDAS"), GetParam().medidas);
    EXPECT_EQ(perguntas, GetParam().resposta ? 1 : 0);
    if (GetParam().resultado == ImportacaoMDB::Resultado::Falha)
        EXPECT_FALSE(erro.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Respostas, LinhasRecusadas,
                         ::testing::Values(LinhaRecusada{0, ImportacaoMDB::Resultado::Falha, 1},
                                           LinhaRecusada{3, ImportacaoMDB::Resultado::Falha, 1},
                                           LinhaRecusada{5, ImportacaoMDB::Resultado::Terminada, 3}),
                         [](const auto& i) { return std::to_string(i.param.resposta); });

}  // namespace

namespace {

// A damaged data file: libmdb skips what it cannot read and says so only on stderr. A
// file that reads short, or whose pages are seen to hold rows libmdb did not give, is
// refused and nothing of it (nor of the main file) comes in. Where the table's own row
// count was damaged too (here lowered to what libmdb reads), only the pages tell.
struct Dano {
    const char* nome;
    enum Tipo { PaginaSemLinhas, LinhaIlegivel, PaginaIlegivel } tipo;
    int pagina;     // which data page of the measurements (0: the first)
    bool contagem;  // the table's row count lowered to the rows libmdb still reads
};

class ArquivoDanificado : public Importacao, public ::testing::WithParamInterface<Dano> {};

TEST_P(ArquivoDanificado, RefusedWithNothingImported)
{
    const Dano& c = GetParam();
    medidas.linhas.clear();
    for (int i = 0; i < 300; ++i)
        medidas.linhas << Medida("003", Em2015(3, 1).addSecs(i * 900), 1, 1.0 + i, 0.5);
    Escreve();
    QFile f(dados);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    constexpr int Pagina = 4096;
    auto int16 = [&](int pos) { return int(quint8(b[pos])) | int(quint8(b[pos + 1])) << 8; };
    // data pages (type 1) by the definition page of their table: the measurements own most
    QMap<qint32, QList<int>> paginas;
    for (int p = 1; p * Pagina < b.size(); ++p)
        if (b[p * Pagina] == 0x01 && b[p * Pagina + 1] == 0x01) {
            qint32 dono;
            std::memcpy(&dono, b.constData() + p * Pagina + 4, 4);
            paginas[dono] << p;
        }
    qint32 definicao = 0;
    for (auto it = paginas.begin(); it != paginas.end(); ++it)
        if (it.value().size() > paginas.value(definicao).size())
            definicao = it.key();
    const QList<int> deMedidas = paginas.value(definicao);
    ASSERT_GT(deMedidas.size(), c.pagina + 1);
    const int p = deMedidas[c.pagina];
    qint32 perdidas = 0;
    switch (c.tipo) {
    case Dano::PaginaSemLinhas:
        // the page's row count says it holds none: its rows are skipped without an error
        perdidas = int16(p * Pagina + 12);
        b[p * Pagina + 12] = 0;
        b[p * Pagina + 13] = 0;
        break;
    case Dano::LinhaIlegivel:
    case Dano::PaginaIlegivel: {
        // the row's column count runs past the page: libmdb cannot parse it
        const int linhas = c.tipo == Dano::LinhaIlegivel ? 1 : int16(p * Pagina + 12);
        for (int r = 0; r < linhas; ++r) {
            const int inicio = int16(p * Pagina + 14 + 2 * r) & 0x1FFF;
            b[p * Pagina + inicio] = char(0xFF);
            b[p * Pagina + inicio + 1] = char(0xFF);
        }
        perdidas = linhas;
        break;
    }
    }
    if (c.contagem) {
        // Jet 4 keeps a table's row count at byte 16 of its definition page
        qint32 linhas;
        std::memcpy(&linhas, b.constData() + definicao * Pagina + 16, 4);
        ASSERT_EQ(linhas, 300);
        linhas -= perdidas;
        std::memcpy(b.data() + definicao * Pagina + 16, &linhas, 4);
    }
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(b), b.size());
    f.close();

    EXPECT_EQ(Importa(), ImportacaoMDB::Resultado::Falha) << erro.toStdString();
    const QString danificado = TextoRes(20612).section(QLatin1Char(':'), 0, 0);
    EXPECT_TRUE(erro.startsWith(danificado)) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QLatin1String("Medidas"))) << erro.toStdString();
    EXPECT_EQ(Conta("CLIENTES"), 2);
    EXPECT_EQ(Conta("MEDIDAS"), 0);
}

INSTANTIATE_TEST_SUITE_P(Paginas, ArquivoDanificado,
                         ::testing::Values(Dano{"Primeira", Dano::PaginaSemLinhas, 0, false},
                                           Dano{"Segunda", Dano::PaginaSemLinhas, 1, false},
                                           Dano{"LinhaIlegivel", Dano::LinhaIlegivel, 1, false},
                                           Dano{"LinhaIlegivelEContagem", Dano::LinhaIlegivel, 1, true},
                                           Dano{"PaginaIlegivel", Dano::PaginaIlegivel, 1, false},
                                           Dano{"PaginaIlegivelEContagem", Dano::PaginaIlegivel, 1, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
