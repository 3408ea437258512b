#pragma once
// The program's input boxes and a dialog of its own, answered as the operator answers them
// while the responder lives: each input box (QInputDialog) that comes up takes the next
// answer typed into its field and Enter (with no answer left, or an answer given as
// std::nullopt, Escape); each dialog of the given object name that comes up gets the next
// of its buttons clicked, by object name (none left: the dialog is rejected). What each box
// asked is kept, in order. Boxes that come up inside another dialog's loop are answered too.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <QTest>
#include <QTimer>

#include <optional>

// Types a text into a widget key by key, the letters the test keyboard has no key for
// (accented ones) as the key events a keyboard layout gives for them.
inline void DigitaTexto(QWidget* w, const QString& texto)
{
    for (const QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QKeyEvent desce(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent sobe(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &desce);
        QApplication::sendEvent(w, &sobe);
    }
}

class RespondeDialogos : public QObject {
public:
    struct Caixa {
        QString titulo;     // the box's title
        QString pergunta;   // its prompt
        QString oferecido;  // the text it offered as it came up
    };

    explicit RespondeDialogos(QList<std::optional<QString>> respostas = {}, QString dialogo = {},
                              QStringList botoes = {})
        : dialogo_(std::move(dialogo))
    {
        for (const std::optional<QString>& r : respostas)
            respostas_.enqueue(r);
        for (const QString& b : botoes)
            botoes_.enqueue(b);
        vigia_.setInterval(20);
        connect(&vigia_, &QTimer::timeout, this, [this] { olha(); });
        vigia_.start();
    }

    // Answers still to give once the responder was made.
    void respondeTambem(const QString& resposta) { respostas_.enqueue(resposta); }
    void clicaTambem(const QString& botao) { botoes_.enqueue(botao); }

    QList<Caixa> caixas;
    QStringList botoesClicados;

private:
    void olha()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || respondidos_.contains(w))
            return;
        if (auto* caixa = qobject_cast<QInputDialog*>(w)) {
            respondidos_.append(w);
            caixas.append({caixa->windowTitle(), caixa->labelText(), caixa->textValue()});
            const std::optional<QString> r = respostas_.isEmpty() ? std::nullopt : respostas_.dequeue();
            auto* campo = caixa->findChild<QLineEdit*>();
            if (!r || !campo) {
                QTimer::singleShot(0, caixa, [caixa] { QTest::keyClick(caixa, Qt::Key_Escape); });
                return;
            }
            campo->setFocus();
            campo->selectAll();
            DigitaTexto(campo, *r);
            // Enter once this turn is over: what the box does then may run a loop of its own
            QTimer::singleShot(0, campo, [campo] { QTest::keyClick(campo, Qt::Key_Return); });
            return;
        }
        if (dialogo_.isEmpty() || w->objectName() != dialogo_)
            return;
        auto* d = qobject_cast<QDialog*>(w);
        respondidos_.append(w);
        const QString nome = botoes_.isEmpty() ? QString() : botoes_.dequeue();
        auto* b = nome.isEmpty() ? nullptr : w->findChild<QAbstractButton*>(nome);
        botoesClicados << nome;
        if (b) {
            QTimer::singleShot(0, b, [b] { b->click(); });
        } else if (d) {
            QTimer::singleShot(0, d, [d] { d->reject(); });
        }
    }

    QQueue<std::optional<QString>> respostas_;
    QString dialogo_;
    QQueue<QString> botoes_;
    QList<QPointer<QWidget>> respondidos_;
    QTimer vigia_;
};
