// The collector service's workers as a site meets them: every process of the service cut
// in the middle of a collection (a power cut), a worker that hangs, a stop with a hundred
// lines, the serial port given back once its meter is done, a meter new on a line that a
// worker collects already, and what systemctl status and the journal say meanwhile.
#include "ColetorTeste.h"

#include "MedidorSimulado.h"
#include "Transporte.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>

#include <csignal>
#include <cstring>
#include <iostream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Every process of the service at once, as a power cut ends them: the workers and the
// main process killed with no chance to write anything.
void CortaEnergia(Servico& s)
{
    const std::map<QString, qint64> trabalhadores = Trabalhadores(s.pid());
    ::kill(pid_t(s.pid()), SIGSTOP);
    for (const auto& [linha, pid] : trabalhadores)
        ::kill(pid_t(pid), SIGKILL);
    ::kill(pid_t(s.pid()), SIGKILL);
    s.espera(20000);
}

QDateTime DataColeta(QSqlDatabase db, int codigo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COLETA_DATA FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(codigo);
    return q.exec() && q.next() ? q.value(0).toDateTime() : QDateTime();
}

// A power cut in the middle of a meter's collection: at the next start the meter is due at
// once (collected within a minute, not an interval later), every record once; the journal
// says the attempt was cut. A meter that another collector took since the cut keeps that
// collector's date.
TEST_F(Coletor, CortadoNoMeioColetadoNoInicioSeguinte)
{
    constexpr int kRegistros = 4000;
    struct Caso {
        const char* nome;
        bool outroColetor;  // after the cut, another collector took the meter (its date, a result)
    };
    const Caso casos[] = {{"the cut attempt is due again", false}, {"another collector's since", true}};
    int codigo = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Medidor(++codigo, kRegistros);
        Servico& s = NovoServico();
        s.inicia();
        ASSERT_TRUE(Espera(120, [&] { return Linhas(codigo) > 0; })) << s.saida().toStdString();
        ASSERT_LT(Linhas(codigo), kRegistros) << "the collection ended before the cut";
        CortaEnergia(s);
        const int guardadas = Linhas(codigo);
        ASSERT_LT(guardadas, kRegistros);
        QDateTime alheia;
        if (c.outroColetor) {
            // taken an interval after the cut, and running there now
            alheia = QDateTime::currentDateTime().addSecs(15 * 60);
            ASSERT_TRUE(ExecutaSQL(banco_->db(),
                                   QStringLiteral("UPDATE EQUIP SET COLETA_DATA=?, COLETA_RESULT='Coleta Iniciada.' "
                                                  "WHERE CODIGO=?"),
                                   {alheia, codigo}, false, nullptr));
            banco_->db().commit();
        }
        const QString antes = s.saida();
        Notificacoes systemd;
        ASSERT_TRUE(systemd.ok());
        s.ambiente(QStringLiteral("NOTIFY_SOCKET"), systemd.caminho());
        s.inicia();
        QElapsedTimer t;
        t.start();
        if (c.outroColetor) {
            // the line's worker has read its plan: the row is as the other collector left it
            ASSERT_TRUE(Espera(60, [&] { return s.saida().mid(antes.size()).contains(QStringLiteral("Linha TCP")); }))
                << s.saida().toStdString();
            QThread::msleep(3000);
            EXPECT_EQ(DataColeta(banco_->db(), codigo).toSecsSinceEpoch(), alheia.toSecsSinceEpoch());
            EXPECT_EQ(Resultado(codigo), QStringLiteral("Coleta Iniciada."));
            EXPECT_EQ(Linhas(codigo), guardadas);
            EXPECT_FALSE(s.saida().mid(antes.size()).contains(QStringLiteral("interrompida"))) << s.saida().toStdString();
        } else {
            const QString inicio = QStringLiteral("KM4300T/%1: coleta iniciada").arg(300000 + codigo);
            ASSERT_TRUE(Espera(60, [&] { return s.saida().mid(antes.size()).contains(inicio); }))
                << "not collected within a minute of the start\n" << s.saida().toStdString();
            std::cout << "the cut meter's collection began " << t.elapsed() << " ms after the start\n";
            EXPECT_TRUE(s.saida().mid(antes.size()).contains(QStringLiteral("foi interrompida sem terminar")))
                << s.saida().toStdString();
            EXPECT_TRUE(Espera(300, [&] { return Linhas(codigo) >= kRegistros; }))
                << Linhas(codigo) << "\n" << s.saida().toStdString();
            QThread::msleep(2000);
            EXPECT_EQ(Linhas(codigo), kRegistros);
            EXPECT_EQ(Instantes(codigo), kRegistros);
            // the attempt's end (the model's other areas come after the measurements)
            const QRegularExpression gravados(QStringLiteral("KM4300T/%1: \\d+ registros gravados").arg(300000 + codigo));
            EXPECT_TRUE(Espera(120, [&] { return gravados.match(s.saida().mid(antes.size())).hasMatch(); }))
                << s.saida().toStdString();
            // The status: never the cut attempt's "Coleta Iniciada." as if it ran; the meter
            // named while it is collected; at the end the attempt with its time.
            QThread::msleep(1000);
            const QStringList estados = systemd.estados();
            EXPECT_FALSE(estados.join(u'\n').contains(QStringLiteral("Coleta Iniciada."))) << estados.join(u'\n').toStdString();
            EXPECT_TRUE(estados.filter(QStringLiteral("em coleta agora: KM4300T/%1").arg(300000 + codigo)).size() > 0)
                << estados.join(u'\n').toStdString();
            const QRegularExpression fim(QStringLiteral("nenhum medidor em coleta agora; última coleta: \\d\\d/\\d\\d/\\d{4} "
                                                        "\\d\\d:\\d\\d:\\d\\d KM4300T/%1: \\d+ registros gravados")
                                             .arg(300000 + codigo));
            EXPECT_TRUE(fim.match(estados.isEmpty() ? QString() : estados.last()).hasMatch())
                << estados.join(u'\n').toStdString();
        }
        qint64 ms = 0;
        EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
        // no note left for a next start to act on
        EXPECT_TRUE(QDir(s.pasta()).entryList({QStringLiteral("tentativa-*")}, QDir::Files).isEmpty());
        // the meter of this case is not the next case's
        ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=0 WHERE CODIGO=?"), {codigo},
                               false, nullptr));
        banco_->db().commit();
    }
}

