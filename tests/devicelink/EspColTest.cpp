// The assignment of portable batches to clients on a real embedded database: the client
// picked or created (the registries' code rule), the place asked and checked, the check on
// OK, and the window closing itself when there is no batch.
#include "BancoTeste.h"
#include "DialogoTexto.h"
#include "Banco.h"
#include "Dialeto.h"
#include "EspecificacaoColetas.h"
#include "Textos.h"
#include "frmEspCol.h"
#include "frmSelReg2.h"
#include "GradeTabela.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <QSqlQuery>
#include <gtest/gtest.h>

void RegistraJanelasCadastro();

using namespace Coleta;

namespace {

// Batches of one day each from the 1st of May 2024, none assigned.
QList<Lote> Lotes(int n)
{
    QList<Lote> r;
    for (int i = 0; i < n; ++i) {
        Lote l;
        l.inicio = QDateTime(QDate(2024, 5, 1 + i), QTime(8, 0));
        l.fim = QDateTime(QDate(2024, 5, 1 + i), QTime(18, 0));
        r.append(l);
    }
    return r;
}

class EspCol : public TesteComBanco {
protected:
    // The selection dialog hands back `escolhas` in turn (a "+" asks for a new client);
    // the input boxes answer `respostas` in turn (empty when they run out: cancelled).
    std::unique_ptr<EspecificacaoColetas> logica(int lotes)
    {
        auto l = std::make_unique<EspecificacaoColetas>(EspecificacaoColetas::Servicos{
            [] { return modData::vgConexao(); },
            [this](const QString&) -> std::optional<QString> {
                if (escolhas.isEmpty())
                    return std::nullopt;
                const QString e = escolhas.dequeue();
                if (e == QLatin1String("+"))
                    return atual->NovoCliente();
                return e;
            },
            [this](const QString& prompt, const QString& titulo, const QString& padrao) {
                perguntas.append({prompt, titulo, padrao});
                return respostas.isEmpty() ? QString() : respostas.dequeue();
            }});
        atual = l.get();
        l->defineLotes(Lotes(lotes));
        return l;
    }
    void clientes(const QStringList& codigos)
    {
        for (const QString& c : codigos)
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES (?, ?)"),
                                   {c, QStringLiteral("Cliente ") + c}));
    }
    // The window as the program runs it (Especifica, modal over the batches): `corpo` acts
    // on it once it shows; it is closed afterwards if `corpo` left it open.
    std::optional<QList<Lote>> naJanela(int lotes, const std::function<void(frmEspCol&)>& corpo)
    {
        bool rodou = false;
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* w = qobject_cast<frmEspCol*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            vigia.stop();
            rodou = true;
            corpo(*w);
            if (w->isVisible())
                w->reject();
        });
        vigia.start();
        auto r = frmEspCol::Especifica(nullptr, Lotes(lotes));
        EXPECT_TRUE(rodou);
        return r;
    }
    QStringList textosMostrados() const
    {
        QStringList r;
        for (const auto& m : dialogos->mostradas())
            r.append(m.texto);
        return r;
    }
    struct Pergunta {
        QString prompt, titulo, padrao;
    };
    QQueue<QString> escolhas, respostas;
    QList<Pergunta> perguntas;
    EspecificacaoColetas* atual = nullptr;
};

// No batch: the window closes itself at once and nothing is assigned.
TEST_F(EspCol, SemLotes)
{
    auto l = logica(0);
    EXPECT_FALSE(l->ativa());
    EXPECT_FALSE(l->bOk());
    EXPECT_FALSE(frmEspCol::Especifica(nullptr, {}).has_value());
}

// "Nenhum" discards the batch without a place; OK accepts it.
TEST_F(EspCol, NenhumDescarta)
{
    auto l = logica(1);
    ASSERT_TRUE(l->ativa());
    escolhas.enqueue(QStringLiteral("***"));
    EXPECT_TRUE(l->escolheCliente(0));
    EXPECT_EQ(l->vgCol3()[0], QStringLiteral("***"));
    EXPECT_EQ(l->vgCol4()[0], TextoRes(3280));
    EXPECT_TRUE(l->vgCol5()[0].isEmpty());
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_TRUE(l->confirma());
    EXPECT_TRUE(l->bOk());
}

