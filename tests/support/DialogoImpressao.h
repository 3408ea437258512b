#pragma once
// The print dialog the program opens, answered as the operator answers it: the output file
// it offers is read, then it is cancelled, or printing to a file is chosen, the file typed
// in its file line and Print pressed. The dialog's own question about a file that exists
// gets Yes.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// Answers every print dialog that comes up while it lives.
class RespondeImpressao
{
public:
    // arquivo: the PDF file each dialog gets; empty cancels each one.
    explicit RespondeImpressao(QString arquivo = {}) : arquivo_(std::move(arquivo))
    {
        vigia_.setInterval(20);
        QObject::connect(&vigia_, &QTimer::timeout, [this] { olha(); });
        vigia_.start();
    }
    RespondeImpressao(const RespondeImpressao&) = delete;
    RespondeImpressao& operator=(const RespondeImpressao&) = delete;

    // What the next dialogs get (empty: cancelled).
    void responde(QString arquivo) { arquivo_ = std::move(arquivo); }

    // Runs when a dialog comes up, before it is answered.
    std::function<void(QDialog&)> aoAbrir;
    // Runs once a dialog took the file and closed, before the program prints.
    std::function<void()> aoConfirmar;

    int abertos = 0;          // print dialogs that came up
    QStringList oferecidos;   // the output file each one offered as it came up
    QStringList avisos;       // the questions and warnings of its own it showed
    bool fechou = true;       // false: one did not take the file and was cancelled after a while

private:
    // A message box that one of the answered dialogs opened.
    bool doRespondido(QWidget* caixa) const
    {
        for (QWidget* w = caixa ? caixa->parentWidget() : nullptr; w; w = w->parentWidget())
            if (w == respondido_)
                return true;
        return false;
    }
    void olha()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* caixa = qobject_cast<QMessageBox*>(modal); caixa && respondido_ && doRespondido(caixa)) {
            avisos << caixa->text();
            if (QAbstractButton* sim = caixa->button(QMessageBox::Yes))
                sim->click();
            else
                caixa->reject();
            return;
        }
        if (!modal || !modal->inherits("QPrintDialog"))
            return;
        auto* dlg = static_cast<QDialog*>(modal);
        if (respondido_ == dlg) {
            if (desde_.elapsed() > 10000) {
                fechou = false;
                dlg->reject();
            }
            return;
        }
        ++abertos;
        auto* linha = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
        oferecidos << (linha ? linha->text() : QString());
        if (aoAbrir)
            aoAbrir(*dlg);
        auto* botoes = dlg->findChild<QDialogButtonBox*>();
        QAbstractButton* imprimir = botoes ? botoes->button(QDialogButtonBox::Ok) : nullptr;
        if (arquivo_.isEmpty() || !linha || !imprimir) {
            dlg->reject();
            return;
        }
        respondido_ = dlg;
        desde_.start();
        // The file line takes input only with printing to a file chosen among the printers.
        if (!linha->isEnabled())
            if (auto* impressoras = dlg->findChild<QComboBox*>(QStringLiteral("printers"));
                impressoras && impressoras->count() > 0)
                impressoras->setCurrentIndex(impressoras->count() - 1);
        linha->clear();
        QTest::keyClicks(linha, arquivo_);
        if (aoConfirmar)
            QObject::connect(dlg, &QDialog::accepted, dlg, [this] { aoConfirmar(); });
        // Print once this turn is over: the question the dialog may ask runs its own loop,
        // where this watch (which does not run inside itself) must answer it.
        QTimer::singleShot(0, imprimir, &QAbstractButton::click);
    }

    QString arquivo_;
    QTimer vigia_;
    QPointer<QDialog> respondido_;
    QElapsedTimer desde_;
};
