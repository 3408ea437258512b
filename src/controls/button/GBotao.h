#pragma once
// GBotao: a push button made of a picture and a caption, drawn with four border lines.
// Two looks: Normal (a raised button that sinks while pressed, with a focus rectangle)
// and Plano (a flat toolbar button that rises under the mouse and sinks while pressed).
// It can be a two-state button, belong to a group with one button down, show other
// pictures when disabled, pressed or under the mouse, and draw etched separators.
//
// Design-time properties (ButtonStyle, ButtonType, CaptionOffset, GroupName, the
// separators, ShowFocus) come from the stored properties (LePropriedades); setting them
// while the host runs throws ErroGBotao 393. Event coordinates are in pixels.
#include "GBotaoLayout.h"
#include "PolvinGlobal.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <stdexcept>

class POLVIN_EXPORT ErroGBotao : public std::runtime_error
{
public:
    enum Numero {
        SoEmProjeto = 393, // property set only at design time
        SoEmExecucao = 382 // property set only while the host runs
    };
    explicit ErroGBotao(Numero numero);
    int numero() const { return m_numero; }

private:
    int m_numero;
};

class POLVIN_EXPORT GBotao : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(Ponteiro MousePointer READ MousePointer WRITE setMousePointer)
    Q_PROPERTY(PosiCaption CaptionAlign READ CaptionAlign WRITE setCaptionAlign)
    Q_PROPERTY(EstiloBotao ButtonStyle READ ButtonStyle WRITE setButtonStyle)
    Q_PROPERTY(TipoBotao ButtonType READ ButtonType WRITE setButtonType)
    Q_PROPERTY(int CaptionOffset READ CaptionOffset WRITE setCaptionOffset)
    Q_PROPERTY(QString GroupName READ GroupName WRITE setGroupName)
    Q_PROPERTY(int GroupItem READ GroupItem WRITE setGroupItem)
    Q_PROPERTY(bool Value READ Value WRITE setValue)
    Q_PROPERTY(bool LeftSeparator READ LeftSeparator WRITE setLeftSeparator)
    Q_PROPERTY(bool TopSeparator READ TopSeparator WRITE setTopSeparator)
    Q_PROPERTY(JuntaSeparadores JoinSeparators READ JoinSeparators WRITE setJoinSeparators)
    Q_PROPERTY(bool ShowFocus READ ShowFocus WRITE setShowFocus)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)

public:
    enum PosiCaption { Center = 0, BottomEdge = 1, LeftEdge = 2, TopEdge = 3, RightEdge = 4 };
    Q_ENUM(PosiCaption)
    enum Ponteiro {
        Default = 0, Arrow = 1, Cross = 2, IBeam = 3, Icon = 4, Size = 5, SizeNESW = 6,
        SizeNS = 7, SizeNWSE = 8, SizeWE = 9, UpArrow = 10, HourGlass = 11, NoDrop = 12,
        ArrowHourglass = 13, ArrowQuestion = 14, SizeAll = 15, Custom = 99
    };
    Q_ENUM(Ponteiro)
    enum EstiloBotao { Normal = 0, Plano = 1 };
    Q_ENUM(EstiloBotao)
    enum JuntaSeparadores { JoinNone = 0, JoinHorizontal = 1, JoinVertical = 2 };
    Q_ENUM(JuntaSeparadores)
    enum TipoBotao { PushButton = 0, TwoState = 1 };
    Q_ENUM(TipoBotao)
    // The four picture boxes.
    enum Figura { ImgPicture = 0, ImgDisabled = 1, ImgDown = 2, ImgMouseOver = 3 };
    // Border states.
    enum Borda { BordaPlana = 0, BordaAfundada = 1, BordaElevada = 2 };

    // A control created by a running host: it reads the default properties in run mode.
    explicit GBotao(QWidget* parent = nullptr);
    ~GBotao() override;

    // Stored properties, by the keys and with the defaults of the property bag.
    // modoUsuario is the host's user mode; false reads them as at design time.
    void LePropriedades(const QVariantMap& propriedades, bool modoUsuario = true);
    QVariantMap GravaPropriedades() const;
    // A new control at design time: defaults, and the host taken as not running.
    void IniciaPropriedades();

    QColor BackColor() const { return m_corFundo; } // invalid: button face
    void setBackColor(const QColor& cor);
    QColor ForeColor() const { return m_corTexto; } // invalid: button text
    void setForeColor(const QColor& cor);
    QString Caption() const { return m_legenda; }
    void setCaption(const QString& legenda);
    Ponteiro MousePointer() const { return m_ponteiro; }
    void setMousePointer(Ponteiro ponteiro);
    QPixmap MouseIcon() const { return m_iconeMouse; }
    void setMouseIcon(const QPixmap& icone);
    PosiCaption CaptionAlign() const { return m_alinhamento; }
    void setCaptionAlign(PosiCaption alinhamento);
    EstiloBotao ButtonStyle() const { return m_estilo; }
    void setButtonStyle(EstiloBotao estilo);
    TipoBotao ButtonType() const { return m_tipo; }
    void setButtonType(TipoBotao tipo);
    int CaptionOffset() const { return m_deslocamentoLegenda; } // twips
    void setCaptionOffset(int twips);
    QString GroupName() const { return m_grupo; }
    void setGroupName(const QString& grupo);
    int GroupItem() const { return m_itemGrupo; }
    void setGroupItem(int item);
    bool Value() const { return m_valor; }
    void setValue(bool valor);
    bool LeftSeparator() const { return m_separadorEsquerdo; }
    void setLeftSeparator(bool ligado);
    bool TopSeparator() const { return m_separadorTopo; }
    void setTopSeparator(bool ligado);
    JuntaSeparadores JoinSeparators() const { return m_juncao; }
    void setJoinSeparators(JuntaSeparadores juncao);
    bool ShowFocus() const { return m_mostraFoco; }
    void setShowFocus(bool mostra);
    bool Locked() const { return m_travado; }
    void setLocked(bool travado);
    bool Stretch() const { return m_esticar; }
    void setStretch(bool esticar);

    // Pictures: a pixmap is a bitmap (scaled to the picture box), an icon keeps its size.
    QPixmap Picture() const { return m_figuras[ImgPicture].imagem; }
    void setPicture(const QPixmap& figura) { defineFigura(ImgPicture, figura, true); }
    void setPicture(const QIcon& icone) { defineFigura(ImgPicture, icone); }
    QPixmap PictureDisabled() const { return m_figuras[ImgDisabled].imagem; }
    void setPictureDisabled(const QPixmap& figura) { defineFigura(ImgDisabled, figura, true); }
    void setPictureDisabled(const QIcon& icone) { defineFigura(ImgDisabled, icone); }
    QPixmap PictureDown() const { return m_figuras[ImgDown].imagem; }
    void setPictureDown(const QPixmap& figura) { defineFigura(ImgDown, figura, true); }
    void setPictureDown(const QIcon& icone) { defineFigura(ImgDown, icone); }
    QPixmap PictureMouseOver() const { return m_figuras[ImgMouseOver].imagem; }
    void setPictureMouseOver(const QPixmap& figura) { defineFigura(ImgMouseOver, figura, true); }
    void setPictureMouseOver(const QIcon& icone) { defineFigura(ImgMouseOver, icone); }

    // The hover check the timer runs every 200 ms for the watched button.
    void AtivaBotao();
    void LigaDeslTimer(bool Sta);
    void Refresh();
    void PoeBorda(int Posicao);
    // Releases the shared hover state; a host calls it when its form closes.
    void Finaliza();
    // Moves the focus away by disabling and enabling the control.
    void TiraFoco();

    // What is on screen now: the picture shown (-1 none), where it and the caption are
    // drawn (the pressed shift included).
    int FiguraVisivel() const;
    QRect RetanguloFigura() const;
    QRect RetanguloLegenda() const;

