#pragma once
// gMask: the masked and typed edit box with caption, focus lamp and calendar, lookup-list
// and calculator pop-ups. The mask and value rules live in Mascara/MotorEdicao; this class
// holds the state a host sets and forwards the user's actions to them.
#include "FennickExport.h"
#include "FonteLista.h"
#include "Mascara.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollBar;
class QToolButton;
class frmCalend;
class frmCalc;
class CampoMascara;

class FENNICK_EXPORT gMask : public QWidget {
    Q_OBJECT
public:
    // The values of the integer properties by name (a host's designer lists them; the
    // designer's names with blanks or a leading digit are written together, "3D" as ThreeD).
    enum class Orientacao { Vertical = 0, Horizontal = 1 };
    Q_ENUM(Orientacao)
    enum class TipoBot { None = 0, DropDown = 1, Ellipsis = 2 };
    Q_ENUM(TipoBot)
    enum class Aparencia { Flat = 0, ThreeD = 1 };
    Q_ENUM(Aparencia)
    enum class Ponteiro {
        Default = 0, Arrow = 1, Cross = 2, IBeam = 3, Icon = 4, Size = 5, SizeNESW = 6, SizeNS = 7, SizeNWSE = 8,
        SizeWW = 9, UpArrow = 10, HourGlass = 11, NoDrop = 12, ArrowAndHourglass = 13, ArrowAndQuestion = 14,
        SizeAll = 15, Custom = 99
    };
    Q_ENUM(Ponteiro)
    enum class TipoAlinhamento { FieldTop = 0, FieldBottom = 1, FieldLeft = 2, FieldRight = 3 };
    Q_ENUM(TipoAlinhamento)
    enum class TipoShape { Rectangle = 0, Square = 1, Oval = 2, Circle = 3, RoundedRectangle = 4, RoundedSquare = 5 };
    Q_ENUM(TipoShape)
    enum class EstiloShape {
        Solid = 0, Transparent = 1, HorizontalLine = 2, VerticalLine = 3, UpwardDiagonal = 4, DownwardDiagonal = 5,
        Cross = 6, DiagonalCross = 7
    };
    Q_ENUM(EstiloShape)
    enum class TipoBorda { None = 0, FixedSingle = 1 };
    Q_ENUM(TipoBorda)
    enum class TipoBordaShape { Transparent = 0, Solid = 1, Dash = 2, Dot = 3, DashDot = 4, DashDotDot = 5, InsideSolid = 6 };
    Q_ENUM(TipoBordaShape)

private:
    Q_PROPERTY(int DataType READ DataType WRITE setDataType)
    Q_PROPERTY(QString Mask READ Mask WRITE setMask)
    Q_PROPERTY(QString StuffChar READ StuffChar WRITE setStuffChar)
    Q_PROPERTY(int BrowseVisible READ BrowseVisible WRITE setBrowseVisible)
    Q_PROPERTY(bool SelectOnFocus READ SelectOnFocus WRITE setSelectOnFocus)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE setMultiLine)
    Q_PROPERTY(int CaptionOffset READ CaptionOffset WRITE setCaptionOffset)
    Q_PROPERTY(int ValueChk READ ValueChk WRITE setValueChk)
    Q_PROPERTY(int Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(QColor ColorOnFocus READ ColorOnFocus WRITE setColorOnFocus)
    Q_PROPERTY(QColor ColorNoFocus READ ColorNoFocus WRITE setColorNoFocus)
    Q_PROPERTY(int FillStyleOnFocus READ FillStyleOnFocus WRITE setFillStyleOnFocus)
    Q_PROPERTY(int FillStyleNoFocus READ FillStyleNoFocus WRITE setFillStyleNoFocus)
    Q_PROPERTY(QString ListFields READ ListFields WRITE setListFields)
    Q_PROPERTY(QString BoundColumn READ BoundColumn WRITE setBoundColumn)
    Q_PROPERTY(QString IndexField READ IndexField)
    Q_PROPERTY(QString IndexBound READ IndexBound)
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
    Q_PROPERTY(QString SelectFilter READ SelectFilter WRITE setSelectFilter)
    Q_PROPERTY(QVariant BookMark READ BookMark WRITE setBookMark)
    Q_PROPERTY(bool FormatLostFocus READ formatLostFocus WRITE setFormatLostFocus)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledControle)
    Q_PROPERTY(int Orientation READ Orientation WRITE setOrientation)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QString PasswordChar READ PasswordChar WRITE setPasswordChar)
    Q_PROPERTY(int LinkTimeOut READ LinkTimeOut WRITE setLinkTimeOut)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(int LargeChange READ LargeChange WRITE setLargeChange)
    Q_PROPERTY(int SmallChange READ SmallChange WRITE setSmallChange)
    Q_PROPERTY(int Min READ Min WRITE setMin)
    Q_PROPERTY(int Max READ Max WRITE setMax)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(QColor ShapeBorderColor READ ShapeBorderColor WRITE setShapeBorderColor)
    Q_PROPERTY(int ShapeBorderWidth READ ShapeBorderWidth WRITE setShapeBorderWidth)
    Q_PROPERTY(int ShapeBorderStyle READ ShapeBorderStyle WRITE setShapeBorderStyle)
    Q_PROPERTY(QColor CaptionColor READ CaptionColor WRITE setCaptionColor)
    Q_PROPERTY(QFont CaptionFont READ CaptionFont WRITE setCaptionFont)
    Q_PROPERTY(QFont Font READ Font WRITE setFonte)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int Shape READ Shape WRITE setShape)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE setMousePointer)
    Q_PROPERTY(QPixmap MouseIcon READ MouseIcon WRITE setMouseIcon)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(QString SelText READ SelText WRITE setSelText)
    Q_PROPERTY(int SelStart READ SelStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE setSelLength)
    Q_PROPERTY(int WhatsThisHelpID READ WhatsThisHelpID WRITE setWhatsThisHelpID)
    Q_PROPERTY(int Index READ Index WRITE setIndex)
    Q_PROPERTY(int ListIndex READ ListIndex WRITE setListIndex)
    Q_PROPERTY(int ListCount READ ListCount)

