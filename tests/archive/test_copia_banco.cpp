// The whole database's backup through the archive wizard and its restore through the
// restore wizard, opened from the real main window: embedded, and through the Firebird
// server as the site's own user (the database's owner, no administrator). What comes back
// is every row of the register tables as it was; the window keeps handling its events
// while they run and shows where they stand; Cancel stops a backup with nothing left
// behind; a changed password, a server that no longer answers, a user who may not create
// databases and a workstation that attaches meanwhile are said as such, and the live
// database stays as it was.
#include "Arquivamento.h"
#include "Cabine.h"
#include "Banco.h"
#include "Caminhos.h"
#include "Dialogos.h"
#include "PrincipalTeste.h"
#include "ServicosBanco.h"
#include "UsuarioDoSite.h"
#include "OutraEstacao.h"
#include "Revezamento.h"
#include "CopiaBanco.h"
#include "DiscoDoServidor.h"
#include "Filhos.h"
#include "frmArqWiz.h"
#include "frmResWiz.h"

#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWizard>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <iostream>
#include <memory>

using namespace modArquivo;

namespace {

QStringList Conteudo(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Each register table's row count and a hash of every value of every row (the rows in
// an order of their own, so that the engine's order does not count).
using Retrato = QMap<QString, QPair<qint64, QByteArray>>;

Retrato Tira(const QSqlDatabase& db)
{
    Retrato r;
    for (const QString& t : TabelasRegistro()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM ") + t)) << q.lastError().text().toStdString();
        QStringList linhas;
        const int colunas = q.record().count();
        while (q.next()) {
            QStringList v;
            for (int i = 0; i < colunas; ++i)
                v << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            linhas << v.join(QLatin1Char('|'));
        }
        linhas.sort();
        r[t] = {linhas.size(), QCryptographicHash::hash(linhas.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256)};
    }
    return r;
}

std::string Descreve(const Retrato& r)
{
    std::string s;
    for (auto it = r.begin(); it != r.end(); ++it)
        s += it.key().toStdString() + "=" + std::to_string(it.value().first) + " " + it.value().second.toHex().left(8).toStdString() + "; ";
    return s;
}

// What the user saw while a run lasted: the longest the window's events waited (a timer
// of 25 ms on the window's thread) and each text its progress line showed, in order. Of
// each wait, the part the system kept the thread waiting for a processor (its run queue
// delay, which a loaded machine gives any program's thread, a bare sleep loop's too) is
// told apart: what is left is the program's own pause, the thread busy or blocked in a call.
class VigiaJanela
{
public:
    VigiaJanela()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tique(); });
    }
    void inicia(QLabel* rotulo)
    {
        rotulo_ = rotulo;
        textos_.clear();
        maior_ = ultimo_ = maiorPropria_ = 0;
        filaUltima_ = EsperaNaFila();
        relogio_.start();
        timer_.start(25);
    }
    void para()
    {
        tique();
        timer_.stop();
        duracao_ = relogio_.elapsed();
    }
    qint64 maiorPausa() const { return maior_; }
    // The longest pause less the time the thread waited for a processor in it.
    qint64 maiorPausaPropria() const { return maiorPropria_; }
    qint64 duracao() const { return duracao_; }
    const QStringList& textos() const { return textos_; }