// The batches come back as they were given, each with the client and place assigned.
TEST_F(EspCol, LotesDevolvidosComAtribuicao)
{
    clientes({QStringLiteral("001")});
    QList<Lote> dados = Lotes(2);
    for (int i = 0; i < dados.size(); ++i) {
        dados[i].provisorio = QStringLiteral("B0%1").arg(i + 1);
        dados[i].ligacao = QStringLiteral("Y");
        dados[i].linhas = {2 * i, 2 * i + 1};
    }
    auto l = logica(0);
    l->defineLotes(dados);
    ASSERT_TRUE(l->ativa());
    escolhas << QStringLiteral("***") << QStringLiteral("001");
    respostas << QStringLiteral("Forno");
    EXPECT_TRUE(l->escolheCliente(0));
    EXPECT_TRUE(l->escolheCliente(1));
    ASSERT_TRUE(l->confirma());
    const QList<Lote> r = l->lotes();
    ASSERT_EQ(r.size(), 2);
    for (int i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].inicio, dados[i].inicio);
        EXPECT_EQ(r[i].fim, dados[i].fim);
        EXPECT_EQ(r[i].provisorio, dados[i].provisorio);
        EXPECT_EQ(r[i].ligacao, dados[i].ligacao);
        EXPECT_EQ(r[i].linhas, dados[i].linhas);
    }
    EXPECT_EQ(r[0].escolhido, QStringLiteral("***"));
    EXPECT_TRUE(r[0].local.isEmpty());
    EXPECT_EQ(r[1].escolhido, QStringLiteral("001"));
    EXPECT_EQ(r[1].local, QStringLiteral("Forno"));
}