public:
    explicit gMask(QWidget* parent = nullptr);
    ~gMask() override;

    // Public variables the host reads and writes.
    std::shared_ptr<FonteLista> gRsLista; // the list source (RecordSource)
    int gTpDB = 0;                         // 0 none, 2 a list source is set
    bool gTpMDB = false;
    bool gTpTabela = false;
    QVariant gValueAtual;                  // bound value of the chosen row; invalid = no choice
    quintptr WndForm = 0;
    int EstiloForm = 0;
    int NaoEClick = 0;
    bool EstadoNumLock = false;
    QString UserTag;
    QString ListBoxSearch;
    int FazerRefresh = 0;

    // Stored properties: the keys and defaults of the property store; defaults not written.
    QVariantMap SalvaPropriedades() const;
    void CarregaPropriedades(const QVariantMap& p, bool modoUsuario = true);

    // Formatting (Tarrow uses these for whole columns; the control is left as it was).
    QString FormatText(const QString& St) const;
    QVariant FieldValue(const QString& St, TipoDeCampo Tp, const QString& MA, const QString& LstCp) const;
    QString FormatField(const QVariant& New_Value, const QString& MA, TipoDeCampo Tp, const QString& LstCp) const;

    // Lookup list
    std::shared_ptr<FonteLista> RecordSource() const { return gRsLista; }
    void setRecordSource(std::shared_ptr<FonteLista> fonte);
    int DBType();
    bool ComLstExt() const;
    void Refresh();
    void AddItem(const QString& New_Item);
    void Clear();
    void RemoveItem(int New_Index);
    QString List(int Index) const;
    void setList(int Index, const QString& texto);
    void Pesquisa(int Oq);
    bool RegistroOk() const;

    // Pop-ups
    void VoltaFoco();
    void ExcutaChange();
    void LigaDesligaHok(quintptr Liga, bool GeraEvento);
    void ProcuraLetra(int Index, int& KeyAscii);
    void PressionaBotao(); // the button (or F4)
    bool popupAberto() const { return m_calendAberto || m_calcAberto; }

    // Property accessors
    int DataType() const { return int(m_tipo); }
    void setDataType(int v);
    TipoDeCampo tipo() const { return m_tipo; }
    QString Mask() const { return m_mask; }
    void setMask(const QString& v);
    QString StuffChar() const { return m_stuff; }
    void setStuffChar(const QString& v) { m_stuff = v; notifica("StuffChar"); }
    int BrowseVisible() const { return m_browse; }
    void setBrowseVisible(int v);
    bool SelectOnFocus() const { return m_selectOnFocus; }
    void setSelectOnFocus(bool v);
    bool MultiLine() const { return m_multiLine; }
    void setMultiLine(bool v);
    int CaptionOffset() const { return m_captionOffset; }
    void setCaptionOffset(int v) { m_captionOffset = v; relayout(); notifica("CaptionOffset"); }
    int ValueChk() const { return m_valueChk; }
    void setValueChk(int v) { m_valueChk = v; update(); notifica("ValueChk"); }
    int Alignment() const { return m_alinhamento; }
    void setAlignment(int v) { m_alinhamento = v; relayout(); notifica("Alignment"); }
    QColor ColorOnFocus() const { return m_corOn; }
    void setColorOnFocus(const QColor& c) { m_corOn = c; notifica("ColorOnFocus"); }
    QColor ColorNoFocus() const { return m_corNo; }
    void setColorNoFocus(const QColor& c);
    int FillStyleOnFocus() const { return m_fillOn; }
    void setFillStyleOnFocus(int v);
    int FillStyleNoFocus() const { return m_fillNo; }
    void setFillStyleNoFocus(int v);
    QString ListFields() const { return m_listFields; }
    void setListFields(const QString& v);
    QString BoundColumn() const { return m_boundColumn; }
    void setBoundColumn(const QString& v) { m_boundColumn = v; notifica("BoundColumn"); }
    QString IndexField() const { return m_indexField; }
    QString IndexBound() const { return m_indexBound; }
    QString Filter() const { return m_filter; }
    void setFilter(const QString& v);
    QString SelectFilter() const { return m_selectFilter; }
    void setSelectFilter(const QString& v);
    QVariant BookMark() const { return m_bookMark; }
    void setBookMark(const QVariant& v) { m_bookMark = v; notifica("BookMark"); }
    bool formatLostFocus() const { return m_formatLostFocus; }
    void setFormatLostFocus(bool v) { m_formatLostFocus = v; }
    bool Enabled() const { return m_habilitado; }
    void setEnabledControle(bool v);
    int Orientation() const { return m_orientacao; }
    void setOrientation(int v);
    int Appearance() const { return m_aparencia; }
    void setAppearance(int v) { m_aparencia = v; relayout(); notifica("Appearance"); }
    int BorderStyle() const { return m_borda; }
    void setBorderStyle(int v) { m_borda = v; relayout(); notifica("BorderStyle"); }
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& c);
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor& c);
    QString PasswordChar() const { return m_passwordChar; }
    void setPasswordChar(const QString& v);
    int LinkTimeOut() const { return m_linkTimeOut; }
    void setLinkTimeOut(int v) { m_linkTimeOut = v; notifica("LinkTimeOut"); }
    bool Locked() const { return m_travado; }
    void setLocked(bool v);
    // The text cannot be typed, pasted or dropped in while the button still works: a field
    // whose value only the button's handler gives (not kept with the design).
    bool TextoFixo() const { return m_textoFixo; }
    void setTextoFixo(bool v);
    int LargeChange() const;
    void setLargeChange(int v);
    int SmallChange() const;
    void setSmallChange(int v);
    int Min() const { return m_min; }
    void setMin(int v);
    int Max() const { return m_max; }
    void setMax(int v);
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int v) { m_maxLength = v; notifica("MaxLength"); }
    QColor ShapeBorderColor() const { return m_shapeBorderColor; }
    void setShapeBorderColor(const QColor& c) { m_shapeBorderColor = c; update(); notifica("ShapeBorderColor"); }
    int ShapeBorderWidth() const { return m_shapeBorderWidth; }
    void setShapeBorderWidth(int v) { m_shapeBorderWidth = v; relayout(); notifica("ShapeBorderWidth"); }
    int ShapeBorderStyle() const { return m_shapeBorderStyle; }
    void setShapeBorderStyle(int v) { m_shapeBorderStyle = v; update(); notifica("ShapeBorderStyle"); }
    QColor CaptionColor() const { return m_captionColor; }
    void setCaptionColor(const QColor& c);
    QFont CaptionFont() const;
    void setCaptionFont(const QFont& f);
    QFont Font() const { return font(); }
    void setFonte(const QFont& f);
    QString Caption() const { return m_caption; }
    void setCaption(const QString& v);
    int Shape() const { return m_shape; }
    void setShape(int v) { m_shape = v; update(); notifica("Shape"); }
    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int v);
    // The pointer shown with MousePointer Custom (99); none: the arrow.
    QPixmap MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QPixmap& icone);
    QString Text() const;
    void setText(const QString& t);
    QVariant Value() const;
    void setValue(const QVariant& v);
    QString SelText() const;
    void setSelText(const QString& v);
    int SelStart() const;
    void setSelStart(int v);
    int SelLength() const;
    void setSelLength(int v);
    int WhatsThisHelpID() const { return m_helpId; }
    void setWhatsThisHelpID(int v) { m_helpId = v; }
    int Index() const { return m_index; }
    void setIndex(int v) { m_index = v; }
    int ListIndex() const;
    void setListIndex(int v);
    int ListCount() const;

    // The text box of index i (0 line, 1 number line, 2 memo), the button the pop-ups
    // watch, and whether the control only navigates (locked, or help id -1)
    QWidget* caixa(int i) const;
    QToolButton* botao() const { return m_bot; }
    bool somenteNavegacao() const;

