#pragma once
// The device simulator program as a meter on a TCP port of 127.0.0.1, for the tests that
// run the program or the collector service against it.
#include "Filhos.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// The device simulator program as a meter on a TCP port of 127.0.0.1.
class MedidorSimulado {
public:
    ~MedidorSimulado()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.terminate();
            if (!p_.waitForFinished(5000)) {
                p_.kill();
                p_.waitForFinished(5000);
            }
        }
    }
    // The meter listening; false when it did not come up.
    bool inicia(const QStringList& argumentos)
    {
        MorreComOTeste(p_);
        p_.start(QStringLiteral(QUELMAR_SIMULADOR), QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} + argumentos);
        if (!p_.waitForStarted(10000))
            return false;
        static const QRegularExpression linha(QStringLiteral("(?m)^listening on 127\\.0\\.0\\.1:(\\d+)"));
        static const QRegularExpression linhaAtivo(QStringLiteral("(?m)^active server listening on 127\\.0\\.0\\.1:(\\d+)"));
        const bool comAtivo = argumentos.contains(QStringLiteral("--servidor-ativo"));
        QByteArray saida;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && p_.state() == QProcess::Running) {
            p_.waitForReadyRead(1000);
            saida += p_.readAllStandardOutput();
            const auto m = linha.match(QString::fromLatin1(saida));
            const auto a = linhaAtivo.match(QString::fromLatin1(saida));
            if (m.hasMatch() && (!comAtivo || a.hasMatch())) {
                porta_ = quint16(m.captured(1).toUInt());
                if (comAtivo)
                    portaAtivo_ = quint16(a.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }
    quint16 porta() const { return porta_; }
    // The active server the device stands behind (--servidor-ativo).
    quint16 portaAtivo() const { return portaAtivo_; }

private:
    QProcess p_;
    quint16 porta_ = 0;
    quint16 portaAtivo_ = 0;
};
