// The collector service (quelmar-coletor) as a site runs it: the program itself against a
// database on the Firebird server and simulated meters on TCP ports of 127.0.0.1. Each
// due meter is collected once, every record stored once, a dead meter fails alone; a
// SIGTERM in the middle of a block ends it in time with what was read stored, and a kill
// -9 loses and doubles nothing once it starts again; settings it cannot work with end it
// with a status that keeps systemd from restarting it.
#include "ColetorTeste.h"

#include "BancoTeste.h"
#include "Dialeto.h"
#include "Filhos.h"
#include "MensagemRes.h"
#include "PortasSeriais.h"
#include "PonteUnidades.h"
#include "Revezamento.h"
#include "ServicosBanco.h"
#include "Textos.h"
#include "UsuarioDoSite.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

using namespace Coletor;

namespace {

// ---------------------------------------------------------------------------------------
// The settings file, read without a server.

struct CasoConfig {
    const char* nome;
    QByteArray conf;            // "@SENHA@" stands for the password file's path
    QFile::Permissions senha;   // of the password file (none: no file)
    const char* erro;           // a part of the fault's text; empty: accepted
};

TEST(ConfigColetor, ArquivosRecusadosEAceitos)
{
    const QByteArray banco = "[Banco]\nServidor=localhost/3050\nBanco=/srv/q.fdb\nUsuario=QUELMAR\nArquivoSenha=@SENHA@\n";
    const CasoConfig casos[] = {
        {"valid", banco + "[Coleta]\nSomenteConsumo=1\nLog=0\n", kSoDono, ""},
        {"comments and case", "# site\n[banco]\nservidor = db.local\nbanco=/srv/q.fdb\nUSUARIO=Q\n; x\narquivosenha=@SENHA@\n",
         kSoDono, ""},
        {"embedded database", "[Banco]\nBanco=/srv/q.fdb\nUsuario=Q\nArquivoSenha=@SENHA@\n", kSoDono, "Servidor"},
        {"server with a path", "[Banco]\nServidor=db;rm -rf\nBanco=/srv/q.fdb\nUsuario=Q\nArquivoSenha=@SENHA@\n",
         kSoDono, "Servidor"},
        {"no database", "[Banco]\nServidor=db\nUsuario=Q\nArquivoSenha=@SENHA@\n", kSoDono, "Banco"},
        {"no user", "[Banco]\nServidor=db\nBanco=/srv/q.fdb\nArquivoSenha=@SENHA@\n", kSoDono, "Usuario"},
        {"flag not 0 or 1", banco + "[Coleta]\nLog=sim\n", kSoDono, "Log"},
        {"line of no shape", banco + "Servidor\n", kSoDono, "linha"},
        {"password others read", banco, kTodosLeem, "chmod 600"},
        {"password file missing", banco, {}, "não existe"},
        {"serial port not a device", banco + "[Comunicacao]\nPortaSerial=ttyUSB0\n", kSoDono, "PortaSerial"},
        {"no password at all", "[Banco]\nServidor=db\nBanco=/srv/q.fdb\nUsuario=Q\n", kSoDono, "sem senha"},
        {"port above 65535", "[Banco]\nServidor=localhost/99999\nBanco=/srv/q.fdb\nUsuario=Q\nArquivoSenha=@SENHA@\n",
         kSoDono, "65535"},
        {"port 0", "[Banco]\nServidor=db/0\nBanco=/srv/q.fdb\nUsuario=Q\nArquivoSenha=@SENHA@\n", kSoDono, "65535"},
        {"port 00080", "[Banco]\nServidor=db/00080\nBanco=/srv/q.fdb\nUsuario=Q\nArquivoSenha=@SENHA@\n", kSoDono, ""},
        {"port 65535", "[Banco]\nServidor=db/65535\nBanco=/srv/q.fdb\nUsuario=Q\nArquivoSenha=@SENHA@\n", kSoDono, ""},
        {"active server", banco + "[Comunicacao]\nServAtivo=ativo.site\nPortaAtivo=31001\nTCPDireto=1\n", kSoDono, ""},
        {"active server not a host", banco + "[Comunicacao]\nServAtivo=a b;c\n", kSoDono, "ServAtivo"},
        {"active server's port 0", banco + "[Comunicacao]\nPortaAtivo=0\n", kSoDono, "PortaAtivo"},
        {"active server's port 70000", banco + "[Comunicacao]\nPortaAtivo=70000\n", kSoDono, "PortaAtivo"},
        {"active server's port a word", banco + "[Comunicacao]\nPortaAtivo=trinta\n", kSoDono, "PortaAtivo"},
        {"RTU over TCP not 0 or 1", banco + "[Comunicacao]\nTCPDireto=sim\n", kSoDono, "TCPDireto"},
    };
    for (const CasoConfig& c : casos) {
        QTemporaryDir pasta;
        const QString senha = pasta.path() + QStringLiteral("/senha");
        if (c.senha != QFile::Permissions{}) {
            ASSERT_TRUE(Escreve(senha, "segredo\n", c.senha));
        }
        QByteArray conf = c.conf;
        conf.replace("@SENHA@", senha.toUtf8());
        const QString arquivo = pasta.path() + QStringLiteral("/coletor.conf");
        ASSERT_TRUE(Escreve(arquivo, conf, kTodosLeem));
        const LeituraConfig r = LeConfigColetor(arquivo, QString());
        if (*c.erro == 0) {
            EXPECT_TRUE(r.ok()) << c.nome << ": " << r.erros.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(r.config.senha, QStringLiteral("segredo")) << c.nome;
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.nome;
        EXPECT_TRUE(r.erros.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.erro))) << c.nome << ": "
                                                                                         << r.erros.join(u'\n').toStdString();
        // the password is never in what is said
        EXPECT_FALSE(r.erros.join(QLatin1Char('\n')).contains(QStringLiteral("segredo"))) << c.nome;
    }
    // The credential systemd hands over comes before the file the settings name.
    QTemporaryDir pasta;
    const QString cred = pasta.path() + QStringLiteral("/senha-cred");
    ASSERT_TRUE(Escreve(cred, "da-credencial", kSoDono));
    const QString arquivo = pasta.path() + QStringLiteral("/coletor.conf");
    ASSERT_TRUE(Escreve(arquivo, "[Banco]\nServidor=db\nBanco=/srv/q.fdb\nUsuario=Q\n", kTodosLeem));
    const LeituraConfig r = LeConfigColetor(arquivo, cred);
    ASSERT_TRUE(r.ok()) << r.erros.join(u'\n').toStdString();
    EXPECT_EQ(r.config.senha, QStringLiteral("da-credencial"));
    EXPECT_FALSE(LeConfigColetor(pasta.path() + QStringLiteral("/nenhum.conf"), {}).ok());
    // The communication settings as given, and as the program's own are when not given.
    struct CasoComunicacao {
        const char* conf;
        const char* servAtivo;
        int portaAtivo;
        bool tcpDireto;
    };
    const CasoComunicacao comunicacao[] = {
        {"", "localhost", 31000, false},
        {"[Comunicacao]\nServAtivo=10.1.2.3\nPortaAtivo=4001\nTCPDireto=1\n", "10.1.2.3", 4001, true},
        {"[Comunicacao]\nServAtivo=\nPortaAtivo=\n", "localhost", 31000, false},
    };
    for (const CasoComunicacao& c : comunicacao) {
        ASSERT_TRUE(Escreve(arquivo, QByteArray("[Banco]\nServidor=db\nBanco=/srv/q.fdb\nUsuario=Q\n") + c.conf, kTodosLeem));
        const LeituraConfig lida = LeConfigColetor(arquivo, cred);
        ASSERT_TRUE(lida.ok()) << c.conf << lida.erros.join(u'\n').toStdString();
        EXPECT_EQ(lida.config.servAtivo, QLatin1String(c.servAtivo)) << c.conf;
        EXPECT_EQ(lida.config.portaAtivo, c.portaAtivo) << c.conf;
        EXPECT_EQ(lida.config.tcpDireto, c.tcpDireto) << c.conf;
    }
}

