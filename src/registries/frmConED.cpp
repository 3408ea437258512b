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
    const QList<ColunaGrade> titulos = ColunasED(d.achou ? d.descricoesED : QStringList(), false);
    GradeTabela* g = grade();
    for (const ColunaGrade& t : titulos)
        for (int i = 0; i < g->ContaColunas(); ++i)
            if (t.campo.compare(g->Coluna(i).campo, Qt::CaseInsensitive) == 0
                && t.campo.compare(QStringLiteral("DATA"), Qt::CaseInsensitive) != 0)
                g->DefineTitulo(i, t.titulo);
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