private:
    // The calling thread's time on a run queue so far, in ms (the scheduler's statistics).
    static qint64 EsperaNaFila()
    {
        QFile f(QStringLiteral("/proc/thread-self/schedstat"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> campos = f.readAll().simplified().split(' ');
        return campos.size() >= 2 ? campos[1].toLongLong() / 1000000 : 0;
    }
    void tique()
    {
        const qint64 agora = relogio_.elapsed();
        const qint64 fila = EsperaNaFila();
        maior_ = std::max(maior_, agora - ultimo_);
        maiorPropria_ = std::max(maiorPropria_, agora - ultimo_ - (fila - filaUltima_));
        ultimo_ = agora;
        filaUltima_ = fila;
        if (rotulo_ && rotulo_->isVisible() && !rotulo_->text().isEmpty()
            && (textos_.isEmpty() || textos_.constLast() != rotulo_->text()))
            textos_ << rotulo_->text();
    }
    QTimer timer_;
    QElapsedTimer relogio_;
    QLabel* rotulo_ = nullptr;
    QStringList textos_;
    qint64 maior_ = 0, ultimo_ = 0, duracao_ = 0, maiorPropria_ = 0, filaUltima_ = 0;
};

// Presses Cancel on the wizard the first time its progress line shows the step whose text
// starts with passo past its first figure ("0,0"); desde starts then.
class CancelaNoPasso
{
public:
    CancelaNoPasso(QElapsedTimer& desde, int textoPasso)
        : desde_(desde), passo_(TextoRes(textoPasso).section(QStringLiteral("%1"), 0, 0))
    {
    }
    void vigia(QWizard* w)
    {
        auto* rotulo = w->findChild<QLabel*>(QStringLiteral("lbProgresso"));
        QObject::connect(&timer_, &QTimer::timeout, w, [this, w, rotulo] {
            if (!desde_.isValid() && rotulo->text().startsWith(passo_)
                && !rotulo->text().startsWith(passo_ + QStringLiteral("0,0"))) {
                desde_.start();
                w->reject();
            }
        });
        timer_.start(20);
    }
    ~CancelaNoPasso() { timer_.stop(); }

private:
    QElapsedTimer& desde_;
    const QString passo_;
    QTimer timer_;
};

// A way to the server that takes one connection through and then listens no more: the
// program's connection made through it works on, and anything the program asks of the
// server afterwards finds nobody at that port, as when the network fails after the start.
class CaminhoUnico
{
public:
    CaminhoUnico()
    {
        QTcpServer livre;
        if (!livre.listen(QHostAddress::LocalHost))
            return;
        porta = livre.serverPort();
        livre.close();
        socat_.setProgram(QStringLiteral("socat"));
        socat_.setArguments({QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(porta),
                             DestinoServidorLocal()});
        MorreComOTeste(socat_);
        socat_.start();
        if (!socat_.waitForStarted(5000))
            return;
        // listening once the system lists the port so (a probe would take the one connection)
        const QString local = QStringLiteral(":%1 ").arg(porta, 4, 16, QLatin1Char('0')).toUpper();
        for (int i = 0; i < 100 && !ok; ++i) {
            QFile tcp(QStringLiteral("/proc/net/tcp"));
            if (tcp.open(QIODevice::ReadOnly))
                for (const QByteArray& l : tcp.readAll().split('\n'))
                    ok = ok || (l.contains(local.toLatin1()) && l.simplified().split(' ').value(3) == "0A");
            if (!ok)
                QThread::msleep(50);
        }
    }
    ~CaminhoUnico()
    {
        socat_.kill();
        socat_.waitForFinished(5000);
    }
    bool ok = false;
    quint16 porta = 0;

private:
    QProcess socat_;
};

struct CasoCopia {
    const char* nome;
    BancoTeste::Via via;
};

void PrintTo(const CasoCopia& c, std::ostream* os) { *os << c.nome; }

// The test database with rows, the main window over it and, through the server, the
// site's own database and user in place of the administrator's.
class BaseCopia : public TesteComPrincipal
{
protected:
    bool servidor() const { return via() == BancoTeste::Via::Servidor; }

    void SetUp() override
    {
        TesteComPrincipal::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        destino = QDir(dir.path()).filePath(QStringLiteral("destino"));
        QDir(Caminhos::trabalho()).removeRecursively();
        if (servidor()) {
            ASSERT_NO_FATAL_FAILURE(PassaAoSite());
        }
    }
    void TearDown() override
    {
        principal.reset();
        if (!caminhoSite.isEmpty()) {
            FechaBanco();
            const QFileInfo vivo(caminhoSite);
            for (const QString& f : QDir(vivo.path()).entryList({vivo.fileName() + QStringLiteral("*")}, QDir::Files))
                QFile::remove(QDir(vivo.path()).filePath(f));
        }
        usuario.reset();
        TesteComPrincipal::TearDown();
    }

    // The site's database: made by the site's own user (who then owns it) from the test
    // database's backup, in the server's folder or in pastaSite when set, and the program's
    // connection made as that user, the way a workstation's settings name the server
    // (through `servidorVisto` when given).
    void PassaAoSite(const QString& servidorVisto = {})
    {
        usuario = std::make_unique<UsuarioDoSite>(banco->db());
        ASSERT_TRUE(usuario->ok()) << usuario->erro.toStdString();
        const QString fbk = QDir(dir.path()).filePath(QStringLiteral("modelo.fbk"));
        ServicosBanco administrador(AcessoDaConexao(banco->db()));
        ASSERT_TRUE(administrador.Backup(banco->caminho(), fbk)) << administrador.erro().toStdString();
        caminhoSite = QDir(pastaSite.isEmpty() ? ServidorFirebird::PastaDados() : pastaSite)
                          .filePath(QStringLiteral("quelmar-site-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        ServicosBanco site(AcessoServico{QStringLiteral("localhost"), usuario->nome, usuario->senha});
        ASSERT_TRUE(site.Restaura(fbk, caminhoSite)) << site.erro().toStdString();
        QFile::remove(fbk);
        FechaBanco();
        modGeral::vgServidorBanco = servidorVisto.isEmpty() ? QStringLiteral("localhost") : servidorVisto;
        modGeral::vgCaminhoBanco = caminhoSite;
        modGeral::vgUsuarioBanco = usuario->nome;
        modGeral::vgSenhaBanco = usuario->senha;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
        modData::ConfiguraConexao(db);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT MON$OWNER FROM MON$DATABASE")) && q.next());
        ASSERT_EQ(q.value(0).toString().trimmed(), usuario->nome);
    }

    // The program's connection made again, the settings naming the server so.
    void Reconecta(const QString& servidor)
    {
        FechaBanco();
        modGeral::vgServidorBanco = servidor;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
        modData::ConfiguraConexao(db);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    QSqlDatabase db() const { return modData::vgConexao(); }

    void Exec(const QString& sql)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    }

    // Rows in every register table, `medidas` of them in MEDIDAS (a quarter of an hour
    // apart for four meters) and the others in proportion, with every kind of value.
    void Preenche(int medidas)
    {
        Exec(QString::fromUtf8("INSERT INTO CLIENTES (CODIGO,NOME,CIDADE) VALUES ('001','Ana D''Ávila','São Paulo')"));
        Exec(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('002','JOSE')"));
        for (int e = 1; e <= 4; ++e)
            Exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (%1,'KM4100T','%2')").arg(e).arg(100 + e));
        ASSERT_TRUE(db().transaction());
        Exec(QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE D TIMESTAMP; DECLARE E INTEGER; DECLARE C VARCHAR(3); "
                 "BEGIN WHILE (I < %1) DO BEGIN "
                 "E = MOD(I, 4) + 1; C = '00' || (MOD(I / 1000, 2) + 1); "
                 "D = DATEADD(MILLISECOND, MOD(I, 7) * 125, DATEADD(15 * (I / 4) MINUTE TO TIMESTAMP '2025-01-01 00:00:00')); "
                 "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,TP,FREQ,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,"
                 "DEM_ATIVA,DEM_REATIVA,CONS_ATIVO,CONS_REATIVO,CARGAS1,CARGAS2,TN,LIGACAO,MODO) VALUES "
                 "(:E,:C,:D,'01',MOD(:I,2),1.5,60,MOD(:I,997)/7.0,MOD(:I,131)/3.0,0.987,221.1,5.25,-0.5,"
                 "IIF(MOD(:I,5)=0,NULL,219.99),4.75,0.333,123456789012.345+:I,-987.654,:I*1.001,0,'x''y','ÑÇ',:I,'E',MOD(:I,3)); "
                 "IF (MOD(I, 8) = 0) THEN INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHV_TR,CHV_1R,CHV_3S,CHV_13S) VALUES "
                 "(:E,:C,:D,MOD(:I,100)/10.0,99.99,IIF(MOD(:I,3)=0,NULL,1.25),-0.01); "
                 "IF (MOD(I, 8) = 1) THEN INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VAZAO_1,VOLUME_4) VALUES "
                 "(:E,:C,:D,:I*0.125,0.000001*MOD(:I,1000),NULL); "
                 "IF (MOD(I, 4) = 2) THEN INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CODIGO,CONS_ATIVO,DEM_ATIVA) "
                 "VALUES (:E,:C,:D,MOD(:I,8)/4,'02',:I*3.5,-1.125); "
                 "I = I + 1; END END")
                 .arg(medidas));
        Exec(QString::fromUtf8("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) VALUES "
                               "(3,'001','Posto Ñ',TIMESTAMP '2025-01-01 08:00:00.5',TIMESTAMP '2025-01-01 18:00:00','E')"));
        Exec(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA) VALUES (4,'002',NULL,TIMESTAMP '2025-02-01 00:00:00')"));
        ASSERT_TRUE(db().commit());
    }
    // Rows changed after a backup, so that its restore shows.
    void Muda()
    {
        Exec(QStringLiteral("DELETE FROM MEDIDAS WHERE COD_EQUIP = 2"));
        Exec(QStringLiteral("UPDATE CH SET CHV_TR = 0"));
        Exec(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,DATA) VALUES (1,'001',TIMESTAMP '2026-01-01 00:00:00')"));
    }

    // Opens a wizard from the menu and runs the script on it while it is shown; the wizard
    // is closed afterwards if the script left it open.
    void Abre(const char* menu, const std::function<void(QWizard*)>& roteiro)
    {
        bool visto = false;
        QTimer::singleShot(0, principal.get(), [&] {
            // what the wizard does as it opens (the restore's check of the attachments) is
            // over before the user acts
            QTest::qWait(100);
            auto* w = qobject_cast<QWizard*>(QApplication::activeModalWidget());
            if (!w)
                return;
            visto = true;
            roteiro(w);
            for (int i = 0; i < 100 && w->isVisible() && !fica; ++i)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            if (w->isVisible())
                static_cast<QDialog*>(w)->done(QDialog::Rejected);
        });
        principal->acao(QString::fromLatin1(menu))->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(visto) << menu;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(Conteudo(Caminhos::trabalho()).isEmpty()) << Conteudo(Caminhos::trabalho()).join(' ').toStdString();
    }
    // The backup through the archive wizard up to its last page (the run as the
    // destination page is left, watched by `vigia` when given); the last page's texts.
    QString FazBackup(VigiaJanela* vigia = nullptr, const std::function<void(QWizard*)>& durante = {},
                      QString* explicacao = nullptr)
    {
        QString status;
        Abre("mnuArqTransp", [&](QWizard* w) {
            w->findChild<QRadioButton*>(QStringLiteral("opTipo0"))->click();
            w->findChild<QCheckBox*>(QStringLiteral("ckConfig"))->setChecked(false);
            w->next();
            ASSERT_EQ(w->currentId(), frmArqWiz::PgDestino);
            w->findChild<QLineEdit*>(QStringLiteral("edPasta"))->setText(destino);
            if (durante)
                durante(w);
            if (vigia)
                vigia->inicia(w->findChild<QLabel*>(QStringLiteral("lbProgresso")));
            w->next();
            if (vigia)
                vigia->para();
            if (w->currentId() == frmArqWiz::PgCriacao) {
                status = w->findChild<QLabel*>(QStringLiteral("lbStatus"))->text();
                if (explicacao)
                    *explicacao = w->currentPage()->findChild<QLabel*>(QStringLiteral("lbExplicacao"))->text();
                if (w->nextId() == -1 && w->button(QWizard::FinishButton)->isEnabled())
                    w->button(QWizard::FinishButton)->click();
            }
        });
        return status;
    }
    // The cabinet the backup left at the destination.
    QString Cabine()
    {
        const QStringList feitos = QDir(destino).entryList(QDir::Files);
        EXPECT_EQ(feitos.size(), 1) << feitos.join(' ').toStdString();
        return feitos.size() == 1 ? QDir(destino).filePath(feitos.first()) : QString();
    }
    // The backup's restore through the restore wizard; what its last page says (empty
    // when it did not get there).
    QString Restaura(const QString& cabine, VigiaJanela* vigia = nullptr, const std::function<void(QWizard*)>& antes = {})
    {
        QString resultado;
        Abre("mnuRestaura", [&](QWizard* w) {
            w->findChild<QRadioButton*>(QStringLiteral("opTipo0"))->click();
            w->next();
            w->findChild<QLineEdit*>(QStringLiteral("edArquivo"))->setText(cabine);
            w->next();
            ASSERT_EQ(w->currentId(), frmResWiz::PgResumo);
            if (antes)
                antes(w);
            if (vigia)
                vigia->inicia(w->findChild<QLabel*>(QStringLiteral("lbProgresso")));
            w->next();
            if (vigia)
                vigia->para();
            if (w->currentId() == frmResWiz::PgResultado) {
                // the page names the kind restored, then says how it went
                for (QLabel* l : w->currentPage()->findChildren<QLabel*>())
                    if (l->objectName() == QLatin1String("lbRestauracao"))
                        EXPECT_EQ(l->text(), TextoRes(643));
                    else
                        resultado += l->text();
                w->button(QWizard::FinishButton)->click();
            }
        });
        return resultado;
    }
    // The messages shown since the last look, other than the one every restore shows as
    // it opens.
    QStringList Mensagens()
    {
        QStringList r;
        for (const auto& m : dialogos->mostradas())
            if (m.texto != TextoRes(484))
                r << m.texto;
        dialogos->limpa();
        return r;
    }
    QStringList NoServidor()
    {
        if (caminhoSite.isEmpty())
            return {};
        const QFileInfo vivo(caminhoSite);
        QStringList l = QDir(vivo.path()).entryList({vivo.fileName() + QStringLiteral(".*")}, QDir::Files);
        l.sort();
        return l;
    }

    QTemporaryDir dir;
    QString destino;
    QString caminhoSite, pastaSite;
    std::unique_ptr<UsuarioDoSite> usuario;
    bool fica = false;
};

// Rows enough for a backup that takes a few seconds (its file some 50 MB).
constexpr int kMedidasGrande = 300000;

class CopiaDoBanco : public BaseCopia, public ::testing::WithParamInterface<CasoCopia>
{
protected:
    BancoTeste::Via via() const override { return GetParam().via; }
};

TEST_P(CopiaDoBanco, BackupRestauradoDevolveAsMesmasLinhas)
{
    ASSERT_NO_FATAL_FAILURE(Preenche(20000));
    const Retrato antes = Tira(db());
    AbrePrincipal();
    // a backup of a database that lacks a fixed row and has a catalogue gap, as one made
    // by an older program may
    Exec(QStringLiteral("DELETE FROM TABOCORRE WHERE CODIGO='01'"));
    Exec(QStringLiteral("UPDATE DET_EQUIP SET ALARMESP=NULL WHERE REF='KM4100T'"));
    const QString status = FazBackup();
    EXPECT_TRUE(status.startsWith(TextoRes(525))) << status.toStdString();
    const QString cabine = Cabine();
    ASSERT_FALSE(cabine.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Muda());
    ASSERT_NE(Tira(db()), antes);

    const QString resultado = Restaura(cabine);
    EXPECT_TRUE(resultado.startsWith(TextoRes(644))) << resultado.toStdString() << "\n"
                                                     << Mensagens().join('\n').toStdString();
    ASSERT_TRUE(db().isOpen());
    const Retrato depois = Tira(db());
    EXPECT_EQ(depois, antes) << Descreve(depois) << "\n" << Descreve(antes);
    // the restored database is made whole as the wizard closes: the fixed row is back and
    // the catalogue gap filled
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO='01'")));
        EXPECT_EQ(q.next() ? q.value(0).toString() : QString(), TextoRes(22301));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ALARMESP FROM DET_EQUIP WHERE REF='KM4100T'")));
        ASSERT_TRUE(q.next());
        EXPECT_FALSE(q.value(0).isNull());
    }
    if (servidor()) {
        // the database is still the site user's, and its former contents are kept beside it
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT MON$OWNER, CURRENT_USER FROM MON$DATABASE")) && q.next());
        EXPECT_EQ(q.value(0).toString().trimmed(), usuario->nome);
        EXPECT_EQ(q.value(1).toString().trimmed(), usuario->nome);
        const QStringList ao = NoServidor();
        ASSERT_EQ(ao.size(), 1) << ao.join(' ').toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.anterior-\\d{8}-\\d{6}\\.fbk$")).match(ao.first()).hasMatch());
        EXPECT_TRUE(resultado.contains(TextoRes(22027).arg(QFileInfo(caminhoSite).dir().filePath(ao.first()))))
            << resultado.toStdString();
        EXPECT_TRUE(Mensagens().isEmpty());
    } else {
        // the former file kept beside the live one: where, how big, and the offer to remove it
        // (answered No here: it stays, and the last page says so)
        const QFileInfo vivo(banco->caminho());
        const QStringList ao = QDir(vivo.path()).entryList({vivo.fileName() + QStringLiteral(".anterior-*")}, QDir::Files);
        ASSERT_EQ(ao.size(), 1) << ao.join(' ').toStdString();
        const QFileInfo anterior(QDir(vivo.path()).filePath(ao.first()));
        const QString mb = QString::number(double(anterior.size()) / (1024.0 * 1024.0), 'f', 1).replace('.', ',');
        const QString guardado = TextoRes(22041).arg(anterior.filePath(), mb);
        EXPECT_TRUE(resultado.contains(guardado)) << resultado.toStdString();
        EXPECT_EQ(Mensagens(), QStringList{guardado + QStringLiteral("\n\n") + TextoRes(22044)});
    }
}

// Embedded, the former database kept beside after a backup's restore is removed when the
// user says so at the end of the restore, and the last page says where it was.
class CopiaEmbutida : public BaseCopia
{
protected:
    BancoTeste::Via via() const override { return BancoTeste::Via::Embutido; }
};

TEST_F(CopiaEmbutida, AnteriorRemovidoAPedido)
{
    ASSERT_NO_FATAL_FAILURE(Preenche(2000));
    AbrePrincipal();
    FazBackup();
    const QString cabine = Cabine();
    ASSERT_FALSE(cabine.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Muda());
    dialogos->limpa();
    dialogos->defineSemRoteiro(Dialogos::Sim);
    const QString resultado = Restaura(cabine);
    EXPECT_TRUE(resultado.startsWith(TextoRes(644))) << resultado.toStdString();
    const QFileInfo vivo(banco->caminho());
    EXPECT_TRUE(QDir(vivo.path()).entryList({vivo.fileName() + QStringLiteral(".*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(resultado.contains(TextoRes(22042).section(QStringLiteral("%1"), 0, 0))) << resultado.toStdString();
    EXPECT_TRUE(resultado.contains(vivo.fileName() + QStringLiteral(".anterior-"))) << resultado.toStdString();
}

// While the backup and its restore run, the window handles its events at least every
// second, and during the restore (the database closed and opened again included) the
// program itself never keeps them waiting more than a tenth of a second embedded, a
// quarter of a second through a server (what a loaded machine adds, waiting for a
// processor, set apart); its progress line moves: the backup's megabytes grow, then the
// restore's.
TEST_P(CopiaDoBanco, JanelaAtendeEnquantoCopia)
{
    ASSERT_NO_FATAL_FAILURE(Preenche(kMedidasGrande));
    const Retrato antes = Tira(db());
    AbrePrincipal();
    VigiaJanela backup, restauro;
    FazBackup(&backup);
    const QString cabine = Cabine();
    ASSERT_FALSE(cabine.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Muda());
    const QString resultado = Restaura(cabine, &restauro);
    EXPECT_TRUE(resultado.startsWith(TextoRes(644))) << resultado.toStdString();
    EXPECT_EQ(Tira(db()), antes);
    std::cout << "[ backup " << backup.duracao() << " ms, longest pause " << backup.maiorPausa() << " ms (own "
              << backup.maiorPausaPropria() << " ms); restore " << restauro.duracao() << " ms, longest pause "
              << restauro.maiorPausa() << " ms (own " << restauro.maiorPausaPropria() << " ms) ]" << std::endl;

    for (const VigiaJanela* v : {&backup, &restauro}) {
        SCOPED_TRACE(v == &backup ? "backup" : "restore");
        // the case means something only if the run lasts longer than the pause it bounds
        // (the backup, packed as the engine writes it, takes about 1.5 s here)
        ASSERT_GT(v->duracao(), 1000) << "the database is too small to take a while";
        EXPECT_LE(v->maiorPausa(), 1000) << v->textos().join('\n').toStdString();
    }
    // 27 to 33 ms measured at load 16 to 23, embedded and through a server another run kept
    // busy; through a server the suite shares with its other tests the window's own round
    // trips wait on it, so the bound there leaves room: 250 ms
    EXPECT_LE(restauro.maiorPausaPropria(), servidor() ? 250 : 100) << restauro.textos().join('\n').toStdString();
    // the backup's step with its megabytes growing (the engine's last line below them); the
    // cabinet is packed at its destination as the backup grows, and what is left of it once
    // the engine ends is too short a step to be seen
    const QStringList partes = TextoRes(22020).split(QStringLiteral("%1"));
    const QRegularExpression mb(QStringLiteral("^") + QRegularExpression::escape(partes.value(0)) + QStringLiteral("(\\d+),\\d")
                                + QRegularExpression::escape(partes.value(1)) + QStringLiteral("$"));
    ASSERT_TRUE(mb.isValid());
    QList<int> megas;
    for (const QString& t : backup.textos()) {
        if (const auto m = mb.match(t.section(QLatin1Char('\n'), 0, 0)); m.hasMatch())
            megas << m.captured(1).toInt();
    }
    ASSERT_GE(megas.size(), 3) << backup.textos().join('\n').toStdString();
    EXPECT_TRUE(std::is_sorted(megas.begin(), megas.end()));
    EXPECT_GT(megas.last(), megas.first());
    const QString restaurando = TextoRes(22026).section(QStringLiteral("%1"), 0, 0);
    const int passos = int(std::count_if(restauro.textos().begin(), restauro.textos().end(),
                                         [&](const QString& t) { return t.startsWith(restaurando); }));
    EXPECT_GE(passos, 3) << restauro.textos().join('\n').toStdString();
}

// Cancel while the backup runs: asked and answered Yes, the run stops within seconds, the
// wizard says it was interrupted and closes, and no file is left anywhere.
TEST_P(CopiaDoBanco, CancelarParaOBackup)
{
    ASSERT_NO_FATAL_FAILURE(Preenche(kMedidasGrande));
    AbrePrincipal();
    dialogos->defineSemRoteiro(Dialogos::Sim);
    QElapsedTimer desdeCancelar;
    // once the backup has written something
    CancelaNoPasso cancela(desdeCancelar, 22020);
    VigiaJanela vigia;
    FazBackup(&vigia, [&](QWizard* w) { cancela.vigia(w); });
    ASSERT_TRUE(desdeCancelar.isValid()) << vigia.textos().join('\n').toStdString();
    // the run saw it within a few seconds, and the wizard closed after its message
    EXPECT_LE(desdeCancelar.elapsed(), 10000);
    EXPECT_TRUE(Conteudo(destino).isEmpty()) << Conteudo(destino).join(' ').toStdString();
    const QStringList vistas = Mensagens();
    EXPECT_TRUE(vistas.contains(TextoRes(475))) << vistas.join('\n').toStdString();
    EXPECT_TRUE(vistas.contains(TextoRes(20605))) << vistas.join('\n').toStdString();
}

// Cancel while the restore reads the backup (embedded, into its new file; through the
// server, into a database beside the live one): the restore stops, says so, and the
// database keeps its rows, with nothing left beside it on either side.
TEST_P(CopiaDoBanco, CancelarParaORestauro)
{
    ASSERT_NO_FATAL_FAILURE(Preenche(kMedidasGrande));
    AbrePrincipal();
    FazBackup();
    const QString cabine = Cabine();
    ASSERT_FALSE(cabine.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Muda());
    const Retrato antes = Tira(db());
    dialogos->limpa();
    dialogos->defineSemRoteiro(Dialogos::Sim);
    QElapsedTimer desdeCancelar;
    CancelaNoPasso cancela(desdeCancelar, servidor() ? 22024 : 22026);
    VigiaJanela vigia;
    const QString resultado = Restaura(cabine, &vigia, [&](QWizard* w) { cancela.vigia(w); });
    ASSERT_TRUE(desdeCancelar.isValid()) << vigia.textos().join('\n').toStdString();
    EXPECT_LE(desdeCancelar.elapsed(), 10000);
    EXPECT_TRUE(resultado.isEmpty()) << resultado.toStdString();
    const QStringList vistas = Mensagens();
    EXPECT_TRUE(vistas.contains(TextoRes(475))) << vistas.join('\n').toStdString();
    EXPECT_TRUE(vistas.contains(TextoRes(1080))) << vistas.join('\n').toStdString();
    ASSERT_TRUE(db().isOpen());
    EXPECT_EQ(Tira(db()), antes);
    if (servidor()) {
        EXPECT_TRUE(NoServidor().isEmpty()) << NoServidor().join(' ').toStdString();
    } else {
        const QFileInfo vivo(banco->caminho());
        EXPECT_EQ(Conteudo(vivo.path()).filter(vivo.fileName() + QLatin1Char('.')), QStringList())
            << Conteudo(vivo.path()).join(' ').toStdString();
    }
}

// Hostile backups never reach the live database, embedded or through the server: what
// decides is read from the backup itself, restored beside the live database, before the
// swap. A later program's structure, another program's database (a version table alone;
// no version table), a cabinet cut short or with a byte changed, a disk that fills during
// the restore beside: each is refused, said with its cause, and the live database keeps
// what it held, with nothing left beside it.
enum class Hostil { MaisNovo, SoVersao, SemVersao, Truncado, ByteTrocado, DiscoCheio };

struct CasoHostil {
    const char* nome;
    BancoTeste::Via via;
    Hostil hostil;
    const char* motivo;  // what the message says of the cause (empty: the cabinet's own words)
};

void PrintTo(const CasoHostil& c, std::ostream* os) { *os << c.nome; }

constexpr char kMaisNovo[] = "a estrutura do backup é mais nova que este programa";
constexpr char kSoVersao[] = "o backup não é um banco de dados inteiro deste programa: é um banco de dados de outro "
                             "programa (uma tabela de versão, nenhuma de CLIENTES, EQUIP, MEDIDAS)";
constexpr char kSemVersao[] = "o backup não é um banco de dados inteiro deste programa: é um banco de dados de outro "
                              "programa (sem a tabela O_T2_VERSAO, 1 tabelas)";

class BackupHostil : public BaseCopia, public ::testing::WithParamInterface<CasoHostil>
{
protected:
    BancoTeste::Via via() const override { return GetParam().via; }

    // Another program's database, embedded, from an isql script: its backup, named as fbk.
    void BackupDeOutro(const QString& script, const QString& fbk)
    {
        const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("outro.fdb"));
        QFile::remove(arquivo);
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        ASSERT_TRUE(isql.waitForStarted(10000));
        isql.write(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA';\n%2\nCOMMIT;\nEXIT;\n").arg(arquivo, script).toUtf8());
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(60000));
        ASSERT_TRUE(QFileInfo::exists(arquivo)) << isql.readAllStandardError().toStdString();
        ServicosBanco s;
        ASSERT_TRUE(s.Backup(arquivo, fbk)) << s.erro().toStdString();
        QFile::remove(arquivo);
    }
};

TEST_P(BackupHostil, RecusadoComACausaEOBancoFicaComoEstava)
{
    const CasoHostil& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Preenche(2000));
    QString versao;
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT VER_CON FROM O_T2_VERSAO")) && q.next());
        versao = q.value(0).toString();
    }
    AbrePrincipal();
    if (c.hostil == Hostil::MaisNovo) {
        ASSERT_NO_FATAL_FAILURE(Exec(QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON = '999.000.000'")));
    }
    FazBackup();
    const QString cabine = Cabine();
    ASSERT_FALSE(cabine.isEmpty());
    if (c.hostil == Hostil::MaisNovo) {
        ASSERT_NO_FATAL_FAILURE(Exec(QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON = '%1'").arg(versao)));
    }
    ASSERT_NO_FATAL_FAILURE(Muda());
    const Retrato antes = Tira(db());

    // the wizard's own cabinet, its backup replaced or the cabinet itself damaged
    const QString fbk = QDir(dir.path()).filePath(QFileInfo(cabine).completeBaseName() + QStringLiteral(".fbk"));
    switch (c.hostil) {
    case Hostil::SoVersao:
        ASSERT_NO_FATAL_FAILURE(BackupDeOutro(
            QStringLiteral("CREATE TABLE O_T2_VERSAO (VER_CON VARCHAR(11));\nCOMMIT;\n"
                           "INSERT INTO O_T2_VERSAO (VER_CON) VALUES ('001.000.000');"),
            fbk));
        break;
    case Hostil::SemVersao:
        ASSERT_NO_FATAL_FAILURE(BackupDeOutro(
            QStringLiteral("CREATE TABLE PEDIDOS (NUMERO INTEGER NOT NULL PRIMARY KEY, ITEM VARCHAR(40));\nCOMMIT;\n"
                           "INSERT INTO PEDIDOS VALUES (1, 'um');"),
            fbk));
        break;
    default:
        break;
    }
    if (c.hostil == Hostil::SoVersao || c.hostil == Hostil::SemVersao) {
        QFile::remove(cabine);
        QString erro;
        ASSERT_TRUE(Cabine::Cria(cabine, {fbk}, &erro)) << erro.toStdString();
    } else if (c.hostil == Hostil::Truncado || c.hostil == Hostil::ByteTrocado) {
        QFile f(cabine);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 n = f.size();
        if (c.hostil == Hostil::Truncado) {
            ASSERT_TRUE(f.resize(n * 3 / 4));
        } else {
            f.seek(n * 2 / 3);
            char b = 0;
            ASSERT_TRUE(f.getChar(&b));
            f.seek(n * 2 / 3);
            ASSERT_TRUE(f.putChar(char(b ^ 0x20)));
        }
    }
    // A disk that fills as the restore beside grows its database: no file of this process
    // grows past a size the backup's unpacking fits in and the restored database does not.
    struct Limite {
        bool posto = false;
        rlimit antes{};
        ~Limite()
        {
            if (posto)
                setrlimit(RLIMIT_FSIZE, &antes);
        }
    } limite;
    if (c.hostil == Hostil::DiscoCheio) {
        QList<ItemCabine> itens;
        ASSERT_TRUE(Cabine::Lista(cabine, &itens));
        ASSERT_EQ(itens.size(), 1);
        const qint64 teto = itens[0].tamanho + (qint64(1) << 20);
        ASSERT_LT(teto, QFileInfo(banco->caminho()).size()) << "the database is too small to fill the disk";
        std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limite.antes), 0);
        rlimit novo = limite.antes;
        novo.rlim_cur = rlim_t(teto);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &novo), 0);
        limite.posto = true;
    }
    dialogos->limpa();

    QString resultado;
    Abre("mnuRestaura", [&](QWizard* w) {
        w->findChild<QRadioButton*>(QStringLiteral("opTipo0"))->click();
        w->next();
        w->findChild<QLineEdit*>(QStringLiteral("edArquivo"))->setText(cabine);
        w->next();
        if (w->currentId() == frmResWiz::PgResumo)
            w->next();
        if (w->currentId() == frmResWiz::PgResultado)
            for (QLabel* l : w->currentPage()->findChildren<QLabel*>())
                if (l->objectName() != QLatin1String("lbRestauracao"))
                    resultado += l->text();
    });
    if (limite.posto) {
        setrlimit(RLIMIT_FSIZE, &limite.antes);
        limite.posto = false;
    }
    EXPECT_FALSE(resultado.startsWith(TextoRes(644))) << resultado.toStdString();
    const QString ditas = Mensagens().join('|');
    EXPECT_FALSE(ditas.isEmpty());
    if (*c.motivo) {
        const QString esperada = TextoRes(574) + QStringLiteral("\n\n") + QString::fromUtf8(c.motivo)
                                 + QStringLiteral("\n\n") + TextoRes(22029);
        EXPECT_EQ(ditas.toStdString(), esperada.toStdString());
    } else {
        // refused with the live database said untouched; a full disk as the engine's write
        // into the database beside
        EXPECT_TRUE(ditas.startsWith(TextoRes(574)) && ditas.endsWith(TextoRes(22029))) << ditas.toStdString();
        if (c.hostil == Hostil::DiscoCheio) {
            EXPECT_TRUE(ditas.contains(QFileInfo(ArquivoRestaurando(banco->caminho())).fileName())) << ditas.toStdString();
        }
    }
    ASSERT_TRUE(db().isOpen());
    EXPECT_EQ(Tira(db()), antes);
    QSqlQuery depois(db());
    ASSERT_TRUE(depois.exec(QStringLiteral("SELECT VER_CON FROM O_T2_VERSAO")) && depois.next());
    EXPECT_EQ(depois.value(0).toString(), versao);
    if (servidor()) {
        EXPECT_TRUE(NoServidor().isEmpty()) << NoServidor().join(' ').toStdString();
        QSqlQuery dono(db());
        ASSERT_TRUE(dono.exec(QStringLiteral("SELECT MON$OWNER FROM MON$DATABASE")) && dono.next());
        EXPECT_EQ(dono.value(0).toString().trimmed(), usuario->nome);
    } else {
        const QFileInfo vivo(banco->caminho());
        EXPECT_EQ(Conteudo(vivo.path()).filter(vivo.fileName() + QLatin1Char('.')), QStringList())
            << Conteudo(vivo.path()).join(' ').toStdString();
    }
}

const CasoHostil kCasosHostis[] = {
    {"EmbutidoMaisNovo", BancoTeste::Via::Embutido, Hostil::MaisNovo, kMaisNovo},
    {"EmbutidoSoVersao", BancoTeste::Via::Embutido, Hostil::SoVersao, kSoVersao},
    {"EmbutidoSemVersao", BancoTeste::Via::Embutido, Hostil::SemVersao, kSemVersao},
    {"EmbutidoTruncado", BancoTeste::Via::Embutido, Hostil::Truncado, ""},
    {"EmbutidoByteTrocado", BancoTeste::Via::Embutido, Hostil::ByteTrocado, ""},
    {"EmbutidoDiscoCheio", BancoTeste::Via::Embutido, Hostil::DiscoCheio, ""},
    {"ServidorMaisNovo", BancoTeste::Via::Servidor, Hostil::MaisNovo, kMaisNovo},
    {"ServidorSoVersao", BancoTeste::Via::Servidor, Hostil::SoVersao, kSoVersao},
    {"ServidorSemVersao", BancoTeste::Via::Servidor, Hostil::SemVersao, kSemVersao},
    {"ServidorTruncado", BancoTeste::Via::Servidor, Hostil::Truncado, ""},
    {"ServidorByteTrocado", BancoTeste::Via::Servidor, Hostil::ByteTrocado, ""},
};

INSTANTIATE_TEST_SUITE_P(Tabela, BackupHostil, ::testing::ValuesIn(kCasosHostis),
                         [](const ::testing::TestParamInfo<CasoHostil>& i) { return std::string(i.param.nome); });

INSTANTIATE_TEST_SUITE_P(Vias, CopiaDoBanco,
                         ::testing::Values(CasoCopia{"Embutido", BancoTeste::Via::Embutido},
                                           CasoCopia{"Servidor", BancoTeste::Via::Servidor}),
                         [](const ::testing::TestParamInfo<CasoCopia>& i) { return std::string(i.param.nome); });

// Through the server, the way to it lost for good in the middle of the restore over the
// live database: the put-back cannot reach the server either. The wizard says the former
// contents could not be put back and where they are kept, leaves what the restore left
// closed and asks the program to end; the next start finds the database unfinished and
// puts the kept copy back, whole.
class RestauroSemVolta : public BaseCopia
{
protected:
    BancoTeste::Via via() const override { return BancoTeste::Via::Servidor; }
};

TEST_F(RestauroSemVolta, NaoAbreOQueFicouEOProximoArranqueRecoloca)
{
    ASSERT_NO_FATAL_FAILURE(Preenche(kMedidasGrande / 3));
    AbrePrincipal();
    FazBackup();
    const QString cabine = Cabine();
    ASSERT_FALSE(cabine.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Muda());
    const Retrato antes = Tira(db());
    Revezamento caminho;
    ASSERT_TRUE(caminho.inicia());
    const QString servidor = QStringLiteral("localhost/%1").arg(caminho.porta);
    ASSERT_NO_FATAL_FAILURE(Reconecta(servidor));
    bool encerrou = false;
    const auto encerraAntes = modData::avisos().encerra;
    modData::avisos().encerra = [&encerrou] { encerrou = true; };
    dialogos->limpa();
    // the way dropped once the restore over the database has sent its first megabyte
    QTimer vigia;
    const QString sobre = TextoRes(22026).section(QStringLiteral("%1"), 0, 0);
    const QString resultado = Restaura(cabine, nullptr, [&](QWizard* w) {
        auto* rotulo = w->findChild<QLabel*>(QStringLiteral("lbProgresso"));
        QObject::connect(&vigia, &QTimer::timeout, w, [&, rotulo] {
            if (rotulo->text().startsWith(sobre) && !rotulo->text().startsWith(sobre + QStringLiteral("0,")))
                caminho.derruba();
        });
        vigia.start(20);
    });
    vigia.stop();
    modData::avisos().encerra = encerraAntes;
    EXPECT_TRUE(resultado.isEmpty()) << resultado.toStdString();
    EXPECT_TRUE(encerrou);
    EXPECT_FALSE(db().isOpen());
    const QFileInfo vivo(caminhoSite);
    const QStringList ao = NoServidor().filter(QStringLiteral(".anterior-"));
    ASSERT_EQ(ao.size(), 1) << NoServidor().join(' ').toStdString();
    const QString anterior = QDir(vivo.path()).filePath(ao.first());
    const QString ditas = Mensagens().join('|');
    EXPECT_TRUE(ditas.startsWith(TextoRes(574))) << ditas.toStdString();
    EXPECT_TRUE(ditas.contains(TextoRes(22031).arg(anterior))) << ditas.toStdString();
    EXPECT_TRUE(ditas.endsWith(TextoRes(22045))) << ditas.toStdString();

    // the next start, the way to the server back
    const AcessoServico site{QStringLiteral("localhost"), usuario->nome, usuario->senha};
    ExameRestauracao exame(site, caminhoSite, modData::VersaoPrograma(), RestauracaoPendente(site, caminhoSite));
    ASSERT_EQ(exame.examina(), ExameRestauracao::Achado::Inacabada) << exame.texto().toStdString();
    EXPECT_FALSE(exame.podeAbrir());
    EXPECT_EQ(exame.anterior(), anterior);
    ASSERT_TRUE(exame.recoloca()) << exame.textoRecolocacao().toStdString();
    EXPECT_TRUE(exame.podeAbrir());
    ASSERT_NO_FATAL_FAILURE(Reconecta(QStringLiteral("localhost")));
    EXPECT_EQ(Tira(db()), antes);
}

// Through the server, what goes wrong is said as such and never as a copy made: the user's
// password changed on the server since the program started, the server no longer answering
// at its name and port, the site's user without the right to create databases (a restore
// makes one), another workstation attached as the restore is to replace the database.
// Nothing is left at the destination, and the live database keeps the rows it had.
enum class Avaria { SenhaTrocada, ServidorMudo, SemCriarBancos, OutraEstacao };
enum class Operacao { Backup, Restauro };

struct CasoAvaria {
    const char* nome;
    Operacao operacao;
    Avaria avaria;
};

void PrintTo(const CasoAvaria& c, std::ostream* os) { *os << c.nome; }

class AvariasNoServidor : public BaseCopia, public ::testing::WithParamInterface<CasoAvaria>
{
protected:
    BancoTeste::Via via() const override { return BancoTeste::Via::Servidor; }
};

TEST_P(AvariasNoServidor, DitaComoTalEOBancoFicaComoEstava)
{
    const CasoAvaria& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Preenche(2000));
    AbrePrincipal();
    QString cabine;
    if (c.operacao == Operacao::Restauro) {
        FazBackup();
        cabine = Cabine();
        ASSERT_FALSE(cabine.isEmpty());
        ASSERT_NO_FATAL_FAILURE(Muda());
    }
    const Retrato antes = Tira(db());
    std::unique_ptr<CaminhoUnico> caminho;
    QString servidor = QStringLiteral("localhost");
    switch (c.avaria) {
    case Avaria::SenhaTrocada:
        ASSERT_TRUE(usuario->trocaSenha()) << usuario->erro.toStdString();
        break;
    case Avaria::ServidorMudo:
        caminho = std::make_unique<CaminhoUnico>();
        ASSERT_TRUE(caminho->ok);
        servidor = QStringLiteral("localhost/%1").arg(caminho->porta);
        ASSERT_NO_FATAL_FAILURE(Reconecta(servidor));
        break;
    case Avaria::SemCriarBancos:
        ASSERT_TRUE(usuario->retiraCriacao()) << usuario->erro.toStdString();
        break;
    case Avaria::OutraEstacao:
        break;
    }
    const QString motivo = c.avaria == Avaria::SenhaTrocada     ? TextoRes(22400).arg(servidor, usuario->nome)
                           : c.avaria == Avaria::ServidorMudo   ? TextoRes(22401).arg(servidor)
                           : c.avaria == Avaria::SemCriarBancos ? TextoRes(22028).arg(usuario->nome, servidor)
                                                                : TextoRes(410);
    dialogos->limpa();
    if (c.operacao == Operacao::Backup) {
        QString explicacao;
        const QString status = FazBackup(nullptr, {}, &explicacao);
        EXPECT_EQ(explicacao.toStdString(), TextoRes(20641).toStdString());
        EXPECT_EQ(status.toStdString(), motivo.toStdString());
        EXPECT_TRUE(Conteudo(destino).isEmpty()) << Conteudo(destino).join(' ').toStdString();
        EXPECT_EQ(Mensagens(), QStringList{TextoRes(20605)});
    } else {
        std::unique_ptr<OutraEstacao> outra;
        const QString resultado = Restaura(cabine, nullptr, [&](QWizard*) {
            // attached after the restore's own check at its opening
            if (c.avaria == Avaria::OutraEstacao) {
                outra = std::make_unique<OutraEstacao>(caminhoSite, QStringList{}, false, -1);
                ASSERT_TRUE(outra->ok());
            }
        });
        outra.reset();
        EXPECT_TRUE(resultado.isEmpty()) << resultado.toStdString();
        const QStringList esperadas{TextoRes(574) + QStringLiteral("\n\n") + motivo + QStringLiteral("\n\n") + TextoRes(22029)};
        EXPECT_EQ(Mensagens().join('|').toStdString(), esperadas.join('|').toStdString());
        // nothing beside the live database but, once the restore got that far, the backup
        // of it it kept before it tried
        const QStringList ao = NoServidor();
        EXPECT_EQ(ao.size(), c.avaria == Avaria::OutraEstacao ? 1 : 0) << ao.join(' ').toStdString();
    }
    ASSERT_TRUE(db().isOpen());
    EXPECT_EQ(Tira(db()), antes);
}

INSTANTIATE_TEST_SUITE_P(
    Servidor, AvariasNoServidor,
    ::testing::Values(CasoAvaria{"SenhaTrocadaBackup", Operacao::Backup, Avaria::SenhaTrocada},
                      CasoAvaria{"SenhaTrocadaRestauro", Operacao::Restauro, Avaria::SenhaTrocada},
                      CasoAvaria{"ServidorMudoBackup", Operacao::Backup, Avaria::ServidorMudo},
                      CasoAvaria{"ServidorMudoRestauro", Operacao::Restauro, Avaria::ServidorMudo},
                      CasoAvaria{"SemCriarBancosRestauro", Operacao::Restauro, Avaria::SemCriarBancos},
                      CasoAvaria{"OutraEstacaoRestauro", Operacao::Restauro, Avaria::OutraEstacao}),
    [](const ::testing::TestParamInfo<CasoAvaria>& i) { return std::string(i.param.nome); });

// Through the server, as the site's own user, the server's disk full at each step of the
// restore: the live database lies on a small disk of the test's own, and the room left on
// it runs out during the restore beside it, while its own backup is kept there, or during
// the restore over it (another file taking the room the restored database needed: what
// the steps before freed is enough for the kept copy, or not even for it). The wizard says
// the restore failed and why, never a copy made; the live database then holds what it
// held, its indexes active, or, when not even the put-back found room, the program does
// not open what is left, and the next start offers the kept copy, puts it back once there
// is room again and not before, and says so.
enum class Cheio { AoLado, AoGuardar, SobreOVivo, SobreOVivoAoIndexar, NaRecolocacao };

struct CasoDiscoCheio {
    const char* nome;
    Cheio cheio;
    // The engine names the full disk. Out of room as it builds an index, the engine's
    // restore reports only the failure of its own way out (it cannot deactivate a primary
    // key's index), not the disk.
    bool causa;
};

// How the engine names a full disk: its write to the database, its backup's.
bool DizDiscoCheio(const QString& texto)
{
    return texto.contains(QLatin1String("No space left on device")) || texto.contains(QLatin1String("free disk space exhausted"));
}

void PrintTo(const CasoDiscoCheio& c, std::ostream* os) { *os << c.nome; }

qint64 Ocupado(const QString& arquivo)
{
    struct stat st {};
    return stat(QFile::encodeName(arquivo).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

qint64 Inode(const QString& arquivo)
{
    struct stat st {};
    return stat(QFile::encodeName(arquivo).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
}

qint64 IndicesInativos(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"
                               " AND COALESCE(RDB$INDEX_INACTIVE,0)<>0"))
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

class DiscoCheioNoServidor : public BaseCopia, public ::testing::WithParamInterface<CasoDiscoCheio>
{
protected:
    BancoTeste::Via via() const override { return BancoTeste::Via::Servidor; }

    void SetUp() override
    {
        // what the test puts there is measured first: the disk's room is then set by its lastro
        disco = std::make_unique<DiscoDoServidor>(qint64(1) << 30);
        QUELMAR_PEDE_DISCO_DO_SERVIDOR(*disco);
        pastaSite = disco->pasta();
        BaseCopia::SetUp();
    }
    void TearDown() override
    {
        BaseCopia::TearDown();
        disco.reset();
    }

    AcessoServico Site() const { return {QStringLiteral("localhost"), usuario->nome, usuario->senha}; }

    // MEDIDAS rows added after the backup, on dates of their own.
    void Cresce(int medidas)
    {
        Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,DEM_ATIVA,CONS_ATIVO,CARGAS1) VALUES "
                            "(MOD(:I,4)+1,'001',DATEADD(15 * (:I / 4) MINUTE TO TIMESTAMP '2031-01-01 00:00:00'),'01',"
                            ":I/7.0,:I/3.0,:I*1.5,:I*1.001,'cresce'); I = I + 1; END END")
                 .arg(medidas));
    }

    // What each copy takes on that disk: the cabinet's backup restored, the live
    // database's backup kept there, and that backup restored.
    struct Tamanhos {
        qint64 restaurado = 0, guardado = 0, recolocado = 0;
    };
    void Mede(const QString& cabine, Tamanhos* t)
    {
        QList<ItemCabine> itens;
        QString erro;
        ASSERT_TRUE(Cabine::Lista(cabine, &itens, &erro)) << erro.toStdString();
        ASSERT_EQ(itens.size(), 1);
        Cabine::Extracao ex;
        ASSERT_TRUE(Cabine::Extrai(cabine, {itens[0].nome}, dir.path(), &ex, &erro)) << erro.toStdString();
        const QString fbk = ex.arquivos.first();
        const QString banco = QDir(disco->pasta()).filePath(QStringLiteral("medida.fdb"));
        const QString copia = QDir(disco->pasta()).filePath(QStringLiteral("medida.fbk"));
        ServicosBanco site(Site());
        ASSERT_TRUE(site.Restaura(fbk, banco)) << site.erro().toStdString();
        QDir(ex.pasta).removeRecursively();
        t->restaurado = Ocupado(banco);
        ASSERT_TRUE(site.Remove(banco)) << site.erro().toStdString();
        ASSERT_TRUE(site.BackupNoMotor(caminhoSite, copia)) << site.erro().toStdString();
        t->guardado = Ocupado(copia);
        ASSERT_TRUE(site.RestauraDoMotor(copia, banco, {})) << site.erro().toStdString();
        t->recolocado = Ocupado(banco);
        ASSERT_TRUE(site.Remove(banco)) << site.erro().toStdString();
        ASSERT_TRUE(QFile::remove(copia));
        std::cout << "[ live " << Ocupado(caminhoSite) << " B; restored " << t->restaurado << " B; kept " << t->guardado
                  << " B; kept restored " << t->recolocado << " B ]" << std::endl;
    }

    std::unique_ptr<DiscoDoServidor> disco;
};

TEST_P(DiscoCheioNoServidor, DitoComoTalEOBancoVoltaInteiro)
{
    const CasoDiscoCheio& c = GetParam();
    constexpr qint64 kMb = qint64(1) << 20;
    // Keeping the live database's backup runs out of room when the backup restored beside
    // it had room: the live database grew much since the cabinet was made. Elsewhere the
    // cabinet holds more than the live database does now.
    const bool vivoMaior = c.cheio == Cheio::AoGuardar;
    ASSERT_NO_FATAL_FAILURE(Preenche(vivoMaior ? 2000 : 100000));
    AbrePrincipal();
    FazBackup();
    const QString cabine = Cabine();
    ASSERT_FALSE(cabine.isEmpty());
    if (vivoMaior) {
        ASSERT_NO_FATAL_FAILURE(Cresce(150000));
    } else {
        ASSERT_NO_FATAL_FAILURE(Exec(QStringLiteral("DELETE FROM MEDIDAS WHERE COD_EQUIP IN (2, 3, 4)")));
        ASSERT_NO_FATAL_FAILURE(Muda());
    }
    const Retrato antes = Tira(db());
    Tamanhos t;
    ASSERT_NO_FATAL_FAILURE(Mede(cabine, &t));

    // The room each step finds: the restore beside gets half what it needs; the kept
    // backup, room past the restore beside but short of itself; the restore over the live
    // database, once it has begun, room past the kept copy's restore and well short of its
    // own (its rows do not fit) or just short of its own (its last indexes do not), or
    // half the kept copy's restore.
    qint64 sobre = 0;
    switch (c.cheio) {
    case Cheio::AoLado:
        ASSERT_TRUE(disco->deixaLivre(t.restaurado / 2));
        break;
    case Cheio::AoGuardar:
        ASSERT_GT(t.guardado, t.restaurado + 8 * kMb) << "the live database is too small to outgrow the cabinet";
        ASSERT_TRUE(disco->deixaLivre((t.restaurado + t.guardado) / 2));
        break;
    case Cheio::SobreOVivo:
    case Cheio::SobreOVivoAoIndexar:
        ASSERT_GT(t.restaurado, t.recolocado + 8 * kMb) << "the cabinet is too small to outgrow the live database";
        sobre = c.cheio == Cheio::SobreOVivo ? t.recolocado + (t.restaurado - t.recolocado) / 4
                                             : t.restaurado - (t.restaurado - t.recolocado) / 8;
        break;
    case Cheio::NaRecolocacao:
        sobre = t.recolocado / 2;
        break;
    }
    bool encerrou = false;
    const auto encerraAntes = modData::avisos().encerra;
    modData::avisos().encerra = [&encerrou] { encerrou = true; };
    dialogos->limpa();
    // once the restore over the live database has made its new file (the former one dropped)
    const qint64 inodeVivo = Inode(caminhoSite);
    bool cheioSobre = false;
    QTimer vigia;
    const QString restaurando = TextoRes(22026).section(QStringLiteral("%1"), 0, 0);
    const QString resultado = Restaura(cabine, nullptr, [&](QWizard* w) {
        if (sobre == 0)
            return;
        auto* rotulo = w->findChild<QLabel*>(QStringLiteral("lbProgresso"));
        QObject::connect(&vigia, &QTimer::timeout, w, [&, rotulo] {
            const qint64 inode = Inode(caminhoSite);
            if (cheioSobre || !rotulo->text().startsWith(restaurando) || inode < 0 || inode == inodeVivo)
                return;
            cheioSobre = true;
            EXPECT_TRUE(disco->deixaLivre(sobre - Ocupado(caminhoSite)));
        });
        vigia.start(10);
    });
    vigia.stop();
    modData::avisos().encerra = encerraAntes;
    if (sobre > 0) {
        ASSERT_TRUE(cheioSobre) << "the restore over the live database was not seen";
    }
    EXPECT_TRUE(resultado.isEmpty()) << resultado.toStdString();
    const QStringList ao = NoServidor().filter(QStringLiteral(".anterior-"));
    const QString anterior = ao.size() == 1 ? QDir(disco->pasta()).filePath(ao.first()) : QString();
    const QString ditas = Mensagens().join('|');
    EXPECT_TRUE(ditas.startsWith(TextoRes(574))) << ditas.toStdString();
    std::cout << "[ said: " << ditas.toStdString() << " ]" << std::endl;
    if (c.causa) {
        EXPECT_TRUE(DizDiscoCheio(ditas)) << ditas.toStdString();
    }
    const AcessoServico site = Site();

    if (c.cheio != Cheio::NaRecolocacao) {
        const bool sobreOVivo = c.cheio == Cheio::SobreOVivo || c.cheio == Cheio::SobreOVivoAoIndexar;
        const int desfecho = sobreOVivo ? 22030 : 22029;
        EXPECT_TRUE(ditas.endsWith(TextoRes(desfecho))) << ditas.toStdString();
        EXPECT_FALSE(encerrou);
        ASSERT_TRUE(db().isOpen());
        EXPECT_EQ(Tira(db()), antes);
        EXPECT_EQ(IndicesInativos(db()), 0);
        // nothing beside the live database but, once the restore got that far, its kept copy
        EXPECT_EQ(NoServidor().size(), sobreOVivo ? 1 : 0) << NoServidor().join(' ').toStdString();
        EXPECT_TRUE(RestauracaoPendente(site, caminhoSite).isEmpty());
        ExameRestauracao exame(site, caminhoSite, modData::VersaoPrograma(), RestauracaoPendente(site, caminhoSite));
        EXPECT_EQ(exame.examina(), ExameRestauracao::Achado::Nada) << exame.texto().toStdString();
        return;
    }

    // not even the put-back had room: what is left is not opened, and the program ends
    ASSERT_FALSE(anterior.isEmpty()) << NoServidor().join(' ').toStdString();
    EXPECT_TRUE(ditas.contains(TextoRes(22031).arg(anterior))) << ditas.toStdString();
    EXPECT_TRUE(ditas.endsWith(TextoRes(22045))) << ditas.toStdString();
    EXPECT_TRUE(encerrou);
    EXPECT_FALSE(db().isOpen());
    // the next start, the disk still full: the kept copy offered, its put-back refused with
    // the cause, and offered again at the start after
    {
        ExameRestauracao exame(site, caminhoSite, modData::VersaoPrograma(), RestauracaoPendente(site, caminhoSite));
        ASSERT_EQ(exame.examina(), ExameRestauracao::Achado::Inacabada) << exame.texto().toStdString();
        EXPECT_FALSE(exame.podeAbrir());
        EXPECT_EQ(exame.anterior(), anterior);
        EXPECT_FALSE(exame.recoloca());
        EXPECT_FALSE(exame.podeAbrir());
        EXPECT_TRUE(exame.textoRecolocacao().contains(anterior)) << exame.textoRecolocacao().toStdString();
        EXPECT_TRUE(DizDiscoCheio(exame.textoRecolocacao())) << exame.textoRecolocacao().toStdString();
    }
    // room made again
    ASSERT_TRUE(disco->esvazia());
    ExameRestauracao exame(site, caminhoSite, modData::VersaoPrograma(), RestauracaoPendente(site, caminhoSite));
    ASSERT_EQ(exame.examina(), ExameRestauracao::Achado::Inacabada) << exame.texto().toStdString();
    EXPECT_FALSE(exame.podeAbrir());
    EXPECT_EQ(exame.anterior(), anterior);
    ASSERT_TRUE(exame.recoloca()) << exame.textoRecolocacao().toStdString();
    EXPECT_TRUE(exame.podeAbrir());
    EXPECT_EQ(exame.textoRecolocacao(), TextoRes(22039).arg(anterior));
    ASSERT_NO_FATAL_FAILURE(Reconecta(QStringLiteral("localhost")));
    EXPECT_EQ(Tira(db()), antes);
    EXPECT_EQ(IndicesInativos(db()), 0);
}

INSTANTIATE_TEST_SUITE_P(Servidor, DiscoCheioNoServidor,
                         ::testing::Values(CasoDiscoCheio{"AoRestaurarAoLado", Cheio::AoLado, true},
                                           CasoDiscoCheio{"AoGuardarOAnterior", Cheio::AoGuardar, true},
                                           CasoDiscoCheio{"AoRestaurarSobreOVivo", Cheio::SobreOVivo, true},
                                           CasoDiscoCheio{"AoIndexarSobreOVivo", Cheio::SobreOVivoAoIndexar, false},
                                           CasoDiscoCheio{"TambemNaRecolocacao", Cheio::NaRecolocacao, true}),
                         [](const ::testing::TestParamInfo<CasoDiscoCheio>& i) { return std::string(i.param.nome); });

}  // namespace
