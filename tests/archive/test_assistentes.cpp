// The archive and restore wizards opened from the real main window's Arquivo menu: the
// pages each choice goes through, the file left at the destination, the rows that come
// back through a restore, and that every way out (done, failed, cancelled) leaves no
// working file behind and the main window usable again.
#include "Arquivamento.h"
#include "Banco.h"
#include "Caminhos.h"
#include "Configuracao.h"
#include "Dialeto.h"
#include "DialogoArquivo.h"
#include "Dialogos.h"
#include "ExecucaoPropria.h"
#include "LinhasBancoTeste.h"
#include "MedidasJanela.h"
#include "PrincipalTeste.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "frmArqWiz.h"
#include "frmResWiz.h"

#include "shell/Globais.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace modArquivo;

namespace {

QDateTime Em(int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2026, m, d), QTime(h, mi, s, ms));
}

QStringList Arquivos(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class Assistentes : public TesteComPrincipal
{
protected:
    void SetUp() override
    {
        TesteComPrincipal::SetUp();
        modGeral::vgCodEquip = 1;
        Exec("INSERT INTO CLIENTES (CODIGO,NOME,CIDADE) VALUES ('001',?,?)", {QString("Ana D'Ávila"), QString("São Paulo")});
        Exec("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('002',?)", {QString("JOSÉ")});
        Exec("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('003',?)", {QString("Zé")});
        Exec("DELETE FROM DET_EQUIP WHERE REF IN ('KM4100T','KM8100W')", {});
        Exec("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP) VALUES ('KM4100T',0,1)", {});
        Exec("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP) VALUES ('KM8100W',1,2)", {});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,KWH_PRIMEIRA) VALUES (1,'KM4100T','000123',?,123456789012345.678)",
             {QString("Sala 'B'")});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (2,'KM4100T','000124')", {});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (3,'KM8100W','000777')", {});
        for (const QDateTime& d : {Em(10, 1), Em(10, 15, 12, 0, 0, 500), Em(10, 31, 23, 59, 59, 999)})
            Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,FPR,DEM_ATIVA,CARGAS1) VALUES (1,'001',?,'01',127.35,0.987,999999999999999.999,'x''y')",
                 {d});
        Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (1,'002',?,'02',NULL)", {Em(10, 2)});
        // the portable equipment: two collections
        for (const QDateTime& d : {Em(10, 1, 8), Em(10, 1, 18), Em(10, 5, 9)})
            Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (3,'003',?,'01',1.5)", {d});
        Exec("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2) VALUES (3,'003',?,?,?)",
             {QString("Posto Ñ"), Em(10, 1, 8), Em(10, 1, 18)});
        Exec("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2) VALUES (3,'003',?,?,?)",
             {QString("Poço"), Em(10, 5, 8), Em(10, 5, 23, 59, 59, 999)});
        destino = dir.filePath("destino");
        QDir(Caminhos::trabalho()).removeRecursively();
        AbrePrincipal();
    }
    void Exec(const char* sql, const QVariantList& p)
    {
        QSqlError e;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QString::fromUtf8(sql), p, false, &e)) << sql << " " << e.text().toStdString();
    }
    QStringList Linhas(const char* sql)
    {
        QStringList l = LinhasBanco(banco->db(), sql);
        l.sort();
        return l;
    }
    QStringList Medidas()
    {
        return Linhas("SELECT E.REF,E.SERIE,M.CLIENTE,M.DATA,M.CODIGO,CAST(M.VR AS VARCHAR(30)),CAST(M.DEM_ATIVA AS VARCHAR(40)),M.CARGAS1"
                      " FROM MEDIDAS M JOIN EQUIP E ON E.CODIGO=M.COD_EQUIP");
    }
    QStringList Coletas()
    {
        return Linhas("SELECT E.REF,E.SERIE,C.CLIENTE,C.LOCAL,C.DATA,C.DATA2 FROM COLETAS C JOIN EQUIP E ON E.CODIGO=C.COD_EQUIP");
    }

    // Opens a wizard from the menu and runs the script on it while it is shown; the wizard
    // is closed afterwards if the script left it open. Returns the pages it went through.
    QList<int> Abre(const char* menu, const std::function<void(QWizard*)>& roteiro)
    {
        QList<int> paginas;
        bool visto = false;
        QTimer::singleShot(0, principal.get(), [&] {
            QCoreApplication::processEvents();
            auto* w = qobject_cast<QWizard*>(QApplication::activeModalWidget());
            if (!w)
                return;
            visto = true;
            paginas << w->currentId();
            QObject::connect(w, &QWizard::currentIdChanged, w, [&paginas](int id) { paginas << id; });
            roteiro(w);
            QCoreApplication::processEvents();
            if (w->isVisible()) {
                aberto = true;
                static_cast<QDialog*>(w)->done(QDialog::Rejected);
            }
        });
        principal->acao(QString::fromLatin1(menu))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(visto) << menu;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(principal->isEnabled());
        EXPECT_TRUE(Arquivos(Caminhos::trabalho()).isEmpty()) << Arquivos(Caminhos::trabalho()).join(' ').toStdString();
        return paginas;
    }
    template <typename T>
    static T* Filho(QWizard* w, const char* nome)
    {
        T* f = w->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(f, nullptr) << nome;
        return f;
    }
    static void Tipo(QWizard* w, TipoArquivo t)
    {
        w->findChild<QRadioButton*>(QStringLiteral("opTipo%1").arg(int(t)))->click();
    }
    static void TipoSemConfig(QWizard* w, TipoArquivo t, bool comConfig)
    {
        Tipo(w, t);
        if (!comConfig)
            Filho<QCheckBox>(w, "ckConfig")->setChecked(false);
    }
    // A dead archive of every equipment up to the end of October, up to the destination page.
    static void MortoDeTudoAteODestino(QWizard* w, bool comConfig = true)
    {
        TipoSemConfig(w, TipoArquivo::Morto, comConfig);
        w->next();
        Filho<QCheckBox>(w, "ckTdEquip")->setChecked(true);
        w->next();
        Filho<QDateEdit>(w, "dtFim")->setDate(QDate(2026, 10, 31));
        w->next();
    }
    // The dead archive of every equipment up to the end of October, made in the destination
    // folder through the archive wizard from the menu; the file's path.
    QString ArquivaMortoNoDestino()
    {
        Abre("mnuArqTransp", [&](QWizard* w) {
            MortoDeTudoAteODestino(w);
            Filho<QLineEdit>(w, "edPasta")->setText(destino);
            w->next();
            w->next();
            w->button(QWizard::FinishButton)->click();
        });
        const QStringList feitos = Arquivos(destino);
        EXPECT_EQ(feitos.size(), 1);
        return feitos.isEmpty() ? QString() : QDir(destino).filePath(feitos.first());
    }
    // A transport copy of equipment 1 over October, up to the destination page.
    static void TransporteDeOutubroAteODestino(QWizard* w, bool comConfig = true)
    {
        TipoSemConfig(w, TipoArquivo::Transporte, comConfig);
        w->next();
        auto* cb = Filho<QComboBox>(w, "cbEquip");
        cb->setCurrentIndex(cb->findData(1));
        w->next();
        Filho<QDateEdit>(w, "dtInicio")->setDate(QDate(2026, 10, 1));
        Filho<QDateEdit>(w, "dtFim")->setDate(QDate(2026, 10, 31));
        w->next();
    }

    QTemporaryDir dir;
    QString destino;
    RelogioFixo relogio{Em(12, 10, 17, 30, 5), true};
    bool aberto = false;  // a script ended with the wizard still open
};

// One way through the archive wizard.
struct Caminho {
    const char* nome;
    TipoArquivo tipo;
    int equip;                 // 0: every equipment
    bool ultimasConfig;        // "Utilizar últimas configurações" with a folder saved before
    QList<int> paginas;
    const char* arquivo;
    qint64 medidasRestantes;   // MEDIDAS rows left in the database afterwards
    const char* fim = nullptr; // a run that goes on by itself: its last message, text|title
    int lingua = 0;
};

class CaminhosArquivo : public Assistentes, public ::testing::WithParamInterface<Caminho> {};

