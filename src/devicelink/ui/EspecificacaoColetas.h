#pragma once
// The assignment of a portable meter's batches to clients, without widgets: one row per
// batch (start, end, client code, client name, place), the client chosen through the
// record-selection dialog (or created on the way), the place asked and checked, and the
// check before OK. The window frmEspCol only shows these arrays.
#include "CadastroBanco.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Dialogos;

namespace Coleta {

class EspecificacaoColetas {
public:
    struct Servicos {
        std::function<QSqlDatabase()> db;
        // The record-selection dialog on the clients, with the batch's code selected: the
        // text it hands back (a code, "***" for none, or "018)" for a client made by
        // novoCliente), nullopt when nothing was chosen.
        std::function<std::optional<QString>(const QString& atual)> selecionaCliente;
        Cadastro::PedeTexto pede;  // input box: prompt, title, proposed answer
    };

    explicit EspecificacaoColetas(Servicos s);

    // Arrays indexed from 0 (batch 1 is index 0): starts, ends, client codes ("***"
    // discarded), client names, places.
    QList<QDateTime> vgCol1, vgCol2;
    QStringList vgCol3, vgCol4, vgCol5;
    bool bOk = false;

    // First activation: false when there is no batch (the window closes, bOk stays false).
    bool ativa();
    // The client button of a batch: false when nothing changed.
    bool escolheCliente(int lote);
    // A code typed into the client column.
    void digitaCliente(int lote, const QString& codigo);
    // Creates a client (the registries' rules: numeric code after the highest, never past
    // 999) and returns its code followed by ")", empty when none was made.
    QString NovoCliente();
    // OK: every batch has an existing client and a place, or is discarded. False (the
    // message shown) when not.
    bool confirma();
    void cancela() { bOk = false; }

    // Keys of the grid: a character above 'z' (code 122) is refused; Enter moves one row
    // down and one column left, each kept inside the grid.
    static bool TeclaAceita(const QString& texto);
    static QPair<int, int> DepoisDoEnter(int linha, int coluna, int linhas);

private:
    std::optional<QString> nomeCliente(const QString& codigo);
    Servicos m_s;
    QString m_ultimoLocal;
};

}  // namespace Coleta