// Three meters and a dead one: every live meter's records stored once, the dead one's
// failure in its plan row and in the journal, each meter a line; the service goes on.
TEST_F(Coletor, CadaMedidorDevidoColetadoUmaVezEUmMortoFalhaSo)
{
    constexpr int kRegistros = 96;
    Medidor(1, kRegistros);
    Medidor(2, 0, true);
    Medidor(3, kRegistros);
    Medidor(4, kRegistros);
    Servico& s = NovoServico();
    s.inicia();
    const bool coletou = Espera(180, [&] {
        return Linhas(1) >= kRegistros && Linhas(3) >= kRegistros && Linhas(4) >= kRegistros && !Resultado(2).isEmpty()
               && Resultado(2) != QStringLiteral("Coleta Iniciada.");
    });
    ASSERT_TRUE(coletou) << s.saida().toStdString();
    // nothing is collected twice: the interval has not passed again
    QThread::msleep(3000);
    for (int m : {1, 3, 4}) {
        EXPECT_EQ(Linhas(m), kRegistros) << m;
        EXPECT_EQ(Instantes(m), kRegistros) << m;
    }
    EXPECT_EQ(Linhas(2), 0);
    EXPECT_TRUE(s.rodando()) << s.saida().toStdString();
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0);
    const QString diario = s.saida();
    for (int m : {1, 3, 4})
        EXPECT_TRUE(diario.contains(QStringLiteral("KM4300T/%1: %2 registros gravados").arg(300000 + m).arg(kRegistros)))
            << m << "\n" << diario.toStdString();
    EXPECT_TRUE(diario.contains(QStringLiteral("KM4300T/300002: 0 registros gravados; falha: "))) << diario.toStdString();
    EXPECT_FALSE(diario.contains(senha_)) << "the password reached the journal";
}

// The settings of the service's file are what its collection reads: "consumption only"
// reads the meter's counters once instead of its memory.
TEST_F(Coletor, SomenteConsumoDoArquivoDoServico)
{
    Medidor(1, 96);
    Servico& s = NovoServico("SomenteConsumo=1\n");
    s.inicia();
    const bool terminou = Espera(120, [&] {
        const QString r = Resultado(1);
        return !r.isEmpty() && r != QStringLiteral("Coleta Iniciada.");
    });
    ASSERT_TRUE(terminou) << s.saida().toStdString();
    EXPECT_EQ(Linhas(1), 0) << s.saida().toStdString();
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MED_CONSUMO WHERE COD_EQUIP=1")), 1) << Resultado(1).toStdString();
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0);
}

// A meter on a serial line (the simulator on one end of a pty pair, the service's
// PortaSerial the other) beside one on TCP: both collected once, every record once.
TEST_F(Coletor, SerialNumaPtyETcp)
{
    ParSocat par;
    ASSERT_TRUE(par.inicia());
    const QString& a = par.a;
    const QString& b = par.b;
    constexpr int kRegistros = 24;
    Medidor(1, kRegistros, false, b);
    Medidor(2, kRegistros);
    Servico& s = NovoServico("[Comunicacao]\nPortaSerial=" + QFileInfo(a).canonicalFilePath().toUtf8() + "\n");
    s.inicia();
    // each attempt ended (its line in the journal): the measurements come first, the
    // model's other areas after them
    EXPECT_TRUE(Espera(300, [&] {
        const QString d = s.saida();
        return d.contains(QStringLiteral("KM4300T/300001: %1 registros gravados").arg(kRegistros))
               && d.contains(QStringLiteral("KM4300T/300002: %1 registros gravados").arg(kRegistros));
    })) << s.saida().toStdString();
    for (int m : {1, 2}) {
        EXPECT_EQ(Linhas(m), kRegistros) << m;
        EXPECT_EQ(Instantes(m), kRegistros) << m;
    }
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
    // a collection that ended before the signal is not called cancelled
    for (int m : {1, 2})
        EXPECT_NE(Resultado(m), QStringLiteral("Operação cancelada")) << m << "\n" << s.saida().toStdString();
}

