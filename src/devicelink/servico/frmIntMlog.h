#pragma once
// Interprets a communication log: picks the file (in the log folder), runs the
// interpretation beside it and shows its progress. The work is InterpretaArquivo.
#include <QDialog>
#include <memory>

class ContextoLink;

class QLabel;
class QProgressBar;
class QPushButton;

class frmIntMlog : public QDialog {
    Q_OBJECT
public:
    explicit frmIntMlog(std::shared_ptr<ContextoLink> link, QWidget* principal = nullptr);

    QString arquivo() const { return m_arquivo; }
    void defineArquivo(const QString& caminho);
    QPushButton* botCancelar() const { return m_botCancelar; }
    QPushButton* botFechar() const { return m_botFechar; }
    QLabel* lbStatus() const { return m_lbStatus; }
    QProgressBar* progresso() const { return m_pb; }

    void botSqlMlog_Click();
    void botProcessar_Click();

protected:
    void reject() override;  // no control box: only Fechar closes

private:
    std::shared_ptr<ContextoLink> link_;
    void habilita(bool b);
    QString m_arquivo;
    bool m_bCancelar = false;
    bool m_rodando = false;
    QLabel* m_lbArqMlog;
    QLabel* m_lbStatus;
    QProgressBar* m_pb;
    QPushButton* m_botSqlMlog;
    QPushButton* m_botProcessar;
    QPushButton* m_botCancelar;
    QPushButton* m_botFechar;
};