TEST_P(CaminhosArquivo, PagesAndFileAtTheDestination)
{
    const Caminho& c = GetParam();
    const qint64 antes = Medidas().size();
    if (c.ultimasConfig) {
        GravaConfig(QStringLiteral("BACKUP"), QStringLiteral("Pasta"), destino);
        GravaConfig(QStringLiteral("BACKUP"), QStringLiteral("Config"), QStringLiteral("1"));
    } else {
        // no folder saved before, whatever an earlier backup of this process left
        GravaConfig(QStringLiteral("BACKUP"), QStringLiteral("Pasta"), QString());
    }
    dialogos->limpa();
    modGeral::vgLingua = c.lingua;
    const QList<int> paginas = Abre("mnuArqTransp", [&](QWizard* w) {
        Tipo(w, c.tipo);
        EXPECT_EQ(Filho<QCheckBox>(w, "ckConfig")->isEnabled(), c.ultimasConfig);
        if (!c.ultimasConfig)
            Filho<QCheckBox>(w, "ckConfig")->setChecked(false);
        w->next();
        if (c.ultimasConfig) {
            // the rest runs by itself: only the last message is acknowledged
            for (int i = 0; i < 50 && w->isVisible(); ++i)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            return;
        }
        if (w->currentId() == frmArqWiz::PgSelecao) {
            if (c.equip == 0) {
                Filho<QCheckBox>(w, "ckTdEquip")->setChecked(true);
            } else {
                auto* cb = Filho<QComboBox>(w, "cbEquip");
                cb->setCurrentIndex(cb->findData(c.equip));
                // the equipment chosen here is the program's selected equipment
                EXPECT_EQ(modGeral::vgCodEquip, c.equip);
                EXPECT_EQ(modGeral::vgSerieSel, cb->currentText().left(9).trimmed());
                EXPECT_EQ(modGeral::vgRefSel, cb->currentText().right(9).trimmed());
            }
            auto* ls = Filho<QListWidget>(w, "lsColetas");
            if (ls->isEnabled()) {
                // Next without a collection stays
                w->next();
                EXPECT_EQ(w->currentId(), frmArqWiz::PgSelecao);
                ls->item(0)->setSelected(true);
                ls->item(1)->setSelected(true);
            }
            w->next();
        }
        if (w->currentId() == frmArqWiz::PgPeriodo) {
            Filho<QDateEdit>(w, "dtInicio")->setDate(QDate(2026, 10, 1));
            Filho<QDateEdit>(w, "dtFim")->setDate(QDate(2026, 10, 31));
            w->next();
        }
        EXPECT_EQ(w->currentId(), frmArqWiz::PgDestino);
        Filho<QLineEdit>(w, "edPasta")->setText(destino);
        w->next();
        EXPECT_EQ(w->currentId(), frmArqWiz::PgCriacao);
        EXPECT_FALSE(w->button(QWizard::BackButton)->isEnabled());
        EXPECT_TRUE(w->button(w->nextId() == -1 ? QWizard::FinishButton : QWizard::NextButton)->isEnabled());
        if (w->nextId() != -1) {
            w->next();
            EXPECT_EQ(w->currentId(), frmArqWiz::PgExclusao);
        }
        w->button(QWizard::FinishButton)->click();
    });
    modGeral::vgLingua = 0;
    if (c.fim) {
        ASSERT_FALSE(dialogos->mostradas().isEmpty());
        const Dialogos::Mensagem m = dialogos->mostradas().last();
        EXPECT_EQ((m.texto + u'|' + m.titulo).toStdString(), c.fim);
        EXPECT_EQ(m.icone, Dialogos::Informacao);
    }
    EXPECT_FALSE(aberto);
    EXPECT_EQ(paginas, c.paginas);
    EXPECT_EQ(Arquivos(destino), QStringList{QString::fromLatin1(c.arquivo)});
    EXPECT_EQ(Medidas().size(), c.medidasRestantes < 0 ? antes : c.medidasRestantes);
    // the folder chosen is kept for the next run of its kind, and a backup's "last
    // settings" choice as it was left
    const QString secao = c.tipo == TipoArquivo::Backup ? QStringLiteral("BACKUP") : QStringLiteral("ArqWiz");
    EXPECT_EQ(LeConfig(secao, QStringLiteral("Pasta")), destino);
    if (c.tipo == TipoArquivo::Backup) {
        EXPECT_EQ(LeConfig(QStringLiteral("BACKUP"), QStringLiteral("Config")),
                  c.ultimasConfig ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

using P = frmArqWiz::Pagina;
INSTANTIATE_TEST_SUITE_P(
    ArqWiz, CaminhosArquivo,
    ::testing::Values(
        Caminho{"Backup", TipoArquivo::Backup, 0, false, {P::PgTipo, P::PgDestino, P::PgCriacao}, "FB_101226-173005.DDK", -1},
        Caminho{"BackupUltimasConfiguracoes", TipoArquivo::Backup, 0, true, {P::PgTipo, P::PgDestino, P::PgCriacao},
                "FB_101226-173005.DDK", -1, "Operação concluída|Cópia / Transferência"},
        Caminho{"BackupUltimasConfiguracoesEspanhol", TipoArquivo::Backup, 0, true, {P::PgTipo, P::PgDestino, P::PgCriacao},
                "FB_101226-173005.DDK", -1, "Operación concluida|Copia / Transferencia", 30000},
        Caminho{"Transporte", TipoArquivo::Transporte, 1, false, {P::PgTipo, P::PgSelecao, P::PgPeriodo, P::PgDestino, P::PgCriacao},
                "WT_101226-173005.DDT", -1},
        Caminho{"TransportePortatil", TipoArquivo::Transporte, 3, false, {P::PgTipo, P::PgSelecao, P::PgDestino, P::PgCriacao},
                "WT_101226-173005.DDT", -1},
        Caminho{"MortoTodos", TipoArquivo::Morto, 0, false,
                {P::PgTipo, P::PgSelecao, P::PgPeriodo, P::PgDestino, P::PgCriacao, P::PgExclusao}, "WD_101226-173005.DDD", 0},
        Caminho{"MortoPortatil", TipoArquivo::Morto, 3, false,
                {P::PgTipo, P::PgSelecao, P::PgDestino, P::PgCriacao, P::PgExclusao}, "WD_101226-173005.DDD", 4}),
    [](const ::testing::TestParamInfo<Caminho>& i) { return std::string(i.param.nome); });

// A copy that takes a while: the wizard shows, while it runs, which table it copies and
// how many of the counted rows it has copied, and no button but Cancel can be pressed
// until it is done.
TEST_F(Assistentes, CopyProgressShownWhileItRuns)
{
    QSqlQuery q(banco->db());
    ASSERT_TRUE(banco->db().transaction());
    ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 6000) DO BEGIN "
                                      "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (1,'002',"
                                      "DATEADD(:I MINUTE TO TIMESTAMP '2026-10-10 00:00:00'),'01',1); "
                                      "I = I + 1; END END")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(banco->db().commit());
    struct Amostra {
        int pagina;
        QString texto;
        bool barra, proximo, voltar, concluir;
    };
    QList<Amostra> amostras;
    Abre("mnuArqTransp", [&](QWizard* w) {
        TransporteDeOutubroAteODestino(w, false);
        ASSERT_EQ(w->currentId(), frmArqWiz::PgDestino);
        Filho<QLineEdit>(w, "edPasta")->setText(destino);
        auto* rotulo = Filho<QLabel>(w, "lbProgresso");
        ASSERT_TRUE(rotulo);
        // what the operator sees each time the run lets events through
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, w, [&] {
            amostras << Amostra{w->currentId(), rotulo->isVisible() ? rotulo->text() : QString(),
                                w->findChild<QProgressBar*>("pbCopia")->isVisible(),
                                w->button(QWizard::CommitButton)->isEnabled() || w->button(QWizard::NextButton)->isEnabled(),
                                w->button(QWizard::BackButton)->isEnabled(), w->button(QWizard::FinishButton)->isEnabled()};
        });
        vigia.start(0);
        w->next();
        vigia.stop();
        EXPECT_EQ(w->currentId(), frmArqWiz::PgCriacao);
        EXPECT_TRUE(w->button(QWizard::FinishButton)->isEnabled());
        w->button(QWizard::FinishButton)->click();
    });
    EXPECT_EQ(Arquivos(destino).size(), 1);
    static const QRegularExpression forma(
        QStringLiteral("^Tabela (\\d+) de (\\d+) \\((\\w+)\\): (\\d+) de (\\d+) registros copiados$"));
    int tabelaAntes = 0, meio = 0;
    qint64 linhasAntes = 0;
    QSet<QString> tabelas;
    for (const Amostra& a : amostras) {
        EXPECT_EQ(a.pagina, frmArqWiz::PgDestino);
        EXPECT_FALSE(a.proximo || a.voltar || a.concluir) << a.texto.toStdString();
        EXPECT_TRUE(a.barra);
        const auto m = forma.match(a.texto);
        // the files are looked at before the counts and the copy
        if (a.texto.isEmpty() || a.texto == TextoRes(625))
            continue;
        ASSERT_TRUE(m.hasMatch()) << a.texto.toStdString();
        const int tabela = m.captured(1).toInt();
        const qint64 linhas = m.captured(4).toLongLong(), total = m.captured(5).toLongLong();
        EXPECT_GE(tabela, tabelaAntes);
        EXPECT_LE(tabela, m.captured(2).toInt());
        EXPECT_GE(linhas, linhasAntes);
        EXPECT_GE(total, 6004);
        EXPECT_LE(linhas, total);
        if (linhas > 0 && linhas < total)
            ++meio;
        tabelaAntes = tabela;
        linhasAntes = linhas;
        tabelas << m.captured(3);
    }
    EXPECT_GT(meio, 3) << "the rows were shown while MEDIDAS was being copied";
    EXPECT_TRUE(tabelas.contains("MEDIDAS"));
    EXPECT_TRUE(tabelas.contains("CLIENTES"));
}

// Archive then restore through the two wizards: the same rows come back.
TEST_F(Assistentes, DeadArchiveAndItsRestoreGiveTheSameRows)
{
    const QStringList medidas = Medidas();
    const QStringList coletas = Coletas();
    const QString arquivo = ArquivaMortoNoDestino();
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_TRUE(Medidas().isEmpty());
    EXPECT_TRUE(Coletas().isEmpty());

    const QList<int> paginas = Abre("mnuRestaura", [&](QWizard* w) {
        Tipo(w, TipoArquivo::Morto);
        w->next();
        Filho<QLineEdit>(w, "edArquivo")->setText(arquivo);
        w->next();
        w->next();
        EXPECT_EQ(w->currentId(), frmResWiz::PgResultado);
        // what was restored stays restored: no way back to the summary, nothing to cancel
        EXPECT_FALSE(w->button(QWizard::BackButton)->isVisible() && w->button(QWizard::BackButton)->isEnabled());
        EXPECT_FALSE(w->button(QWizard::CancelButton)->isVisible());
        EXPECT_EQ(Filho<QLabel>(w, "lbRestauracao")->text(), TextoRes(645));
        w->button(QWizard::FinishButton)->click();
    });
    EXPECT_FALSE(aberto);
    EXPECT_EQ(paginas, (QList<int>{frmResWiz::PgTipo, frmResWiz::PgArquivo, frmResWiz::PgResumo, frmResWiz::PgResultado}));
    EXPECT_EQ(Medidas(), medidas);
    EXPECT_EQ(Coletas(), coletas);
}

