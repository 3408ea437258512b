#pragma once
// What the archive's files share (Arquivamento.cpp: the selections, the counting and the
// cabinet's steps; ArquivamentoCopia.cpp: copying the rows into the SQLite copy;
// ArquivamentoExclusao.cpp: deleting the rows copied). Only they include it.

namespace modArquivo {

// Rows between two looks at the operator's cancel, in the copy and in the deletion.
constexpr int LinhasEntreCancelamentos = 500;

}  // namespace modArquivo
