#pragma once
// Input masks for the plain text boxes of the data-entry windows. A window keeps one
// instance (vgMascara) for its box array and wires the boxes' events to it:
//   load: Inicializa(array name), then Mascara(index, mask, type) per box
//   each event of a box: TrataEvento(window, box, event); or one by one:
//   focus in: setControle(box)      key typed: key = AscTecla(window, key) (0: consumed)
//   focus out: AjustaMascara(box)
// A box's index is its "Index" property, else the number that ends its object name.
//
// Mask characters: 9 digit (numeric types also + - and the decimal separator), # digit
// (or blank outside numeric types), A letter or blank, N letter/digit/blank, ! any
// character in upper case, x any character; the literals "-./\()[]{}: " are inserted by
// the class. "@!" in front: upper case; "@A": letters only. Numeric masks write the
// decimal position with ","; the box shows vgSepDecimal. Types 2..7 are numeric, 10 text.
#include <QList>
#include <QPointer>
#include <QString>

class QEvent;
class QLineEdit;
class QWidget;

class clsMascara {
public:
    // What a key does to one box, without the widget.
    struct Caixa {
        QString texto;
        int cursor = 0;  // 0-based caret
        int selInicio = 0;
        int selTamanho = 0;
        int maximo = 0;  // maximum length; 0 none
    };
    enum class Acao { Nenhuma, Tab, TabReverso, ReenviaSeparador };
    struct Resultado {
        int tecla = 0;  // what goes back to the window: 13/27 unchanged, else 0
        bool bip = false;
        Acao acao = Acao::Nenhuma;
    };
    // Internal key codes of CodTecla.
    static constexpr int kApagar = -7, kAcima = -2, kAbaixo = -1;

    // What TrataEvento did with a box's event.
    enum class Efeito {
        Nenhum,          // not an event of the mask's
        Foco,            // focus in (the box taken) or out (the leaving rules applied)
        TeclaLivre,      // a typed key the mask passed on (it knows no box to write it in)
        TeclaConsumida,  // a typed key the mask wrote into the box itself: the box must not see it
    };
    // One event of a masked text box of janela: focus in takes the box, focus out applies the
    // leaving rules, a typed character or Backspace goes through the mask. With tomaNaTecla
    // the box is taken first when the keys come to another one (taking it selects its text);
    // without, the keys go to the box the focus gave the mask. Enter, Escape and the other
    // keys are the window's.
    Efeito TrataEvento(QWidget* janela, QLineEdit* caixa, QEvent* e, bool tomaNaTecla = true);

    void Inicializa(const QString& nomeArray);
    void Mascara(int indice, const QString& mascara, int tipo);
    void AjustaMascara(QLineEdit* caixa);
    void setControle(QLineEdit* caixa);
    int NControle() const { return controle_; }
    int AscTecla(QWidget* janela, int tecla);
    int CodTecla(QWidget* janela, int tecla);

    // The engine: applies a key to the box state of index.
    Resultado AplicaTecla(int indice, Caixa& caixa, int tecla);
    // The leaving rules on a text.
    QString Ajusta(int indice, const QString& texto) const;

    int indiceDe(const QLineEdit* caixa) const;

private:
    struct Dados {
        QString mascara;
        int tipo = 0;
        bool maiusculas = false;
        bool letras = false;
        int decimais = 0;
    };
    bool valido(int i) const { return i >= 0 && i < caixas_.size(); }
    QLineEdit* caixaAtual(QWidget* janela) const;
    int aplicaNaCaixa(QWidget* janela, int tecla);

    QString nome_;
    QList<Dados> caixas_{Dados{}};
    int controle_ = -1;
    QPointer<QLineEdit> atual_;
};