signals:
    void Click();
    void DblClick();
    void KeyDown(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void KeyUp(int& KeyCode, int& Shift);
    void MouseDown(int Button, int Shift, double x, double y);
    void Change();
    void ButtonClick(bool& Cancel);
    void MouseUp(int Button, int Shift, double x, double y);
    void MouseMove(int Button, int Shift, double x, double y);
    void DropDown(bool& Status);
    void SetFilter();
    // Raised by calling it (the host's OpenRecordSet method): the host opens a recordset.
    void OpenRecordSet(QVariant& vgRecordSet, QString& vgSQL);
    void propriedadeAlterada(const QString& nome);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QVariant valorDoEstouro(const QString& dado, const QString& formatado, const QVariant& numero) const;
    friend class frmCalend;
    friend class frmCalc;
    friend class CampoMascara;

    void notifica(const char* nome) { emit propriedadeAlterada(QString::fromLatin1(nome)); }
    void compila();
    void escolheCaixa();
    void configuraBotaoEBarras();
    void relayout();
    void aplicaTextoCaixas(const QString& t);
    void setTextoCaixa(int i, const QString& t);
    QString textoCaixa(int i) const;
    void trataTecla(int indice, QKeyEvent* e, bool& consumir);
    void keyDownCaixa(int& KeyCode, int Shift);
    void aplicaMotor(int codigo, int tecla, int& retorno);
    void moveFoco(bool proximo);
    void mudouTexto(int indice);
    void barraMudou(int valor);
    // The ends of the bars: scrV runs from Min at its top to Max at its bottom, scrH from
    // Max at its left to Min at its right, whichever of the two is larger.
    void defineFaixaBarras();
    void inverteAcaoBarra(QScrollBar* b, int acao);
    void entrouControle();
    void saiuControle();
    void alterna();
    void teclaLista(int KeyCode);
    QString buscaIncremental(const QString& St, bool DigitandoNoGrid);
    void CarregaLista();
    void PreparaLista();
    QString SelecionaItem(const QVariant& valor);
    QString textoDaLinha(const LinhaLista& l) const;
    QStringList colunasLista() const;
    void PoeItem(int i, bool aplicar = true);
    void abreCalendario();
    void abreCalculadora();
    void abreLista();
    bool AbrePopup(QWidget* popup);
    void popupFechou(QWidget* popup, bool gerarEvento);
    QString formatoCalculadora() const;
    void garanteJanelaLista();
    void pintaGlifo(QPainter& p, const QRect& r);

    // settings
    TipoDeCampo m_tipo = TipoDeCampo::Character;
    QString m_mask, m_stuff, m_listFields, m_boundColumn, m_indexField, m_indexBound, m_filter, m_selectFilter;
    QString m_caption, m_passwordChar;
    MascaraCompilada m_comp;
    int m_browse = 0, m_captionOffset = 50, m_valueChk = 0, m_alinhamento = 0;
    QColor m_corOn{0, 255, 0}, m_corNo{255, 0, 0};
    int m_fillOn = 1, m_fillNo = 1;
    QVariant m_bookMark;
    bool m_formatLostFocus = true, m_habilitado = true, m_selectOnFocus = true, m_multiLine = false;
    int m_orientacao = 0, m_aparencia = 1, m_borda = 1;
    QColor m_backColor, m_foreColor, m_shapeBorderColor, m_captionColor;
    int m_linkTimeOut = 50;
    bool m_travado = false;
    bool m_textoFixo = false;
    int m_min = 0, m_max = 32767, m_maxLength = 0;
    int m_shapeBorderWidth = 1, m_shapeBorderStyle = 1, m_shape = 2, m_mousePointer = 0;
    QPixmap m_mouseIcon;
    int m_helpId = 0, m_index = -1;

    // state
    bool m_modoUsuario = true;
    bool m_atualizando = false;   // internal update: change handlers stand aside
    bool m_sincronizandoBarras = false;
    bool m_dispostoOk = false;    // laid out once shown
    bool m_comFoco = false;
    int m_ativa = 0;
    QList<QPair<QString, QVariant>> m_filtroCompilado;
    QStringList m_itens;          // host-kept list entries
    int m_listIndex = -1;
    std::optional<LinhaLista> m_linhaAtual;
    QVariant m_valorEstouro; // a number too large for the mask, kept while its marker shows
    int m_posicaoAtual = -1;

    // parts
    QWidget* m_pic = nullptr;
    QLineEdit* m_txt0 = nullptr;
    QLineEdit* m_txt1 = nullptr;
    QPlainTextEdit* m_txt2 = nullptr;
    QScrollBar* m_scrV = nullptr;
    QScrollBar* m_scrH = nullptr;
    QToolButton* m_bot = nullptr;
    QLabel* m_lab = nullptr;
    QRect m_rectLampada;
    bool m_lampadaComFoco = false;

    // pop-ups
    QPointer<frmCalend> m_calend;
    bool m_calendAberto = false, m_calcAberto = false;
    bool m_eventoAbertoEmitido = false;
    QElapsedTimer m_fechouPeloBotao;
};

// Creates a control by its name ("Fennick.gMask"); nullptr for an unknown name.
FENNICK_EXPORT QWidget* CriaControle(const QString& progId, QWidget* parent = nullptr);
