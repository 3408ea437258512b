#include "Dialogos.h"
#include "Bip.h"
#include "DialogosPadrao.h"
#include "Tela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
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

// The program must end: the innermost box first, each returns its stop answer to the
// code that asked.
void FechaCaixasAbertas()
{
    const QList<CaixaAberta> abertas = caixasAbertas();
    for (auto it = abertas.crbegin(); it != abertas.crend(); ++it)
        if (it->caixa) it->caixa->done(it->codigoParada);
}

void BipTela()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}
}  // namespace

void InstalaTelaPlataforma()
{
    static DialogosTela tela;
    DialogosPadrao::define(&tela, &FechaCaixasAbertas);
    DefineBip(&BipTela);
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
