#include "PortasSeriais.h"

#include <QSerialPortInfo>
#include <algorithm>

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

QList<PortaSistema> PortasSeriaisDoSistema()
{
    QList<PortaSistema> l;
    for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts())
        l.append({i.portName(), i.systemLocation()});
    return NumeraPortasSeriais(l);
}

QString CaminhoPortaCom(int numero)
{
    const QList<PortaSistema> l = PortasSeriaisDoSistema();
    return numero >= 1 && numero <= l.size() ? l.at(numero - 1).caminho : QString();
}
