// Import of the old program's Access files into an embedded database: the client map
// that every table goes through, exact cuts of the decimals, the data file checks, a
// second run, cancel, failed rows and the periods recalculated afterwards. The Access
// files are written by the test writer; the main one carries a database password.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "EscritorJet4.h"
#include "ImportacaoMDB.h"
#include "ModelosEquipamento.h"
#include "AvariaJet4.h"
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

// On a database the program created, with an equipment of every model the catalogue
// knows and of models added to the model table (registers kept, not kept, not said), the
// equipment offered is the catalogue's answer: what the model table's own statement gave
// (a row of the model that keeps registers), in the same order; none of a model without
// a row.
TEST_F(Importacao, EquipamentosImportaveisSaoARespostaDoCatalogo)
{
    Exec("DELETE FROM EQUIP");
    Exec("INSERT INTO DET_EQUIP (REF,COLETAREG) VALUES ('KMNOVOR1',1)");
    Exec("INSERT INTO DET_EQUIP (REF,COLETAREG) VALUES ('KMNOVOR0',0)");
    Exec("INSERT INTO DET_EQUIP (REF) VALUES ('KMNOVO')");
    Modelos::Releia(banco->db());
    QStringList modelos = Modelos::DoBanco(banco->db())->codigos();
    ASSERT_TRUE(modelos.contains("KMNOVOR1"));
    modelos << "SEMMODELO";
    int codigo = 0;
    for (const QString& m : modelos) {
        // two of each, the later code first in the order
        for (const char* serie : {"2", "1"}) {
            QSqlQuery q(banco->db());
            ASSERT_TRUE(q.prepare("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (?,?,?)"));
            q.addBindValue(++codigo);
            q.addBindValue(m);
            q.addBindValue(QString::fromLatin1(serie));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    const QStringList esperados =
        Linhas("SELECT E.CODIGO FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF WHERE D.COLETAREG<>0 ORDER BY E.REF,E.SERIE");
    QStringList lista, refs;
    for (const EquipImportavel& e : EquipamentosImportaveis(banco->db())) {
        lista << QString::number(e.codigo);
        refs << e.ref;
    }
    EXPECT_EQ(lista, esperados);
    EXPECT_TRUE(refs.contains("KMNOVOR1"));
    EXPECT_FALSE(refs.contains("KMNOVOR0"));
    EXPECT_FALSE(refs.contains("KMNOVO"));
    EXPECT_FALSE(refs.contains("SEMMODELO"));
    EXPECT_LT(lista.size(), 2 * modelos.size());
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
    if (!c.comPrincipal) {
        ASSERT_TRUE(QFile::remove(QDir(pasta).filePath(QStringLiteral("KESTROM.MDB"))));
    }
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
    if (GetParam().resultado == ImportacaoMDB::Resultado::Falha) {
        EXPECT_FALSE(erro.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Respostas, LinhasRecusadas,
                         ::testing::Values(LinhaRecusada{0, ImportacaoMDB::Resultado::Falha, 1},
                                           LinhaRecusada{3, ImportacaoMDB::Resultado::Falha, 1},
                                           LinhaRecusada{5, ImportacaoMDB::Resultado::Terminada, 3}),
                         [](const auto& i) { return std::to_string(i.param.resposta); });

}  // namespace

namespace {

// A damaged data file with 300 measurements (37 a page, 4 on the last; their pages are
// the file's last). libmdb passes over what it cannot read and says so at most on stderr.
// A damage that can be told is refused before anything of either file is written, with a
// message that names the file and what was wrong. The cases imported (diz nullptr) are
// damages that cannot be told from a valid file:
// - a value changed into another value: a flipped byte of a number, a null mask that
//   turns a value Null, a definition whose count of variable-length columns turns every
//   text Null (a valid row may hold Nulls there);
// - rows lost where the table's row count was brought down to what is left: a row marked
//   as deleted, a page's row count lowered (the first page's, or trailing rows of another),
//   a page left out of the usage map (freed pages keep their header).
// A page the usage map gives to the table whose header says otherwise (no data page, a
// page of another object, an owner the file does not have) is damage even where the row
// count agrees: libmdb passes over it in silence. A page of the table's long values is not.
struct Dano {
    const char* nome;
    void (*faz)(Avaria&);
    const char* diz;   // what the message says of the damage; nullptr: the file comes in
    int medidas = 0;   // the measurements that come in, then
};

void PrintTo(const Dano& d, std::ostream* os) { *os << d.nome; }

class ArquivoDanificado : public Importacao, public ::testing::WithParamInterface<Dano> {};

TEST_P(ArquivoDanificado, RefusedWithNothingWritten)
{
    const Dano& c = GetParam();
    medidas.linhas.clear();
    for (int i = 0; i < 300; ++i)
        medidas.linhas << Medida("003", Em2015(3, 1).addSecs(i * 900), 1, 1.0 + i, 0.5);
    Escreve();
    QString e;
    ASSERT_TRUE(jet4::Escreve(dados, {coletas, ch, medidas}, {}, &e)) << e.toStdString();
    QFile f(dados);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Avaria a(f.readAll());
    f.close();
    ASSERT_EQ(a.paginas.size(), 9);
    ASSERT_EQ(a.paginas.last() + 1, a.b.size() / Pagina);
    ASSERT_EQ(a.linhasDaPagina(1), 37);
    ASSERT_EQ(a.contagem(), 300);
    c.faz(a);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(a.b), a.b.size());
    f.close();

    const auto r = Importa();
    if (!c.diz) {
        EXPECT_EQ(r, ImportacaoMDB::Resultado::Terminada) << erro.toStdString();
        EXPECT_EQ(Conta("MEDIDAS"), c.medidas);
        return;
    }
    EXPECT_EQ(r, ImportacaoMDB::Resultado::Falha);
    EXPECT_TRUE(erro.contains(QLatin1String("KM8100W000777.MDB"))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QString::fromUtf8(c.diz))) << erro.toStdString();
    EXPECT_EQ(Conta("CLIENTES"), 2);
    EXPECT_EQ(Conta("MEDIDAS"), 0);
    EXPECT_EQ(Conta("COLETAS"), 0);
    EXPECT_EQ(Conta("CH"), 0);
}

void Entrada(Avaria& a, int k, int r, int v) { a.poe16(a.entrada(k, r), v); }
void LinhasNaPagina(Avaria& a, int k, int n) { a.poe16(a.pagina(k) * Pagina + 12, n); }
void ColunasNaLinha(Avaria& a, int k, int r) { a.poe16(a.linha(k, r), 0xFFFF); }  // more than a page holds
void Menos(Avaria& a, int perdidas) { a.poeContagem(a.contagem() - perdidas); }

const Dano Danos[] = {
    // cut short
    {"CortadoNoCabecalho", [](Avaria& a) { a.b.truncate(2000); }, "não é um banco de dados Access"},
    {"CortadoAntesDaDefinicao", [](Avaria& a) { a.b.truncate(a.definicao * Pagina); }, "tabela Medidas não encontrada"},
    {"CortadoNasPaginas", [](Avaria& a) { a.b.truncate(a.pagina(4) * Pagina); }, "lidos 148 de 300"},
    {"CortadoNoMeioDePagina", [](Avaria& a) { a.b.truncate(a.pagina(4) * Pagina + 1000); }, "termina dentro da página"},
    {"CortadoUmByte", [](Avaria& a) { a.b.chop(1); }, "termina dentro da página"},
    // zeroed pages and parts of pages
    {"ZeradaPaginaDosMapas", [](Avaria& a) { a.zeraPagina(1); }, "tabela Medidas não encontrada"},
    {"ZeradaDefinicaoDoCatalogo", [](Avaria& a) { a.zeraPagina(2); }, "não é um banco de dados Access"},
    {"ZeradoCatalogo", [](Avaria& a) { a.zeraPagina(a.catalogo); }, "tabela Medidas não encontrada"},
    {"ZeradaDefinicao", [](Avaria& a) { a.zeraPagina(a.definicao); }, "tabela Medidas não encontrada"},
    {"ZeradaPrimeiraPagina", [](Avaria& a) { a.zeraPagina(a.pagina(0)); }, "lidos 263 de 300"},
    {"ZeradaPaginaDoMeio", [](Avaria& a) { a.zeraPagina(a.pagina(4)); }, "lidos 263 de 300"},
    {"ZeradaUltimaPagina", [](Avaria& a) { a.zeraPagina(a.pagina(-1)); }, "lidos 296 de 300"},
    {"ZeradoCabecalhoDaPagina", [](Avaria& a) { a.zera(a.pagina(1) * Pagina, 100); }, "lidos 263 de 300"},
    // the rows kept their entries: libmdb gives them as rows of Nulls
    {"ZeradaMetadeDaPagina", [](Avaria& a) { a.zera(a.pagina(1) * Pagina + 2048, 2048); }, "registro 38 de KM8100W000777.MDB - Medidas não tem data em Data"},
    {"ZeradasLinhas", [](Avaria& a) { a.zera(a.linha(1, 4), (a.pagina(1) + 1) * Pagina - a.linha(1, 4)); }, "lidos 295 de 300"},
    {"ZeradoFimDaPagina", [](Avaria& a) { a.zera(a.pagina(1) * Pagina + 4000, 96); }, "registro 38 de KM8100W000777.MDB - Medidas não tem data em Data"},
    // a data page's header
    {"TipoDaPagina", [](Avaria& a) { a.b[a.pagina(1) * Pagina] = 0x02; }, "lidos 263 de 300"},
    {"DonoDaPagina", [](Avaria& a) { a.b[a.pagina(1) * Pagina + 4] = char(a.b[a.pagina(1) * Pagina + 4] ^ 0x40); }, "lidos 263 de 300"},
    {"PrimeiraPaginaSemLinhas", [](Avaria& a) { LinhasNaPagina(a, 0, 0); }, "lidos 263 de 300"},
    {"PaginaSemLinhas", [](Avaria& a) { LinhasNaPagina(a, 1, 0); }, "lidos 263 de 300"},
    {"PaginaComMenosLinhas", [](Avaria& a) { LinhasNaPagina(a, 1, 32); }, "lidos 295 de 300"},
    {"PaginaComMaisLinhas", [](Avaria& a) { LinhasNaPagina(a, 1, 42); }, "5 de suas 42 linhas não podem ser lidas"},
    // raised over the first bytes of its last row: that row is read, the count told
    {"PaginaComLinhasSobreAsLinhas", [](Avaria& a) { LinhasNaPagina(a, 1, 44); }, "7 de suas 44 linhas não podem ser lidas"},
    {"PaginaComLinhasDemais", [](Avaria& a) { LinhasNaPagina(a, 1, 0xFFFF); }, "lidos 263 de 300"},
    // a page's row table
    {"LinhaForaDaPagina", [](Avaria& a) { Entrada(a, 1, 3, 0x1FF0); }, "lidos 298 de 300"},
    {"LinhaForaComMarcas", [](Avaria& a) { Entrada(a, 1, 3, 0xFFFF); }, "lidos 298 de 300"},
    {"PrimeiraLinhaForaComMarcas", [](Avaria& a) { Entrada(a, 1, 0, 0xFFFF); }, "lidos 298 de 300"},
    {"UltimaLinhaForaComMarcas", [](Avaria& a) { Entrada(a, 1, 36, 0xFFFF); }, "lidos 299 de 300"},
    {"LinhaNoCabecalho", [](Avaria& a) { Entrada(a, 1, 3, 0); }, "lidos 298 de 300"},
    {"LinhasTrocadas", [](Avaria& a) { const int x = a.le16(a.entrada(1, 3)); Entrada(a, 1, 3, a.le16(a.entrada(1, 4))); Entrada(a, 1, 4, x); }, "lidos 299 de 300"},
    {"LinhaMarcadaExcluida", [](Avaria& a) { Entrada(a, 1, 3, a.le16(a.entrada(1, 3)) | 0x4000); }, "lidos 299 de 300"},
    // a row's own bytes
    {"LinhaIlegivel", [](Avaria& a) { ColunasNaLinha(a, 1, 3); }, "lidos 299 de 300"},
    {"PaginaIlegivel", [](Avaria& a) { for (int r = 0; r < 37; ++r) ColunasNaLinha(a, 1, r); }, "lidos 263 de 300"},
    {"TabelaDeTextos", [](Avaria& a) { a.b[a.fimDaLinha(1, 3) - 4] = char(0x7F); }, "lidos 299 de 300"},
    {"MascaraDeNulos", [](Avaria& a) { a.b[a.fimDaLinha(1, 3) - 1] = 0; }, nullptr, 300},
    {"ValorDaLinha", [](Avaria& a) { a.b[a.linha(1, 3) + 10] = char(a.b[a.linha(1, 3) + 10] ^ 0x01); }, nullptr, 300},
    // the page usage map
    {"PaginaForaDoMapa", [](Avaria& a) { a.tiraDoMapa(a.pagina(4)); }, "lidos 263 de 300"},
    {"PaginaAMaisNoMapa", [](Avaria& a) { a.poeNoMapa(a.catalogo); }, "do seu mapa de uso pertence à página 2, de outro objeto"},
    {"TipoDoMapa", [](Avaria& a) { a.b[a.mapa] = 7; }, "mapa de uso de páginas é de um tipo desconhecido"},
    {"InicioDoMapa", [](Avaria& a) { a.poe32(a.mapa + 1, 2); }, "lidos 226 de 300"},
    {"MapaZerado", [](Avaria& a) { a.zera(a.mapa + 5, a.tamanhoMapa - 5); }, "lidos 0 de 300"},
    {"MapaNaDefinicao", [](Avaria& a) { a.b[a.definicao * Pagina + 55] = char(a.b[a.definicao * Pagina + 55] ^ 0x01); }, "lidos 0 de 300"},
    // the table's definition
    {"Contagem240", [](Avaria& a) { a.poeContagem(240); }, "lidos 300 de 240"},
    {"Contagem360", [](Avaria& a) { a.poeContagem(360); }, "lidos 300 de 360"},
    {"ContagemZero", [](Avaria& a) { a.poeContagem(0); }, "lidos 300 de 0"},
    {"TipoDaDefinicao", [](Avaria& a) { a.b[a.definicao * Pagina] = 0x01; }, "tabela Medidas não encontrada"},
    {"NumeroDeColunas", [](Avaria& a) { a.poe16(a.definicao * Pagina + 45, a.le16(a.definicao * Pagina + 45) - 1); }, "coluna Medidas.Cliente não encontrada"},
    {"TipoDeColuna", [](Avaria& a) { a.b[a.coluna(1)] = 0x04; }, "registro 1 de KM8100W000777.MDB - Medidas não tem data em Data"},
    {"PosicaoDeColuna", [](Avaria& a) { a.poe16(a.coluna(1) + 21, 500); }, "lidos 0 de 300"},
    {"ColunasDeTamanhoVariavel", [](Avaria& a) { a.poe16(a.definicao * Pagina + 43, 0); }, nullptr, 300},
    {"ContinuacaoDaDefinicaoCH", [](Avaria& a) { a.poe32(a.definicaoCH * Pagina + 4, 0); }, "coluna CH.CHC_TS não encontrada"},
    // damage, and the table's row count brought down to what libmdb still reads
    {"PaginaSemLinhasEContagem", [](Avaria& a) { LinhasNaPagina(a, 1, 0); Menos(a, 37); }, "linha 1 fica além da contagem de linhas da página (0)"},
    {"PrimeiraPaginaSemLinhasEContagem", [](Avaria& a) { LinhasNaPagina(a, 0, 0); Menos(a, 37); }, nullptr, 263},
    {"PaginaComMenosLinhasEContagem", [](Avaria& a) { LinhasNaPagina(a, 1, 32); Menos(a, 5); }, nullptr, 295},
    {"LinhaIlegivelEContagem", [](Avaria& a) { ColunasNaLinha(a, 1, 3); Menos(a, 1); }, "1 de suas 37 linhas não podem ser lidas"},
    {"LinhaForaComMarcasEContagem", [](Avaria& a) { Entrada(a, 1, 3, 0xFFFF); Menos(a, 2); }, "2 de suas 37 linhas não podem ser lidas"},
    {"UltimaLinhaForaComMarcasEContagem", [](Avaria& a) { Entrada(a, 1, 36, 0xFFFF); Menos(a, 1); }, "1 de suas 37 linhas não podem ser lidas"},
    {"LinhaNoCabecalhoEContagem", [](Avaria& a) { Entrada(a, 1, 3, 0); Menos(a, 2); }, "linha 4 aponta para fora das linhas da página"},
    {"PaginaIlegivelEContagem", [](Avaria& a) { for (int r = 0; r < 37; ++r) ColunasNaLinha(a, 1, r); Menos(a, 37); }, "nenhuma de suas 37 linhas pode ser lida"},
    {"ZeradasLinhasEContagem", [](Avaria& a) { a.zera(a.linha(1, 4), (a.pagina(1) + 1) * Pagina - a.linha(1, 4)); Menos(a, 5); }, "linha 1 não contém colunas"},
    {"LinhaMarcadaExcluidaEContagem", [](Avaria& a) { Entrada(a, 1, 3, a.le16(a.entrada(1, 3)) | 0x4000); Menos(a, 1); }, nullptr, 299},
    {"PaginaForaDoMapaEContagem", [](Avaria& a) { a.tiraDoMapa(a.pagina(4)); Menos(a, 37); }, nullptr, 263},
    {"DonoDaPaginaEContagem", [](Avaria& a) { a.b[a.pagina(1) * Pagina + 4] = char(a.b[a.pagina(1) * Pagina + 4] ^ 0x40); Menos(a, 37); }, "do seu mapa de uso pertence à página"},
    // a page of the map whose header gives it to a page the file does not have
    {"DonoForaDoArquivo", [](Avaria& a) { a.poe32(a.pagina(1) * Pagina + 4, 0x00FFFFFF); }, "lidos 263 de 300"},
    {"DonoForaDoArquivoEContagem", [](Avaria& a) { a.poe32(a.pagina(1) * Pagina + 4, 0x00FFFFFF); Menos(a, 37); },
     "pertence à página 16777215, que o arquivo não tem"},
    {"DonoNegativoEContagem", [](Avaria& a) { a.poe32(a.pagina(-1) * Pagina + 4, -3); Menos(a, 4); },
     "pertence à página -3, que o arquivo não tem"},
    {"DonoDeOutraTabelaEContagem", [](Avaria& a) { a.poe32(a.pagina(4) * Pagina + 4, a.definicaoCH); Menos(a, 37); },
     "de outro objeto"},
    {"TipoDaPaginaEContagem", [](Avaria& a) { a.b[a.pagina(1) * Pagina] = 0x02; Menos(a, 37); }, "não é uma página de dados (seu tipo é 2)"},
    {"ZeradaPaginaEContagem", [](Avaria& a) { a.zeraPagina(a.pagina(4)); Menos(a, 37); }, "não é uma página de dados (seu tipo é 0)"},
    // a page of long values in the map is the table's: its rows are none of the table's
    {"PaginaDeValoresLongosEContagem", [](Avaria& a) { std::memcpy(a.b.data() + a.pagina(1) * Pagina + 4, "LVAL", 4); Menos(a, 37); },
     nullptr, 263},
};

INSTANTIATE_TEST_SUITE_P(Danos, ArquivoDanificado, ::testing::ValuesIn(Danos),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