// A worker stopped (SIGSTOP) in the middle of a collection: within the bound (the unit's
// watchdog interval, 10 s here) it is ended and another started in its place, the journal
// says so, and its meter is then collected whole, every record once; the other line goes
// on undisturbed.
TEST_F(Coletor, TrabalhadorParadoSubstituido)
{
    constexpr int kRegistros = 4000;
    constexpr int kVigiaS = 10;
    Medidor(1, kRegistros);
    Medidor(2, 96);
    Servico& s = NovoServico();
    s.ambiente(QStringLiteral("WATCHDOG_USEC"), QString::number(kVigiaS * 1000000));
    s.inicia();
    ASSERT_TRUE(Espera(120, [&] { return Linhas(1) > 0; })) << s.saida().toStdString();
    ASSERT_LT(Linhas(1), kRegistros) << "the collection ended before the stop";
    // the journal says a collection began while it runs, not once it is over
    EXPECT_TRUE(s.saida().contains(QStringLiteral("KM4300T/300001: coleta iniciada"))) << s.saida().toStdString();
    EXPECT_FALSE(s.saida().contains(QRegularExpression(QStringLiteral("KM4300T/300001: \\d+ registros gravados"))));
    QString linha1;
    {
        QSqlQuery q(banco_->db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT PORTA FROM EQUIP WHERE CODIGO=1")) && q.next());
        linha1 = LinhaTcp(quint16(q.value(0).toInt()));
    }
    const std::map<QString, qint64> antes = Trabalhadores(s.pid());
    ASSERT_EQ(antes.size(), 2u) << s.saida().toStdString();
    const qint64 parado = antes.at(linha1);
    ASSERT_EQ(::kill(pid_t(parado), SIGSTOP), 0);
    QElapsedTimer t;
    t.start();
    qint64 novo = 0;
    // the bound, the wait before a start again (2 s) and a loaded machine's slack
    while (t.elapsed() < (kVigiaS + 40) * 1000LL) {
        const std::map<QString, qint64> agora = Trabalhadores(s.pid());
        if (const auto i = agora.find(linha1); i != agora.end() && i->second != parado) {
            novo = i->second;
            break;
        }
        QThread::msleep(200);
    }
    const qint64 substituido = t.elapsed();
    ASSERT_NE(novo, 0) << s.saida().toStdString();
    std::cout << "the stopped worker was replaced " << substituido << " ms after its stop (bound " << kVigiaS << " s)\n";
    EXPECT_GE(substituido, kVigiaS * 1000 - 1500) << "replaced before its bound";
    EXPECT_NE(::kill(pid_t(parado), 0), 0) << "the stopped worker was left in place";
    EXPECT_TRUE(s.saida().contains(QStringLiteral("não deu sinal de andamento em %1 s (coletando KM4300T/300001)").arg(kVigiaS)))
        << s.saida().toStdString();
    EXPECT_TRUE(Espera(300, [&] { return Linhas(1) >= kRegistros && Linhas(2) >= 96; }))
        << Linhas(1) << "\n" << s.saida().toStdString();
    QThread::msleep(2000);
    EXPECT_EQ(Linhas(1), kRegistros);
    EXPECT_EQ(Instantes(1), kRegistros);
    EXPECT_EQ(Instantes(2), 96);
    for (const auto& [linha, pid] : antes)
        if (linha != linha1) {
            EXPECT_EQ(Trabalhadores(s.pid())[linha], pid) << "the other line's worker was disturbed";
        }
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
}

// A SIGTERM with a hundred lines, two of them in the middle of a block and the others at
// rest after an attempt: the service ends with 0, no worker killed for being late, what
// was read stored once and the two plan rows cancelled. The goal is 5 s; the bound here is
// the unit's stop timeout, which a loaded machine must still meet.
TEST_F(Coletor, ParadaACemLinhas)
{
    constexpr int kLinhas = 100;
    constexpr int kRegistros = 4000;
    for (int m = 3; m <= kLinhas; ++m)
        Medidor(m, 0, true);
    // the two live meters join the plan once the others were tried
    Medidor(1, kRegistros);
    Medidor(2, kRegistros);
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=0 WHERE CODIGO <= 2")));
    banco_->db().commit();
    Servico& s = NovoServico();
    s.inicia();
    const bool tentados = Espera(300, [&] {
        s.saida();  // read as the journal reads it: a full pipe would stop the workers
        return Conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE CODIGO > 2 AND COLETA_DATA IS NOT NULL AND "
                                    "COLETA_RESULT <> '#20832'"))
               == kLinhas - 2;
    });
    ASSERT_TRUE(tentados) << s.saida().right(4000).toStdString();
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=1 WHERE CODIGO <= 2")));
    banco_->db().commit();
    // the main process reads the plan every minute
    ASSERT_TRUE(Espera(150, [&] { return !s.saida().isNull() && Linhas(1) > 0 && Linhas(2) > 0; }))
        << s.saida().right(4000).toStdString();
    ASSERT_LT(Linhas(1), kRegistros);
    ASSERT_LT(Linhas(2), kRegistros);
    // a line a port (two dead meters may have been given the same free port)
    ASSERT_EQ(Trabalhadores(s.pid()).size(), size_t(Conta(QStringLiteral("SELECT COUNT(DISTINCT PORTA) FROM EQUIP"))))
        << s.saida().right(4000).toStdString();
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().right(4000).toStdString();
    std::cout << "SIGTERM at " << kLinhas << " lines: ended in " << ms << " ms\n";
    EXPECT_LE(ms, 15000);
    EXPECT_FALSE(s.saida().contains(QStringLiteral("não terminou a tempo"))) << s.saida().right(4000).toStdString();
    for (int m : {1, 2}) {
        EXPECT_EQ(Resultado(m), QStringLiteral("Operação cancelada")) << m;
        EXPECT_GT(Linhas(m), 0);
        EXPECT_EQ(Instantes(m), Linhas(m)) << m;
    }
}

