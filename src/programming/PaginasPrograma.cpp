#include "PaginasPrograma.h"

#include "Escala.h"
#include "Vocabulario.h"

namespace Programacao {

namespace {

QString N(const char* base, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i); }

// The label beside TxBox(i): most labels share the box's index; the alarm and trip tables,
// the bank tables and the fields moved into other frames have their own.
QString LabelDoTexto(int i)
{
    if (i >= 17 && i <= 40)
        return N("lbCampo", i + 4);
    if (i >= 65 && i <= 68)
        return N("lbCampo", i + 15);
    if (i >= 75 && i <= 78)
        return N("lbCampo", i - 2);
    static const QHash<int, int> proprios = {
        {6, 8},   {7, 9},   {8, 10},  {9, 11},  {10, 12}, {11, 13}, {12, 14}, {13, 16}, {14, 17},
        {15, 18}, {16, 19}, {41, 45}, {42, 46}, {43, 47}, {44, 48}, {45, 56}, {46, 50}, {47, 49},
        {48, 66}, {49, 67}, {50, 63}, {55, 64}, {56, 65}, {59, 72}, {81, 61}, {82, 62}};
    if (const auto it = proprios.constFind(i); it != proprios.constEnd())
        return N("lbCampo", *it);
    if ((i >= 0 && i <= 5) || (i >= 51 && i <= 54) || i == 57 || i == 58 || i == 60)
        return N("lbCampo", i);
    return {};
}

// Design captions of the MQTT frame.
QString LegendaMqtt(int i)
{
    static const QHash<int, QString> m = {
        {87, QStringLiteral("Usuário :")},   {88, QStringLiteral("Senha :")},     {89, QStringLiteral("Host :")},
        {90, QStringLiteral("ID :")},        {95, QStringLiteral("Tópico Pub :")}, {96, QStringLiteral("Tópico Sub :")},
        {97, QStringLiteral("Porta :")},     {98, QStringLiteral("QoS :")}};
    return m.value(i);
}

// Fields that lie in frames outside the numbered panels, with the page that holds them.
int PaginaFora(const QString& controle)
{
    static const QHash<QString, int> m = [] {
        QHash<QString, int> r;
        r.insert(N("TxBox", 73), 10);
        for (int i : {87, 88, 89, 90, 95, 96, 97, 98})
            r.insert(N("TxBox", i), 12);
        r.insert(QStringLiteral("ckSSL"), 12);
        for (int k : {4, 5, 6, 7})
            r.insert(N("cbTipoCh", k), 8);
        r.insert(N("cbTipoCh", 8), 8);
        for (int k = 0; k <= 14; ++k)
            r.insert(N("ckFer", k), 1), r.insert(N("DtPickFer", k), 1);
        for (int k = 0; k <= 3; ++k)
            r.insert(N("DtPick", k), 1);
        for (int k = 0; k <= 1; ++k)
            r.insert(N("TmPick", k), 1);
        return r;
    }();
    return m.value(controle, -1);
}

int Pagina(const QString& controle)
{
    if (const auto p = PaginaDoControle(controle))
        return *p;
    return PaginaFora(controle);
}

}  // namespace

QStringList LegendasAbas()
{
    QStringList r = {QStringLiteral("Geral"),       QStringLiteral("Registros"),     QStringLiteral("Cargas"),
                     QStringLiteral("Energias"),    QStringLiteral("Bancos"),        QStringLiteral("Alarmes"),
                     QStringLiteral("Desligamentos"), QStringLiteral("Medição"),     QStringLiteral("Geral"),
                     QStringLiteral("Potência/Hora"), QStringLiteral("Gerador"),     QStringLiteral("Parâmetros"),
                     QStringLiteral("Conexão MQTT")};
    const QHash<QString, QString> l = CarregaLegendas();
    for (int p = 0; p < 7; ++p)
        r[p] = l.value(N("SSTabCtl", p), r.at(p));
    return r;
}