// A meter reached through the active server that the settings name (ServAtivo,
// PortaAtivo), beside one on TCP: the service speaks to that server (whose own collection
// of the meter is idle, so the first attempt asks it to start and stores no record; the
// next one downloads what the server collected), and the TCP meter is collected as ever. Without those settings the active server's line had
// no server to speak to: "Não foi possível conectar equipamento".
TEST_F(Coletor, MedidorPeloServidorAtivoDasConfiguracoes)
{
    constexpr int kRegistros = 24;
    const quint16 ativo = MedidorNoServidorAtivo(1, kRegistros);
    ASSERT_NE(ativo, 0);
    Medidor(2, kRegistros);
    Servico& s = NovoServico("[Comunicacao]\nServAtivo=127.0.0.1\nPortaAtivo=" + QByteArray::number(ativo) + "\n");
    s.inicia();
    EXPECT_TRUE(Espera(300, [&] {
        const QString d = s.saida();
        return d.contains(QStringLiteral("KM4300T/300001: 0 registros gravados; %1").arg(TextoRes(20129)))
               && d.contains(QStringLiteral("KM4300T/300002: %1 registros gravados").arg(kRegistros));
    })) << s.saida().toStdString();
    EXPECT_EQ(Resultado(1), TextoRes(20129));
    EXPECT_EQ(Linhas(2), kRegistros);
    EXPECT_EQ(Instantes(2), kRegistros);
    EXPECT_TRUE(Resultado(2).startsWith(TextoRes(20110))) << Resultado(2).toStdString();
    // Due again (as a plan interval later): the server's collection it asked for is over
    // and its records are brought down through the server, every one once, and the
    // journal says how many.
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_DATA = NULL WHERE CODIGO = 1")));
    EXPECT_TRUE(Espera(300, [&] {
        return s.saida().contains(QStringLiteral("KM4300T/300001: %1 registros gravados").arg(kRegistros));
    })) << s.saida().toStdString();
    EXPECT_EQ(Linhas(1), kRegistros);
    EXPECT_EQ(Instantes(1), kRegistros);
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
}

// The service's PortaSerial is a device the machine's port list leaves out (here the end
// of a pty pair that another process holds open and never reads, as the list leaves out
// ends a program took; alike a device passed into a container): it is opened as given and
// its meter collected, never refused as a port that does not exist.
TEST_F(Coletor, SerialForaDaListaDoSistemaAbertaComoDada)
{
    ParSocat par;
    ASSERT_TRUE(par.inicia());
    const QString& a = par.a;
    const QString& b = par.b;
    QProcess segura;
    MorreComOTeste(segura);
    const QString real = QFileInfo(a).canonicalFilePath();
    segura.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\"; echo pronto; exec sleep 600"), real});
    ASSERT_TRUE(segura.waitForStarted(10000) && segura.waitForReadyRead(10000));
    // The list of the machine no longer offers it.
    QElapsedTimer t;
    t.start();
    const auto listada = [&] {
        for (const PortaSistema& p : PortasSeriaisDoSistema())
            if (p.caminho == real)
                return true;
        return false;
    };
    while (t.elapsed() < 10000 && listada())
        QThread::msleep(50);
    ASSERT_FALSE(listada());
    constexpr int kRegistros = 24;
    Medidor(1, kRegistros, false, b);
    Servico& s = NovoServico("[Comunicacao]\nPortaSerial=" + real.toUtf8() + "\n");
    s.inicia();
    EXPECT_TRUE(Espera(300, [&] {
        return s.saida().contains(QStringLiteral("KM4300T/300001: %1 registros gravados").arg(kRegistros));
    })) << s.saida().toStdString();
    EXPECT_EQ(Linhas(1), kRegistros);
    EXPECT_FALSE(s.saida().contains(QStringLiteral("não existe agora"))) << s.saida().toStdString();
    // The row keeps what happened, read in each language.
    QSqlQuery q(banco_->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=1")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("#20110"));
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
    segura.kill();
    segura.waitForFinished(5000);
}

// Two collectors on one plan, every meter never collected: each meter is taken by one of
// them, every record stored once, and neither meets a lock error (a second collector
// finding a meter taken waits for its next interval).
TEST_F(Coletor, DoisColetoresNumPlanoSemConflito)
{
    constexpr int kRegistros = 96;
    for (int m = 1; m <= 4; ++m)
        Medidor(m, kRegistros);
    Servico& a = NovoServico();
    Servico& b = NovoServico();
    a.inicia();
    b.inicia();
    const bool coletou = Espera(240, [&] {
        for (int m = 1; m <= 4; ++m)
            if (Linhas(m) < kRegistros)
                return false;
        return true;
    });
    EXPECT_TRUE(coletou) << a.saida().toStdString() << "\n---\n" << b.saida().toStdString();
    QThread::msleep(3000);
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(Linhas(m), kRegistros) << m;
        EXPECT_EQ(Instantes(m), kRegistros) << m;
    }
    qint64 ms = 0;
    EXPECT_EQ(a.sinal(SIGTERM, &ms), 0);
    EXPECT_EQ(b.sinal(SIGTERM, &ms), 0);
    const QString tudo = a.saida() + b.saida();
    EXPECT_EQ(tudo.count(QStringLiteral("coleta iniciada")), 4) << tudo.toStdString();
    for (const char* erro : {"deadlock", "conflict", "lock"})
        EXPECT_FALSE(tudo.contains(QLatin1String(erro), Qt::CaseInsensitive)) << erro << "\n" << tudo.toStdString();
}

