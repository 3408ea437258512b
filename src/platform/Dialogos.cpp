#include "Dialogos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <atomic>

namespace {
Dialogos* g_dialogosInstalado = nullptr;
std::atomic<bool> g_encerrando{false};
// The boxes on screen now (a box can open over another from a handler that runs
// meanwhile), each with the code of the button that stops it, so an ending closes them.
struct CaixaAberta {
    QPointer<QDialog> caixa;
    int codigoParada = 0;
};
QList<CaixaAberta>& caixasAbertas()
{
    static QList<CaixaAberta> l;
    return l;
}

// Runs one box modally, known as open while it runs.
int ExecutaCaixa(QDialog& caixa, int codigoParada)
{
    caixasAbertas().append({&caixa, codigoParada});
    const int escolhido = caixa.exec();
    auto& l = caixasAbertas();
    for (qsizetype i = l.size() - 1; i >= 0; --i)
        if (l.at(i).caixa == &caixa || !l.at(i).caixa)
            l.removeAt(i);
    return escolhido;
}
}  // namespace

Dialogos::~Dialogos()
{
    if (g_dialogosInstalado == this) g_dialogosInstalado = nullptr;
}

Dialogos& Dialogos::atual()
{
    static DialogosTela tela;
    return g_dialogosInstalado ? *g_dialogosInstalado : tela;
}

void Dialogos::instala(Dialogos* d) { g_dialogosInstalado = d; }

void Dialogos::pedeEncerramento()
{
    g_encerrando = true;
    // The innermost first: each returns its stop answer to the code that asked.
    const QList<CaixaAberta> abertas = caixasAbertas();
    for (auto it = abertas.crbegin(); it != abertas.crend(); ++it)
        if (it->caixa) it->caixa->done(it->codigoParada);
}

bool Dialogos::encerramentoPedido() { return g_encerrando; }

Dialogos::Resposta Dialogos::respostaDeParada(const Mensagem& m)
{
    const auto botoes = botoesDe(m.botoes);
    if (m.aoEncerrar != Nenhuma && botoes.contains(m.aoEncerrar)) return m.aoEncerrar;
    for (Resposta r : {Cancelar, Abortar, Nao, Ok})
        if (botoes.contains(r)) return r;
    return botoes.first();
}

QString Dialogos::tituloOuAplicativo(const QString& t)
{
    if (!t.isEmpty()) return t;
    QString nome = QCoreApplication::applicationName();
    return nome.isEmpty() ? QStringLiteral("Quelmar") : nome;
}

QList<Dialogos::Resposta> Dialogos::botoesDe(Botoes b)
{
    switch (b) {
    case SoOk: return {Ok};
    case OkCancelar: return {Ok, Cancelar};
    case AbortarRepetirIgnorar: return {Abortar, Repetir, Ignorar};
    case SimNaoCancelar: return {Sim, Nao, Cancelar};
    case SimNao: return {Sim, Nao};
    case RepetirCancelar: return {Repetir, Cancelar};
    }
    return {Ok};
}

void Dialogos::informa(const QString& texto, const QString& titulo)
{
    mostra({texto, tituloOuAplicativo(titulo), SoOk, Informacao, Ok});
}

void Dialogos::avisa(const QString& texto, const QString& titulo)
{
    mostra({texto, tituloOuAplicativo(titulo), SoOk, Exclamacao, Ok});
}

void Dialogos::erro(const QString& texto, const QString& titulo)
{
    mostra({texto, tituloOuAplicativo(titulo), SoOk, Critico, Ok});
}

Dialogos::Resposta Dialogos::perguntaSimNao(const QString& texto, const QString& titulo, Resposta padrao,
                                 Resposta aoEncerrar)
{
    return mostra({texto, tituloOuAplicativo(titulo), SimNao, Pergunta, padrao, aoEncerrar});
}

Dialogos::Resposta Dialogos::perguntaSimNaoCancelar(const QString& texto, const QString& titulo, Resposta padrao,
                                 Resposta aoEncerrar)
{
    return mostra({texto, tituloOuAplicativo(titulo), SimNaoCancelar, Pergunta, padrao, aoEncerrar});
}

