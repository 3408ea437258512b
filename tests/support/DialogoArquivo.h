#pragma once
// A file dialog the program opens, answered as the operator answers it: the folder and the
// name it offers are read, the dialog goes to a folder and the name is put in its box and
// confirmed with Enter.
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <utility>

struct RespostaArquivo {
    bool aberto = false;  // a file dialog came up
    QFileDialog::AcceptMode modo = QFileDialog::AcceptOpen;
    QString pastaOferecida;  // the folder it showed as it came up
    QString oferecido;       // the name in its box as it came up
    QString aviso;           // a warning of the dialog's own that had to be closed (a refused name)
    bool fechou = true;      // the dialog took the name and closed
};

// Does acao (the click that opens the dialog); the file dialog that comes up goes to pasta
// and gets nome in its name box, confirmed with Enter; an empty nome cancels it. A dialog that
// does not take the name is closed after a while so that the case goes on and fails.
template <typename Acao>
RespostaArquivo RespondeArquivo(const QString& pasta, const QString& nome, Acao&& acao)
{
    RespostaArquivo r;
    QPointer<QFileDialog> respondido;
    QElapsedTimer desde;
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* caixa = qobject_cast<QMessageBox*>(modal); caixa && respondido) {
            r.aviso = caixa->text();
            caixa->reject();
            return;
        }
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        if (!dlg)
            return;
        if (respondido == dlg) {
            if (desde.elapsed() > 10000) {
                r.fechou = false;
                dlg->reject();
            }
            return;
        }
        r.aberto = true;
        r.modo = dlg->acceptMode();
        r.pastaOferecida = dlg->directory().absolutePath();
        auto* texto = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (texto)
            r.oferecido = texto->text();
        if (!texto || nome.isEmpty()) {
            dlg->reject();
            return;
        }
        respondido = dlg;
        desde.start();
        // The operator types once the folder shows: a name typed while the dialog still
        // lists the folder it opened in is taken for that one's. A dialog that opened in
        // the folder already takes the name for it.
        if (QFileInfo(dlg->directory().absolutePath()) != QFileInfo(pasta)) {
            auto* modelo = dlg->findChild<QFileSystemModel*>();
            QSignalSpy listou(modelo, &QFileSystemModel::directoryLoaded);
            dlg->setDirectory(pasta);
            const bool listado = QTest::qWaitFor(
                [&] {
                    for (const QList<QVariant>& a : std::as_const(listou))
                        if (QFileInfo(a.value(0).toString()) == QFileInfo(pasta))
                            return true;
                    return false;
                },
                5000);
            if (!listado)
                r.aviso = QStringLiteral("the folder was not listed");
        }
        // The name is put in the box whole, as a paste puts it: typed key by key, the
        // box's completion list comes up late on a loaded machine (a file of that name
        // exists, a folder matches) and takes the Enter meant for the dialog.
        texto->setText(nome);
        // Enter once this turn is over: a question the dialog asks then runs its own loop,
        // where this watch (which does not run inside itself) must answer it.
        QTimer::singleShot(0, texto, [texto] { QTest::keyClick(texto, Qt::Key_Return); });
    });
    vigia.start();
    std::forward<Acao>(acao)();
    vigia.stop();
    return r;
}
