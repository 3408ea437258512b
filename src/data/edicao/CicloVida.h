#pragma once
// Life-cycle routines each data window calls from its own events.
class ContratoFormFilho;
class QWidget;

// tipo -1 takes the window's own vgTipo.
void InicializaForm(ContratoFormFilho& janela, bool emBrowse, int tipo = -1);
void AjustaTamanhoForm(ContratoFormFilho& janela, bool emBrowse, int tipo = -1);
void AtivaForm(ContratoFormFilho& janela);
void FechaForm(ContratoFormFilho& janela);
void DescartaAlteracoes(ContratoFormFilho& janela, int motivo);
void HabilitaCampos(ContratoFormFilho& janela, bool habilita);
// Shows the current row of rData in the bound edit fields (after a move or reopen).
void LigaCampos(ContratoFormFilho& janela);
// Enter moves on like Tab or to Save; Esc cancels or closes. The key code becomes 0
// when the key was consumed.
void TeclaEnterEsc(int& tecla, QWidget* controle);
