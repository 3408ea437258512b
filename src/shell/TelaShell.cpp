/*
 * Sends text to the desktop clipboard through a function registered after the platform's services
 * are installed; without a QGuiApplication it copies nothing.
 */
#include "TelaShell.h"

#include "AreaTransferencia.h"
#include "Tela.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
void CopiaNaAreaDoDesktop(const QString& texto)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QClipboard* cb = app->clipboard()) {
            cb->clear();
            cb->setText(texto);
        }
    }
}
}  // namespace

void InstalaTelaShell()
{
    InstalaTelaPlataforma();
    DefineAreaTransferencia(&CopiaNaAreaDoDesktop);
}
