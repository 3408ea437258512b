// The simulator program's options reach the registers a collection and the on-line
// supervision read: the facts, the clock, records ending at the asked instant and the
// live values. Without them everything collected from it reads 0 V and 0 A.
#include "Registros.h"

#include <QDateTime>
#include "Filhos.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A bare ModBus TCP master: one request, its answer's data bytes (empty on any fault).
class Mestre {
public:
    bool conecta(quint16 porta)
    {
        s_.connectToHost(QStringLiteral("127.0.0.1"), porta);
        return s_.waitForConnected(10000);
    }
    QByteArray le(int funcao, int inicio, int qtd)
    {
        QByteArray q;
        const quint16 ti = ++ti_;
        q.append(char(ti >> 8)).append(char(ti & 0xFF)).append(2, '\0').append('\0').append(char(6));
        q.append(char(1)).append(char(funcao));
        q.append(char(inicio >> 8)).append(char(inicio & 0xFF)).append(char(qtd >> 8)).append(char(qtd & 0xFF));
        s_.write(q);
        QByteArray r;
        while (r.size() < 9 || r.size() < 6 + quint8(r.at(5))) {
            if (!s_.waitForReadyRead(10000))
                return {};
            r += s_.readAll();
        }
        if (quint8(r.at(7)) != funcao)
            return {};
        return r.mid(9, quint8(r.at(8)));
    }
    static int palavra(const QByteArray& d, int i) { return (quint8(d.at(2 * i)) << 8) | quint8(d.at(2 * i + 1)); }

private:
    QTcpSocket s_;
    quint16 ti_ = 0;
};

struct Programa {
    QProcess p;
    quint16 porta = 0;
    bool inicia(const QStringList& argumentos)
    {
        MorreComOTeste(p);
        p.start(QStringLiteral(QUELMAR_SIMULADOR), QStringList{"--tcp", "0"} + argumentos);
        if (!p.waitForStarted(10000))
            return false;
        static const QRegularExpression linha(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray saida;
        while (p.waitForReadyRead(20000)) {
            saida += p.readAllStandardOutput();
            const auto m = linha.match(QString::fromLatin1(saida));
            if (m.hasMatch()) {
                porta = quint16(m.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }
    ~Programa()
    {
        p.terminate();
        p.waitForFinished(5000);
    }
};

TEST(ProgramaSimulador, FatosRelogioRegistrosAteAgoraEValoresVivos)
{
    Programa prog;
    ASSERT_TRUE(prog.inicia({"--medidas", "1000:5399", "--gera", "672", "--passo", "900", "--fim", "agora",
                             "--tensao-nominal", "220", "--ponteira", "3", "--relacao-tp", "2", "--corrente", "80",
                             "--relogio", "agora-3d", "--online"}));
    const QDateTime agora = QDateTime::currentDateTime();
    Mestre m;
    ASSERT_TRUE(m.conecta(prog.porta));

    // Facts: holding registers 1, 2 and 17 as asked.
    const QByteArray fatos = m.le(3, 1, 17);
    ASSERT_EQ(fatos.size(), 34);
    EXPECT_EQ(Mestre::palavra(fatos, 0), 220);
    EXPECT_EQ(Mestre::palavra(fatos, 1), 3);
    EXPECT_EQ(Mestre::palavra(fatos, 16), 2);

    // The clock three days behind the computer's.
    const QByteArray r = m.le(3, 22, 6);
    ASSERT_EQ(r.size(), 12);
    const QDateTime relogio(QDate(2000 + Mestre::palavra(r, 2), Mestre::palavra(r, 1), Mestre::palavra(r, 0)),
                            QTime(Mestre::palavra(r, 3), Mestre::palavra(r, 4), Mestre::palavra(r, 5)));
    EXPECT_LE(std::abs(relogio.secsTo(agora.addDays(-3))), 120) << relogio.toString(Qt::ISODate).toStdString();

    // The last record written ends now; the first of the 672 is a week earlier; the
    // voltages are around the nominal one.
    const QByteArray ponteiro = m.le(3, 13, 1);
    ASSERT_EQ(ponteiro.size(), 2);
    // The pointer counts from the ring's start: record n of the ring is at 1000 + n - 1.
    EXPECT_EQ(Mestre::palavra(ponteiro, 0), 672);
    const int ultimo = 1000 + 671;
    const struct {
        int endereco;
        qint64 segundosAntes;
    } registros[] = {{ultimo, 0}, {1000, 671 * 900}};
    for (const auto& c : registros) {
        const QByteArray rec = m.le(4, c.endereco, 16);
        ASSERT_EQ(rec.size(), 32) << c.endereco;
        const auto instante = Coleta::InstanteRegistro(rec, 1);
        ASSERT_TRUE(instante.has_value()) << c.endereco;
        EXPECT_LE(std::abs(instante->secsTo(agora.addSecs(-c.segundosAntes))), 120) << c.endereco;
        for (int f = 0; f < 3; ++f) {
            const double v = ((quint8(rec.at(8 + 6 * f)) << 8) | quint8(rec.at(9 + 6 * f))) / 64.0;
            EXPECT_GE(v, 0.94 * 220) << c.endereco << " phase " << f;
            EXPECT_LE(v, 1.06 * 220) << c.endereco << " phase " << f;
        }
    }

    // Live values: the RMS block in the probe's and the ratio's units (voltage / 2 × 64).
    const QByteArray rms = m.le(4, 1, 6);
    ASSERT_EQ(rms.size(), 12);
    for (int f = 0; f < 3; ++f) {
        const double v = Mestre::palavra(rms, f) / 64.0 * 2;
        EXPECT_GE(v, 0.97 * 440) << f;
        EXPECT_LE(v, 1.03 * 440) << f;
        EXPECT_GT(Mestre::palavra(rms, 3 + f), 0) << f;
    }
}

// A typing error in a number or an instant stops the program with a message instead of
// serving zeros.
TEST(ProgramaSimulador, OpcaoIlegivelRecusada)
{
    const QStringList casos[] = {{"--tensao-nominal", "22O"}, {"--relogio", "ontem"}, {"--fim", "agora-3x"}};
    for (const QStringList& c : casos) {
        QProcess p;
        MorreComOTeste(p);
        p.start(QStringLiteral(QUELMAR_SIMULADOR), QStringList{"--tcp", "0"} + c);
        ASSERT_TRUE(p.waitForFinished(20000)) << c.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 1) << c.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardError().isEmpty()) << c.join(' ').toStdString();
    }
}

} // namespace
