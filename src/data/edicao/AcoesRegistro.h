#pragma once
// The record actions of the toolbar and the Edit menu, on the main window's active
// data window.
class FonteRegistros;

void Incluir();
void Modificar();
void Excluir();
// True when a record (or a chart's picture) was saved.
bool Gravar(bool atualiza);
void Cancelar(bool descarta);
// 0 first, 1 previous, 2 next, 3 last.
void Navega(int codigo);
// Record count and position on the toolbar; the active window's rData when none given.
void AtualizaPosicao(FonteRegistros* registros = nullptr);
void RecuaRegistro(FonteRegistros& registros);
