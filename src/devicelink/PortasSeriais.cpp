#include "PortasSeriais.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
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

FontePortas& Fonte()
{
    static FontePortas f;
    return f;
}

QList<PortaSistema> PortasDoQt()
{
    QList<PortaSistema> l;
    for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts())
        l.append({i.portName(), i.systemLocation(), i.description().isEmpty() ? i.manufacturer() : i.description()});
    return l;
}

// The controlling terminals of the machine's processes, as /proc/<pid>/stat numbers them.
QSet<quint64> TerminaisDeControle()
{
    QSet<quint64> r;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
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
            r.insert(tty);
    }
    return r;
}

// Pseudo-terminals no process has as its controlling terminal, that this user may open:
// the free ends of the pairs a program made to stand for a serial line (socat, the device
// simulator). A terminal someone works in is some shell's controlling terminal and is
// never listed.
QList<PortaSistema> PseudoTerminaisLivres()
{
    QList<PortaSistema> l;
    const QDir pts(QStringLiteral("/dev/pts"));
    const QStringList nomes = pts.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    if (nomes.isEmpty())
        return l;
    const QSet<quint64> controle = TerminaisDeControle();
    for (const QString& n : nomes) {
        bool numero = false;
        n.toUInt(&numero);
        if (!numero)
            continue;
        const QByteArray caminho = QFile::encodeName(pts.filePath(n));
        struct stat st {};
        if (::stat(caminho.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
            continue;
        // The kernel's encoding of a device number in /proc/<pid>/stat.
        const quint64 maior = major(st.st_rdev), menor = minor(st.st_rdev);
        const quint64 codigo = (menor & 0xff) | (maior << 8) | ((menor & ~quint64(0xff)) << 12);
        if (controle.contains(codigo) || ::access(caminho.constData(), R_OK | W_OK) != 0)
            continue;
        l.append({QStringLiteral("pts/") + n, pts.filePath(n), {}});
    }
    return l;
}

} // namespace

void DefineFontePortas(FontePortas fonte) { Fonte() = std::move(fonte); }

QList<PortaSistema> PortasSeriaisDoSistema()
{
    return NumeraPortasSeriais(Fonte() ? Fonte()() : PortasDoQt() + PseudoTerminaisLivres());
}

QString CaminhoPortaCom(int numero) { return ListaPortas::DoSistema().caminho(numero); }

QString RotuloPortaCom(int numero) { return ListaPortas::DoSistema().rotulo(numero); }

ListaPortas::ListaPortas(const QList<PortaSistema>& portas) : portas_(NumeraPortasSeriais(portas)) {}

ListaPortas ListaPortas::DoSistema()
{
    ListaPortas l({});
    l.portas_ = PortasSeriaisDoSistema();
    return l;
}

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
    QString t = QStringLiteral("COM%1").arg(numero);
    if (numero < 1 || numero > portas_.size())
        return t;
    const PortaSistema& p = portas_.at(numero - 1);
    t += QStringLiteral(" \u2014 ") + p.caminho;
    if (!p.descricao.trimmed().isEmpty())
        t += QStringLiteral(", ") + p.descricao.trimmed();
    return t;
}

QList<OpcaoPorta> ListaPortas::opcoes(int extras, int guardada, const QString& automatica) const
{
    QList<OpcaoPorta> r;
    if (extras & Automatica)
        r.append({kPortaAutomatica, automatica});
    QList<int> numeros = existentes();
    // A stored number whose port is gone (an adapter unplugged) stays a choice of its own.
    if (guardada >= 1 && guardada != kPortaPonteUsb && !numeros.contains(guardada)) {
        numeros.append(guardada);
        std::sort(numeros.begin(), numeros.end());
    }
    for (int n : numeros)
        r.append({n, rotulo(n)});
    if (extras & PonteUsb)
        r.append({kPortaPonteUsb, QStringLiteral("USBs485")});
    return r;
}

void PreenchePortasSeriais(QComboBox* lista, int extras, int escolhida, const QString& automatica)
{
    lista->clear();
    for (const OpcaoPorta& o : ListaPortas::DoSistema().opcoes(extras, escolhida, automatica))
        lista->addItem(o.texto, o.numero);
    lista->setCurrentIndex(lista->findData(escolhida));
}

int PortaEscolhida(const QComboBox* lista)
{
    return lista->currentIndex() < 0 ? 0 : lista->currentData().toInt();
}

bool EscolhePorta(QComboBox* lista, int numero)
{
    const int i = lista->findData(numero);
    if (i < 0)
        return false;
    lista->setCurrentIndex(i);
    return true;
}

QList<int> PortasDeProcura(const QList<PortaSistema>& portas, int portaConfigurada)
{
    QList<int> r;
    for (int i = 0; i < portas.size() && i < 32; ++i)
        if (PortaSerialUsb(portas[i].nome) || i + 1 == portaConfigurada)
            r.append(i + 1);
    return r;
}
