#include "Simuladores.h"
#include "MemoriaSimulada.h"

#include "Quadros.h"
#include "Filhos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

void EntregaEm(QIODevice* destino, const EntregaSimulada& e)
{
    QPointer<QIODevice> alvo(destino);
    if (e.reset) {
        if (auto* s = qobject_cast<QTcpSocket*>(destino))
            s->abort();
        return;
    }
    int acumulado = 0;
    for (const auto& [atraso, bytes] : e.partes) {
        acumulado += atraso;
        if (acumulado == 0) {
            destino->write(bytes);
            continue;
        }
        QTimer::singleShot(acumulado, Qt::PreciseTimer, destino, [alvo, bytes] {
            if (alvo && alvo->isOpen())
                alvo->write(bytes);
        });
    }
}

namespace {
// Longer than any gap inside one request written at once, even on a busy machine.
constexpr int kSilencioLinhaMs = 50;
} // namespace

ParPty::ParPty()
{
    if (!pasta_.isValid())
        return;
    a_ = pasta_.filePath(QStringLiteral("a"));
    b_ = pasta_.filePath(QStringLiteral("b"));
    socat_.setProgram(QStringLiteral("socat"));
    socat_.setArguments({QStringLiteral("pty,raw,echo=0,link=") + a_, QStringLiteral("pty,raw,echo=0,link=") + b_});
    MorreComOTeste(socat_);
    socat_.start();
    if (!socat_.waitForStarted(5000))
        return;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        if (QFileInfo::exists(a_) && QFileInfo::exists(b_)) {
            pronto_ = true;
            return;
        }
        QThread::msleep(5);
    }
}

ParPty::~ParPty()
{
    if (socat_.state() != QProcess::NotRunning) {
        socat_.terminate();
        if (!socat_.waitForFinished(2000)) {
            socat_.kill();
            socat_.waitForFinished(2000);
        }
    }
}

SimuladorSerial::SimuladorSerial(DispositivoSimulado* d, QObject* pai) : QObject(pai), porta_(new QSerialPort(this))
{
    dispositivos_.append(d);
    connect(porta_, &QSerialPort::readyRead, this, &SimuladorSerial::chegou);
}

SimuladorSerial::~SimuladorSerial() { fecha(); }

bool SimuladorSerial::abre(const QString& caminho)
{
    porta_->setPortName(caminho);
    return porta_->open(QIODevice::ReadWrite);
}

void SimuladorSerial::fecha()
{
    if (porta_->isOpen())
        porta_->close();
}

void SimuladorSerial::chegou()
{
    // A pause on the line ends whatever was half received, as on a device.
    if (ultimaChegada_.isValid() && ultimaChegada_.elapsed() > kSilencioLinhaMs)
        buffer_.clear();
    ultimaChegada_.start();
    buffer_ += porta_->readAll();
    while (const auto pedido = DispositivoSimulado::proximoPedidoRtu(buffer_)) {
        const QByteArray& quadro = *pedido;
        for (DispositivoSimulado* d : dispositivos_) {
            if (quint8(quadro[0]) != d->endereco)
                continue;
            EntregaEm(porta_, d->respondeRtu(quadro, d->familia == 0));
        }
    }
}

SimuladorTcp::SimuladorTcp(DispositivoSimulado* d, Modo modo, QObject* pai)
    : QObject(pai), modo_(modo), servidor_(new QTcpServer(this))
{
    dispositivos_.append(d);
    connect(servidor_, &QTcpServer::newConnection, this, &SimuladorTcp::novaConexao);
}

SimuladorTcp::~SimuladorTcp() = default;

bool SimuladorTcp::escuta(quint16 porta) { return servidor_->listen(QHostAddress::LocalHost, porta); }
quint16 SimuladorTcp::porta() const { return servidor_->serverPort(); }
void SimuladorTcp::para() { servidor_->close(); }

bool SimuladorTcp::mudaPara(quint16 porta)
{
    servidor_->close();
    const QList<QTcpSocket*> abertos = buffers_.keys();
    for (QTcpSocket* s : abertos) {
        s->flush();
        s->abort();
    }
    return servidor_->listen(QHostAddress::LocalHost, porta);
}

DispositivoSimulado* SimuladorTcp::dispositivo(int unidade) const
{
    for (DispositivoSimulado* d : dispositivos_)
        if (d->endereco == unidade)
            return d;
    return dispositivos_.value(0);
}