// A desktop whose program opens the automatic collection as it starts, and the service,
// on one plan: each meter taken by one of them, every record stored once, nothing about a
// lock shown or logged by either.
TEST_F(Coletor, JanelaAutomaticaEServicoNumPlano)
{
    constexpr int kRegistros = 96;
    for (int m = 1; m <= 4; ++m)
        Medidor(m, kRegistros);
    EstacaoPrograma desktop(QStringLiteral("localhost"), banco_->caminho(), usuario_, senha_);
    desktop.grava(QStringLiteral("Geral/AutoColStartP"), QStringLiteral("1"));
    ASSERT_TRUE(desktop.inicia());
    Servico& s = NovoServico();
    s.inicia();
    const bool coletou = Espera(300, [&] {
        for (int m = 1; m <= 4; ++m)
            if (Linhas(m) < kRegistros)
                return false;
        return true;
    });
    EXPECT_TRUE(coletou) << s.saida().toStdString() << "\n--- desktop:\n" << desktop.saidaErros().toStdString();
    QThread::msleep(4000);
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(Linhas(m), kRegistros) << m;
        EXPECT_EQ(Instantes(m), kRegistros) << m;
    }
    EXPECT_TRUE(desktop.rodando());
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0);
    EXPECT_TRUE(desktop.encerra());
    const QString tudo = s.saida() + desktop.saidaErros() + desktop.logErros();
    for (const char* erro : {"deadlock", "conflict"})
        EXPECT_FALSE(tudo.contains(QLatin1String(erro), Qt::CaseInsensitive)) << erro << "\n" << tudo.toStdString();
    EXPECT_TRUE(desktop.logErros().isEmpty()) << desktop.logErros().toStdString();
    // who took what depends on who found each meter due first
    std::cout << "meters the service took: " << s.saida().count(QStringLiteral("coleta iniciada")) << " of 4\n";
}

// What a meter's collection stored, but for the meter's code: its measurements in order,
// its position row and its plan row's result.
QStringList Guardado(QSqlDatabase db, int codigo)
{
    QStringList r;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM MEDIDAS WHERE COD_EQUIP=? ORDER BY DATA, CODIGO, CLIENTE"));
    q.addBindValue(codigo);
    if (!q.exec())
        return {q.lastError().text()};
    const QSqlRecord campos = q.record();
    while (q.next()) {
        QString linha;
        for (int i = 0; i < campos.count(); ++i)
            if (campos.fieldName(i) != QLatin1String("COD_EQUIP"))
                linha += q.value(i).toString() + QLatin1Char('|');
        r << linha;
    }
    QSqlQuery p(db);
    p.prepare(QStringLiteral("SELECT * FROM REG_POS WHERE COD_EQUIP=?"));
    p.addBindValue(codigo);
    if (p.exec() && p.next()) {
        const QSqlRecord pos = p.record();
        for (int i = 0; i < pos.count(); ++i)
            if (pos.fieldName(i) != QLatin1String("COD_EQUIP"))
                r << pos.fieldName(i) + QLatin1Char('=') + p.value(i).toString();
    }
    return r;
}

// The same memory (two simulators of one seed) collected by the desktop program's
// automatic collection and by the service: the same rows, the same positions, the same
// result.
TEST_F(Coletor, MesmasLinhasQueAJanela)
{
    constexpr int kRegistros = 96;
    Medidor(1, kRegistros, false, {}, 7);
    Medidor(2, kRegistros, false, {}, 7);
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=0 WHERE CODIGO=2")));
    {
        EstacaoPrograma desktop(QStringLiteral("localhost"), banco_->caminho(), usuario_, senha_);
        desktop.grava(QStringLiteral("Geral/AutoColStartP"), QStringLiteral("1"));
        ASSERT_TRUE(desktop.inicia());
        // the attempt over: the model's other areas come after the measurements
        ASSERT_TRUE(Espera(300, [&] { return Resultado(1).startsWith(QStringLiteral("Coleta Terminada")); }))
            << Resultado(1).toStdString() << "\n" << desktop.saidaErros().toStdString();
        EXPECT_TRUE(desktop.encerra());
    }
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=1 WHERE CODIGO=2")));
    Servico& s = NovoServico();
    s.inicia();
    ASSERT_TRUE(Espera(300, [&] { return Resultado(2).startsWith(QStringLiteral("Coleta Terminada")); }))
        << s.saida().toStdString();
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0);
    const QStringList janela = Guardado(banco_->db(), 1), servico = Guardado(banco_->db(), 2);
    EXPECT_EQ(janela.size(), servico.size());
    for (qsizetype i = 0; i < std::min(janela.size(), servico.size()); ++i)
        EXPECT_EQ(janela.at(i), servico.at(i)) << i;
    EXPECT_EQ(Resultado(1), Resultado(2));
}

// A SIGTERM while a block is read: exit 0 within 5 s, what was stored stays, the plan's row
// says the collection was cancelled; started again, the rest comes, each record once. A
// kill -9 instead: started again, nothing lost or doubled.
TEST_F(Coletor, ParadaNoMeioDoBlocoERetomada)
{
    constexpr int kRegistros = 4000;
    int codigo = 0;
    for (int sinal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sinal == SIGTERM ? "SIGTERM" : "SIGKILL");
        // a meter of its own for each signal; the one before is not due again
        Medidor(++codigo, kRegistros);
        Servico& s = NovoServico();
        s.inicia();
        ASSERT_TRUE(Espera(120, [&] { return Linhas(codigo) > 0; })) << s.saida().toStdString();
        const int antes = Linhas(codigo);
        ASSERT_LT(antes, kRegistros) << "the collection ended before the signal";
        qint64 ms = 0;
        const int status = s.sinal(sinal, &ms);
        if (sinal == SIGTERM) {
            EXPECT_EQ(status, 0) << s.saida().toStdString();
            EXPECT_LE(ms, 5000);
            EXPECT_EQ(Resultado(codigo), QStringLiteral("Operação cancelada")) << s.saida().toStdString();
        }
        const int guardadas = Linhas(codigo);
        EXPECT_GE(guardadas, antes);
        EXPECT_EQ(Instantes(codigo), guardadas);
        // Started again: the stopped attempt counts as one, due again once its interval
        // has passed (the test moves its date back).
        ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_DATA=NULL WHERE CODIGO=?"),
                               {codigo}, false, nullptr));
        banco_->db().commit();
        Servico& s2 = NovoServico();
        s2.inicia();
        EXPECT_TRUE(Espera(300, [&] { return Linhas(codigo) >= kRegistros; }))
            << Linhas(codigo) << "\n" << s2.saida().toStdString();
        QThread::msleep(2000);
        EXPECT_EQ(Linhas(codigo), kRegistros);
        EXPECT_EQ(Instantes(codigo), kRegistros);
        EXPECT_EQ(s2.sinal(SIGTERM, &ms), 0);
    }
}

