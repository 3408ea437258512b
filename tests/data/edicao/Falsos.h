/*
 * Stands in for the main window and for a data window, so that the record actions run with no one
 * at the screen. The actions reach the fake main window through JanelaPrincipal, where its
 * constructor installs it, and find the data window through janelaAtiva. What they show, ask or
 * switch is kept in plain fields that a test reads afterwards, and answers are queued beforehand.
 * The data window in turn gives them its record source and edit boxes, and passes each Executar
 * code to a hook if the test set one.
 */
#pragma once
// A recording main window and a small registry window for the framework's tests.
#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/ContratoFormFilho.h"
#include "data/edicao/FonteRegistros.h"
#include "data/edicao/JanelaPrincipal.h"

#include <QLineEdit>
#include <QMap>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <deque>
#include <functional>

struct MensagemVista {
    QString texto;
    QString titulo;
    int icone;
};

class PrincipalFalsa : public JanelaPrincipal {
public:
    PrincipalFalsa() { JanelaPrincipal::instala(this); }
    ~PrincipalFalsa() override { JanelaPrincipal::instala(nullptr); }

    ContratoFormFilho* ativa = nullptr;
    EstadoBotoes estado;
    std::deque<bool> respostas;  // Yes/No answers, Yes when empty
    QList<MensagemVista> mensagens;
    QMap<QString, QString> registro;
    int esperas = 0;
    int posTotal = -1, posAtual = -1;
    bool barra = true;
    bool impressora = true;
    int menusDesligados = 0, menusLigados = 0;
    int carregadas = 2;
    bool fechou = false;

    ContratoFormFilho* janelaAtiva() override { return ativa; }
    ContratoFormFilho* comoFormulario() override { return nullptr; }
    int janelasCarregadas() const override { return carregadas; }
    void fechaJanelaAtiva() override { fechou = true; }
    void aplicaBotoes(const EstadoBotoes& e) override { estado = e; }
    EstadoBotoes botoes() const override { return estado; }
    // Changes just the save flag; the rest of the state stays as the last aplicaBotoes left it.
    void habilitaGravar(bool sim) override { estado.gravar = sim; }
    void mostraPosicao(std::optional<int> total, int posicao) override
    {
        posTotal = total.value_or(-1);
        posAtual = posicao;
    }
    bool barraVisivel() const override { return barra; }
    void focoGravar() override {}
    void focoIncluir() override {}
    bool impressoraOk() const override { return impressora; }
    void habilitaPrincipal(bool) override {}
    void DesabilitaMenus() override { ++menusDesligados; }
    void HabilitaMenus() override { ++menusLigados; }
    void mensagem(const QString& t, const QString& ti, int i) override { mensagens.append({t, ti, i}); }
    // The question joins the same list as plain messages, so a test that counts messages counts
    // questions too. Queued answers are used from the front: with {false}, the first question gets
    // No and the later ones Yes.
    bool perguntaSimNao(const QString& t, const QString& ti, bool) override
    {
        mensagens.append({t, ti, Icone::Pergunta});
        if (respostas.empty())
            return true;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    // Gives the number back as text, 164 as res164, so a test can tell which text was shown
    // without the real wording.
    QString texto(int n) const override { return QStringLiteral("res%1").arg(n); }
    QString nomeArquivoSalvar(const QString&, const QString&) override { return arquivoSalvar; }
    QString arquivoSalvar;
    // Counts the wait without sleeping.
    void espera(int) override { ++esperas; }
    QString leRegistro(const QString& s, const QString& k, const QString& p) const override
    {
        return registro.value(s + QLatin1Char('/') + k, p);
    }
    void gravaRegistro(const QString& s, const QString& k, const QString& v) override
    {
        registro[s + QLatin1Char('/') + k] = v;
    }
};

// A registry window with two bound fields, a grid and hooks for its Executar steps.
class JanelaTeste : public QWidget, public ContratoFormFilho {
public:
    // Its edit boxes, one for each column named.
    explicit JanelaTeste(FonteRegistros* r, const QStringList& colunas = {QStringLiteral("CODIGO"), QStringLiteral("NOME")})
        : r_(r)
    {
        setObjectName(QStringLiteral("frmTeste"));
        vgTipo = TipoJanela::Cadastro;
        vgCaracteristica = 1;
        vgTitulo = QStringLiteral("Clientes");
        vgUltimoTabIndex = 1;
        auto* l = new QVBoxLayout(this);
        painel_ = new QWidget(this);
        painel_->setObjectName(QStringLiteral("Painel"));
        auto* pl = new QVBoxLayout(painel_);
        for (const QString& campo : colunas) {
            auto* e = new QLineEdit(painel_);
            e->setObjectName(QStringLiteral("EdBox%1").arg(campos_.size()));
            // Ties the box to its column; with the default columns, EdBox0 carries CODIGO and
            // EdBox1 NOME.
            e->setProperty("campo", campo);
            e->setProperty("tabIndex", static_cast<int>(campos_.size()));
            pl->addWidget(e);
            campos_.append(e);
        }
        grade_ = new QTableView(this);
        grade_->setObjectName(QStringLiteral("grid"));
        l->addWidget(painel_);
        l->addWidget(grade_);
    }

    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return objectName(); }
    FonteRegistros* rData() override { return r_; }
    QAbstractItemView* grid() override { return grade_; }
    QWidget* Painel() override { return painel_; }
    QList<QWidget*> EdBox() override
    {
        QList<QWidget*> l;
        for (auto* e : campos_)
            l.append(e);
        return l;
    }
    QString Executar(int codigo) override
    {
        // Logged before the lookup, so codes with no hook show up in chamadas as well. Those
        // return an empty text, the same answer a hook gives when it succeeds.
        chamadas.append(codigo);
        auto it = passos.find(codigo);
        return it == passos.end() ? QString() : it->second();
    }

    QLineEdit* campo(int i) { return campos_.at(i); }
    std::map<int, std::function<QString()>> passos;
    QList<int> chamadas;

private:
    // Not owned: the source must outlive the window. The widgets below belong to the window
    // through their Qt parents.
    FonteRegistros* r_;
    QWidget* painel_;
    QTableView* grade_;
    QList<QLineEdit*> campos_;
};