// A meter on a serial line (a pty): once its collection is over and nothing else of the
// line is due, the service's worker lets go of the port and its lock: the desktop's check
// no longer sees the service on it and the port opens, while the service runs on.
TEST_F(Coletor, PortaSerialSoltaQuandoNadaEDevido)
{
    ParSocat par;
    ASSERT_TRUE(par.inicia());
    const QString& a = par.a;
    const QString& b = par.b;
    const QString porta = QFileInfo(a).canonicalFilePath();
    Medidor(1, 24, false, b);
    Servico& s = NovoServico("[Comunicacao]\nPortaSerial=" + porta.toUtf8() + "\n");
    s.inicia();
    // while it collects, the port is the service's
    ASSERT_TRUE(Espera(120, [&] { return s.saida().contains(QStringLiteral("KM4300T/300001: coleta iniciada")); }))
        << s.saida().toStdString();
    ASSERT_TRUE(Espera(300, [&] { return s.saida().contains(QStringLiteral("KM4300T/300001: 24 registros gravados")); }))
        << s.saida().toStdString();
    // given back within a few of the worker's ticks
    bool livre = false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && !livre) {
        QSerialPort p(porta);
        livre = !ColetorNaPorta(porta) && p.open(QIODevice::ReadWrite);
        if (!livre)
            QThread::msleep(250);
    }
    EXPECT_TRUE(livre) << s.saida().toStdString();
    EXPECT_TRUE(s.rodando());
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
}

// A meter added to a line whose worker runs (a second register on the same address): the
// worker, which reads its own meters alone, is told of it by the main process's reading
// of the plan and collects it without a start again.
TEST_F(Coletor, MedidorNovoNumaLinhaQueJaColeta)
{
    Medidor(1, 24);
    Servico& s = NovoServico();
    s.inicia();
    ASSERT_TRUE(Espera(120, [&] { return Linhas(1) >= 24; })) << s.saida().toStdString();
    const std::map<QString, qint64> antes = Trabalhadores(s.pid());
    ASSERT_EQ(antes.size(), 1u);
    // the same simulator's address and port under another serial: the same line
    ASSERT_TRUE(ExecutaSQL(banco_->db(),
                           QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, "
                                          "COLETA_AUTO, COLETA_INTER) SELECT 2, REF, '399999', LOCALIZACAO, MEIO, 2, IP, "
                                          "PORTA, 1, 15 FROM EQUIP WHERE CODIGO=1"),
                           {}, false, nullptr));
    ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (2)"), {}, false, nullptr));
    banco_->db().commit();
    // the main process reads the plan every minute
    EXPECT_TRUE(Espera(150, [&] { return s.saida().contains(QStringLiteral("KM4300T/399999: coleta iniciada")); }))
        << s.saida().toStdString();
    EXPECT_EQ(Trabalhadores(s.pid()), antes) << "the line's worker was started again";
    qint64 ms = 0;
    EXPECT_EQ(s.sinal(SIGTERM, &ms), 0) << s.saida().toStdString();
}

}  // namespace