// A site user's own database on the server (restored from the fixture's, as a site's
// administrator sets it up): its password can change as an administrator changes it.
// Removed, with its user, as it goes.
class SiteDeUsuario
{
public:
    SiteDeUsuario(const QSqlDatabase& sysdba, const QString& origem) : usuario(sysdba), sysdba_(sysdba)
    {
        if (!usuario.ok())
            return;
        const QString fbk = QDir(pasta_.path()).filePath(QStringLiteral("site.fbk"));
        modArquivo::ServicosBanco admin(modArquivo::AcessoDaConexao(sysdba));
        if (!admin.Backup(origem, fbk)) {
            erro = admin.erro();
            return;
        }
        caminho = QDir(ServidorFirebird::PastaDados())
                      .filePath(QStringLiteral("quelmar-senha-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        modArquivo::ServicosBanco s(acesso());
        if (!s.Restaura(fbk, caminho))
            erro = s.erro();
    }
    ~SiteDeUsuario()
    {
        if (!caminho.isEmpty())
            modArquivo::ServicosBanco(modArquivo::AcessoDaConexao(sysdba_)).Remove(caminho);
    }
    bool ok() const { return usuario.ok() && erro.isEmpty(); }
    modArquivo::AcessoServico acesso() const { return {QStringLiteral("localhost"), usuario.nome, usuario.senha}; }
    // Every attachment to the database but the caller's ended by the server, as an
    // administrator ends them.
    bool encerraAnexos()
    {
        bool feito = false;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(sysdba_, QStringLiteral("site-de-usuario"));
            db.setDatabaseName(caminho);
            if (db.open()) {
                QSqlQuery q(db);
                feito = q.exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION"));
                q.finish();
                db.commit();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("site-de-usuario"));
        return feito;
    }

    UsuarioDoSite usuario;
    QString caminho, erro;

private:
    QSqlDatabase sysdba_;
    QTemporaryDir pasta_;
};

// Settings the service cannot work with end it at once with the status its unit names in
// RestartPreventExitStatus, and a message that says what to mend. A password the server
// refuses after the service lost its connection (changed meanwhile) ends it so too.
TEST_F(Coletor, ConfiguracaoQueNenhumaNovaTentativaConsertaEncerra)
{
    Medidor(1, 24);
    SiteDeUsuario site(banco_->db(), banco_->caminho());
    ASSERT_TRUE(site.ok()) << site.usuario.erro.toStdString() << site.erro.toStdString();
    struct Caso {
        const char* nome;
        QString servidor, banco, usuario, senha;
        int status;
        const char* mensagem;
        // the service collects first; then the password changes and the server ends its
        // attachments: the refusal meets it as it opens the database again
        bool depoisDaPerda = false;
    };
    const Caso casos[] = {
        {"refused password", QStringLiteral("localhost"), banco_->caminho(), usuario_, QStringLiteral("errada"),
         kSaidaSenhaRecusada, "recusou"},
        {"embedded database", QString(), banco_->caminho(), usuario_, senha_, kSaidaConfiguracao, "Servidor"},
        {"server port out of range", QStringLiteral("localhost/99999"), banco_->caminho(), usuario_, senha_,
         kSaidaConfiguracao, "65535"},
        {"password changed, then the connection lost", QStringLiteral("localhost"), site.caminho, site.usuario.nome,
         site.usuario.senha, kSaidaSenhaRecusada, "recusou", true},
    };
    for (const Caso& c : casos) {
        Servico s(c.servidor, c.banco, c.usuario, c.senha);
        s.inicia();
        int limiteMs = 60000;
        if (c.depoisDaPerda) {
            ASSERT_TRUE(Espera(120, [&] { return s.saida().contains(QStringLiteral("registros gravados")); }))
                << c.nome << "\n" << s.saida().toStdString();
            ASSERT_TRUE(site.usuario.trocaSenha()) << site.usuario.erro.toStdString();
            ASSERT_TRUE(site.encerraAnexos());
            // a worker finds its connection gone when it next reads the plan (each minute)
            limiteMs = 150000;
        }
        EXPECT_EQ(s.espera(limiteMs), c.status) << c.nome << "\n" << s.saida().toStdString();
        EXPECT_TRUE(s.saida().contains(QString::fromUtf8(c.mensagem))) << c.nome << "\n" << s.saida().toStdString();
        EXPECT_FALSE(s.saida().contains(c.senha.isEmpty() ? QStringLiteral("\x01") : c.senha)) << c.nome;
    }
    // a missing file
    QProcess p;
    MorreComOTeste(p);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QUELMAR_COLETOR), {QStringLiteral("--config"), QStringLiteral("/nenhum/coletor.conf")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), kSaidaConfiguracao);
    EXPECT_TRUE(QString::fromUtf8(p.readAll()).contains(QStringLiteral("não existe")));
}

