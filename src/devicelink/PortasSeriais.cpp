#include "PortasSeriais.h"

#include "Textos.h"
#include "Transporte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSerialPortInfo>
#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The stem of a name and the number it ends with (-1 when none): "ttyS10" is ("ttyS", 10).
QPair<QString, qint64> radicalENumero(const QString& nome)
{
    int i = int(nome.size());
    while (i > 0 && nome.at(i - 1).isDigit())
        --i;
    bool ok = false;
    const qint64 n = nome.mid(i).toLongLong(&ok);
    return {nome.left(i), ok ? n : -1};
}

int grupo(const QString& nome)
{
    // Pseudo-terminals last: one appearing or going never renumbers the machine's ports.
    if (nome.startsWith(QLatin1String("pts/")))
        return 3;
    if (PortaSerialUsb(nome))
        return 2;
    const auto [radical, numero] = radicalENumero(nome);
    return radical == QLatin1String("ttyS") && numero >= 0 ? 0 : 1;
}

} // namespace

QString IdentidadePorta(const PortaSistema& p) { return p.identidade.isEmpty() ? p.caminho : p.identidade; }

QHash<QString, QString> LigacoesPorId(const QString& pasta)
{
    QHash<QString, QString> r;
    const QDir d(pasta);
    // By name, so that of two links to one device the same one is taken every time.
    for (const QFileInfo& l : d.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!l.isSymLink())
            continue;
        const QString destino = l.canonicalFilePath();
        if (!destino.isEmpty() && !r.contains(destino))
            r.insert(destino, l.absoluteFilePath());
    }
    return r;
}

bool PortaSerialUsb(const QString& nome)
{
    return nome.startsWith(QLatin1String("ttyUSB")) || nome.startsWith(QLatin1String("ttyACM"));
}

QList<PortaSistema> NumeraPortasSeriais(QList<PortaSistema> portas)
{
    std::stable_sort(portas.begin(), portas.end(), [](const PortaSistema& a, const PortaSistema& b) {
        const int ga = grupo(a.nome), gb = grupo(b.nome);
        if (ga != gb)
            return ga < gb;
        const auto ra = radicalENumero(a.nome), rb = radicalENumero(b.nome);
        if (ra.first != rb.first)
            return ra.first < rb.first;
        if (ra.second != rb.second)
            return ra.second < rb.second;
        return a.caminho < b.caminho;
    });
    return portas;
}

namespace {

QList<PortaSistema> PortasDoQt()
{
    QList<PortaSistema> l;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    const QHash<QString, QString> porId = infos.isEmpty() ? QHash<QString, QString>() : LigacoesPorId();
    for (const QSerialPortInfo& i : infos) {
        const QString destino = QFileInfo(i.systemLocation()).canonicalFilePath();
        l.append({i.portName(), i.systemLocation(), i.description().isEmpty() ? i.manufacturer() : i.description(),
                  porId.value(destino.isEmpty() ? i.systemLocation() : destino)});
    }
    return l;
}

// What the machine's processes hold of its pseudo-terminals, as /proc tells it.
struct TerminaisDosProcessos {
    // Controlling terminals, as /proc/<pid>/stat numbers them.
    QSet<quint64> controle;
    // Pseudo-terminals (their number under /dev/pts) another process holds open without
    // holding the pair's other side: a program that took that end, such as the device
    // simulator on the end it answers on. The program that made the pair (socat) holds
    // both sides of both ends and takes neither.
    QSet<uint> tomados;
};

// The number of a /dev/pts/N path; -1 for any other.
qint64 NumeroPts(const QString& caminho)
{
    static const QString prefixo = QStringLiteral("/dev/pts/");
    if (!caminho.startsWith(prefixo))
        return -1;
    bool ok = false;
    const uint n = caminho.mid(prefixo.size()).toUInt(&ok);
    return ok ? qint64(n) : -1;
}

// The pseudo-terminals a process holds: the ends open (by number) and the pairs' other
// sides (by the number of their end, where the system tells it). Another user's process
// cannot be read, and tells nothing.
void TerminaisAbertos(const QDir& proc, const QString& pid, TerminaisDosProcessos& r)
{
    const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
    QSet<uint> abertos, mestres;
    bool mestreSemNumero = false;
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString destino = QFile::symLinkTarget(fds.filePath(fd));
        const qint64 n = NumeroPts(destino);
        if (n >= 0) {
            abertos.insert(uint(n));
            continue;
        }
        if (destino != QLatin1String("/dev/ptmx") && destino != QLatin1String("/dev/pts/ptmx"))
            continue;
        QFile info(proc.filePath(pid + QStringLiteral("/fdinfo/") + fd));
        bool achou = false;
        if (info.open(QIODevice::ReadOnly)) {
            for (const QByteArray& linha : info.readAll().split('\n')) {
                if (!linha.startsWith("tty-index:"))
                    continue;
                bool ok = false;
                const uint i = linha.mid(10).trimmed().toUInt(&ok);
                if (ok) {
                    mestres.insert(i);
                    achou = true;
                }
            }
        }
        mestreSemNumero = mestreSemNumero || !achou;
    }
    // A system that does not tell which end a pair's side belongs to: the ends of a
    // process that holds any pair are taken as its own.
    if (mestreSemNumero)
        return;
    for (uint n : std::as_const(abertos))
        if (!mestres.contains(n))
            r.tomados.insert(n);
}

