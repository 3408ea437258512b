// Several workstations on one database through the Firebird server: three programs, each
// in a home of its own, collect at once from three meters with the automatic collection
// started with the program; and two collect while a third workstation makes a dead
// archive of every meter through its archive wizard. Every record of every meter ends
// stored exactly once (in the database, or in the archive), each meter's period is that
// of its stored rows, and nothing about a lock reaches a user: no error log, no message
// box, no collection outcome.
#include "ArranqueTeste.h"
#include "EstacaoPrograma.h"

#include "BancoTeste.h"
#include "UsuarioDoSite.h"
#include "Banco.h"
#include "Dialeto.h"
#include "DialogosRoteiro.h"
#include "Principal.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "shell/Globais.h"
#include "shell/MensagemRes.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QUuid>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWizard>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

void RegistraJanelasArquivo();

namespace {

constexpr int kMedidores = 3;
constexpr int kPassoS = 900;

// The instants a meter holds: kPassoS apart, the last at fim.
QSet<QDateTime> Instantes(const QDateTime& fim, int registros)
{
    QSet<QDateTime> r;
    for (int k = 0; k < registros; ++k)
        r.insert(fim.addSecs(-qint64(kPassoS) * k));
    return r;
}

// What a set of instants lacks and has too many of, against the expected one.
std::string Diferenca(const QSet<QDateTime>& obtidos, const QSet<QDateTime>& esperados)
{
    const QSet<QDateTime> faltam = esperados - obtidos, sobram = obtidos - esperados;
    std::string r = std::to_string(faltam.size()) + " missing, " + std::to_string(sobram.size()) + " not expected";
    for (const QSet<QDateTime>* s : {&faltam, &sobram})
        if (!s->isEmpty())
            r += "; e.g. " + std::min_element(s->begin(), s->end())->toString(Qt::ISODate).toStdString();
    return r;
}

class Postos : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUELMAR_PEDE_SERVIDOR();
        ASSERT_TRUE(ServidorFirebird::Credenciais(usuario_, senha_));
        banco_ = std::make_unique<BancoTeste>(QString(), BancoTeste::Via::Servidor);
        ASSERT_TRUE(banco_->ok()) << banco_->erro().toStdString();
        const QDateTime agora = QDateTime::currentDateTime();
        fim_ = QDateTime(agora.date(), QTime(agora.time().hour(), 0)).addSecs(-3600);
    }
    void TearDown() override
    {
        estacoes_.clear();
        medidores_.clear();
        banco_.reset();
    }

    // The meters, each a simulator holding `registros` records, registered and planned
    // for the automatic collection every 15 minutes.
    void Medidores(int registros)
    {
        registros_ = registros;
        for (int i = 0; i < kMedidores; ++i) {
            auto m = std::make_unique<MedidorSimulado>();
            const QString serie = QString::number(200001 + i);
            ASSERT_TRUE(m->inicia({"--modelo", "KM4300T", "--serie", serie, "--medidas", "1000:5399",
                                   "--ocorrencias", "6400:100", "--harmonicos", "6600:1999:64", "--gera",
                                   QString::number(registros), "--semente", QString::number(7 + i), "--passo",
                                   QString::number(kPassoS), "--fim", fim_.toString(Qt::ISODate), "--relogio", "agora",
                                   "--tensao-nominal", "220", "--ponteira", "0", "--relacao-tp", "1", "--corrente",
                                   "80"}));
            QSqlError e;
            ASSERT_TRUE(ExecutaSQL(banco_->db(),
                                   QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, "
                                                  "COLETA_AUTO, COLETA_INTER) VALUES (?, 'KM4300T', ?, ?, 'T', 1, '127.0.0.1', ?, 1, 15)"),
                                   {i + 1, serie, QStringLiteral("Painel %1").arg(i + 1), int(m->porta())}, false, &e))
                << e.text().toStdString();
            ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"), {i + 1},
                                   false, &e))
                << e.text().toStdString();
            medidores_.push_back(std::move(m));
        }
    }

    // A workstation whose program opens the automatic collection as it starts (on the
    // test's database as SYSDBA, unless told).
    EstacaoPrograma& Coletora(const QString& caminho = {}, const QString& usuario = {}, const QString& senha = {})
    {
        estacoes_.push_back(std::make_unique<EstacaoPrograma>(QStringLiteral("localhost"),
                                                              caminho.isEmpty() ? banco_->caminho() : caminho,
                                                              usuario.isEmpty() ? usuario_ : usuario,
                                                              usuario.isEmpty() ? senha_ : senha));
        EstacaoPrograma& e = *estacoes_.back();
        e.grava(QStringLiteral("Geral/AutoColStartP"), QStringLiteral("1"));
        return e;
    }

    int Conta(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(banco_->db());
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
    // What the collection outcome and the plan rows say now: changes while an attempt runs.
    QString Estado()
    {
        QSqlQuery q(banco_->db());
        q.exec(QStringLiteral("SELECT E.CODIGO, E.COLETA_DATA, E.COLETA_RESULT, R.COLETA_RESULT, R.GRAND_L "
                              "FROM EQUIP E LEFT JOIN REG_POS R ON R.COD_EQUIP=E.CODIGO ORDER BY 1"));
        QString r;
        while (q.next())
            for (int i = 0; i < 5; ++i)
                r += q.value(i).toString() + QLatin1Char('|');
        return r;
    }
    // Waits until every meter's records are stored and no workstation has written the
    // plan's rows for quieto seconds (every attempt has ended); false after limite.
    // With completos false the records need not all be there (an archive took some).
    bool EsperaColetas(int limiteS, int quietoS = 8, bool completos = true)
    {
        QElapsedTimer t, parado;
        t.start();
        parado.start();
        QString antes;
        while (t.elapsed() < limiteS * 1000LL) {
            QTest::qWait(500);
            for (auto& e : estacoes_)
                if (!e->rodando())
                    return false;
            const QString agora = Estado();
            if (agora != antes) {
                antes = agora;
                parado.restart();
                continue;
            }
            if (parado.elapsed() < quietoS * 1000LL)
                continue;
            bool todos = true;
            for (int m = 1; m <= kMedidores && completos; ++m)
                todos = todos && Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=?"), {m}) >= registros_;
            if (todos)
                return true;
        }
        return false;
    }

    // The instants of a meter's stored measurements, and how many rows hold them.
    // What each workstation left to read when something went wrong.
    std::string Relato()
    {
        std::string r = Estado().toStdString();
        int i = 0;
        for (auto& e : estacoes_) {
            r += "\n--- workstation " + std::to_string(++i) + (e->rodando() ? " (running)" : " (ended, status "
                 + std::to_string(e->processo().exitCode()) + ")") + "\nerror output:\n"
                 + e->saidaErros().right(4000).toStdString() + "\nerror log:\n" + e->logErros().right(4000).toStdString();
        }
        return r;
    }

    QSet<QDateTime> Guardados(int codigo, int* linhas)
    {
        QSet<QDateTime> r;
        *linhas = 0;
        QSqlQuery q(banco_->db());
        q.prepare(QStringLiteral("SELECT DATA FROM MEDIDAS WHERE COD_EQUIP=?"));
        q.addBindValue(codigo);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        while (q.next()) {
            r.insert(q.value(0).toDateTime());
            ++*linhas;
        }
        return r;
    }

    // Ends every program as a logout does, all at once, then looks at what each showed.
    void EncerraEConfere()
    {
        for (auto& e : estacoes_)
            ::kill(pid_t(e->processo().processId()), SIGTERM);
        int i = 0;
        for (auto& e : estacoes_) {
            SCOPED_TRACE("workstation " + std::to_string(++i));
            EXPECT_TRUE(e->encerra());
            EXPECT_TRUE(e->logErros().isEmpty()) << e->logErros().toStdString();
            EXPECT_TRUE(e->caixas().isEmpty()) << e->caixas().join(QLatin1Char('\n')).toStdString();
        }
    }

    // Every record of every meter stored, each once.
    void ConfereCadaRegistroUmaVez()
    {
        for (int m = 1; m <= kMedidores; ++m) {
            SCOPED_TRACE("meter " + std::to_string(m));
            int linhas = 0;
            const QSet<QDateTime> guardados = Guardados(m, &linhas);
            EXPECT_TRUE(guardados == Instantes(fim_, registros_)) << Diferenca(guardados, Instantes(fim_, registros_));
            EXPECT_EQ(linhas, registros_);
        }
    }

    // Each meter's period is that of the rows the database holds of it.
    void ConferePeriodos()
    {
        for (int m = 1; m <= kMedidores; ++m) {
            SCOPED_TRACE("meter " + std::to_string(m));
            QSqlQuery q(banco_->db());
            q.prepare(QStringLiteral("SELECT R.DATA_MIN, R.DATA_MAX, R.RECALC, (SELECT MIN(DATA) FROM MEDIDAS WHERE COD_EQUIP=?), "
                                     "(SELECT MAX(DATA) FROM MEDIDAS WHERE COD_EQUIP=?) FROM REG_POS R WHERE R.COD_EQUIP=?"));
            q.addBindValue(m);
            q.addBindValue(m);
            q.addBindValue(m);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toDateTime().toString(Qt::ISODate).toStdString(),
                      q.value(3).toDateTime().toString(Qt::ISODate).toStdString());
            EXPECT_EQ(q.value(1).toDateTime().toString(Qt::ISODate).toStdString(),
                      q.value(4).toDateTime().toString(Qt::ISODate).toStdString());
            EXPECT_EQ(q.value(2).toInt(), 0);
        }
    }

    // Each meter's last attempt, as the plan's window and the register show it, ended
    // with its records read: no workstation's attempt ended on another's lock.
    void ConfereDesfechos()
    {
        for (int m = 1; m <= kMedidores; ++m) {
            SCOPED_TRACE("meter " + std::to_string(m));
            QSqlQuery q(banco_->db());
            q.prepare(QStringLiteral("SELECT E.COLETA_RESULT, R.COLETA_RESULT FROM EQUIP E JOIN REG_POS R ON R.COD_EQUIP=E.CODIGO "
                                     "WHERE E.CODIGO=?"));
            q.addBindValue(m);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(TextoDoGuardado(q.value(0).toString()).toStdString(), TextoRes(20110).toStdString());
            EXPECT_EQ(TextoDoGuardado(q.value(1).toString()).toStdString(), TextoRes(20110).toStdString());
        }
    }

    // This process as a workstation too: its main window over the same database, and
    // the dead archive of every meter up to the end of `ate` made through the archive
    // wizard from its menu into `destino`. The boxes it showed, in order.
    // With a main window given (a program started here), through that one's menu.
    QList<Dialogos::Mensagem> ArquivaMorto(const QDate& ate, const QString& destino, Principal* dada = nullptr)
    {
        DialogosRoteiro caixas(true);
        RegistroMemoria registro;
        if (!dada)
            RegistroLocal::instala(&registro);
        modGeral::vgLingua = 0;
        RegistraJanelasArquivo();
        std::unique_ptr<Principal> propria;
        if (!dada) {
            propria = std::make_unique<Principal>();
            propria->servicos.configuracoes = [] {};
            propria->HabilitaMenus();
            propria->show();
        }
        Principal* principal = dada ? dada : propria.get();
        bool visto = false;
        QTimer::singleShot(0, principal, [&] {
            QCoreApplication::processEvents();
            auto* w = qobject_cast<QWizard*>(QApplication::activeModalWidget());
            if (!w)
                return;
            visto = true;
            w->findChild<QRadioButton*>(QStringLiteral("opTipo2"))->click();  // dead archive
            w->next();
            w->findChild<QCheckBox*>(QStringLiteral("ckTdEquip"))->setChecked(true);
            w->next();
            w->findChild<QDateEdit*>(QStringLiteral("dtFim"))->setDate(ate);
            w->next();
            w->findChild<QLineEdit*>(QStringLiteral("edPasta"))->setText(destino);
            w->next();  // the copy
            w->next();  // the deletion
            w->button(QWizard::FinishButton)->click();
            if (w->isVisible())
                static_cast<QDialog*>(w)->done(QDialog::Rejected);
        });
        principal->acao(QStringLiteral("mnuArqTransp"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(visto);
        propria.reset();
        if (!dada)
            RegistroLocal::instala(nullptr);
        return caixas.mostradas();
    }

    // The meters' instants in the archive's copy (read by gcab and sqlite3).
    QMap<int, QSet<QDateTime>> Arquivados(const QString& pasta)
    {
        QMap<int, QSet<QDateTime>> r;
        const QStringList feitos = QDir(pasta).entryList(QDir::Files);
        EXPECT_EQ(feitos.size(), 1) << feitos.join(' ').toStdString();
        if (feitos.size() != 1)
            return r;
        QTemporaryDir x;
        QProcess gcab;
        gcab.start(QStringLiteral("gcab"), {QStringLiteral("-x"), QStringLiteral("-C"), x.path(), QDir(pasta).filePath(feitos.first())});
        EXPECT_TRUE(gcab.waitForFinished(60000));
        const QStringList bancos = QDir(x.path()).entryList({QStringLiteral("*.db")}, QDir::Files);
        EXPECT_EQ(bancos.size(), 1);
        if (bancos.size() != 1)
            return r;
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {QDir(x.path()).filePath(bancos.first()),
                                                 QStringLiteral("SELECT COD_EQUIP || '|' || strftime('%Y-%m-%dT%H:%M:%S', DATA) FROM MEDIDAS")});
        EXPECT_TRUE(sqlite.waitForFinished(60000));
        for (const QString& l : QString::fromUtf8(sqlite.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList c = l.split(QLatin1Char('|'));
            r[c.value(0).toInt()].insert(QDateTime::fromString(c.value(1), Qt::ISODate));
        }
        return r;
    }

    QString usuario_, senha_;
    std::unique_ptr<BancoTeste> banco_;
    QDateTime fim_;
    int registros_ = 0;
    std::vector<std::unique_ptr<MedidorSimulado>> medidores_;
    std::vector<std::unique_ptr<EstacaoPrograma>> estacoes_;
};

TEST_F(Postos, TresColetamAoMesmoTempo)
{
    ASSERT_NO_FATAL_FAILURE(Medidores(2000));
    for (int i = 0; i < 3; ++i)
        Coletora();
    QElapsedTimer t;
    t.start();
    for (auto& e : estacoes_)
        ASSERT_TRUE(e->inicia());
    ASSERT_TRUE(EsperaColetas(600)) << Relato();
    std::cout << "[ collections over after " << t.elapsed() << " ms ]" << std::endl;
    EncerraEConfere();
    ConfereCadaRegistroUmaVez();
    ConferePeriodos();
    ConfereDesfechos();
}

// Two workstations collect while a third makes a dead archive of every meter up to the
// middle of their records: every record is either archived (and gone from the database)
// or in the database, never both and never neither.
TEST_F(Postos, DuasColetamEnquantoUmaArquivaMorto)
{
    ASSERT_NO_FATAL_FAILURE(Medidores(5000));
    for (int i = 0; i < 2; ++i)
        Coletora();
    for (auto& e : estacoes_)
        ASSERT_TRUE(e->inicia());
    // the archive starts once the collections are under way
    QElapsedTimer t;
    t.start();
    while (Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS")) < 1500 && t.elapsed() < 300000)
        QTest::qWait(200);
    const int antes = Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS"));
    ASSERT_GE(antes, 1500) << Relato();
    ASSERT_LT(antes, kMedidores * registros_) << "the collections were over before the archive";
    QTemporaryDir destino;
    const QDate ate = fim_.addSecs(-qint64(kPassoS) * registros_ / 2).date();
    const QString erroAntes = [] {
        QFile f(ArquivoErro());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }();
    const QList<Dialogos::Mensagem> caixas = ArquivaMorto(ate, destino.path());
    std::cout << "[ archive done after " << t.elapsed() << " ms, "
              << Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS")) << " rows stored then ]" << std::endl;
    // the one box a dead archive shows: done, nothing left behind
    QStringList vistas;
    for (const Dialogos::Mensagem& c : caixas)
        vistas << c.titulo + QStringLiteral(": ") + c.texto;
    ASSERT_EQ(caixas.size(), 1) << vistas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(caixas.first().texto.toStdString(), TextoRes(1070).toStdString());
    const QString erroDepois = [] {
        QFile f(ArquivoErro());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }();
    EXPECT_EQ(erroDepois, erroAntes);

    ASSERT_TRUE(EsperaColetas(600, 8, false)) << Relato();
    EncerraEConfere();
    const QMap<int, QSet<QDateTime>> arquivados = Arquivados(destino.path());
    int arquivadas = 0;
    for (int m = 1; m <= kMedidores; ++m) {
        SCOPED_TRACE("meter " + std::to_string(m));
        int linhas = 0;
        const QSet<QDateTime> guardados = Guardados(m, &linhas);
        EXPECT_EQ(linhas, guardados.size());
        EXPECT_FALSE(guardados.intersects(arquivados.value(m))) << "records both archived and in the database";
        EXPECT_TRUE(guardados + arquivados.value(m) == Instantes(fim_, registros_))
            << Diferenca(guardados + arquivados.value(m), Instantes(fim_, registros_));
        arquivadas += int(arquivados.value(m).size());
    }
    EXPECT_GT(arquivadas, 0);
    ConferePeriodos();
    ConfereDesfechos();
}

// A site whose Quelmar database belongs to a user of its own, no administrator: the first
// start creates the database and its structure as that user; a workstation collects as it;
// the dead archive and "Otimizar Banco de Dados" (the structure run again, the indexes'
// statistics) run as it from the program's menu.
TEST_F(Postos, DonoDoBancoSemSerAdministrador)
{
    UsuarioDoSite usuario(banco_->db());
    ASSERT_TRUE(usuario.ok()) << usuario.erro.toStdString();
    const QString caminho = QDir(ServidorFirebird::PastaDados())
                                .filePath(QStringLiteral("quelmar-site-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    struct Remove {
        QString arquivo;
        ~Remove() { QFile::remove(arquivo); }
    } remove{caminho};

    // This process's program, its settings pointing at the server as the user.
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), usuario.nome);
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_PASS"), CifraSenha(usuario.senha));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QStringLiteral("localhost"));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), caminho);
    modGeral::vgIniciado = false;
    RegistraJanelasArquivo();  // the program's menu reaches the archive wizard
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Sim);  // Yes, create it
    auto programa = std::make_unique<Aplicacao>();
    ASSERT_TRUE(programa->inicia());
    const auto semErros = [&dialogos] {
        for (const Dialogos::Mensagem& m : dialogos.mostradas())
            EXPECT_NE(m.icone, Dialogos::Critico) << m.titulo.toStdString() << ": " << m.texto.toStdString();
    };
    semErros();
    ASSERT_EQ(dialogos.mostradas().size(), 1);  // the question to create it
    {
        QSqlQuery dono(modData::vgConexao());
        ASSERT_TRUE(dono.exec(QStringLiteral("SELECT MON$OWNER, CURRENT_USER FROM MON$DATABASE")) && dono.next());
        EXPECT_EQ(dono.value(0).toString().trimmed(), usuario.nome);
        EXPECT_EQ(dono.value(1).toString().trimmed(), usuario.nome);
    }

    // collecting
    ASSERT_NO_FATAL_FAILURE(Medidores(1500));
    ASSERT_TRUE(Coletora(caminho, usuario.nome, usuario.senha).inicia());
    ASSERT_TRUE(EsperaColetas(600)) << Relato();
    EncerraEConfere();
    ConfereCadaRegistroUmaVez();
    ConferePeriodos();
    ConfereDesfechos();

    // archiving
    QTemporaryDir destino;
    const QList<Dialogos::Mensagem> caixas =
        ArquivaMorto(fim_.addSecs(-qint64(kPassoS) * registros_ / 2).date(), destino.path(), programa->principal());
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_EQ(caixas.first().texto.toStdString(), TextoRes(1070).toStdString());
    const QMap<int, QSet<QDateTime>> arquivados = Arquivados(destino.path());
    for (int m = 1; m <= kMedidores; ++m) {
        SCOPED_TRACE("meter " + std::to_string(m));
        int linhas = 0;
        const QSet<QDateTime> guardados = Guardados(m, &linhas);
        EXPECT_FALSE(arquivados.value(m).isEmpty());
        EXPECT_FALSE(guardados.intersects(arquivados.value(m)));
        EXPECT_TRUE(guardados + arquivados.value(m) == Instantes(fim_, registros_))
            << Diferenca(guardados + arquivados.value(m), Instantes(fim_, registros_));
    }
    ConferePeriodos();

    // "Otimizar Banco de Dados": the structure run again over the database and the indexes'
    // statistics taken, asked and done without a failure
    Dialogos::instala(&dialogos);
    dialogos.limpa();
    const QString titulo = programa->principal()->windowTitle();
    QStringList titulos;
    auto con = QObject::connect(programa->principal(), &QWidget::windowTitleChanged,
                                [&](const QString& t) { titulos << t; });
    programa->principal()->acao(QStringLiteral("mnuForcaAdap"))->trigger();
    QCoreApplication::processEvents();
    QObject::disconnect(con);
    semErros();
    // the caption showed the script's percentage while it ran, and is the window's own again
    EXPECT_TRUE(std::any_of(titulos.begin(), titulos.end(), [&](const QString& t) {
        return t.startsWith(titulo + QLatin1Char(' ')) && t.endsWith(QLatin1Char('%'));
    })) << titulos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(programa->principal()->windowTitle(), titulo);
    ASSERT_FALSE(dialogos.mostradas().isEmpty());
    EXPECT_EQ(dialogos.mostradas().last().texto.toStdString(), TextoRes(277).toStdString());
    EXPECT_EQ(modData::vgVersaoBanco, modData::VersaoPrograma());
    ConferePeriodos();

    programa->principal()->fechaPorCodigo();
    programa.reset();
}

}  // namespace