void SimuladorTcp::novaConexao()
{
    while (QTcpSocket* s = servidor_->nextPendingConnection()) {
        ++conexoes_;
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QObject::destroyed, this, [this, s] { buffers_.remove(s); });
        buffers_[s];
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            QByteArray& b = buffers_[s];
            b += s->readAll();
            for (;;) {
                const int n = modo_ == ModbusTcp ? TamanhoQuadroMbap(b) : DispositivoSimulado::tamanhoPedidoRtu(b);
                if (n == 0 || b.size() < n)
                    return;
                const QByteArray q = b.left(n);
                b.remove(0, n);
                const int u = modo_ == ModbusTcp ? 6 : 0;
                DispositivoSimulado* d = dispositivo(q.size() > u ? quint8(q.at(u)) : -1);
                EntregaEm(s, modo_ == ModbusTcp ? d->respondeMbap(q) : d->respondeRtu(q, false));
                if (s->state() != QAbstractSocket::ConnectedState)
                    return;
            }
        });
    }
}

ServidorAtivoFalso::ServidorAtivoFalso(QObject* pai) : QObject(pai), servidor_(new QTcpServer(this))
{
    relogio_.start();
    connect(servidor_, &QTcpServer::newConnection, this, &ServidorAtivoFalso::novaConexao);
}

ServidorAtivoFalso::~ServidorAtivoFalso() = default;
bool ServidorAtivoFalso::escuta(quint16 porta) { return servidor_->listen(QHostAddress::LocalHost, porta); }
quint16 ServidorAtivoFalso::porta() const { return servidor_->serverPort(); }

void ServidorAtivoFalso::novaConexao()
{
    while (QTcpSocket* s = servidor_->nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QObject::destroyed, this, [this, s] {
            buffers_.remove(s);
            relay_.remove(s);
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            QByteArray& b = buffers_[s];
            b += s->readAll();
            for (;;) {
                if (b.startsWith('@')) {
                    const int fim = b.indexOf('#');
                    if (fim < 0)
                        return;
                    const QByteArray cmd = b.left(fim + 1);
                    b.remove(0, fim + 1);
                    comandos.append(cmd);
                    chegadasMs.append(relogio_.elapsed());
                    const QString letra = QString::fromLatin1(cmd.mid(1, 1));
                    QByteArray r = resposta ? resposta(letra, cmd) : QByteArray();
                    if (r.isEmpty())
                        r = respostaPadrao(letra, cmd);
                    if (r.isEmpty())
                        continue;  // a silent server
                    relay_[s] = r.startsWith("@AK");
                    EntregaSimulada e;
                    if (partidaMs >= 0) {
                        int de = 0;
                        for (int corte : cortes) {
                            if (corte <= de || corte >= r.size())
                                continue;
                            e.partes.append({de == 0 ? 0 : partidaMs, r.mid(de, corte - de)});
                            de = corte;
                        }
                        e.partes.append({de == 0 ? 0 : partidaMs, r.mid(de)});
                    } else {
                        e.partes.append({0, r});
                    }
                    EntregaEm(s, e);
                    continue;
                }
                if (!relay_.value(s) || !dispositivo) {
                    b.clear();
                    return;
                }
                const int n = DispositivoSimulado::tamanhoPedidoRtu(b);
                if (n == 0 || b.size() < n)
                    return;
                const QByteArray q = b.left(n);
                b.remove(0, n);
                EntregaEm(s, dispositivo->respondeRtu(q, false));
            }
        });
    }
}

namespace {

QByteArray Seis(qsizetype n) { return QByteArray::number(qint64(n)).rightJustified(6, '0'); }

} // namespace

void ColetaRemotaFalsa::coletaDe(const MemoriaSimulada& m, const QByteArray& p)
{
    // "00"/"01", then banks, Grand_EI, Grand_QR, Ocorre_EI, Ocorre_QR, CH_EI, CH_QR, samples.
    auto campo = [&](int i) { return p.mid(2 + 6 * i, 6).toInt(); };
    const auto copia = [&](AreaMemoria a, int ei, int qr, QList<QByteArray>& destino) {
        destino.clear();
        const int ultimo = m.enderecoEscrita(a);
        for (int e = ei; qr > 0 && ultimo >= ei && e <= std::min(ultimo, ei + qr); ++e) {
            const QByteArray r = m.registro(a, e);
            if (!r.isEmpty() && r != RegistroSimulado::Apagado(int(r.size())))
                destino.append(r);
        }
    };
    copia(AreaMemoria::Medidas, campo(1), campo(2), medidas);
    copia(AreaMemoria::Ocorrencias, campo(3), campo(4), ocorrencias);
    copia(AreaMemoria::Harmonicos, campo(5), campo(6), harmonicos);
    posicao[0] = posicao[1] = 0;
    ultimoBloco[0] = ultimoBloco[1] = -1;
    fase1 = -1;
}