TerminaisDosProcessos LeTerminaisDosProcessos()
{
    TerminaisDosProcessos r;
    const QString proprio = QString::number(::getpid());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        // A port this program has open is still one of its ports.
        if (pid != proprio)
            TerminaisAbertos(proc, pid, r);
        QFile f(proc.filePath(pid + QStringLiteral("/stat")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp session tty_nr ...": comm may hold blanks and parentheses.
        const QByteArray linha = f.readAll();
        const qsizetype fim = linha.lastIndexOf(')');
        if (fim < 0)
            continue;
        const QList<QByteArray> campos = linha.mid(fim + 1).simplified().split(' ');
        bool ok = false;
        const quint64 tty = campos.size() > 4 ? campos.at(4).toULongLong(&ok) : 0;
        if (ok && tty != 0)
            r.controle.insert(tty);
    }
    return r;
}

// Pseudo-terminals that are free for this user to open: the free ends of the pairs a
// program made to stand for a serial line (socat). A terminal someone works in is some
// shell's controlling terminal, and the end a program has taken (the device simulator's)
// is held by it: neither is listed.
QList<PortaSistema> PseudoTerminaisLivres()
{
    QList<PortaSistema> l;
    const QDir pts(QStringLiteral("/dev/pts"));
    const QStringList nomes = pts.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    if (nomes.isEmpty())
        return l;
    const TerminaisDosProcessos processos = LeTerminaisDosProcessos();
    for (const QString& n : nomes) {
        bool numero = false;
        const uint i = n.toUInt(&numero);
        // A taken end that the collector service or another program holds by its lock is
        // listed, named as held: the user is told who has it, not that it is gone.
        if (!numero || (processos.tomados.contains(i) && DonoDaPorta(pts.filePath(n)).quem == DonoPorta::Ninguem))
            continue;
        const QByteArray caminho = QFile::encodeName(pts.filePath(n));
        struct stat st {};
        if (::stat(caminho.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
            continue;
        // The kernel's encoding of a device number in /proc/<pid>/stat.
        const quint64 maior = major(st.st_rdev), menor = minor(st.st_rdev);
        const quint64 codigo = (menor & 0xff) | (maior << 8) | ((menor & ~quint64(0xff)) << 12);
        if (processos.controle.contains(codigo) || ::access(caminho.constData(), R_OK | W_OK) != 0)
            continue;
        l.append({QStringLiteral("pts/") + n, pts.filePath(n), {}, {}});
    }
    return l;
}

} // namespace

QList<PortaSistema> PortasSeriaisDoSistema()
{
    return NumeraPortasSeriais(PortasDoQt() + PseudoTerminaisLivres());
}

QString TextoEmUso(const QString& caminho)
{
    switch (DonoDaPorta(caminho).quem) {
    case DonoPorta::Servico:
        return TextoRes(22765);
    case DonoPorta::OutroPrograma:
        return TextoRes(22766);
    case DonoPorta::Ninguem:
        break;
    }
    return {};
}

QString RotuloPorta(int numero, const PortaSistema& p)
{
    QString t = QStringLiteral("COM%1 \u2014 ").arg(numero) + p.caminho;
    if (!p.descricao.trimmed().isEmpty())
        t += QStringLiteral(", ") + p.descricao.trimmed();
    if (const QString uso = TextoEmUso(p.caminho); !uso.isEmpty())
        t += QStringLiteral(" (") + uso + QLatin1Char(')');
    return t;
}

PortaAchada AchaPorta(const QList<PortaSistema>& portas, const PortaGuardada& guardada)
{
    if (!guardada.identidade.isEmpty()) {
        for (int i = 0; i < portas.size(); ++i)
            if (IdentidadePorta(portas.at(i)) == guardada.identidade)
                return {i + 1, portas.at(i).caminho, guardada.identidade};
        return {};
    }
    // The bridge's number stands for no serial port.
    if (guardada.numero < 1 || guardada.numero > portas.size() || guardada.numero == kPortaPonteUsb)
        return {};
    const PortaSistema& p = portas.at(guardada.numero - 1);
    return {guardada.numero, p.caminho, IdentidadePorta(p)};
}

bool DispositivoSerialNoCaminho(const QString& caminho)
{
    if (!caminho.startsWith(u'/'))
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

PortaAchada AchaPortaParaAbrir(const QList<PortaSistema>& portas, const PortaGuardada& guardada)
{
    const PortaAchada achada = AchaPorta(portas, guardada);
    if (achada.achada() || !DispositivoSerialNoCaminho(guardada.identidade))
        return achada;
    return {std::max(guardada.numero, 0), guardada.identidade, guardada.identidade};
}

QString NomePortaGuardada(const PortaGuardada& guardada)
{
    QString t = QStringLiteral("COM%1").arg(guardada.numero);
    if (!guardada.identidade.isEmpty())
        t += QStringLiteral(" \u2014 ") + guardada.identidade;
    return t;
}

QString ListaDePortas(const QList<PortaSistema>& portas)
{
    QStringList l;
    for (int i = 0; i < portas.size() && i < kUltimaPortaCom; ++i)
        l.append(RotuloPorta(i + 1, portas.at(i)));
    return l.join(QLatin1Char('\n'));
}

ListaPortas::ListaPortas(const QList<PortaSistema>& portas) : portas_(NumeraPortasSeriais(portas)) {}

QList<int> ListaPortas::existentes() const
{
    QList<int> r;
    for (int n = 1; n <= std::min<int>(int(portas_.size()), kUltimaPortaCom); ++n)
        r.append(n);
    return r;
}

QString ListaPortas::caminho(int numero) const
{
    return numero >= 1 && numero <= portas_.size() ? portas_.at(numero - 1).caminho : QString();
}

QString ListaPortas::rotulo(int numero) const
{
    if (numero < 1 || numero > portas_.size())
        return QStringLiteral("COM%1").arg(numero);
    return RotuloPorta(numero, portas_.at(numero - 1));
}

QString ListaPortas::identidade(int numero) const
{
    return numero >= 1 && numero <= portas_.size() ? IdentidadePorta(portas_.at(numero - 1)) : QString();
}

QList<OpcaoPorta> ListaPortas::opcoes(int extras, const PortaGuardada& guardada, const QString& automatica) const
{
    QList<OpcaoPorta> r;
    if (extras & Automatica)
        r.append({kPortaAutomatica, automatica, {}});
    QList<OpcaoPorta> linhas;
    for (int n : existentes())
        linhas.append({n, rotulo(n), identidade(n)});
    // A stored port that is not among them (an adapter unplugged) stays a choice of its
    // own, named as it was kept: its number, and its identity with "(ausente)" when it
    // has one. It is never shown as the port that took its number.
    if (guardada.numero >= 1 && guardada.numero != kPortaPonteUsb && linhaDe(linhas, guardada) < 0) {
        const PortaAchada achada = AchaPorta(portas_, guardada);
        OpcaoPorta guardadaLinha{guardada.numero, QStringLiteral("COM%1").arg(guardada.numero), guardada.identidade};
        // A device the list does not name is no absent port: it is named by its path, and
        // as held when the service or another program holds it.
        const QString uso = guardada.identidade.isEmpty() ? QString()
            : DispositivoSerialNoCaminho(guardada.identidade) ? TextoEmUso(guardada.identidade)
                                                              : TextoRes(21424);
        if (!guardada.identidade.isEmpty())
            guardadaLinha.texto = achada.achada() ? rotulo(achada.numero)
                                  : uso.isEmpty() ? NomePortaGuardada(guardada)
                                                  : NomePortaGuardada(guardada) + QStringLiteral(" (") + uso + QLatin1Char(')');
        if (achada.achada())
            guardadaLinha.numero = achada.numero;
        // After the rows of its number, in order.
        qsizetype i = 0;
        while (i < linhas.size() && linhas.at(i).numero <= guardadaLinha.numero)
            ++i;
        linhas.insert(i, guardadaLinha);
    }
    r += linhas;
    if (extras & PonteUsb)
        r.append({kPortaPonteUsb, QStringLiteral("USBs485"), {}});
    return r;
}

qsizetype ListaPortas::linhaDe(const QList<OpcaoPorta>& opcoes, const PortaGuardada& guardada)
{
    for (qsizetype i = 0; i < opcoes.size(); ++i) {
        const OpcaoPorta& o = opcoes.at(i);
        if (guardada.identidade.isEmpty() ? o.numero == guardada.numero : o.identidade == guardada.identidade)
            return i;
    }
    return -1;
}

QList<int> PortasDeProcura(const QList<PortaSistema>& portas, int portaConfigurada)
{
    QList<int> r;
    for (int i = 0; i < portas.size() && i < 32; ++i)
        if (PortaSerialUsb(portas[i].nome) || i + 1 == portaConfigurada)
            r.append(i + 1);
    return r;
}