signals:
    void Click();
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    void KeyDown(short KeyCode, short Shift);
    void KeyPress(short KeyAscii);
    void KeyUp(short KeyCode, short Shift);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct FiguraGuardada
    {
        QPixmap imagem;
        bool bitmap = true;
        bool existe() const { return !imagem.isNull(); }
    };
    struct ArgumentosMouse
    {
        short botao = 0;
        short shift = 0;
        float x = 0;
        float y = 0;
    };

    void defineFigura(Figura i, const QPixmap& imagem, bool bitmap);
    void defineFigura(Figura i, const QIcon& icone);
    void exigeProjeto() const;
    void dispoe();
    void aplicaPonteiro();
    void aplicaTeclaDeAcesso();
    bool naFaixa(float x, float y) const;

    // Mouse handlers shared by real and simulated (keyboard) events.
    void aoDescer(const ArgumentosMouse& m);
    void aoMover(const ArgumentosMouse& m);
    void aoSubir(const ArgumentosMouse& m);
    void passoHover(short botoes);
    void passoPressao(short botao);
    void passoSoltura(short botao);
    void tiraQuente();

    // Properties.
    QColor m_corFundo;
    QColor m_corTexto;
    QString m_legenda;
    Ponteiro m_ponteiro = Default;
    QPixmap m_iconeMouse;
    PosiCaption m_alinhamento = Center;
    EstiloBotao m_estilo = Normal;
    TipoBotao m_tipo = PushButton;
    int m_deslocamentoLegenda = PolvinMedidas::DeslocamentoLegenda;
    QString m_grupo;
    int m_itemGrupo = 0;
    bool m_valor = false;
    bool m_separadorEsquerdo = false;
    bool m_separadorTopo = false;
    JuntaSeparadores m_juncao = JoinNone;
    bool m_mostraFoco = true;
    bool m_travado = false;
    bool m_esticar = false;
    FiguraGuardada m_figuras[4];

    // Instance state.
    int m_borda = BordaPlana;
    bool m_deslocado = false;         // pressed look: picture and caption moved 1 pixel
    int m_figuraPressionada = ImgPicture;
    bool m_sobreposta = false;        // PictureMouseOver stands in for Picture
    bool m_linhasExternas = true;     // the outer dark lines of the Normal look
    bool m_temFoco = false;
    bool m_teclaPressionada = false;
    bool m_mostrado = false;
    bool m_aposDuploClique = false;
    bool m_pressaoNaFaixa = false;
    ArgumentosMouse m_ultimaDescida;
    Polvin::SaidaLayout m_layout;
    int m_atalho = 0;
    QTimer m_timer;
};