QByteArray ServidorAtivoFalso::respostaPadrao(const QString& letra, const QByteArray& cmd)
{
    ColetaRemotaFalsa& c = remota;
    const QByteArray rede = idRede.toLatin1();
    const QByteArray extra = cmd.mid(20, cmd.size() - 21);  // after "@", the letter, REF and SERIE
    if (letra == QLatin1String("C")) {
        const int ender = dispositivo ? dispositivo->endereco : 1;
        return "@AK" + QByteArray::number(ender).rightJustified(3, '0') + rede;
    }
    if (letra == QLatin1String("K"))
        return redeConectada ? "@KK" + rede : "@KN" + rede;
    if (letra == QLatin1String("R"))
        return "@RK" + rede + listaRede;
    if (letra == QLatin1String("A"))
        return "@BK" + rede;
    if (letra == QLatin1String("S")) {
        if (c.estado == ColetaRemotaFalsa::Coletando && c.statusAtePronta-- <= 0)
            c.estado = ColetaRemotaFalsa::Pronta;
        switch (c.estado) {
        case ColetaRemotaFalsa::Ociosa: return "@SO   ";
        case ColetaRemotaFalsa::Coletando: return "@SK|" + c.progresso;
        case ColetaRemotaFalsa::Pronta: return "@SB|100";
        }
    }
    if (letra == QLatin1String("T")) {
        if (!c.aceitaT)
            return "@NX   ";
        c.parametrosT.append(extra);
        if (memoria)
            c.coletaDe(*memoria, extra);
        c.estado = ColetaRemotaFalsa::Coletando;
        return "@TK   ";
    }
    if (letra == QLatin1String("W")) {
        if (!c.respostaW.isEmpty())
            return c.respostaW;
        return "@DS|" + Seis(c.medidas.size()) + ' ' + Seis(c.ocorrencias.size()) + ' ' + Seis(c.harmonicos.size());
    }
    if (letra == QLatin1String("X") || letra == QLatin1String("Y")) {
        if (c.blocosSemResposta > 0) {
            --c.blocosSemResposta;
            return {};
        }
        const int sel = extra.startsWith('1') ? 1 : 0;
        if (c.fase1 < 0)
            c.fase1 = c.ocorrencias.isEmpty() ? 1 : 0;
        const QList<QByteArray>& lista = sel == 0 ? c.medidas : (c.fase1 == 0 ? c.ocorrencias : c.harmonicos);
        if (letra == QLatin1String("Y")) {
            // The previous block is acknowledged with its own count only.
            const int n = extra.mid(1, 2).toInt();
            if (n == c.ultimoBloco[sel] && n >= 0) {
                c.posicao[sel] += n;
                c.confirmados[sel] += n;
                c.ultimoBloco[sel] = -1;
            }
        }
        if (c.posicao[sel] >= lista.size()) {
            if (sel == 1 && c.fase1 == 0) {
                c.fase1 = 1;
                c.posicao[1] = 0;
            }
            c.ultimoBloco[sel] = -1;
            return "@DE|00";
        }
        const int n = int(std::min<qsizetype>(c.porBloco, lista.size() - c.posicao[sel]));
        QByteArray corpo;
        for (int k = 0; k < n; ++k)
            corpo += lista.at(c.posicao[sel] + k);
        if (c.blocosCurtos > 0) {
            --c.blocosCurtos;
            corpo.chop(lista.at(c.posicao[sel] + n - 1).size() / 2);
        }
        c.ultimoBloco[sel] = n;
        c.blocosEnviados.append({sel, n});
        return "@DK|" + c.letraBloco.left(1) + QByteArray::number(n).rightJustified(2, '0') + corpo;
    }
    return "@NX   ";
}

namespace {
bool idsDoCp2110(const QList<IdUsb>& ids)
{
    for (const IdUsb& i : ids)
        if (i.vendor == kIdCp2110.vendor && i.produto == kIdCp2110.produto)
            return true;
    return false;
}
} // namespace

