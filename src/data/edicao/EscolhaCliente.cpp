/*
 * Opens the record-selection dialog through the window registry, passing its settings as a map of
 * named values and reading the answer back from the dialog's properties.
 */
#include "data/edicao/EscolhaCliente.h"

#include "data/edicao/RegistroJanelas.h"
#include "shell/Textos.h"

#include <QDialog>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <memory>

std::optional<QString> EscolheClientePorNome(QWidget* pai, const QString& atual, const QVariant& novoRegistro)
{
    const QVariantMap m{{QStringLiteral("TituloPesq"), TextoRes(152)},
                        {QStringLiteral("ProcRec"), novoRegistro},
                        {QStringLiteral("NomeTabela"), QStringLiteral("CLIENTES")},
                        {QStringLiteral("Ordenacao"), QStringLiteral("NOME")},
                        {QStringLiteral("ValorSelecionado"), atual},
                        {QStringLiteral("Nenhum"), true},
                        {QStringLiteral("Todos"), false},
                        {QStringLiteral("Titulos"), QStringList{TextoRes(1180), TextoRes(1185)}},
                        {QStringLiteral("Campos"), QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")}}};
    // The unique_ptr destroys the window on every return path, although it also has a parent.
    std::unique_ptr<QWidget> janela(RegistroJanelas::cria(QStringLiteral("frmSelReg2"), pai, m));
    auto* d = qobject_cast<QDialog*>(janela.get());
    // Covers both a null result and a window that is not a dialog.
    if (!d)
        return std::nullopt;
    d->exec();
    // Tested before the code is read, since an empty code is a valid answer meaning "none".
    if (!d->property("Selecionou").toBool())
        return std::nullopt;
    return d->property("RegistroSelecionado").toString();
}
