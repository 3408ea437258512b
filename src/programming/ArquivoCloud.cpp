/*
 * Reads cloud connection settings from a text file and copies them into a form's values.
 * AplicaArquivoCloud() runs the steps in order: decode and parse the text, compare the serial with
 * the selected one, check that no field is missing, ask the user, and only then write to the form.
 * A refusal at any step returns false with v untouched.
 */
#include "ArquivoCloud.h"

#include "Conversoes.h"
#include "Dialogos.h"
#include "Textos.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace Programacao {

namespace {
const QString kPrefixoSerie = QStringLiteral("Configurações de Conexão / Serial: ");
const QString kPrefixoSsl = QStringLiteral("SSL: ");
}  // namespace

bool ConfigCloud::completa() const
{
    // serie is not in this list; AplicaArquivoCloud() compares it with the selected one instead.
    for (const QString* s : {&ssl, &usuario, &senha, &host, &id, &porta, &topicoPub, &topicoSub, &qos})
        if (s->isEmpty())
            return false;
    return true;
}

ConfigCloud LeConfigCloud(const QString& texto)
{
    // CR LF is tested first because it contains "\n": split on "\n" alone, a label would read
    // "Host:\r" and match nothing.
    const QString sep = texto.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                        : texto.contains(QLatin1Char('\n'))   ? QStringLiteral("\n")
                                                              : QStringLiteral("\r");
    ConfigCloud c;
    const QHash<QString, QString ConfigCloud::*> rotulos = {
        {QStringLiteral("Usuário:"), &ConfigCloud::usuario},  {QStringLiteral("Senha:"), &ConfigCloud::senha},
        {QStringLiteral("Host:"), &ConfigCloud::host},        {QStringLiteral("ID:"), &ConfigCloud::id},
        {QStringLiteral("Porta:"), &ConfigCloud::porta},      {QStringLiteral("Tópico Pub:"), &ConfigCloud::topicoPub},
        {QStringLiteral("Tópico Sub:"), &ConfigCloud::topicoSub}, {QStringLiteral("Qos:"), &ConfigCloud::qos},
    };
    // The field whose label was on the line just read: "Host:" sets it, and the next line becomes
    // host.
    QString ConfigCloud::*pendente = nullptr;
    for (const QString& linha : texto.split(sep)) {
        // The whole line must equal the label, so "Host: x" on one line is not taken as one.
        const auto r = rotulos.constFind(linha);
        if (r != rotulos.constEnd()) {
            pendente = *r;
            continue;
        }
        // These two carry their value on the same line. They are tested before pendente, so such a
        // line right after a label is not stored as that label's value.
        if (const int p = linha.indexOf(kPrefixoSerie); p >= 0)
            c.serie = linha.mid(p + kPrefixoSerie.size());
        else if (const int q = linha.indexOf(kPrefixoSsl); q >= 0)
            c.ssl = linha.mid(q + kPrefixoSsl.size());
        else if (pendente)
            c.*pendente = linha;
        // A label takes one line only: a blank line after it gives an empty value, and later lines
        // are ignored until the next label.
        pendente = nullptr;
    }
    return c;
}

QString TextoConfirmacaoCloud(const ConfigCloud& c)
{
    const QString tracos(40, QLatin1Char('-'));
    const QString nl = QStringLiteral("\r\n");
    // The password appears as one asterisk per character. SSL counts as on only for exactly "[X]",
    // the same test AplicaConfigCloud() makes.
    return TextoRes(21205) + QStringLiteral(" - ") + c.serie + QStringLiteral(":") + nl + tracos + nl +
           QStringLiteral("Usuário: ") + c.usuario + nl + QStringLiteral("Porta: ") + c.porta + nl +
           QStringLiteral("Senha: ") + QString(c.senha.size(), QLatin1Char('*')) + nl + QStringLiteral("SSL: ") +
           (c.ssl == QLatin1String("[X]") ? TextoRes(21207) : TextoRes(21208)) + nl + QStringLiteral("Host: ") +
           c.host + nl + QStringLiteral("QoS: ") + c.qos + nl + QStringLiteral("ID: ") + c.id + nl +
           QStringLiteral("Tópico Pub: ") + c.topicoPub + nl + QStringLiteral("Tópico Sub: ") + c.topicoSub + nl +
           tracos + nl + TextoRes(21206);
}

void AplicaConfigCloud(const ConfigCloud& c, ValoresForma& v)
{
    v.txbox[87] = c.usuario;
    v.txbox[97] = c.porta;
    // A spinner takes only a value within its range, and then rewrites its text.
    if (const qint32 porta = NumLng(c.porta); porta >= 0 && porta <= 65535) {
        v.upd1[97] = porta;
        v.txbox[97] = QString::number(porta);
    }
    v.txbox[kTxBoxSenha] = c.senha;
    v.checks[QStringLiteral("ckSSL")] = c.ssl == QLatin1String("[X]") ? 1 : 0;
    v.txbox[89] = c.host;
    v.txbox[98] = c.qos;
    // Outside 0..2 the text stays as read and upd1[98] keeps its earlier value.
    if (const qint32 qos = NumInt(c.qos); qos >= 0 && qos <= 2) {
        v.upd1[98] = qos;
        v.txbox[98] = QString::number(qos);
    }
    v.txbox[90] = c.id;
    v.txbox[95] = c.topicoPub;
    v.txbox[96] = c.topicoSub;
}

bool AplicaArquivoCloud(const QString& caminho, const QString& serieSel, ValoresForma& v, Dialogos& dlg)
{
    QString texto;
    QFile f(caminho);
    // A file that does not open leaves texto empty; it is refused below, since completa() needs
    // its fields filled.
    if (f.open(QIODevice::ReadOnly)) {
        auto dec = QStringDecoder(QStringDecoder::Utf8);
        texto = dec(f.readAll());
    }
    const QString nome = QFileInfo(caminho).fileName();
    const ConfigCloud c = LeConfigCloud(texto);
    const QString titulo = TextoRes(330);
    // Comes before the completeness check, so a file with another serial is reported as that even
    // when fields are missing too.
    if (c.serie != serieSel) {
        dlg.pergunta(c.serie.isEmpty() ? TextoRes(21203).arg(nome) : TextoRes(21202).arg(nome, c.serie),
                     Dialogos::SoOk, Dialogos::Exclamacao, titulo);
        return false;
    }
    if (!c.completa()) {
        dlg.pergunta(TextoRes(21204).arg(nome), Dialogos::SoOk, Dialogos::Exclamacao, titulo);
        return false;
    }
    // Only Sim goes on: Nao, the answer when the program is ending, and Nenhuma, when no box can
    // be shown, both leave the form as it was.
    if (dlg.pergunta(TextoConfirmacaoCloud(c), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(21205), Dialogos::Nenhuma,
                     Dialogos::Nao)
        != Dialogos::Sim)
        return false;
    AplicaConfigCloud(c, v);
    return true;
}

}  // namespace Programacao