int BackendHidFalso::conta(const QList<IdUsb>& ids)
{
    idsPedidos = ids;
    return idsDoCp2110(ids) ? int(pontes.size()) : 0;
}

bool BackendHidFalso::serial(int i, const QList<IdUsb>& ids, QString* s)
{
    if (!idsDoCp2110(ids) || i < 0 || i >= pontes.size())
        return false;
    *s = pontes[i].serial + QChar(0) + QStringLiteral("lixo");  // the buffer holds more after the NUL
    return true;
}

long BackendHidFalso::abre(int i, const QList<IdUsb>& ids)
{
    if (!idsDoCp2110(ids) || i < 0 || i >= pontes.size() || !pontes[i].podeAbrir)
        return 0;
    if (!relogio_.isValid())
        relogio_.start();
    const long h = ++ultimo_;
    Aberto a;
    a.indice = i;
    abertos_.insert(h, a);
    ++abertos;
    ++aberturas;
    return h;
}

bool BackendHidFalso::fecha(long h)
{
    if (!abertos_.remove(h))
        return false;
    --abertos;
    return true;
}

bool BackendHidFalso::configuraUart(long h, int baud)
{
    if (!abertos_.contains(h))
        return false;
    baudConfigurado = baud;
    return true;
}

bool BackendHidFalso::defineTempos(long h, int leituraMs, int)
{
    if (!abertos_.contains(h))
        return false;
    abertos_[h].leituraMs = leituraMs;
    return true;
}

QByteArray BackendHidFalso::le(long h, int maximo, int esperaMs, bool* ok)
{
    *ok = false;
    if (!abertos_.contains(h))
        return {};
    Aberto& a = abertos_[h];
    if (pontes.value(a.indice).leituraFalha)
        return {};
    if (esperaMs < 0)
        esperaMs = a.leituraMs;
    const qint64 limite = relogio_.elapsed() + esperaMs;
    // Blocks like the bridge's read: until bytes are ready or the time-out.
    while (true) {
        QByteArray r;
        while (!a.chegando.isEmpty() && a.chegando.first().first <= relogio_.elapsed() && r.size() < maximo) {
            auto& p = a.chegando.first();
            const QByteArray parte = p.second.left(maximo - r.size());
            r += parte;
            p.second.remove(0, parte.size());
            if (p.second.isEmpty())
                a.chegando.removeFirst();
        }
        if (!r.isEmpty() || relogio_.elapsed() >= limite) {
            *ok = true;
            return r;
        }
        const qint64 proximo = a.chegando.isEmpty() ? limite : std::min(limite, a.chegando.first().first);
        QThread::msleep(ulong(std::max<qint64>(1, proximo - relogio_.elapsed())));
    }
}

bool BackendHidFalso::escreve(long h, const QByteArray& bytes)
{
    if (!abertos_.contains(h))
        return false;
    Aberto& a = abertos_[h];
    if (a.indice >= pontes.size())
        return false;  // unplugged while open
    DispositivoSimulado* d = pontes[a.indice].dispositivo;
    a.pedido += bytes;
    const auto pedido = DispositivoSimulado::proximoPedidoRtu(a.pedido);
    if (!pedido)
        return true;
    const QByteArray q = *pedido;
    if (!d || quint8(q[0]) != d->endereco)
        return true;
    const EntregaSimulada e = d->respondeRtu(q, d->familia == 0);
    qint64 t = relogio_.elapsed() + 2;  // the wire time of a short frame
    for (const auto& [atraso, bytes2] : e.partes) {
        t += atraso;
        // In the order they reach the bridge: a late answer may come after a newer one.
        auto depois = std::upper_bound(a.chegando.begin(), a.chegando.end(), t,
                                       [](qint64 x, const QPair<qint64, QByteArray>& p) { return x < p.first; });
        a.chegando.insert(depois, {t, bytes2});
    }
    return true;
}

bool BackendHidFalso::limpaRecepcao(long h)
{
    if (!abertos_.contains(h))
        return false;
    // What the bridge holds goes; what is still on its way arrives afterwards.
    auto& chegando = abertos_[h].chegando;
    const qint64 agora = relogio_.elapsed();
    while (!chegando.isEmpty() && chegando.first().first <= agora)
        chegando.removeFirst();
    return true;
}
