#include "TelaDados.h"

#include "ProgressoAdaptacao.h"
#include "TelaShell.h"
#include "frmAdapta.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

namespace {
// The progress window of the adaptation: the message line only, no Cancel.
class ProgressoJanela : public ProgressoAdaptacao
{
public:
    ProgressoJanela(QWidget* dono, const QString& mensagem) : janela_(dono)
    {
        janela_.defineAltura(810);
        janela_.setWindowFlag(Qt::Tool);
        janela_.SGauge->hide();
        janela_.Command1->setEnabled(false);
        janela_.defineMensagem(mensagem);
        janela_.show();
        janela_.repaint();
    }
    void defineMensagem(const QString& texto) override { janela_.defineMensagem(texto); }
    void traz() override { janela_.raise(); }

private:
    frmAdapta janela_;
};

std::unique_ptr<ProgressoAdaptacao> AbreJanelaProgresso(QWidget* dono, const QString& mensagem)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<ProgressoJanela>(dono, mensagem);
}
}  // namespace

void InstalaTelaDados()
{
    InstalaTelaShell();
    ProgressoAdaptacao::defineFabrica(&AbreJanelaProgresso);
}
