#pragma once
// What the archive and restore wizards share: the first page's choice of the file's kind,
// that kind named in the title past the first page, the row of a path with its "..."
// button, and a run that Cancel (or an ending program) asks to stop at its next check.
#include "Arquivamento.h"
#include "CopiaBanco.h"

#include <QList>
#include <QPair>
#include <QWizard>

#include <atomic>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWizardPage;

// The row of a path with its "..." button. A path the wizard puts in the box (the one
// chosen with the button, a remembered one) shows with the folders before its last part
// turned into "..." until it fits in largura characters, and the wizard keeps the whole
// path; a path the operator types is taken as typed.
class LinhaCaminho
{
public:
    // The row, its box named nome, on the page.
    void cria(QWizardPage* p, const QString& nome, int largura);
    void mostra(const QString& caminho);
    QString caminho() const;

    QLineEdit* caixa = nullptr;
    QPushButton* procura = nullptr;

private:
    int largura_ = 0;
    QString caminho_, mostrado_;
};

class AssistenteArquivo : public QWizard
{
    Q_OBJECT
public:
    ~AssistenteArquivo() override;

    modArquivo::TipoArquivo tipo() const;
    // The kind's name as the first page and the title give it ("Arquivo Morto").
    static QString NomeTipo(modArquivo::TipoArquivo t);
    // A file's size as the wizards show it: "N bytes" below 1200 bytes, else the
    // kilobytes with one decimal ("1,2 Kbytes").
    static QString TamanhoArquivo(qint64 bytes);
    // During a run Cancel only asks it to stop: the run ends at its next check. Past the
    // first page, with nothing running, it asks whether to leave the wizard.
    void reject() override;

protected:
    // titulo: the text number of the window's title; abandono: that of the question
    // whether to leave the wizard. The working copies a killed run left behind go before
    // a new run makes its own.
    AssistenteArquivo(const QString& nome, int titulo, int abandono, QWidget* parent);

    // The kinds as the radio buttons "opTipo0".."opTipo2" on the page, the backup chosen.
    // The kinds, in a frame titled with text `moldura`.
    void criaOpcoesTipo(QWizardPage* p, int moldura);
    // The title with the chosen kind, on every page after the first.
    void initializePage(int id) override;
    // Whether the run must stop (events handled first, so that Cancel reaches it).
    bool paraPedido();
    // Runs trabalho on a thread of its own while this window's events run, the wizard's
    // buttons but Cancel off; every tenth of a second the step andamento describes is shown
    // in rotulo and barra, and Cancel or an ending program sets parar (when podeParar).
    // trabalho must not touch the display or the main connection.
    void executaAoFundo(const std::function<void(const std::atomic<bool>& parar)>& trabalho, const modArquivo::Andamento& andamento,
                        QLabel* rotulo, QProgressBar* barra, bool podeParar = true);
    // Runs passo on the window's thread with the wizard's buttons but Cancel off, the
    // attachments it makes (the main connection's opening) made while the window's events
    // run: passo's own statements run on this thread as they come.
    void executaComEventos(const std::function<void()>& passo);

    // The wizard's buttons but Cancel off while one lives, each put back as it was.
    class BotoesParados
    {
    public:
        explicit BotoesParados(QWizard& w);
        ~BotoesParados();
        BotoesParados(const BotoesParados&) = delete;
        BotoesParados& operator=(const BotoesParados&) = delete;

    private:
        QList<QPair<QAbstractButton*, bool>> botoes_;
    };

    QButtonGroup* opTipo_ = nullptr;
    bool ocupado_ = false;
    bool cancelar_ = false;

private:
    int titulo_;
    int abandono_;
};