Dialogos::Resposta Dialogos::perguntaOkCancelar(const QString& texto, const QString& titulo, Resposta padrao,
                                 Resposta aoEncerrar)
{
    return mostra({texto, tituloOuAplicativo(titulo), OkCancelar, Pergunta, padrao, aoEncerrar});
}

Dialogos::Resposta Dialogos::abortarRepetirIgnorar(const QString& texto, const QString& titulo, Icone icone)
{
    return mostra({texto, tituloOuAplicativo(titulo), AbortarRepetirIgnorar, icone, Abortar});
}

Dialogos::Resposta Dialogos::pergunta(const QString& texto, Botoes botoes, Icone icone, const QString& titulo,
                                      Resposta padrao, Resposta aoEncerrar)
{
    return mostra({texto, tituloOuAplicativo(titulo), botoes, icone, padrao, aoEncerrar});
}

Dialogos::Resposta DialogosTela::mostra(const Mensagem& m)
{
    if (encerramentoPedido()) return respostaDeParada(m);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return Nenhuma;
    // Nobody can answer a modal box on a screen nobody sees: it would wait for ever.
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma == QLatin1String("offscreen") || plataforma == QLatin1String("minimal")) {
        qWarning().noquote() << "message box not shown:" << m.titulo << "-" << m.texto;
        return Nenhuma;
    }

    static const QList<std::pair<Resposta, QMessageBox::StandardButton>> mapa = {
        {Ok, QMessageBox::Ok},         {Cancelar, QMessageBox::Cancel}, {Abortar, QMessageBox::Abort},
        {Repetir, QMessageBox::Retry}, {Ignorar, QMessageBox::Ignore},  {Sim, QMessageBox::Yes},
        {Nao, QMessageBox::No},
    };
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    switch (m.icone) {
    case Critico: icone = QMessageBox::Critical; break;
    case Pergunta: icone = QMessageBox::Question; break;
    case Exclamacao: icone = QMessageBox::Warning; break;
    case Informacao: icone = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox caixa(icone, m.titulo, m.texto, QMessageBox::NoButton, QApplication::activeWindow());
    const auto botoes = botoesDe(m.botoes);
    const Resposta padrao = botoes.contains(m.padrao) ? m.padrao : botoes.first();
    for (auto r : botoes) {
        for (const auto& [resp, qb] : mapa) {
            if (resp != r) continue;
            caixa.addButton(qb);
            if (r == padrao) caixa.setDefaultButton(qb);
        }
    }
    int codigoParada = 0;
    for (const auto& [resp, qb] : mapa)
        if (resp == respostaDeParada(m)) codigoParada = qb;
    if (m.semPedido) {
        // Disabled buttons answer neither their keys (Enter, Escape, their letters) nor a
        // click; the box's own stop (the program ending) still closes it.
        for (QAbstractButton* b : caixa.buttons()) b->setEnabled(false);
        QTimer::singleShot(kEsperaSemPedidoMs, &caixa, [&caixa] {
            for (QAbstractButton* b : caixa.buttons()) b->setEnabled(true);
            if (QPushButton* d = caixa.defaultButton()) d->setFocus();
        });
    }
    const int escolhido = ExecutaCaixa(caixa, codigoParada);
    // However the box went (closed by the ending, hidden), an ending answers "stop".
    if (encerramentoPedido()) return respostaDeParada(m);
    for (const auto& [resp, qb] : mapa)
        if (qb == escolhido) return resp;
    return Nenhuma;
}

std::optional<QString> DialogosTela::pedeTexto(const QString& texto, const QString& titulo, const QString& padrao)
{
    if (encerramentoPedido()) return std::nullopt;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma == QLatin1String("offscreen") || plataforma == QLatin1String("minimal")) {
        qWarning().noquote() << "input box not shown:" << titulo << "-" << texto;
        return std::nullopt;
    }
    QInputDialog caixa(QApplication::activeWindow());
    caixa.setWindowTitle(tituloOuAplicativo(titulo));
    caixa.setLabelText(texto);
    caixa.setTextValue(padrao);
    const int escolhido = ExecutaCaixa(caixa, QDialog::Rejected);
    if (escolhido != QDialog::Accepted || encerramentoPedido()) return std::nullopt;
    return caixa.textValue();
}