// A site that installed the package before its database was on the server: the service
// says it waits for it (journal and status, once, not a restart loop), looks again at a
// bounded interval and collects once the database is there (the test's own database moved
// to the path its settings name).
TEST_F(Coletor, BancoAindaAusenteEsperadoAteExistir)
{
    Medidor(1, 24);
    const QString ausente = QFileInfo(banco_->caminho()).absolutePath() + QStringLiteral("/ainda-nao-") +
                            QFileInfo(banco_->caminho()).fileName();
    ASSERT_FALSE(QFileInfo::exists(ausente));
    // the database back where its fixture drops it, whatever the test's end
    struct Devolve {
        QString de, para;
        ~Devolve()
        {
            if (QFileInfo::exists(de))
                QFile::rename(de, para);
        }
    } devolve{ausente, banco_->caminho()};
    Servico s(QStringLiteral("localhost"), ausente, usuario_, senha_);
    Notificacoes systemd;
    ASSERT_TRUE(systemd.ok());
    s.ambiente(QStringLiteral("NOTIFY_SOCKET"), systemd.caminho());
    s.inicia();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && !s.saida().contains(QStringLiteral("não existe no servidor")) && s.rodando())
        QThread::msleep(200);
    // a second exam (10 s apart) finds it missing still: the service waits on, saying so once
    QThread::msleep(12000);
    const QString antes = s.saida();
    EXPECT_EQ(antes.count(QStringLiteral("não existe no servidor")), 1) << antes.toStdString();
    ASSERT_TRUE(s.rodando()) << antes.toStdString();
    EXPECT_TRUE(systemd.pronto()) << systemd.estados().join(u'\n').toStdString();
    EXPECT_TRUE(!systemd.estados().isEmpty() && systemd.estados().back().contains(QStringLiteral("não existe no servidor")))
        << systemd.estados().join(u'\n').toStdString();
    // the database comes: the service takes it and collects
    ASSERT_TRUE(QFile::rename(banco_->caminho(), ausente));
    EXPECT_TRUE(Espera(120, [&] { return Linhas(1) >= 24; })) << s.saida().toStdString();
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
}

// The server out of reach at the start (a relay of the test's own that is not there yet):
// the service says so and tries again with a growing wait, and collects once the relay
// is up. It tells systemd it is up while it waits: a server that comes up later than
// systemd's start bound does not fail the start.
TEST_F(Coletor, ServidorInacessivelNoInicioEDepoisDeVolta)
{
    Medidor(1, 24);
    auto reservada = std::make_unique<PortaRecusada>();  // nothing answers there until the relay comes
    const quint16 porta = reservada->porta();
    ASSERT_NE(porta, 0);
    Servico s(QStringLiteral("localhost/%1").arg(porta), banco_->caminho(), usuario_, senha_);
    Notificacoes systemd;
    ASSERT_TRUE(systemd.ok());
    s.ambiente(QStringLiteral("NOTIFY_SOCKET"), systemd.caminho());
    s.inicia();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && s.saida().count(QStringLiteral("inacessível")) < 2)
        QThread::msleep(200);
    const QString antes = s.saida();
    ASSERT_GE(antes.count(QStringLiteral("inacessível")), 2) << antes.toStdString();
    EXPECT_TRUE(s.rodando());
    EXPECT_TRUE(systemd.pronto()) << systemd.estados().join(u'\n').toStdString();
    EXPECT_TRUE(!systemd.estados().isEmpty() && systemd.estados().back().contains(QStringLiteral("inacessível")))
        << systemd.estados().join(u'\n').toStdString();
    // the relay comes up: the service goes on
    QProcess relay;
    MorreComOTeste(relay);
    reservada.reset();
    relay.start(QStringLiteral("socat"), {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(porta),
                                          DestinoServidorLocal()});
    ASSERT_TRUE(relay.waitForStarted(10000));
    EXPECT_TRUE(Espera(120, [&] { return Linhas(1) >= 24; })) << s.saida().toStdString();
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
    relay.terminate();
    relay.waitForFinished(5000);
}

// A relay of the test's own between the service and the server (socat, each connection
// in a child of its own): killed with its children, the server is lost to the service.
class Relay {
public:
    explicit Relay(quint16 porta) : porta_(porta) {}
    ~Relay() { mata(); }
    bool inicia()
    {
        p_ = std::make_unique<QProcess>();
        MorreComOTeste(*p_);
        p_->setChildProcessModifier([] { ::setpgid(0, 0); });
        p_->start(QStringLiteral("socat"), {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(porta_),
                                            DestinoServidorLocal()});
        return p_->waitForStarted(10000);
    }
    void mata()
    {
        if (p_ && p_->state() != QProcess::NotRunning) {
            ::kill(-pid_t(p_->processId()), SIGKILL);
            p_->waitForFinished(5000);
        }
    }

private:
    quint16 porta_;
    std::unique_ptr<QProcess> p_;
};

quint16 PortaLivre()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost) ? s.serverPort() : 0;
}

// The server lost while the service runs (its relay killed): the service says so, tries
// again, and once the server is back collects what fell due meanwhile; nothing collected
// before is collected again.
TEST_F(Coletor, ServidorPerdidoEDeVolta)
{
    const quint16 porta = PortaLivre();
    ASSERT_NE(porta, 0);
    Relay relay(porta);
    ASSERT_TRUE(relay.inicia());
    Medidor(1, 24);
    Servico s(QStringLiteral("localhost/%1").arg(porta), banco_->caminho(), usuario_, senha_);
    s.inicia();
    ASSERT_TRUE(Espera(120, [&] { return Linhas(1) >= 24; })) << s.saida().toStdString();
    relay.mata();
    Medidor(2, 24);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000 && !s.saida().contains(QStringLiteral("perdida")))
        QThread::msleep(500);
    ASSERT_TRUE(s.saida().contains(QStringLiteral("perdida"))) << s.saida().toStdString();
    EXPECT_TRUE(s.rodando());
    ASSERT_TRUE(relay.inicia());
    EXPECT_TRUE(Espera(180, [&] { return Linhas(2) >= 24; })) << s.saida().toStdString();
    QThread::msleep(2000);
    EXPECT_EQ(Linhas(1), 24);
    EXPECT_EQ(Linhas(2), 24);
    EXPECT_EQ(Instantes(2), 24);
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
    EXPECT_TRUE(s.saida().contains(QStringLiteral("aberto de novo"))) << s.saida().toStdString();
}