const QList<CampoJanela>& CamposJanela()
{
    // Captions follow the language: the list is built again when it changes.
    static QString lingua;
    static QList<CampoJanela> campos;
    const QHash<QString, QString> l = CarregaLegendas();
    const QString chave = l.value(QStringLiteral("frmProgram"));
    if (!campos.isEmpty() && chave == lingua)
        return campos;
    lingua = chave;
    campos.clear();
    const auto legenda = [&](const QString& label, const QString& controle) {
        const QString t = label.isEmpty() ? QString() : l.value(label);
        return t.isEmpty() ? controle : t.trimmed();
    };
    const QList<int> upd1 = IndicesUpd1();
    for (int i : IndicesTxBox()) {
        CampoJanela c;
        c.controle = N("TxBox", i);
        c.indice = i;
        c.pagina = Pagina(c.controle);
        if (c.pagina < 0)
            continue;
        const int s = SpinDoTexto(i);
        if (upd1.contains(s) && FaixaDesenho(N("Upd1", s)))
            c.spin = N("Upd1", s);
        if (i == 52 || i == 53)
            c.tipo = CampoJanela::Hora;
        else if (c.spin.isEmpty())
            c.tipo = CampoJanela::TextoSo;
        c.oculto = i == kTxBoxSenha;
        c.legenda = LegendaMqtt(i).isEmpty() ? legenda(LabelDoTexto(i), c.controle) : LegendaMqtt(i);
        campos.append(c);
    }
    for (int i : IndicesUpDn()) {
        CampoJanela c;
        c.tipo = CampoJanela::EdTexto;
        c.controle = N("EdBox", i);
        c.indice = i;
        c.spin = N("UpDn", i);
        c.pagina = Pagina(c.controle);
        if (c.pagina < 0)
            continue;
        c.legenda = c.controle;
        campos.append(c);
    }
    QStringList listas = {QStringLiteral("cbModo"),        QStringLiteral("cbSeq"),      QStringLiteral("cbTpPont"),
                          QStringLiteral("cbMed"),         QStringLiteral("cbIdioma"),   QStringLiteral("cbTipoLigacao"),
                          QStringLiteral("cbBaudRate"),    QStringLiteral("Cmb(0)")};
    for (int k = 0; k <= 8; ++k)
        listas << N("cbTipoCh", k);
    for (int k = 0; k <= 3; ++k)
        listas << N("cbUnidadeCh", k);
    const QHash<QString, QString> labelsListas = {
        {QStringLiteral("cbModo"), N("lbCampo", 55)},   {QStringLiteral("cbMed"), N("lbCampo", 59)},
        {QStringLiteral("cbIdioma"), N("lbCampo", 68)}, {QStringLiteral("cbTipoLigacao"), N("lbCampo", 69)},
        {QStringLiteral("cbTpPont"), N("lbCampo", 71)}, {QStringLiteral("cbSeq"), N("lbCampo", 20)},
    };
    for (const QString& nome : listas) {
        CampoJanela c;
        c.tipo = CampoJanela::Lista;
        c.controle = nome;
        c.pagina = Pagina(nome);
        if (c.pagina < 0)
            continue;
        c.itens = ListaFixa(nome);
        c.legenda = legenda(labelsListas.value(nome), nome);
        campos.append(c);
    }
    QStringList checks = {QStringLiteral("ckColCH(0)"), QStringLiteral("ckColCH(1)"), QStringLiteral("ckColCirc"),
                          QStringLiteral("ckRegHor"), QStringLiteral("ckSSL")};
    for (int k = 0; k <= 14; ++k)
        checks << N("ckFer", k);
    for (const QString& nome : checks) {
        CampoJanela c;
        c.tipo = CampoJanela::Check;
        c.controle = nome;
        c.pagina = Pagina(nome);
        if (c.pagina < 0)
            continue;
        c.legenda = legenda(nome, nome);
        campos.append(c);
    }
    QStringList datas;
    for (int k = 0; k <= 3; ++k)
        datas << N("DtPick", k);
    for (int k = 0; k <= 1; ++k)
        datas << N("TmPick", k);
    for (int k = 0; k <= 14; ++k)
        datas << N("DtPickFer", k);
    for (const QString& nome : datas) {
        CampoJanela c;
        c.tipo = nome.startsWith(QLatin1String("TmPick")) ? CampoJanela::Hora : CampoJanela::Data;
        c.controle = nome;
        c.pagina = Pagina(nome);
        c.legenda = nome;
        campos.append(c);
    }
    std::stable_sort(campos.begin(), campos.end(),
                     [](const CampoJanela& a, const CampoJanela& b) { return a.pagina < b.pagina; });
    return campos;
}

void AplicaRegistroHorario(EstadoForma& f, bool marcado)
{
    QStringList c = {QStringLiteral("FrameC"), N("Upd1", 51), N("Upd1", 54)};
    for (int i = 51; i <= 54; ++i)
        c << N("lbCampo", i) << N("TxBox", i);
    f.defineHabilitado(c, marcado);
}

void ConfirmaTexto(const CampoJanela& c, const QString& texto, const EstadoForma& f, ValoresForma& v)
{
    switch (c.tipo) {
    case CampoJanela::TextoSo:
        v.txbox[c.indice] = texto;
        return;
    case CampoJanela::Hora:
        if (c.indice >= 0)
            v.txbox[c.indice] = NormalizaHora(texto).value_or(QStringLiteral("00:00"));
        else
            v.datas[c.controle] = NormalizaHora(texto).value_or(QStringLiteral("00:00"));
        return;
    case CampoJanela::Data:
        v.datas[c.controle] = texto;
        return;
    case CampoJanela::EdTexto: {
        const Limite lim = f.limite(c.spin).value_or(FaixaDesenho(c.spin).value_or(Limite{0, 65535}));
        const qint32 bruto = qint32(std::clamp<qint64>(texto.trimmed().toLongLong(), lim.min, lim.max));
        v.updn[c.indice] = bruto;
        v.edbox[c.indice] = QString::number(bruto);
        return;
    }
    case CampoJanela::Texto: {
        const Limite lim = f.limite(c.spin).value_or(FaixaDesenho(c.spin).value_or(Limite{0, 65535}));
        const qint32 bruto = ValorDoTexto(c.indice, texto, Faixa{lim.min, lim.max, lim.passo});
        ConfirmaSpin(c, bruto, v);
        return;
    }
    default:
        return;
    }
}

void ConfirmaSpin(const CampoJanela& c, qint32 bruto, ValoresForma& v)
{
    if (c.tipo == CampoJanela::EdTexto) {
        v.updn[c.indice] = bruto;
        v.edbox[c.indice] = QString::number(bruto);
        return;
    }
    if (c.tipo != CampoJanela::Texto)
        return;
    v.upd1[SpinDoTexto(c.indice)] = bruto;
    v.txbox[c.indice] = TextoDoValor(c.indice, bruto);
}

}  // namespace Programacao
