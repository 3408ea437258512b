#pragma once
// The grid listing: the printed columns of a data window's grid as fixed-pitch text, with
// a page header on every page and a closing count line. Widths come from the field kinds
// and, for numbers and other values, from the widest value printed, so a number is never
// cut.
#include "FormatoGrade.h"

#include <QDateTime>
#include <QFont>
#include <QPageLayout>
#include <functional>

class QPrinter;
class frmGauge;

struct ColunaListagem {
    ColunaGrade def;
    int indiceCampo = -1;  // in the recordset
    int largura = 0;       // characters
    bool numerica = false;
};

class ListagemGrade
{
public:
    explicit ListagemGrade(GradeDados& g);

    const QList<ColunaListagem>& colunas() const { return colunas_; }
    bool vazia() const { return vazia_; }
    // The selected rows (in the order of selection) or every row when none is selected.
    const QList<Recordset::Bookmark>& selecionadas() const { return selecionadas_; }

    // Captions with the sort marks as "+" / "-", each cut or filled to its width and
    // followed by a blank.
    QString linhaCabecalho() const;
    // Portrait below 111 characters of header, landscape from there on.
    QPageLayout::Orientation orientacao() const;
    // The current row of the recordset as a listing line (with its leading blank).
    QString linhaRegistro(const Recordset& rs) const;
    // The listing line of a row whose value of column k (of colunas()) is valor(k).
    QString linha(const std::function<QVariant(int coluna)>& valor) const;
    // The engine failed to read the rows part way while the widths were measured.
    bool falhou() const { return falhou_; }
    const QString& erro() const { return erro_; }

    static QFont fonte(qreal pontos = 8.25, bool negrito = false);

private:
    GradeDados& grade_;
    QList<ColunaListagem> colunas_;
    QList<Recordset::Bookmark> selecionadas_;
    bool vazia_ = true;
    bool falhou_ = false;
    QString erro_;
};

struct ResultadoListagem {
    bool impresso = false;  // a document was completed
    bool cancelado = false;
    // The engine failed to read the rows part way: nothing was printed (erro tells why).
    bool falhou = false;
    QString erro;
    qint64 registros = 0;
    int paginas = 0;
};

// The whole print command of a data window's grid: the empty-grid message, the printer
// (chosen when the print is asked; a PDF file where no printer is installed), the
// progress window and the listing. The gauge given is the one the command runs in.
ResultadoListagem ImprimeListagem(GradeDados& g, const QString& titulo, frmGauge* gauge);