// Clicks the "..." of the wizard's page and answers the file dialog it opens as the
// operator does: types the whole path of the folder or file into its name box and takes
// it. A dialog that does not take it is closed after a while, so that the case fails.
void EscolheComProcura(QWizard* w, const QString& caminho)
{
    QPushButton* procura = nullptr;
    for (auto* b : w->currentPage()->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("..."))
            procura = b;
    ASSERT_NE(procura, nullptr);
    const RespostaArquivo r = RespondeArquivo(QFileInfo(caminho).absolutePath(), caminho, [&] { procura->click(); });
    EXPECT_TRUE(r.aberto);
    EXPECT_TRUE(r.fechou) << r.aviso.toStdString();
}

// A folder and a file chosen with the "..." buttons show in their boxes with the folders
// before their last part turned into "..." (the destination's box 44 characters wide, the
// restore's 55); the archive is written in, and read from, the whole path.
TEST_F(Assistentes, ChosenPathsShowShortenedAndAreUsedWhole)
{
    const QString fundo = QStringLiteral("pasta-dos-arquivos-de-outubro");
    const QString pasta = QDir(destino).filePath(fundo + QStringLiteral("/copias"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    // Folder by folder, the shown path is the whole one up to a first "...", then "..."
    // in place of each folder up to the last part; it fits in the width (or has no folder
    // left to take out), and would not with one folder fewer taken out.
    auto confere = [&](const QString& mostrado, const QString& inteiro, int largura) {
        const QStringList m = mostrado.split(u'/'), t = inteiro.split(u'/');
        ASSERT_EQ(m.size(), t.size()) << mostrado.toStdString();
        const qsizetype k = m.indexOf(QStringLiteral("..."));
        ASSERT_GT(k, 0) << mostrado.toStdString();
        for (qsizetype i = 0; i < m.size(); ++i)
            EXPECT_EQ(m[i], i < k || i == m.size() - 1 ? t[i] : QStringLiteral("...")) << mostrado.toStdString();
        EXPECT_TRUE(mostrado.size() <= largura || k == 1) << mostrado.toStdString();
        EXPECT_GT(mostrado.size() - 3 + t[k].size(), largura) << mostrado.toStdString();
    };
    const QStringList medidas = Medidas();
    Abre("mnuArqTransp", [&](QWizard* w) {
        MortoDeTudoAteODestino(w);
        EscolheComProcura(w, pasta);
        confere(Filho<QLineEdit>(w, "edPasta")->text(), pasta, 44);
        w->next();
        w->next();
        w->button(QWizard::FinishButton)->click();
    });
    ASSERT_EQ(Arquivos(pasta).size(), 1);
    EXPECT_TRUE(Medidas().isEmpty());

    Abre("mnuRestaura", [&](QWizard* w) {
        Tipo(w, TipoArquivo::Morto);
        w->next();
        EscolheComProcura(w, QDir(pasta).filePath(Arquivos(pasta).first()));
        confere(Filho<QLineEdit>(w, "edArquivo")->text(), QDir(pasta).filePath(Arquivos(pasta).first()), 55);
        w->next();
        w->next();
        EXPECT_EQ(w->currentId(), frmResWiz::PgResultado);
        w->button(QWizard::FinishButton)->click();
    });
    EXPECT_EQ(Medidas(), medidas);
}

// The restore of an archive larger than the room left on the working folder's disk (with
// a margin) asks first whether to go on, in Portuguese and in Spanish: No ends it as a
// cancelled one with nothing restored, Yes restores. An archive that fits asks nothing.
struct CasoEspaco {
    const char* nome;
    bool semEspaco;
    int lingua;
    Dialogos::Resposta resposta;
    const char* pergunta;  // with %1 for the disk
    const char* aviso;     // shown after the answer; nullptr: none
};

class EspacoRestauracao : public Assistentes, public ::testing::WithParamInterface<CasoEspaco> {};

TEST_P(EspacoRestauracao, AskedWhenTheDiskIsShort)
{
    const CasoEspaco& c = GetParam();
    const QStringList medidas = Medidas();
    const QString arquivo = ArquivaMortoNoDestino();
    ASSERT_FALSE(arquivo.isEmpty());
    ASSERT_TRUE(QDir().mkpath(Caminhos::trabalho()));
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(QFile::encodeName(Caminhos::trabalho()).constData(), &fs), 0);
    if (c.semEspaco) {
        // the cabinet's data are read where its header says; the room after them is a hole
        QFile f(arquivo);
        ASSERT_TRUE(f.resize(qint64(fs.f_bavail) * qint64(fs.f_frsize)));
    }
    dialogos->limpa();
    dialogos->defineSemRoteiro(c.resposta);
    modGeral::vgLingua = c.lingua;
    Abre("mnuRestaura", [&](QWizard* w) {
        Tipo(w, TipoArquivo::Morto);
        w->next();
        Filho<QLineEdit>(w, "edArquivo")->setText(arquivo);
        w->next();
        ASSERT_EQ(w->currentId(), frmResWiz::PgResumo);
        w->next();
        for (int i = 0; i < 50 && w->isVisible() && c.aviso; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (w->isVisible() && w->currentId() == frmResWiz::PgResultado)
            w->button(QWizard::FinishButton)->click();
    });
    QStringList depois;
    for (const auto& m : dialogos->mostradas())
        if (m.texto != TextoRes(484))  // the database taken alone, said at every opening
            depois << m.texto;
    modGeral::vgLingua = 0;
    QStringList esperadas;
    if (c.pergunta)
        esperadas << QString::fromUtf8(c.pergunta).arg(DiscoDoCaminho(Caminhos::trabalho()));
    if (c.aviso)
        esperadas << QString::fromUtf8(c.aviso);
    EXPECT_EQ(depois.join(u'|').toStdString(), esperadas.join(u'|').toStdString());
    EXPECT_EQ(Medidas(), c.aviso ? QStringList() : medidas);
}

INSTANTIATE_TEST_SUITE_P(
    ResWiz, EspacoRestauracao,
    ::testing::Values(
        CasoEspaco{"Recusada", true, 0, Dialogos::Nao,
                   "ATENÇÃO: Existe pouco espaço de armazenamento disponível no drive %1 para prosseguir operação. "
                   "Não é seguro prosseguir.\n\nDeseja continuar?",
                   "Operação cancelada"},
        CasoEspaco{"AceitaEspanhol", true, 30000, Dialogos::Sim,
                   "ATENCIÓN: Existe poco espacio de almacenamiento disponible en la unidad %1 para proseguir la "
                   "operación. No es seguro proseguir.\n\n¿Desea continuar?",
                   nullptr},
        CasoEspaco{"ComEspaco", false, 0, Dialogos::Nao, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<CasoEspaco>& i) { return std::string(i.param.nome); });

// A working folder on a small disk for the life of the object: a tmpfs of `bytes` mounted
// over it, seen by the calling thread alone (a mount namespace of its own: the case's and
// the wizard's, which run on it) and gone with it, the thread back in the namespace it was
// in (the cases after it, and the server, see the same folders it does). Mounting needs the
// right to (root): motivo() says why it could not be done.
class DiscoPequeno
{
public:
    DiscoPequeno(const QString& pasta, qint64 bytes) : pasta_(QFile::encodeName(pasta))
    {
        QDir().mkpath(pasta);
        // Going back to a mount namespace also moves the thread's root and working folder
        // to that namespace's: in a chroot, out of it. Both are taken back as they were.
        raiz_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        aqui_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        antes_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (antes_ < 0 || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            motivo_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
            return;
        }
        const QByteArray opcoes = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", pasta_.constData(), "tmpfs", 0, opcoes.constData()) != 0)
            motivo_ = std::string("cannot mount a small disk: ") + std::strerror(errno);
    }
    ~DiscoPequeno()
    {
        if (motivo_.empty())
            ::umount2(pasta_.constData(), MNT_DETACH);
        if (antes_ >= 0) {
            // the namespace made for it goes with its last thread
            EXPECT_EQ(::setns(antes_, CLONE_NEWNS), 0) << std::strerror(errno);
            ::close(antes_);
            EXPECT_TRUE(raiz_ >= 0 && ::fchdir(raiz_) == 0 && ::chroot(".") == 0) << std::strerror(errno);
            EXPECT_TRUE(aqui_ >= 0 && ::fchdir(aqui_) == 0) << std::strerror(errno);
        }
        for (int fd : {raiz_, aqui_})
            if (fd >= 0)
                ::close(fd);
    }
    const std::string& motivo() const { return motivo_; }

private:
    QByteArray pasta_;
    std::string motivo_;
    int antes_ = -1;
    int raiz_ = -1;
    int aqui_ = -1;
};

// The bytes a cabinet's files take unpacked (gcab unpacks it).
qint64 Desempacotado(const QString& cabine)
{
    QTemporaryDir x;
    QProcess gcab;
    gcab.start("gcab", {"-x", "-C", x.path(), cabine});
    EXPECT_TRUE(gcab.waitForFinished(60000) && gcab.exitCode() == 0);
    qint64 n = 0;
    for (const QFileInfo& f : QDir(x.path()).entryInfoList(QDir::Files))
        n += f.size();
    return n;
}

// The copy of a dead archive unpacks several times larger than the archive: the restore
// weighs the room of the working folder's disk against the copy unpacked when the file
// is chosen, before unpacking it. Short of the copy and a margin it asks, in the user's
// language, once: No ends it as a cancelled one, Yes goes on; a copy larger than the room
// left is then refused in the user's language. A backup's copy, unpacked as it runs, is
// weighed before it runs.
struct CasoCopiaNoDisco {
    const char* nome;
    TipoArquivo tipo;
    double disco;  // the disk's size, in copies unpacked
    int lingua;
    Dialogos::Resposta resposta;
    const char* pergunta;  // %1: the disk; nullptr: none
    const char* depois;    // the message after it (%1 the file's name, %2 the copy's bytes); nullptr: none
    bool restaurado;       // the rows came back
};

void PrintTo(const CasoCopiaNoDisco& c, std::ostream* os) { *os << c.nome; }

class CopiaNoDisco : public Assistentes, public ::testing::WithParamInterface<CasoCopiaNoDisco> {};

#define PERGUNTA_PT "ATENÇÃO: Existe pouco espaço de armazenamento disponível no drive %1 para prosseguir operação. " \
                    "Não é seguro prosseguir.\n\nDeseja continuar?"
#define PERGUNTA_ES "ATENCIÓN: Existe poco espacio de almacenamiento disponible en la unidad %1 para proseguir la " \
                    "operación. No es seguro proseguir.\n\n¿Desea continuar?"

TEST_P(CopiaNoDisco, RoomForTheUnpackedCopyWeighedWhenTheFileIsChosen)
{
    const CasoCopiaNoDisco& c = GetParam();
    const QStringList medidas = Medidas();
    QString arquivo;
    if (c.tipo == TipoArquivo::Backup) {
        Abre("mnuArqTransp", [&](QWizard* w) {
            TipoSemConfig(w, TipoArquivo::Backup, false);
            w->next();
            Filho<QLineEdit>(w, "edPasta")->setText(destino);
            w->next();
            w->button(QWizard::FinishButton)->click();
        });
        ASSERT_EQ(Arquivos(destino).size(), 1);
        arquivo = QDir(destino).filePath(Arquivos(destino).first());
    } else {
        arquivo = ArquivaMortoNoDestino();
    }
    ASSERT_FALSE(arquivo.isEmpty());
    const qint64 copia = Desempacotado(arquivo);
    ASSERT_GT(copia, QFileInfo(arquivo).size() * 2);
    DiscoPequeno disco(Caminhos::trabalho(), qint64(double(copia) * c.disco));
    if (!disco.motivo().empty())
        GTEST_SKIP() << disco.motivo();
    dialogos->limpa();
    dialogos->defineSemRoteiro(c.resposta);
    modGeral::vgLingua = c.lingua;
    Abre("mnuRestaura", [&](QWizard* w) {
        Tipo(w, c.tipo);
        w->next();
        Filho<QLineEdit>(w, "edArquivo")->setText(arquivo);
        w->next();
        if (w->currentId() == frmResWiz::PgResumo)
            w->next();
        for (int i = 0; i < 50 && w->isVisible() && w->currentId() != frmResWiz::PgResultado && !c.restaurado; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (w->isVisible() && w->currentId() == frmResWiz::PgResultado)
            w->button(QWizard::FinishButton)->click();
    });
    QStringList mostradas, esperadas;
    for (const auto& m : dialogos->mostradas())
        if (m.texto != TextoRes(484))  // the database taken alone, said at every opening
            mostradas << m.texto;
    modGeral::vgLingua = 0;
    if (c.pergunta)
        esperadas << QString::fromUtf8(c.pergunta).arg(QFileInfo(Caminhos::trabalho()).canonicalFilePath());
    if (c.depois)
        esperadas << QString::fromUtf8(c.depois).arg(QFileInfo(arquivo).fileName()).arg(copia);
    EXPECT_EQ(mostradas.join(u'|').toStdString(), esperadas.join(u'|').toStdString());
    if (c.tipo != TipoArquivo::Backup) {
        EXPECT_EQ(Medidas(), c.restaurado ? medidas : QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ResWiz, CopiaNoDisco,
    ::testing::Values(
        CasoCopiaNoDisco{"Curto", TipoArquivo::Morto, 1.2, 0, Dialogos::Nao, PERGUNTA_PT, "Operação cancelada", false},
        CasoCopiaNoDisco{"CurtoEspanhol", TipoArquivo::Morto, 1.2, 30000, Dialogos::Sim, PERGUNTA_ES, nullptr, true},
        CasoCopiaNoDisco{"NaoCabe", TipoArquivo::Morto, 0.5, 0, Dialogos::Sim, PERGUNTA_PT,
                         "Não foi possível extrair informações do arquivo '%1'.\nNão há espaço livre suficiente no "
                         "disco para extrair a cópia do arquivo (%2 bytes).",
                         false},
        CasoCopiaNoDisco{"NaoCabeEspanhol", TipoArquivo::Morto, 0.5, 30000, Dialogos::Sim, PERGUNTA_ES,
                         "No fue posible extraer informaciones del archivo '%1'.\nNo hay espacio libre suficiente en "
                         "el disco para extraer la copia del archivo (%2 bytes).",
                         false},
        CasoCopiaNoDisco{"Cabe", TipoArquivo::Morto, 3, 0, Dialogos::Nao, nullptr, nullptr, true},
        CasoCopiaNoDisco{"BackupCurtoEspanhol", TipoArquivo::Backup, 1.2, 30000, Dialogos::Nao, PERGUNTA_ES,
                         "Operación cancelada", false}),
    [](const ::testing::TestParamInfo<CasoCopiaNoDisco>& i) { return std::string(i.param.nome); });

// An archive whose destination's disk has no room for it is refused with that said in the
// user's language; nothing is written there and no row is deleted.
struct CasoDestinoCheio {
    const char* nome;
    int lingua;
    const char* mensagem;  // %1: the destination folder
};

void PrintTo(const CasoDestinoCheio& c, std::ostream* os) { *os << c.nome; }

class DestinoSemEspaco : public Assistentes, public ::testing::WithParamInterface<CasoDestinoCheio> {};

TEST_P(DestinoSemEspaco, RefusedInTheUsersLanguage)
{
    const CasoDestinoCheio& c = GetParam();
    // rows enough for an archive larger than a disk of one page
    QSqlQuery q(banco->db());
    ASSERT_TRUE(banco->db().transaction());
    ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 6000) DO BEGIN "
                                      "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (1,'002',"
                                      "DATEADD(:I MINUTE TO TIMESTAMP '2026-10-10 00:00:00'),'01',MOD(:I,97)); "
                                      "I = I + 1; END END")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(banco->db().commit());
    const QStringList medidas = Medidas();
    DiscoPequeno disco(destino, 4096);
    if (!disco.motivo().empty())
        GTEST_SKIP() << disco.motivo();
    dialogos->defineSemRoteiro(Dialogos::Ok);
    modGeral::vgLingua = c.lingua;
    QString pagina;  // what the last page says of the run
    Abre("mnuArqTransp", [&](QWizard* w) {
        MortoDeTudoAteODestino(w, false);
        Filho<QLineEdit>(w, "edPasta")->setText(destino);
        w->next();
        for (QLabel* l : w->currentPage()->findChildren<QLabel*>())
            pagina += l->text() + QLatin1Char('|');
        for (int i = 0; i < 50 && w->isVisible(); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    });
    modGeral::vgLingua = 0;
    EXPECT_TRUE(pagina.contains(QString::fromUtf8(c.mensagem).arg(destino))) << pagina.toStdString();
    EXPECT_TRUE(Arquivos(destino).isEmpty()) << Arquivos(destino).join(u' ').toStdString();
    EXPECT_EQ(Medidas(), medidas);
}

INSTANTIATE_TEST_SUITE_P(
    ArqWiz, DestinoSemEspaco,
    ::testing::Values(CasoDestinoCheio{"Portugues", 0, "Não há espaço livre suficiente em '%1'."},
                      CasoDestinoCheio{"Espanhol", 30000, "No hay espacio libre suficiente en '%1'."}),
    [](const ::testing::TestParamInfo<CasoDestinoCheio>& i) { return std::string(i.param.nome); });

// The summary of the file chosen says what the archive holds in the user's language,
// whatever the language of the workstation that made it: the equipment (every one, or
// which), its collections (all, or some), the period's start and end.
struct CasoContexto {
    const char* nome;
    const char* arquivo;  // Morto, Transporte, Portatil (two of its collections)
    int linguaArquivo, linguaRestauro;
    const char* tipo;     // the summary's first line starts so
    const char* contexto; // the lines after it
};

void PrintTo(const CasoContexto& c, std::ostream* os) { *os << c.nome; }

class ContextoDoArquivo : public Assistentes, public ::testing::WithParamInterface<CasoContexto> {};

TEST_P(ContextoDoArquivo, SaidInTheUsersLanguage)
{
    const CasoContexto& c = GetParam();
    const QByteArray tipo(c.arquivo);
    modGeral::vgLingua = c.linguaArquivo;
    Abre("mnuArqTransp", [&](QWizard* w) {
        if (tipo == "Morto") {
            MortoDeTudoAteODestino(w, false);
        } else if (tipo == "Transporte") {
            TransporteDeOutubroAteODestino(w, false);
        } else {
            TipoSemConfig(w, TipoArquivo::Transporte, false);
            w->next();
            auto* cb = Filho<QComboBox>(w, "cbEquip");
            cb->setCurrentIndex(cb->findData(3));
            auto* ls = Filho<QListWidget>(w, "lsColetas");
            ls->item(0)->setSelected(true);
            ls->item(1)->setSelected(true);
            w->next();
        }
        ASSERT_EQ(w->currentId(), frmArqWiz::PgDestino);
        Filho<QLineEdit>(w, "edPasta")->setText(destino);
        w->next();
        if (w->nextId() != -1)
            w->next();
        w->button(QWizard::FinishButton)->click();
    });
    ASSERT_EQ(Arquivos(destino).size(), 1);
    const QString arquivo = QDir(destino).filePath(Arquivos(destino).first());
    modGeral::vgLingua = c.linguaRestauro;
    QString resumo;
    Abre("mnuRestaura", [&](QWizard* w) {
        Tipo(w, tipo == "Morto" ? TipoArquivo::Morto : TipoArquivo::Transporte);
        w->next();
        Filho<QLineEdit>(w, "edArquivo")->setText(arquivo);
        w->next();
        ASSERT_EQ(w->currentId(), frmResWiz::PgResumo);
        resumo = Filho<QLabel>(w, "lbResumo")->text();
    });
    modGeral::vgLingua = 0;
    // the kind and date, the size as stored, then the archive's own lines
    const qsizetype primeira = resumo.indexOf(QStringLiteral("\r\n"));
    const qsizetype segunda = resumo.indexOf(QStringLiteral("\r\n"), primeira + 2);
    EXPECT_TRUE(resumo.startsWith(QString::fromUtf8(c.tipo))) << resumo.toStdString();
    modGeral::vgLingua = c.linguaRestauro;
    EXPECT_EQ(resumo.mid(primeira + 2, segunda - primeira - 2),
              AssistenteArquivo::TamanhoArquivo(QFileInfo(arquivo).size()) + TextoRes(543));
    modGeral::vgLingua = 0;
    EXPECT_EQ(resumo.mid(segunda + 2).toStdString(), c.contexto);
}

INSTANTIATE_TEST_SUITE_P(
    ResWiz, ContextoDoArquivo,
    ::testing::Values(
        CasoContexto{"MortoLidoEmEspanhol", "Morto", 0, 30000, "Archivo Muerto de ",
                     "Equipo: Varios\r\nColectas: TODAS\r\nInicio: 00/00/0000\r\nFin: 31/10/2026\r\n\r\n"},
        CasoContexto{"MortoEspanholLido", "Morto", 30000, 0, "Arquivo Morto de ",
                     "Equipamento: Vários\r\nColetas: TODAS\r\nInício: 00/00/0000\r\nFim: 31/10/2026\r\n\r\n"},
        CasoContexto{"TransporteEspanholLido", "Transporte", 30000, 0, "Transporte em ",
                     "Equipamento: KM4100T-000123\r\nColetas: TODAS\r\nInício: 01/10/2026\r\nFim: 31/10/2026\r\n\r\n"},
        CasoContexto{"PortatilLidoEmEspanhol", "Portatil", 0, 30000, "Transporte en ",
                     "Equipo: KM8100W-000777\r\nColectas: ALGUNAS\r\nInicio: 01/10/2026\r\nFin: 10/12/2026\r\n\r\n"}),
    [](const ::testing::TestParamInfo<CasoContexto>& i) { return std::string(i.param.nome); });

// A run that finds nothing to copy says so and starts the wizard over on its first page;
// one cancelled as it starts says the process was interrupted and closes. Nothing reaches
// the destination or is deleted.
enum class Saida { SemDados, Cancelada };

class SaidasArquivo : public Assistentes, public ::testing::WithParamInterface<Saida> {};

TEST_P(SaidasArquivo, EndTheRunAndKeepEveryRow)
{
    const QStringList medidas = Medidas();
    int paginaFinal = -1;
    dialogos->defineSemRoteiro(Dialogos::Sim);
    Abre("mnuArqTransp", [&](QWizard* w) {
        Tipo(w, TipoArquivo::Morto);
        w->next();
        auto* cb = Filho<QComboBox>(w, "cbEquip");
        cb->setCurrentIndex(cb->findData(GetParam() == Saida::SemDados ? 2 : 1));
        w->next();
        Filho<QDateEdit>(w, "dtFim")->setDate(QDate(2026, 10, 31));
        w->next();
        Filho<QLineEdit>(w, "edPasta")->setText(destino);
        if (GetParam() == Saida::Cancelada)
            QTimer::singleShot(0, w, [w] { w->reject(); });
        w->next();
        for (int i = 0; i < 50 && w->isVisible() && w->currentId() != frmArqWiz::PgTipo; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        paginaFinal = w->currentId();
    });
    const bool semDados = GetParam() == Saida::SemDados;
    EXPECT_EQ(aberto, semDados);
    if (semDados) {
        EXPECT_EQ(paginaFinal, int(frmArqWiz::PgTipo));
    }
    EXPECT_TRUE(Arquivos(destino).isEmpty());
    EXPECT_EQ(Medidas(), medidas);
    bool interrompido = false, vazio = false;
    for (const auto& m : dialogos->mostradas()) {
        interrompido |= m.texto == TextoRes(20605);
        vazio |= m.texto == TextoRes(695);
    }
    EXPECT_EQ(interrompido, !semDados);
    EXPECT_EQ(vazio, semDados);
}

INSTANTIATE_TEST_SUITE_P(ArqWiz, SaidasArquivo, ::testing::Values(Saida::SemDados, Saida::Cancelada),
                         [](const ::testing::TestParamInfo<Saida>& i) {
                             return std::string(i.param == Saida::SemDados ? "SemDados" : "Cancelada");
                         });

}  // namespace

namespace {

// The last page after the run, in Portuguese and in Spanish: a run that is done says so
// and names the file's full path at the destination (dead archive, transport and backup
// alike); a failed or cancelled run says that instead, and never that it is done.
enum class Desfecho { Feito, Falha, Cancelado, SemEquipamento };

struct CasoUltimaPagina {
    const char* nome;
    TipoArquivo tipo;
    Desfecho desfecho;
    int lingua;
    const char* explicacao;
    const char* status;  // the status line (done: followed by the file's path); null: the run's error
};

void PrintTo(const CasoUltimaPagina& c, std::ostream* os)
{
    *os << c.nome;
}

class UltimaPagina : public Assistentes, public ::testing::WithParamInterface<CasoUltimaPagina> {};

TEST_P(UltimaPagina, SaysHowTheRunEndedAndWhereTheFileIs)
{
    const CasoUltimaPagina& c = GetParam();
    const QString arquivo = NomeBase(c.tipo, relogio.agora()) + Extensao(c.tipo);
    const QString caminho = QDir(destino).absoluteFilePath(arquivo);
    if (c.desfecho == Desfecho::Falha) {
        // the destination already holds a file of that name: it is never replaced
        ASSERT_TRUE(QDir().mkpath(destino));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("outro");
    }
    if (c.desfecho == Desfecho::SemEquipamento) {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM EQUIP"))) << q.lastError().text().toStdString();
    }
    dialogos->defineSemRoteiro(Dialogos::Sim);
    modGeral::vgLingua = c.lingua;
    QString explicacao, status;
    Abre("mnuArqTransp", [&](QWizard* w) {
        if (c.tipo == TipoArquivo::Morto) {
            MortoDeTudoAteODestino(w, false);
        } else if (c.tipo == TipoArquivo::Transporte) {
            TransporteDeOutubroAteODestino(w, false);
        } else {
            TipoSemConfig(w, c.tipo, false);
            w->next();
        }
        ASSERT_EQ(w->currentId(), frmArqWiz::PgDestino);
        auto* pasta = Filho<QLineEdit>(w, "edPasta");
        pasta->setFocus();
        pasta->selectAll();
        QTest::keyClicks(pasta, destino);
        if (c.desfecho == Desfecho::Cancelado)
            QTimer::singleShot(0, w, [w] { w->reject(); });
        w->next();
        ASSERT_EQ(w->currentId(), frmArqWiz::PgCriacao);
        // what the page shows (a run that did not end well closes the wizard after its message)
        for (QLabel* l : w->currentPage()->findChildren<QLabel*>())
            (l->objectName() == QLatin1String("lbExplicacao") ? explicacao : status) += l->text();
        for (int i = 0; i < 50 && w->isVisible() && c.desfecho != Desfecho::Feito; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (w->isVisible() && w->nextId() == -1)
            w->button(QWizard::FinishButton)->click();
    });
    modGeral::vgLingua = 0;
    EXPECT_EQ(explicacao.toStdString(), c.explicacao);
    if (c.desfecho == Desfecho::Feito) {
        EXPECT_EQ(status.toStdString(), c.status + caminho.toStdString());
        EXPECT_TRUE(QFileInfo(caminho).isFile()) << caminho.toStdString();
    } else {
        if (c.status) {
            EXPECT_EQ(status.toStdString(), c.status);
        }
        // the file of that name, when one was there before, is left as it was
        EXPECT_EQ(Arquivos(destino).size(), c.desfecho == Desfecho::Falha ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ArqWiz, UltimaPagina,
    ::testing::Values(
        CasoUltimaPagina{"Morto", TipoArquivo::Morto, Desfecho::Feito, 0, "A cópia foi concluída e gravada no destino.",
                         "Arquivos Criados: 1\n\nArquivo: "},
        CasoUltimaPagina{"MortoEspanhol", TipoArquivo::Morto, Desfecho::Feito, 30000,
                         "La copia fue concluida y grabada en el destino.", "Archivos Creados: 1\n\nArchivo: "},
        CasoUltimaPagina{"Transporte", TipoArquivo::Transporte, Desfecho::Feito, 0,
                         "A cópia foi concluída e gravada no destino.", "Arquivos Criados: 1\n\nArquivo: "},
        CasoUltimaPagina{"TransporteEspanhol", TipoArquivo::Transporte, Desfecho::Feito, 30000,
                         "La copia fue concluida y grabada en el destino.", "Archivos Creados: 1\n\nArchivo: "},
        CasoUltimaPagina{"Backup", TipoArquivo::Backup, Desfecho::Feito, 0, "A cópia foi concluída e gravada no destino.",
                         "Arquivos Criados: 1\n\nArquivo: "},
        CasoUltimaPagina{"BackupEspanhol", TipoArquivo::Backup, Desfecho::Feito, 30000,
                         "La copia fue concluida y grabada en el destino.", "Archivos Creados: 1\n\nArchivo: "},
        CasoUltimaPagina{"MortoFalha", TipoArquivo::Morto, Desfecho::Falha, 0, "A cópia não foi concluída.", nullptr},
        CasoUltimaPagina{"BackupSemEquipamento", TipoArquivo::Backup, Desfecho::SemEquipamento, 0, "A cópia não foi concluída.",
                         "Não foram encontrados equipamentos para cópia."},
        CasoUltimaPagina{"BackupFalhaEspanhol", TipoArquivo::Backup, Desfecho::Falha, 30000, "La copia no fue concluida.",
                         nullptr},
        CasoUltimaPagina{"MortoCancelado", TipoArquivo::Morto, Desfecho::Cancelado, 0,
                         "A cópia foi cancelada: nenhum arquivo foi gravado no destino.", "Operação cancelada pelo usuário."},
        CasoUltimaPagina{"TransporteCanceladoEspanhol", TipoArquivo::Transporte, Desfecho::Cancelado, 30000,
                         "La copia fue cancelada: ningún archivo fue grabado en el destino.",
                         "Operación cancelada por el usuario."}),
    [](const ::testing::TestParamInfo<CasoUltimaPagina>& i) { return std::string(i.param.nome); });

// A file of another kind chosen on the restore's second page, in Portuguese and in
// Spanish: the message says what the file is and which choice of the first page restores
// it, and that choice then does. A file of no kind is still only refused.
struct CasoOutroTipo {
    const char* nome;
    TipoArquivo escolhido;
    int arquivo;  // a TipoArquivo; -1: a file of no kind
    int lingua;
    const char* mensagem;
};

void PrintTo(const CasoOutroTipo& c, std::ostream* os) { *os << c.nome; }

class ArquivoDeOutroTipo : public Assistentes, public ::testing::WithParamInterface<CasoOutroTipo>
{
protected:
    // A file of the kind made by the program (a backup stands in by its name alone: the
    // page refuses it before reading it), named as of the fixture's clock.
    QString Faz(int tipo)
    {
        if (tipo < 0 || TipoArquivo(tipo) == TipoArquivo::Backup) {
            EXPECT_TRUE(QDir().mkpath(destino));
            const QString f = QDir(destino).filePath(tipo < 0 ? QStringLiteral("WT_101226-173005.txt")
                                                              : NomeBase(TipoArquivo::Backup, relogio.agora())
                                                                    + Extensao(TipoArquivo::Backup));
            QFile arq(f);
            EXPECT_TRUE(arq.open(QIODevice::WriteOnly));
            arq.write("backup");
            return f;
        }
        EscolhaArquivo e;
        e.tipo = TipoArquivo(tipo);
        e.codEquip = 1;
        e.ref = "KM4100T";
        e.serie = "000123";
        e.todos = e.tipo == TipoArquivo::Morto;
        e.inicio = QDate(2026, 10, 1);
        e.fim = QDate(2026, 10, 31);
        Arquivamento a(banco->db(), e);
        EXPECT_EQ(a.CriaArquivo(destino, relogio.agora()), Arquivamento::Resultado::Ok) << a.erro().toStdString();
        return a.destino();
    }
};

TEST_P(ArquivoDeOutroTipo, NamesTheFilesKindAndTheChoiceThatRestoresIt)
{
    const CasoOutroTipo& c = GetParam();
    const QString arquivo = Faz(c.arquivo);
    const QStringList medidas = Medidas();
    dialogos->defineSemRoteiro(Dialogos::Ok);
    modGeral::vgLingua = c.lingua;
    int paginaDepois = -1;
    Abre("mnuRestaura", [&](QWizard* w) {
        Tipo(w, c.escolhido);
        w->next();
        ASSERT_EQ(w->currentId(), frmResWiz::PgArquivo);
        auto* ed = Filho<QLineEdit>(w, "edArquivo");
        ed->setFocus();
        QTest::keyClicks(ed, arquivo);
        dialogos->limpa();
        w->next();
        EXPECT_EQ(w->currentId(), frmResWiz::PgArquivo);
        if (c.arquivo < 0 || TipoArquivo(c.arquivo) == TipoArquivo::Backup)
            return;
        // the choice the message names
        w->back();
        ASSERT_EQ(w->currentId(), frmResWiz::PgTipo);
        Tipo(w, TipoArquivo(c.arquivo));
        w->next();
        w->next();
        paginaDepois = w->currentId();
    });
    modGeral::vgLingua = 0;
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().first().texto.toStdString(),
              QString::fromUtf8(c.mensagem).arg(QFileInfo(arquivo).fileName()).toStdString());
    if (c.arquivo >= 0 && TipoArquivo(c.arquivo) != TipoArquivo::Backup) {
        EXPECT_EQ(paginaDepois, frmResWiz::PgResumo);
    }
    EXPECT_EQ(Medidas(), medidas);
}

INSTANTIATE_TEST_SUITE_P(
    ResWiz, ArquivoDeOutroTipo,
    ::testing::Values(
        CasoOutroTipo{"TransporteNoLugarDoMorto", TipoArquivo::Morto, int(TipoArquivo::Transporte), 0,
                      "%1 é um arquivo do tipo \"Transporte\", não do tipo \"Arquivo Morto\" escolhido. Para "
                      "restaurá-lo, volte à primeira página e escolha \"Transporte\"."},
        CasoOutroTipo{"MortoNoLugarDoTransporte", TipoArquivo::Transporte, int(TipoArquivo::Morto), 0,
                      "%1 é um arquivo do tipo \"Arquivo Morto\", não do tipo \"Transporte\" escolhido. Para "
                      "restaurá-lo, volte à primeira página e escolha \"Arquivo Morto\"."},
        CasoOutroTipo{"MortoNoLugarDoTransporteEspanhol", TipoArquivo::Transporte, int(TipoArquivo::Morto), 30000,
                      "%1 es un archivo del tipo \"Archivo Muerto\", no del tipo \"Transporte\" elegido. Para "
                      "restaurarlo, vuelva a la primera página y elija \"Archivo Muerto\"."},
        CasoOutroTipo{"BackupNoLugarDoTransporte", TipoArquivo::Transporte, int(TipoArquivo::Backup), 0,
                      "%1 é um arquivo do tipo \"Backup\", não do tipo \"Transporte\" escolhido. Para "
                      "restaurá-lo, volte à primeira página e escolha \"Backup\"."},
        CasoOutroTipo{"TransporteNoLugarDoBackupEspanhol", TipoArquivo::Backup, int(TipoArquivo::Transporte), 30000,
                      "%1 es un archivo del tipo \"Transporte\", no del tipo \"Backup\" elegido. Para "
                      "restaurarlo, vuelva a la primera página y elija \"Transporte\"."},
        CasoOutroTipo{"NenhumTipo", TipoArquivo::Transporte, -1, 0, "SELECIONE UM ARQUIVO correto."},
        CasoOutroTipo{"NenhumTipoEspanhol", TipoArquivo::Morto, -1, 30000, "SELECCIONE UN ARCHIVO correcto."}),
    [](const ::testing::TestParamInfo<CasoOutroTipo>& i) { return std::string(i.param.nome); });

// The first opening shows every text of the first page whole; page 2 names its two
// lists; the period's end proposed after page 2 is today.
// The restore wizard closing with the database closed (it could not be opened again after
// a backup took its place): it is opened again for everyone; when it still cannot be, the
// program ends, never running on without its database.
TEST_F(Assistentes, ClosingTheRestoreOpensTheDatabaseOrEndsTheProgram)
{
    const QString caminho = modGeral::vgCaminhoBanco;
    const struct {
        const char* nome;
        bool alcancavel;
    } casos[] = {{"reopened", true}, {"gone", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        bool encerrou = false;
        const auto encerraAntes = modData::avisos().encerra;
        modData::avisos().encerra = [&encerrou] { encerrou = true; };
        {
            frmResWiz w;
            // its taking over of the database done, the database is then lost
            QCoreApplication::processEvents();
            FechaBanco();
            ASSERT_FALSE(modData::vgConexao().isOpen());
            if (!c.alcancavel)
                modGeral::vgCaminhoBanco = QDir(banco->pasta()).filePath(QStringLiteral("nao-ha.fdb"));
            w.reject();
        }
        modData::avisos().encerra = encerraAntes;
        EXPECT_EQ(modData::vgConexao().isOpen(), c.alcancavel);
        EXPECT_EQ(encerrou, !c.alcancavel);
        modGeral::vgCaminhoBanco = caminho;
        if (!modData::vgConexao().isOpen()) {
            ASSERT_TRUE(AbreBanco(false, true, false, false, 1, false, false, false));
        }
    }
}

TEST_F(Assistentes, FirstPageWholeLabelsOfPageTwoAndEndDateToday)
{
    Abre("mnuArqTransp", [&](QWizard* w) {
        QCoreApplication::processEvents();
        int textos = 0;
        for (QLabel* l : w->currentPage()->findChildren<QLabel*>(QStringLiteral("lbExplicacao"))) {
            ++textos;
            EXPECT_TRUE(l->isVisible()) << l->text().toStdString();
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
            const QRect r(l->mapTo(w, QPoint(0, 0)), l->size());
            EXPECT_TRUE(w->rect().contains(r)) << l->text().toStdString();
        }
        EXPECT_EQ(textos, 2);
        Tipo(w, TipoArquivo::Morto);
        w->next();
        ASSERT_EQ(w->currentId(), frmArqWiz::PgSelecao);
        EXPECT_EQ(Filho<QLabel>(w, "lbEquipamento")->text(), TextoRes(310));
        EXPECT_EQ(Filho<QLabel>(w, "lbColetas")->text(), TextoRes(305));
        EXPECT_TRUE(Filho<QLabel>(w, "lbEquipamento")->isVisible());
        EXPECT_TRUE(Filho<QLabel>(w, "lbColetas")->isVisible());
        auto* cb = Filho<QComboBox>(w, "cbEquip");
        cb->setFocus();
        QTest::keyClick(cb, Qt::Key_Home);
        w->next();
        ASSERT_EQ(w->currentId(), frmArqWiz::PgPeriodo);
        EXPECT_EQ(Filho<QDateEdit>(w, "dtFim")->date(), QDate(2026, 12, 10));
    });
}

// The period page as a user reaches it, for a transport and a dead archive, in each
// language: each date it asks for is named beside it, every text and date is shown whole
// and no control lies over another.
struct CasoPeriodo {
    const char* nome;
    TipoArquivo tipo;
    int lingua;
    QStringList datas;  // the date boxes shown, in order
    QString periodo;    // the period's line on the page
    QString resumo;     // the period beside the pages
};
void PrintTo(const CasoPeriodo& c, std::ostream* os) { *os << c.nome; }

class PaginaDoPeriodo : public Assistentes, public ::testing::WithParamInterface<CasoPeriodo> {};

TEST_P(PaginaDoPeriodo, CadaDataComSeuNomeEInteira)
{
    const CasoPeriodo& c = GetParam();
    modGeral::vgLingua = c.lingua;
    Abre("mnuArqTransp", [&](QWizard* w) {
        auto* tipo = w->findChild<QRadioButton*>(QStringLiteral("opTipo%1").arg(int(c.tipo)));
        ASSERT_NE(tipo, nullptr);
        tipo->setFocus();
        QTest::keyClick(tipo, Qt::Key_Space);
        w->next();
        ASSERT_EQ(w->currentId(), frmArqWiz::PgSelecao);
        auto* cb = Filho<QComboBox>(w, "cbEquip");
        cb->setFocus();
        QTest::keyClick(cb, Qt::Key_Home);
        w->next();
        ASSERT_EQ(w->currentId(), frmArqWiz::PgPeriodo);
        QCoreApplication::processEvents();
        QStringList datas;
        for (QDateEdit* d : w->currentPage()->findChildren<QDateEdit*>()) {
            if (!d->isVisible())
                continue;
            datas << d->objectName();
            QLabel* nome = nullptr;
            for (QLabel* l : w->currentPage()->findChildren<QLabel*>())
                if (l->buddy() == d && l->isVisible() && !l->text().trimmed().isEmpty())
                    nome = l;
            ASSERT_NE(nome, nullptr) << d->objectName().toStdString() << " has no name beside it";
            // the name before its box on the same line
            EXPECT_LT(nome->mapTo(w, QPoint(nome->width(), 0)).x(), d->mapTo(w, QPoint(0, 0)).x() + 1)
                << nome->text().toStdString();
        }
        EXPECT_EQ(datas, c.datas);
        // the choices so far, summed up: on the page and beside it
        EXPECT_EQ(Filho<QLineEdit>(w, "EdBox1")->text(), c.periodo);
        EXPECT_EQ(Filho<QLabel>(w, "lbData")->text(), c.resumo);
        EXPECT_EQ(Filho<QLabel>(w, "lbEquip")->text(), QStringLiteral("KM4100T-000123"));
        const QStringList cortados = MedidasJanela::TextosCortados(w);
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join(QLatin1Char('\n')).toStdString();
        const QStringList sobrepostos = MedidasJanela::ControlesSobrepostos(w);
        EXPECT_TRUE(sobrepostos.isEmpty()) << sobrepostos.join(QLatin1Char('\n')).toStdString();
    });
    modGeral::vgLingua = 0;
}

INSTANTIATE_TEST_SUITE_P(
    ArqWiz, PaginaDoPeriodo,
    ::testing::Values(CasoPeriodo{"Transporte", TipoArquivo::Transporte, 0, {"dtInicio", "dtFim"},
                                  QString::fromUtf8("01/10/2026  ( qui. ) até 10/12/2026  ( qui. )"),
                                  QString::fromUtf8("Período:\n01/10/2026 até 10/12/2026")},
                      CasoPeriodo{"TransporteEspanhol", TipoArquivo::Transporte, 30000, {"dtInicio", "dtFim"},
                                  QString::fromUtf8("01/10/2026  ( jue ) hasta 10/12/2026  ( jue )"),
                                  QString::fromUtf8("Período:\n01/10/2026 hasta 10/12/2026")},
                      CasoPeriodo{"Morto", TipoArquivo::Morto, 0, {"dtFim"},
                                  QString::fromUtf8("1º Registro até 10/12/2026  ( qui. )"),
                                  QString::fromUtf8("Período:\n1º Registro até 10/12/2026")},
                      CasoPeriodo{"MortoEspanhol", TipoArquivo::Morto, 30000, {"dtFim"},
                                  QString::fromUtf8("1º Registro hasta 10/12/2026  ( jue )"),
                                  QString::fromUtf8("Período:\n1º Registro hasta 10/12/2026")}),
    [](const ::testing::TestParamInfo<CasoPeriodo>& i) { return std::string(i.param.nome); });

// The program must end (a signal) while the wizard copies, deletes or restores: the
// question the closing meets is answered "stop", the run stops at its next check, the
// deletion is undone, and no working copy stays.
enum class Passo { Copia, Exclusao, Restauracao };

class EncerramentoNoAssistente : public Assistentes, public ::testing::WithParamInterface<Passo> {};

TEST_P(EncerramentoNoAssistente, StopsWithEveryRowWhole)
{
    auto encerra = [](QWizard* w) {
        QTimer::singleShot(0, w, [w] {
            Dialogos::pedeEncerramento();
            w->reject();  // as the closing of the program meets it
        });
    };
    auto arquiva = [&](QWizard* w, bool encerrarNaCopia, bool encerrarNaExclusao) {
        MortoDeTudoAteODestino(w);
        auto* pasta = Filho<QLineEdit>(w, "edPasta");
        pasta->setFocus();
        pasta->selectAll();
        QTest::keyClicks(pasta, destino);
        if (encerrarNaCopia)
            encerra(w);
        w->next();
        if (encerrarNaCopia) {
            for (int i = 0; i < 100 && w->isVisible(); ++i)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            return;
        }
        w->next();
        ASSERT_EQ(w->currentId(), frmArqWiz::PgExclusao);
        if (encerrarNaExclusao)
            encerra(w);
        w->button(QWizard::FinishButton)->click();
    };
    EmExecucaoPropria([&] {
        const QStringList medidas = Medidas();
        const Passo passo = GetParam();
        Abre("mnuArqTransp", [&](QWizard* w) { arquiva(w, passo == Passo::Copia, passo == Passo::Exclusao); });
        if (passo == Passo::Restauracao) {
            ASSERT_TRUE(Medidas().isEmpty());
            ASSERT_EQ(Arquivos(destino).size(), 1);
            Abre("mnuRestaura", [&](QWizard* w) {
                Tipo(w, TipoArquivo::Morto);
                w->next();
                auto* arquivo = Filho<QLineEdit>(w, "edArquivo");
                arquivo->setFocus();
                QTest::keyClicks(arquivo, QDir(destino).filePath(Arquivos(destino).first()));
                w->next();
                ASSERT_EQ(w->currentId(), frmResWiz::PgResumo);
                encerra(w);
                w->next();
            });
            // stopped after the clients, before any register table
            EXPECT_TRUE(Medidas().isEmpty());
        } else {
            EXPECT_EQ(Medidas(), medidas);
            EXPECT_EQ(Arquivos(destino).size(), passo == Passo::Copia ? 0 : 1);
        }
        bool perguntou = false;
        for (const auto& m : dialogos->mostradas())
            if (m.texto == TextoRes(475)) {
                perguntou = true;
                EXPECT_EQ(m.aoEncerrar, Dialogos::Sim);
            }
        EXPECT_TRUE(perguntou);
        EXPECT_FALSE(aberto);
    });
}

INSTANTIATE_TEST_SUITE_P(Passos, EncerramentoNoAssistente,
                         ::testing::Values(Passo::Copia, Passo::Exclusao, Passo::Restauracao),
                         [](const auto& i) {
                             return std::string(i.param == Passo::Copia      ? "Copia"
                                                : i.param == Passo::Exclusao ? "Exclusao"
                                                                             : "Restauracao");
                         });

}  // namespace

namespace {

// What a page refuses, in Portuguese and in Spanish: the message (title "Atenção") and the
// page the wizard stays on; and Cancel past the first page, which asks first: No keeps the
// wizard where it was, Yes closes it.
struct CasoRecusa {
    const char* nome;
    const char* menu;
    int lingua;
    // brings the wizard to the step refused; the folder of the test is given
    std::function<void(QWizard*, const QString&)> roteiro;
    std::function<QString()> mensagem;
    int pagina;  // where the wizard stays; -1: closed
    Dialogos::Resposta resposta = Dialogos::Sim;
};

void PrintTo(const CasoRecusa& c, std::ostream* os) { *os << c.nome; }

class RecusaNoAssistente : public Assistentes, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(RecusaNoAssistente, SaysWhyAndStays)
{
    const CasoRecusa& c = GetParam();
    modGeral::vgLingua = c.lingua;
    dialogos->defineSemRoteiro(c.resposta);
    int pagina = -2;
    Abre(c.menu, [&](QWizard* w) {
        dialogos->limpa();
        c.roteiro(w, dir.path());
        QCoreApplication::processEvents();
        pagina = w->isVisible() ? w->currentId() : -1;
    });
    const QString esperada = c.mensagem();
    const QString atencao = TextoRes(330);
    modGeral::vgLingua = 0;
    EXPECT_EQ(pagina, c.pagina);
    bool vista = false;
    for (const auto& m : dialogos->mostradas())
        vista |= m.texto == esperada && m.titulo == atencao;
    EXPECT_TRUE(vista) << esperada.toStdString();
}

void TransporteInvertido(QWizard* w, const QString&)
{
    w->findChild<QRadioButton*>(QStringLiteral("opTipo1"))->click();
    w->findChild<QCheckBox*>(QStringLiteral("ckConfig"))->setChecked(false);
    w->next();
    w->next();
    w->findChild<QDateEdit*>(QStringLiteral("dtInicio"))->setDate(QDate(2026, 10, 31));
    w->findChild<QDateEdit*>(QStringLiteral("dtFim"))->setDate(QDate(2026, 10, 1));
    w->next();
}
void DestinoSobArquivo(QWizard* w, const QString& pasta)
{
    // a folder under a plain file cannot be reached, whoever runs the program
    QFile f(QDir(pasta).filePath(QStringLiteral("arquivo")));
    f.open(QIODevice::WriteOnly);
    f.close();
    w->findChild<QCheckBox*>(QStringLiteral("ckConfig"))->setChecked(false);
    w->next();
    w->findChild<QLineEdit*>(QStringLiteral("edPasta"))->setText(QDir(pasta).filePath(QStringLiteral("arquivo/destino")));
    w->next();
}
void DestinoNaPastaDoPrograma(QWizard* w, const QString&)
{
    w->findChild<QCheckBox*>(QStringLiteral("ckConfig"))->setChecked(false);
    w->next();
    w->findChild<QLineEdit*>(QStringLiteral("edPasta"))->setText(QCoreApplication::applicationDirPath());
    w->next();
}
void RestauraAusente(QWizard* w, const QString& pasta)
{
    w->findChild<QRadioButton*>(QStringLiteral("opTipo1"))->click();
    w->next();
    w->findChild<QLineEdit*>(QStringLiteral("edArquivo"))->setText(QDir(pasta).filePath(QStringLiteral("WT_101226-173005.DDT")));
    w->next();
}
void CancelaNaSegunda(QWizard* w, const QString&)
{
    if (auto* ck = w->findChild<QCheckBox*>(QStringLiteral("ckConfig")))
        ck->setChecked(false);
    w->findChild<QRadioButton*>(QStringLiteral("opTipo1"))->click();
    w->next();
    QTest::keyClick(w, Qt::Key_Escape);
}
void SemEquipamentoNoCatalogo(QWizard* w, const QString&)
{
    // no equipment of a model the program knows: nothing to choose on the second page
    QSqlQuery q(modData::vgConexao());
    EXPECT_TRUE(q.exec(QStringLiteral("DELETE FROM DET_EQUIP"))) << q.lastError().text().toStdString();
    w->findChild<QCheckBox*>(QStringLiteral("ckConfig"))->setChecked(false);
    w->findChild<QRadioButton*>(QStringLiteral("opTipo1"))->click();
    w->next();
    for (int i = 0; i < 20 && w->isVisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}
QString Texto(int n) { return TextoRes(n); }

INSTANTIATE_TEST_SUITE_P(
    Assistentes, RecusaNoAssistente,
    ::testing::Values(
        CasoRecusa{"PeriodoInvertido", "mnuArqTransp", 0, TransporteInvertido, [] { return Texto(560); }, frmArqWiz::PgPeriodo},
        CasoRecusa{"PeriodoInvertidoEspanhol", "mnuArqTransp", 30000, TransporteInvertido, [] { return Texto(560); },
                   frmArqWiz::PgPeriodo},
        CasoRecusa{"DestinoInacessivel", "mnuArqTransp", 0, DestinoSobArquivo,
                   [] { return Texto(575) + QLatin1Char('\n') + Texto(580); }, frmArqWiz::PgDestino},
        CasoRecusa{"DestinoInacessivelEspanhol", "mnuArqTransp", 30000, DestinoSobArquivo,
                   [] { return Texto(575) + QLatin1Char('\n') + Texto(580); }, frmArqWiz::PgDestino},
        CasoRecusa{"DestinoNaPastaDoPrograma", "mnuArqTransp", 0, DestinoNaPastaDoPrograma, [] { return Texto(585); },
                   frmArqWiz::PgDestino},
        CasoRecusa{"DestinoNaPastaDoProgramaEspanhol", "mnuArqTransp", 30000, DestinoNaPastaDoPrograma,
                   [] { return Texto(585); }, frmArqWiz::PgDestino},
        CasoRecusa{"ArquivoAusente", "mnuRestaura", 0, RestauraAusente,
                   [] { return Texto(710) + QStringLiteral("WT_101226-173005.DDT") + Texto(715); }, frmResWiz::PgArquivo},
        CasoRecusa{"ArquivoAusenteEspanhol", "mnuRestaura", 30000, RestauraAusente,
                   [] { return Texto(710) + QStringLiteral("WT_101226-173005.DDT") + Texto(715); }, frmResWiz::PgArquivo},
        CasoRecusa{"SemEquipamento", "mnuArqTransp", 0, SemEquipamentoNoCatalogo, [] { return Texto(20607); }, -1},
        CasoRecusa{"SemEquipamentoEspanhol", "mnuArqTransp", 30000, SemEquipamentoNoCatalogo, [] { return Texto(20607); }, -1},
        CasoRecusa{"AbandonaArquivamentoNao", "mnuArqTransp", 0, CancelaNaSegunda, [] { return Texto(480); },
                   frmArqWiz::PgSelecao, Dialogos::Nao},
        CasoRecusa{"AbandonaArquivamentoSimEspanhol", "mnuArqTransp", 30000, CancelaNaSegunda, [] { return Texto(480); }, -1,
                   Dialogos::Sim},
        CasoRecusa{"AbandonaRestauracaoNao", "mnuRestaura", 0, CancelaNaSegunda, [] { return Texto(5900); },
                   frmResWiz::PgArquivo, Dialogos::Nao},
        CasoRecusa{"AbandonaRestauracaoSimEspanhol", "mnuRestaura", 30000, CancelaNaSegunda, [] { return Texto(5900); }, -1,
                   Dialogos::Sim}),
    [](const ::testing::TestParamInfo<CasoRecusa>& i) { return std::string(i.param.nome); });

// The backup's choices are kept as the wizard closes, also by Cancel on the first page;
// a wizard abandoned later keeps none of them.
struct CasoConfigAoFechar {
    const char* nome;
    bool avancaAoDestino;  // Cancel on the destination page (answered Yes), else on the first
    const char* config;    // "BACKUP"/"Config" afterwards
};
void PrintTo(const CasoConfigAoFechar& c, std::ostream* os) { *os << c.nome; }

class ConfigAoFechar : public Assistentes, public ::testing::WithParamInterface<CasoConfigAoFechar> {};

TEST_P(ConfigAoFechar, SoUmAssistenteNaoAbandonadoGuarda)
{
    const CasoConfigAoFechar& c = GetParam();
    const QString antes = dir.filePath(QStringLiteral("antes"));
    QDir().mkpath(antes);
    GravaConfig(QStringLiteral("BACKUP"), QStringLiteral("Pasta"), antes);
    GravaConfig(QStringLiteral("BACKUP"), QStringLiteral("Config"), QStringLiteral("1"));
    dialogos->defineSemRoteiro(Dialogos::Sim);
    int pagina = -2;
    Abre("mnuArqTransp", [&](QWizard* w) {
        Filho<QCheckBox>(w, "ckConfig")->setChecked(false);
        if (c.avancaAoDestino) {
            w->next();
            pagina = w->currentId();
            Filho<QLineEdit>(w, "edPasta")->setText(destino);
        }
        w->button(QWizard::CancelButton)->click();
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(pagina, c.avancaAoDestino ? int(frmArqWiz::PgDestino) : -2);
    EXPECT_EQ(LeConfig(QStringLiteral("BACKUP"), QStringLiteral("Config")), QString::fromLatin1(c.config));
    EXPECT_EQ(LeConfig(QStringLiteral("BACKUP"), QStringLiteral("Pasta")), antes);
}

INSTANTIATE_TEST_SUITE_P(Assistentes, ConfigAoFechar,
                         ::testing::Values(CasoConfigAoFechar{"CanceladoNaPrimeiraGuarda", false, "0"},
                                           CasoConfigAoFechar{"AbandonadoNoDestinoNaoGuarda", true, "1"}),
                         [](const ::testing::TestParamInfo<CasoConfigAoFechar>& i) { return std::string(i.param.nome); });

// A file's size as the restore's summary gives it: bytes below 1200, kilobytes with one
// decimal from there.
TEST(TamanhoArquivo, BytesBelow1200KilobytesFromThere)
{
    const std::pair<qint64, const char*> casos[] = {
        {0, "0 bytes"}, {1199, "1199 bytes"}, {1200, "1,2 Kbytes"}, {10240, "10,0 Kbytes"}, {1048576, "1024,0 Kbytes"}};
    for (const auto& [bytes, texto] : casos)
        EXPECT_EQ(AssistenteArquivo::TamanhoArquivo(bytes).toStdString(), texto) << bytes;
}

}  // namespace
