#pragma once
// The program's one notification-area icon, with its tooltip and balloon, and the
// hide/show helpers of a window that runs in the tray. Where the desktop has no tray the
// window is minimised instead of hidden, so it stays reachable from the task bar.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

class QSystemTrayIcon;


class Bandeja : public QObject
{
    Q_OBJECT
public:
    static constexpr int TamanhoBalao = 255;  // the old record held 256 characters with the terminator

    static Bandeja& instancia();

    // True when the desktop shows a tray.
    bool disponivel() const;

    void defineIcone(const QIcon& icone);
    void defineDica(const QString& dica);

    void AdicionaIconeBandeja(QWidget* janela);
    void RemoveIconeBandeja(QWidget* janela);
    // Shows the text (cut to TamanhoBalao) beside the icon while the icon is in the tray.
    void MostraBalao(const QString& texto);

signals:
    // A click on the icon, or the minimised stand-in brought back by the user.
    void ativado();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    Bandeja();
    QSystemTrayIcon* icone();
    QIcon iconeMostrado() const;

    QSystemTrayIcon* tray_ = nullptr;
    QIcon iconeDefinido_;
    QString dica_;
    QPointer<QWidget> substituindo_;
};

// Hides the window without moving it (minimises it where there is no tray).
void OcultaJanela(QWidget* janela);
// Shows the window again where it was.
void MostraJanela(QWidget* janela);
// Brings the program's main window back to the front, in its normal state, with the focus.
void RestauraDaBandeja();