// The plan unreadable while the service runs (a column it reads renamed): each process
// says so once in the journal with the cause, and a line collects nothing meanwhile; once
// the plan reads again, the next look takes it up and a meter that fell due is collected.
TEST_F(Coletor, PlanoIlegivelDitoNoDiarioELidoNaProximaVez)
{
    Medidor(1, 24);
    Servico& s = NovoServico();
    s.inicia();
    ASSERT_TRUE(Espera(120, [&] { return Linhas(1) >= 24 && Resultado(1).startsWith(QStringLiteral("Coleta Terminada")); }))
        << s.saida().toStdString();
    QSqlError e;
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("ALTER TABLE EQUIP ALTER COLUMN COLETA_INTER TO COLETA_INTER_FORA"),
                           {}, false, &e))
        << e.text().toStdString();
    const QString linha = QStringLiteral("Linha TCP 127.0.0.1:%1: o plano não pôde ser lido (").arg(medidores_.at(0)->porta());
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150000 && !s.saida().contains(linha))
        QThread::msleep(500);
    const QString diario = s.saida();
    ASSERT_TRUE(diario.contains(linha)) << diario.toStdString();
    // the cause is the database's own word
    const QString dita = diario.mid(diario.indexOf(linha) + linha.size()).section(u'\n', 0, 0);
    EXPECT_TRUE(dita.contains(QStringLiteral("COLETA_INTER"))) << dita.toStdString();
    EXPECT_TRUE(diario.contains(QStringLiteral("O plano não pôde ser lido do servidor localhost ("))) << diario.toStdString();
    // readable again, the meter due again: collected at the worker's next look
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("ALTER TABLE EQUIP ALTER COLUMN COLETA_INTER_FORA TO COLETA_INTER"),
                           {}, false, &e))
        << e.text().toStdString();
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_DATA=? WHERE CODIGO=1"),
                           {antes.addSecs(-3 * 3600)}, false, &e))
        << e.text().toStdString();
    const bool deNovo = Espera(180, [&] {
        return Conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE CODIGO=1 AND COLETA_DATA>=?"), {antes}) == 1
               && Resultado(1).startsWith(QStringLiteral("Coleta Terminada"));
    });
    EXPECT_TRUE(deNovo) << s.saida().toStdString();
    EXPECT_TRUE(s.rodando());
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
    const QString fim = s.saida();
    EXPECT_EQ(fim.count(linha), 1) << fim.toStdString();
    EXPECT_TRUE(fim.contains(QStringLiteral("Linha TCP 127.0.0.1:%1: plano lido de novo.").arg(medidores_.at(0)->porta())))
        << fim.toStdString();
    EXPECT_EQ(Linhas(1), 24);
}

// Three gateways of two meters each and a line nobody answers on: the lines collected at
// the same time, the meters of one line one after another; every record stored once, the
// rows of two meters of one memory on different lines the same; the dead line fails its
// meter alone.
TEST_F(Coletor, LinhasLadoALado)
{
    constexpr int kRegistros = 672;
    constexpr int kLinhas = 3;
    std::vector<std::unique_ptr<PonteUnidades>> pontes;
    int codigo = 0;
    for (int l = 0; l < kLinhas; ++l) {
        pontes.push_back(std::make_unique<PonteUnidades>());
        ASSERT_TRUE(pontes.back()->escuta());
        for (int u = 1; u <= 2; ++u) {
            ++codigo;
            // the first meter of each line holds the same memory
            MedidorNaPonte(codigo, kRegistros, *pontes.back(), u, u == 1 ? 7 : 0);
        }
    }
    const int morto = ++codigo;
    Medidor(morto, 0, true);
    Servico& s = NovoServico();
    s.inicia();
    const bool coletou = Espera(300, [&] {
        for (int m = 1; m < morto; ++m)
            if (!Resultado(m).startsWith(QStringLiteral("Coleta Terminada")))
                return false;
        return !Resultado(morto).isEmpty() && Resultado(morto) != QStringLiteral("Coleta Iniciada.");
    });
    ASSERT_TRUE(coletou) << s.saida().toStdString();
    // a worker a line, each told its own
    std::map<QString, qint64> trabalhadores = Trabalhadores(s.pid());
    EXPECT_EQ(trabalhadores.size(), size_t(kLinhas + 1)) << s.saida().toStdString();
    for (const auto& p : pontes)
        EXPECT_TRUE(trabalhadores.count(LinhaTcp(p->porta()))) << p->porta();
    // each under the service's name (a desktop knows the service on a port by it), the
    // password neither on its command line nor in its environment
    for (const auto& [linha, pid] : trabalhadores) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        EXPECT_TRUE(comm.open(QIODevice::ReadOnly));
        EXPECT_EQ(comm.readAll().trimmed(), QByteArray("quelmar-coletor")) << linha.toStdString();
        for (const char* arquivo : {"cmdline", "environ"}) {
            QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(arquivo)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
            EXPECT_FALSE(f.readAll().contains(senha_.toUtf8())) << arquivo << " of " << linha.toStdString();
        }
    }
    QThread::msleep(2000);
    for (int m = 1; m < morto; ++m) {
        EXPECT_EQ(Linhas(m), kRegistros) << m;
        EXPECT_EQ(Instantes(m), kRegistros) << m;
    }
    EXPECT_EQ(Linhas(morto), 0);
    const QStringList primeiro = Guardado(banco_->db(), 1);
    EXPECT_EQ(Guardado(banco_->db(), 3), primeiro);
    EXPECT_EQ(Guardado(banco_->db(), 5), primeiro);
    // one request at a time on each line; the lines' spans of requests overlap
    for (const auto& p : pontes) {
        EXPECT_EQ(p->maximoEmVoo(), 1) << p->porta();
        EXPECT_GT(p->pedidos(), 0);
    }
    for (size_t a = 0; a < pontes.size(); ++a)
        for (size_t b = a + 1; b < pontes.size(); ++b)
            EXPECT_TRUE(pontes[a]->primeiro() < pontes[b]->ultimo() && pontes[b]->primeiro() < pontes[a]->ultimo())
                << a << " and " << b << " were collected one after the other";
    EXPECT_TRUE(s.rodando());
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0);
    const QString diario = s.saida();
    for (int m = 1; m < morto; ++m)
        EXPECT_EQ(diario.count(QStringLiteral("KM4300T/%1: %2 registros gravados").arg(300000 + m).arg(kRegistros)), 1)
            << m << "\n" << diario.toStdString();
    EXPECT_TRUE(diario.contains(QStringLiteral("KM4300T/%1: 0 registros gravados; falha: ").arg(300000 + morto)))
        << diario.toStdString();
    EXPECT_FALSE(diario.contains(senha_));
    for (const auto& p : pontes)
        p->para();
}

