#include "frmConED.h"

#include "ColunasConsulta.h"
#include "data/Vazao.h"
#include "data/frmAdapta.h"
#include "shell/Textos.h"

#include <QLabel>

frmConED::frmConED(QWidget* pai)
    : JanelaConsulta({QStringLiteral("frmConED"), 95, &TabelaMovED(), 8255, false, 330}, pai)
{
}

QList<ColunaGrade> frmConED::colunasProjetadas() const { return ColunasED(); }

void frmConED::equipamentoLido(const DadosEquip& d)
{
    // The flow and volume headings take the chosen equipment's input names.
    AjustaTitulosED(*grade(), d.achou ? d.descricoesED : QStringList());
}

void frmConED::antesDaConsulta()
{
    // The readings still lacking flows get them before they are listed.
    frmAdapta progresso(this);
    progresso.Label2->hide();
    progresso.defineMensagem(TextoRes(3131));
    progresso.defineAltura(880);
    progresso.show();
    progresso.repaint();
    if (PrecisaCalcVazao(codEquip()))
        ProcessaVazao(codEquip(), false);
    progresso.close();
}
