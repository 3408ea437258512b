// The program's boxes as a user meets them, on an X server: a key pressed as a box the
// user did not ask for appears (typed for the window under it) does not answer it; once
// the box has been on screen for its moment, keys and clicks answer it as any box's do.
#include "platform/Dialogos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// One thing the user does, this long after the box appeared: a key typed, or a click on
// a button (a key of Qt::Key_unknown and the button's answer).
struct Gesto {
    int aposMs;
    Qt::Key tecla;
    QMessageBox::StandardButton botao = QMessageBox::NoButton;
};

struct CasoCaixa {
    const char* nome;
    bool semPedido;
    QList<Gesto> gestos;
    Dialogos::Resposta esperada;
};

void PrintTo(const CasoCaixa& c, std::ostream* os) { *os << c.nome; }

class CaixaNaTela : public ::testing::TestWithParam<CasoCaixa> {};

TEST_P(CaixaNaTela, TeclasAntesDoMomentoNaoRespondem)
{
    const CasoCaixa& c = GetParam();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run-with-tray.sh)";
    DialogosTela tela;
    QElapsedTimer desde;
    QPointer<QMessageBox> caixa;
    qsizetype proximo = 0;
    qint64 respondidaEm = -1;
    QTimer usuario;
    usuario.setInterval(10);
    QObject::connect(&usuario, &QTimer::timeout, [&] {
        if (!caixa) {
            caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caixa || !caixa->isVisible())
                return;
            desde.start();
        }
        if (proximo >= c.gestos.size() || desde.elapsed() < c.gestos.at(proximo).aposMs)
            return;
        const Gesto g = c.gestos.at(proximo++);
        if (g.botao != QMessageBox::NoButton) {
            QAbstractButton* b = caixa->button(g.botao);
            ASSERT_TRUE(b);
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            QWidget* foco = QApplication::focusWidget();
            QTest::keyClick(foco && caixa->isAncestorOf(foco) ? foco : caixa.data(), g.tecla);
        }
    });
    usuario.start();
    // Bounded: a box nobody answers is closed after 10 s.
    QTimer::singleShot(10000, [&] {
        if (caixa)
            caixa->reject();
    });
    Dialogos::Mensagem m{QStringLiteral("Existe uma atualização. Baixar agora?"), QStringLiteral("Kestrom"),
                         Dialogos::SimNao, Dialogos::Pergunta};
    m.semPedido = c.semPedido;
    const Dialogos::Resposta r = tela.mostra(m);
    respondidaEm = desde.isValid() ? desde.elapsed() : -1;
    usuario.stop();
    EXPECT_EQ(r, c.esperada);
    EXPECT_EQ(proximo, c.gestos.size()) << "answered before the user's last gesture, at " << respondidaEm << " ms";
}

constexpr int kDepois = Dialogos::kEsperaSemPedidoMs + 300;

INSTANTIATE_TEST_SUITE_P(
    Dialogos, CaixaNaTela,
    ::testing::Values(
        // Asked for: the first key answers it.
        CasoCaixa{"pedida_enter_de_imediato", false, {{0, Qt::Key_Return}}, Dialogos::Sim},
        CasoCaixa{"pedida_escape_de_imediato", false, {{0, Qt::Key_Escape}}, Dialogos::Nao},
        // Not asked for: the keys typed as it appears, and a click then, go nowhere; the
        // user's answer after the moment counts.
        CasoCaixa{"sem_pedido_enter_de_imediato_e_nao_depois",
                  true,
                  {{0, Qt::Key_Return}, {200, Qt::Key_Enter}, {400, Qt::Key_S}, {kDepois, Qt::Key_unknown, QMessageBox::No}},
                  Dialogos::Nao},
        CasoCaixa{"sem_pedido_escape_e_clique_de_imediato_e_enter_depois",
                  true,
                  {{0, Qt::Key_Escape}, {100, Qt::Key_unknown, QMessageBox::No}, {kDepois, Qt::Key_Return}},
                  Dialogos::Sim},
        CasoCaixa{"sem_pedido_escape_depois", true, {{kDepois, Qt::Key_Escape}}, Dialogos::Nao}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