// A worker killed with -9 in the middle of a block: the service starts it again, the
// other line goes on undisturbed, and once due again the meter's records come, each once.
TEST_F(Coletor, TrabalhadorMortoEReiniciado)
{
    constexpr int kRegistros = 4000;
    Medidor(1, kRegistros);
    Medidor(2, kRegistros);
    Servico& s = NovoServico();
    s.inicia();
    ASSERT_TRUE(Espera(120, [&] { return Linhas(1) > 0; })) << s.saida().toStdString();
    ASSERT_LT(Linhas(1), kRegistros) << "the collection ended before the kill";
    std::map<QString, qint64> antes = Trabalhadores(s.pid());
    ASSERT_EQ(antes.size(), 2u) << s.saida().toStdString();
    QString linha1;
    for (const auto& [linha, pid] : antes) {
        QSqlQuery q(banco_->db());
        q.exec(QStringLiteral("SELECT PORTA FROM EQUIP WHERE CODIGO=1"));
        if (q.next() && linha == LinhaTcp(quint16(q.value(0).toInt())))
            linha1 = linha;
    }
    ASSERT_FALSE(linha1.isEmpty());
    ASSERT_EQ(::kill(pid_t(antes.at(linha1)), SIGKILL), 0);
    const int guardadas = Linhas(1);
    EXPECT_EQ(Instantes(1), guardadas);
    // killed again as soon as it is back: the next wait is longer (no loop of starts)
    qint64 segundo = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && (segundo = Trabalhadores(s.pid())[linha1]) == 0)
        QThread::msleep(100);
    ASSERT_NE(segundo, 0) << s.saida().toStdString();
    ASSERT_NE(segundo, antes.at(linha1));
    ASSERT_EQ(::kill(pid_t(segundo), SIGKILL), 0);
    t.restart();
    while (t.elapsed() < 30000 && !s.saida().contains(QStringLiteral("nova tentativa em 4 s")))
        QThread::msleep(100);
    EXPECT_TRUE(s.saida().contains(QStringLiteral("nova tentativa em 4 s"))) << s.saida().toStdString();
    // due again (the interrupted attempt counts as one)
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_DATA=NULL WHERE CODIGO=1"), {}, false,
                           nullptr));
    banco_->db().commit();
    EXPECT_TRUE(Espera(300, [&] { return Linhas(1) >= kRegistros && Linhas(2) >= kRegistros; }))
        << Linhas(1) << " " << Linhas(2) << "\n" << s.saida().toStdString();
    QThread::msleep(2000);
    for (int m : {1, 2}) {
        EXPECT_EQ(Linhas(m), kRegistros) << m;
        EXPECT_EQ(Instantes(m), kRegistros) << m;
    }
    const std::map<QString, qint64> depois = Trabalhadores(s.pid());
    ASSERT_EQ(depois.size(), 2u);
    EXPECT_NE(depois.at(linha1), antes.at(linha1));
    for (const auto& [linha, pid] : antes) {
        if (linha != linha1) {
            EXPECT_EQ(depois.at(linha), pid) << "the other line's worker was disturbed";
        }
    }
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0);
    EXPECT_TRUE(s.saida().contains(QStringLiteral("terminou (interrompida); nova tentativa em 2 s"))) << s.saida().toStdString();
    EXPECT_EQ(s.saida().count(QStringLiteral("KM4300T/300002: %1 registros gravados").arg(kRegistros)), 1)
        << s.saida().toStdString();
}

// A SIGTERM while two lines each read a block: the whole service ends with 0 within 5 s,
// every worker with it; each meter keeps what it stored, once, and its plan row says
// cancelled.
TEST_F(Coletor, ParadaComLinhasNoMeioDoBloco)
{
    constexpr int kRegistros = 4000;
    Medidor(1, kRegistros);
    Medidor(2, kRegistros);
    Servico& s = NovoServico();
    s.inicia();
    ASSERT_TRUE(Espera(120, [&] { return Linhas(1) > 0 && Linhas(2) > 0; })) << s.saida().toStdString();
    ASSERT_LT(Linhas(1), kRegistros);
    ASSERT_LT(Linhas(2), kRegistros);
    const std::map<QString, qint64> trabalhadores = Trabalhadores(s.pid());
    ASSERT_EQ(trabalhadores.size(), 2u);
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
    EXPECT_LE(ms, 5000);
    for (const auto& [linha, pid] : trabalhadores)
        EXPECT_NE(::kill(pid_t(pid), 0), 0) << linha.toStdString() << " outlived the service";
    for (int m : {1, 2}) {
        EXPECT_EQ(Resultado(m), QStringLiteral("Operação cancelada")) << m << "\n" << s.saida().toStdString();
        EXPECT_GT(Linhas(m), 0);
        EXPECT_EQ(Instantes(m), Linhas(m)) << m;
    }
}

}  // namespace
