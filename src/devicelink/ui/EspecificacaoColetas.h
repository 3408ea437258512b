#pragma once
// The assignment of a portable meter's batches to clients, without widgets: one row per
// batch (start, end, client code, client name, place), the client chosen through the
// record-selection dialog (or created on the way), the place asked and checked, and the
// check before OK. The window frmEspCol only shows these arrays.
#include "CadastroBanco.h"
#include "ColetaPortatil.h"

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

    // The batches to assign, as the collection separated them (their clients and places
    // as proposed).
    void defineLotes(const QList<Lote>& lotes);
    // The batches with the clients and places assigned.
    QList<Lote> lotes() const;

    // Arrays indexed from 0 (batch 1 is index 0): starts, ends, client codes ("***"
    // discarded), client names, places.
    const QList<QDateTime>& vgCol1() const { return m_vgCol1; }
    const QList<QDateTime>& vgCol2() const { return m_vgCol2; }
    const QStringList& vgCol3() const { return m_vgCol3; }
    const QStringList& vgCol4() const { return m_vgCol4; }
    const QStringList& vgCol5() const { return m_vgCol5; }
    // OK was accepted.
    bool bOk() const { return m_bOk; }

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
    void cancela() { m_bOk = false; }

    // Keys of the grid: a character above 'z' (code 122) is refused; Enter moves one row
    // down and one column left, each kept inside the grid.
    static bool TeclaAceita(const QString& texto);
    static QPair<int, int> DepoisDoEnter(int linha, int coluna, int linhas);

private:
    // nullopt: no such client, or the read failed (reported under local when one is given,
    // Retry reading again).
    std::optional<QString> nomeCliente(const QString& codigo, const QString& local = {});
    Servicos m_s;
    QString m_ultimoLocal;
    QList<Lote> m_lotes;
    QList<QDateTime> m_vgCol1, m_vgCol2;
    QStringList m_vgCol3, m_vgCol4, m_vgCol5;
    bool m_bOk = false;
};

}  // namespace Coleta
