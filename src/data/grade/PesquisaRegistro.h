#pragma once
// Finding a record of a data window: a field of its grid, an operator and a value typed by
// the user become a typed predicate over the window's recordset (never a criterion text),
// and the search steps to the first, last, next or previous match.
#include "data/edicao/GradeDados.h"

#include <QString>
#include <QStringList>
#include <optional>

enum class BotaoPesquisa { Primeiro = 0, Ultimo = 1, Proximo = 2, Anterior = 3 };

// The operator entries for a field; "LIKE (contém)" only for variable-length texts.
QStringList OperadoresDoCampo(TipoCampo tipo);
// The longest value the value box takes for a field (0: no limit).
int TamanhoMaximoValor(TipoCampo tipo, int tamanho);

struct CriterioPesquisa {
    QString campo;
    int operador = 0;  // index of the operator entry
    Recordset::Operador comparacao = Recordset::Operador::Igual;
    QVariant valor;      // typed; Null for a blank date
    bool textoFixo = false;  // fixed-length text: trailing blanks do not count
    Recordset::Predicado predicado() const;
};

// The criterion for a value typed by the user: numbers read with "," or "." as the
// decimal point (blank is 0), blank dates are Null. nullopt when the value cannot be read
// as the field's kind (a date that is no date).
std::optional<CriterioPesquisa> MontaCriterio(const QString& campo, TipoCampo tipo, int operador,
                                              const QString& valor);

// Runs one search button on the recordset. True when a record was found and is current;
// otherwise the recordset is back on the row it was on (nothing moves when it is empty).
bool Pesquisa(Recordset& rs, const CriterioPesquisa& criterio, BotaoPesquisa botao);

// The remembered search of a window: "FF" field index, "O" operator index, the value.
struct PesquisaGravada {
    int campo = 0;
    int operador = 0;
    QString valor;
};
PesquisaGravada InterpretaPesquisaGravada(const QString& texto);
QString TextoPesquisaGravada(int campo, int operador, const QString& valor);
// Settings place of a window's remembered search.
QString SecaoPesquisa();
QString ChavePesquisa(const QString& nomeJanela);
