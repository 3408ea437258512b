#pragma once
// Text search, replace and validation. Comparisons by character code; positions from 1.
#include <QString>

// Set mode: position of the first character of texto found in busca (inicio unused);
// otherwise the first occurrence of busca at or after inicio. 0 when none.
int AchaCaractere(int inicio, const QString& texto, const QString& busca, bool conjunto = false);
int PosicaoFinal(const QString& texto, const QString& busca);
// Set mode: every character found in busca removed; otherwise busca removed until none is
// left (occurrences formed by a cut go too). An empty busca changes nothing.
QString RemoveTexto(const QString& texto, const QString& busca, bool conjunto = false);
// Set mode: a character found at position p of busca becomes character p of troca (kept
// when troca is shorter); otherwise each occurrence replaced, never searching the
// replacement. An empty busca changes nothing.
QString SubstituiTexto(const QString& texto, const QString& busca, const QString& troca, bool conjunto = false);
QString TrocaSeparadores(const QString& texto);
QString InverteTexto(const QString& texto);
bool NomeValido(const QString& texto);
bool ValidaCNPJ(const QString& texto);
// Folders taken out one by one as "..." until the path fits (or no folder is left).
// "\" and "/" both separate folders.
QString AbreviaCaminho(const QString& caminho, int maximo);