// The place: 14 characters are taken, 15 refused, characters outside the allowed set
// refused, each refusal asking again; an empty answer assigns nothing.
TEST_F(EspCol, Local)
{
    clientes({QStringLiteral("001")});
    struct Caso {
        const char* nome;
        QStringList respostas;
        QList<int> mensagens;
        QString local;  // empty: not assigned
    };
    const Caso casos[] = {
        {"quatorze", {"Obra Centro 14"}, {}, "Obra Centro 14"},
        {"quinze_e_depois_valido", {"Obra Centro 15x", "Obra"}, {3290}, "Obra"},
        {"invalido_e_depois_valido", {"Loja#1", "Loja 1"}, {1372}, "Loja 1"},
        {"cancelado", {}, {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos->limpa();
        auto l = logica(1);
        ASSERT_TRUE(l->ativa());
        escolhas.enqueue(QStringLiteral("001"));
        for (const QString& r : c.respostas)
            respostas.enqueue(r);
        l->escolheCliente(0);
        QStringList esperadas;
        for (int t : c.mensagens)
            esperadas.append(TextoRes(t));
        EXPECT_EQ(textosMostrados(), esperadas);
        EXPECT_EQ(l->vgCol5()[0], c.local);
        EXPECT_EQ(l->vgCol3()[0], c.local.isEmpty() ? QString() : QStringLiteral("001"));
        EXPECT_EQ(l->vgCol4()[0], c.local.isEmpty() ? QString() : QStringLiteral("Cliente 001"));
        // OK refuses a batch without a client and place.
        dialogos->limpa();
        EXPECT_EQ(l->confirma(), !c.local.isEmpty());
        EXPECT_EQ(textosMostrados(), c.local.isEmpty() ? QStringList{TextoRes(111)} : QStringList{});
        respostas.clear();
    }
}

// The place entered for one batch is proposed for the next batch that has none.
TEST_F(EspCol, LocalAnteriorProposto)
{
    clientes({QStringLiteral("001")});
    auto l = logica(2);
    ASSERT_TRUE(l->ativa());
    escolhas << QStringLiteral("001") << QStringLiteral("001");
    respostas << QStringLiteral("Galpao") << QStringLiteral("Galpao");
    l->escolheCliente(0);
    l->escolheCliente(1);
    ASSERT_EQ(perguntas.size(), 2);
    EXPECT_EQ(perguntas[0].padrao, QString());
    EXPECT_EQ(perguntas[1].padrao, QStringLiteral("Galpao"));
    EXPECT_EQ(perguntas[1].prompt, TextoRes(1371));
    EXPECT_EQ(perguntas[1].titulo, TextoRes(3285));
}

// A client made on the way: the name up to 53 characters, the code after the highest
// numeric one (codes that are not numbers skipped), never past 999.
TEST_F(EspCol, NovoCliente)
{
    struct Caso {
        const char* nome;
        QStringList existentes;
        QStringList nomes;
        QList<int> mensagens;
        QString resultado;
    };
    QStringList ate017;
    for (int i = 1; i <= 17; ++i)
        ate017.append(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    const QString n53(53, QLatin1Char('N'));
    const QString n54(54, QLatin1Char('N'));
    const Caso casos[] = {
        {"depois_de_017", ate017, {"Mercado"}, {}, "018)"},
        {"ao_lado_de_codigo_nao_numerico", ate017 + QStringList{"ABC"}, {"Mercado"}, {}, "018)"},
        {"nome_de_53", {}, {n53}, {}, "001)"},
        {"nome_de_54_recusado", {}, {n54, "Curto"}, {3315}, "001)"},
        {"desistiu", {}, {}, {}, ""},
        {"999_recusado", {"999"}, {"Mercado"}, {3162}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM CLIENTES"));
        clientes(c.existentes);
        dialogos->limpa();
        auto l = logica(1);
        for (const QString& n : c.nomes)
            respostas.enqueue(n);
        EXPECT_EQ(l->NovoCliente(), c.resultado);
        QStringList esperadas;
        for (int t : c.mensagens)
            esperadas.append(TextoRes(t));
        EXPECT_EQ(textosMostrados(), esperadas);
        if (!c.resultado.isEmpty()) {
            QSqlQuery q(modData::vgConexao());
            q.prepare(QStringLiteral("SELECT NOME FROM CLIENTES WHERE CODIGO=?"));
            q.addBindValue(c.resultado.left(3));
            ASSERT_TRUE(q.exec() && q.next());
            EXPECT_EQ(q.value(0).toString(), c.nomes.last());
        }
        ASSERT_FALSE(perguntas.isEmpty());
        EXPECT_EQ(perguntas.first().prompt, TextoRes(3305));
        EXPECT_EQ(perguntas.first().titulo, TextoRes(3310));
        perguntas.clear();
        respostas.clear();
    }
}

// A client created from the selection dialog is taken for the batch with its place.
TEST_F(EspCol, ClienteCriadoNoCaminho)
{
    auto l = logica(1);
    ASSERT_TRUE(l->ativa());
    escolhas.enqueue(QStringLiteral("+"));
    respostas << QStringLiteral("Padaria Sol") << QStringLiteral("Forno");
    EXPECT_TRUE(l->escolheCliente(0));
    EXPECT_EQ(l->vgCol3()[0], QStringLiteral("001"));
    EXPECT_EQ(l->vgCol4()[0], QStringLiteral("Padaria Sol"));
    EXPECT_EQ(l->vgCol5()[0], QStringLiteral("Forno"));
    EXPECT_TRUE(l->confirma());
}

// The grid's keys over three batches: a character above 'z' is refused whether it would
// open the client cell or is typed into it; Enter moves one row down and one column left
// (kept inside the grid), commits the client being typed, and does not press OK.
TEST_F(EspCol, TeclasDaGrade)
{
    RegistraJanelasCadastro();
    clientes({QStringLiteral("010"), QStringLiteral("012"), QStringLiteral("020")});
    const auto r = naJanela(3, [&](frmEspCol& w) {
        QTableWidget* g = w.grid();
        const auto editor = [&] { return g->viewport()->findChild<QLineEdit*>(); };

        // Typing into the client cell of the first batch.
        g->setCurrentCell(0, 3);
        g->setFocus();
        QKeyEvent acento(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"));
        QApplication::sendEvent(g, &acento);  // refused: no editor opened
        EXPECT_EQ(editor(), nullptr);
        QTest::keyClick(g, '0');
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), QStringLiteral("1{2|~"));
        EXPECT_EQ(editor()->text(), QStringLiteral("012"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QTest::qWait(0);
        EXPECT_EQ(g->item(0, 3)->text(), QStringLiteral("012"));
        EXPECT_EQ(g->currentRow(), 1);
        EXPECT_EQ(g->currentColumn(), 2);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(dialogos->mostradas().isEmpty());
        // the batch took the code typed: the client button's selection dialog comes up on it
        QString procurado;
        QTimer olha;
        olha.setInterval(20);
        QObject::connect(&olha, &QTimer::timeout, [&] {
            auto* d = qobject_cast<frmSelReg2*>(QApplication::activeModalWidget());
            if (!d || !procurado.isNull())
                return;
            const QModelIndex atual = d->Grid()->currentIndex();
            procurado = atual.isValid() ? atual.siblingAtColumn(0).data().toString() : QStringLiteral("(none)");
            QTimer::singleShot(0, d->botCancelar, &QPushButton::click);
        });
        olha.start();
        w.grid_ButtonClick(0);
        olha.stop();
        EXPECT_EQ(procurado, QStringLiteral("012"));

        struct Caso {
            int linha, coluna;
            int linhaDepois, colunaDepois;
        };
        const Caso casos[] = {{0, 3, 1, 2}, {1, 0, 2, 0}, {2, 3, 2, 2}, {2, 0, 2, 0}};
        for (const Caso& k : casos) {
            SCOPED_TRACE(testing::Message() << k.linha << "," << k.coluna);
            g->setCurrentCell(k.linha, k.coluna);
            QTest::keyClick(g, Qt::Key_Enter);
            EXPECT_EQ(g->currentRow(), k.linhaDepois);
            EXPECT_EQ(g->currentColumn(), k.colunaDepois);
            EXPECT_TRUE(w.isVisible());
        }
        w.botCancelar()->click();
    });
    EXPECT_FALSE(r.has_value());
}

// The client button opens the registries' record-selection dialog by name, over this
// window: a listed client is taken, Cancel takes none, and its new-record button creates
// the client with this window's question and code rule. The button is pressed with the
// mouse at the right of the client cell, or by a double click on a cell, which opens no
// editor.
TEST_F(EspCol, SelecaoDoCadastro)
{
    enum class Como { Chamada, BotaoDaCelula, DuploClique };
    struct Caso {
        const char* nome;
        std::function<void(frmSelReg2&)> acao;
        QString cliente;  // the batch's client afterwards
        QString pergunta; // the first question asked (empty: none)
        Como como = Como::Chamada;
    };
    const Caso casos[] = {
        {"listado", [](frmSelReg2& d) { d.botSelecionar->click(); }, "042", TextoRes(1371)},
        {"cancelado", [](frmSelReg2& d) { d.botCancelar->click(); }, "", ""},
        {"novo", [](frmSelReg2& d) { d.botNovoReg->click(); }, "043", TextoRes(3305)},
        {"listado pelo botao da celula", [](frmSelReg2& d) { d.botSelecionar->click(); }, "042", TextoRes(1371),
         Como::BotaoDaCelula},
        {"listado por duplo clique", [](frmSelReg2& d) { d.botSelecionar->click(); }, "042", TextoRes(1371),
         Como::DuploClique},
    };
    RegistraJanelasCadastro();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM CLIENTES"));
        clientes({QStringLiteral("042")});
        // the program's input boxes: the new client's name where it is asked, then the place
        RespondeDialogos caixas(c.pergunta == TextoRes(3305)
                                    ? QList<std::optional<QString>>{QStringLiteral("Padaria Sol"), QStringLiteral("Forno")}
                                    : QList<std::optional<QString>>{QStringLiteral("Forno")});
        bool visto = false, novoVisivel = false;
        QWidget* pai = nullptr;
        frmEspCol* janela = nullptr;
        QString naGrade;
        const auto r = naJanela(1, [&](frmEspCol& w) {
            janela = &w;
            QTimer vigia;
            vigia.setInterval(20);
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                auto* d = qobject_cast<frmSelReg2*>(QApplication::activeModalWidget());
                if (!d || visto)
                    return;
                visto = true;
                pai = d->parentWidget();
                novoVisivel = d->botNovoReg->isVisible();
                c.acao(*d);
                // A button that did nothing must not leave the test waiting on the dialog.
                QTimer::singleShot(2000, d, [d] { d->reject(); });
            });
            vigia.start();
            QTableWidget* g = w.grid();
            const QRect celula = g->visualItemRect(g->item(0, 3));
            switch (c.como) {
            case Como::Chamada:
                w.grid_ButtonClick(0);
                break;
            case Como::BotaoDaCelula:
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                                  QPoint(celula.right() - celula.height() / 2, celula.center().y()));
                break;
            case Como::DuploClique: {
                // as the mouse gives it: a click, then the second press as a double click
                const QPoint texto(celula.left() + 3, celula.center().y());
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, texto);
                QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, texto);
                QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, texto);
                break;
            }
            }
            vigia.stop();
            EXPECT_EQ(g->viewport()->findChild<QLineEdit*>(), nullptr);
            naGrade = w.grid()->item(0, 3)->text();
            // a client taken (with its place) lets OK through
            if (!c.cliente.isEmpty())
                w.botOk()->click();
        });
        ASSERT_TRUE(visto);
        EXPECT_EQ(pai, janela);
        EXPECT_TRUE(novoVisivel);
        EXPECT_EQ(naGrade, c.cliente);
        if (c.cliente.isEmpty()) {
            EXPECT_FALSE(r.has_value());
        } else {
            ASSERT_TRUE(r.has_value());
            ASSERT_EQ(r->size(), 1);
            EXPECT_EQ(r->at(0).escolhido, c.cliente);
            EXPECT_EQ(r->at(0).local, QStringLiteral("Forno"));
        }
        EXPECT_EQ(caixas.caixas.value(0).pergunta, c.pergunta);
    }
}

}  // namespace
