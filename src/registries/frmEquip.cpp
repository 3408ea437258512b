/*
 * Edits the equipment table on top of JanelaCadastro: identity, input names, communication medium
 * and links to two other equipments. Medium, code, links and speed live in hidden fields bound to
 * their columns; the radio buttons, speed list and link labels only mirror them, refreshed by
 * textChanged. AjustaCampos then decides what is visible and enabled from the medium, the model
 * and the editing state. On saving, valida checks the values and aposGravar does the follow-up
 * writes; antesExcluir removes the dependent records first. Open query windows are told after a
 * save or delete.
 */
#include "frmEquip.h"

#include "JanelaConsulta.h"

#include "frmSelReg2.h"
#include "data/Banco.h"
#include "data/TabelasFixas.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/ServicosPrincipal.h"
#include "data/frmAdapta.h"
#include "platform/Dialogos.h"
#include "shell/Conversoes.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

namespace {
// The program runs the automatic collection in the tray: no delete, and a modification
// keeps the medium and the address.
bool NaBandeja()
{
    // With no main-window services registered the answer is false, which leaves deleting and the
    // medium available.
    const ServicosPrincipal* principal = ServicosDaPrincipal();
    return principal && principal->naBandeja();
}
} // namespace

frmEquip::frmEquip(QWidget* pai)
    : JanelaCadastro({QStringLiteral("frmEquip"), QStringLiteral("SELECT * FROM EQUIP ORDER BY SERIE"),
                      QStringLiteral("SERIE"), {QStringLiteral("CODIGO")}, true, true, !NaBandeja(), 13,
                      QSize(8222, 6180)},
                     pai)
{
    // The first number is the index used by campo() and rotulo(), and it does not follow the
    // screen: DESC_ED2 is 5, DESC_ED3 is 9 and DESC_ED4 is 8. Code that names a box by number must
    // use these.
    novoCampo(1, QStringLiteral("REF"), 0, 0, 3150, 9, QStringLiteral("@!"), 10, 0);
    novoCampo(0, QStringLiteral("SERIE"), 0, 2, 3140, 9, QStringLiteral("@!"), 10, 1)->setAlignment(Qt::AlignRight);
    novoCampo(2, QStringLiteral("LOCALIZACAO"), 1, 0, 3145, 30, {}, 10, 2);
    novoCampo(3, QStringLiteral("DESC_ED1"), 2, 0, 3104, 30, {}, 10, 3);
    novoCampo(5, QStringLiteral("DESC_ED2"), 2, 2, 3103, 30, {}, 10, 4);
    novoCampo(9, QStringLiteral("DESC_ED3"), 3, 0, 0, 30, {}, 10, 5);
    novoCampo(8, QStringLiteral("DESC_ED4"), 3, 2, 0, 30, {}, 10, 6);
    // These two boxes were made with text number 0, so their labels are built here from one shared
    // text with the input's number filled in.
    rotulo(9)->setText(TextoRes(21586).arg(3));
    rotulo(8)->setText(TextoRes(21586).arg(4));

    frame1_ = new QGroupBox(TextoRes(22), painel());
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame2_ = new QGroupBox(TextoRes(9834), painel());
    frame2_->setObjectName(QStringLiteral("Frame2"));
    auto* l2 = new QHBoxLayout(frame2_);
    const QString meios[] = {TextoRes(9837), QStringLiteral("TCP/IP"), TextoRes(3097)};
    for (int i = 0; i < 3; ++i) {
        opMeio[i] = new QRadioButton(meios[i], frame2_);
        opMeio[i]->setObjectName(QStringLiteral("opMeio%1").arg(i));
        opMeio[i]->setProperty("tabIndex", 7 + i);
        opMeio[i]->installEventFilter(this);
        l2->addWidget(opMeio[i]);
        // clicked comes from the user alone; the setChecked in mostraMeioEVelocidade does not
        // raise it, so showing a record does not write the medium back.
        connect(opMeio[i], &QRadioButton::clicked, this, [this, i] { meioEscolhido(i); });
    }
    cbList = new QComboBox(painel());
    cbList->setObjectName(QStringLiteral("cbList"));
    cbList->setProperty("tabIndex", 12);
    for (const Cadastro::Velocidade& v : Cadastro::Velocidades())
        cbList->addItem(v.texto, v.codigo);
    // activated likewise follows a user's choice and not setCurrentIndex. The list position is
    // turned into the speed code before it goes to the hidden field.
    connect(cbList, qOverload<int>(&QComboBox::activated), this, [this](int p) {
        if (!vgPriVez)
            lb_Veloc->setText(QString::number(Cadastro::CodigoVelocidade(p)));
    });
    grelha()->addWidget(frame1_, 4, 0, 1, 4);
    grelha()->addWidget(frame2_, 5, 0, 1, 4);
    novoCampo(7, QStringLiteral("IP"), 6, 0, 3098, 64, {}, 10, 10);
    // The speed list shares the IP box's place: a serial equipment shows the one, a TCP/IP
    // equipment the other, under the same label.
    grelha()->addWidget(cbList, 6, 1);
    novoCampo(6, QStringLiteral("PORTA"), 6, 2, 9840, 5, QStringLiteral("99999"), 4, 11)->setAlignment(Qt::AlignRight);
    novoCampo(4, QStringLiteral("ENDER"), 7, 0, 3102, 3, QStringLiteral("999"), 4, 13)->setAlignment(Qt::AlignHCenter);
    lbIp_ = rotulo(7);
    lbPorta_ = rotulo(6);

    lbRel_ = new QLabel(TextoRes(3101), painel());
    lbFil_ = new QLabel(TextoRes(3110), painel());
    lbRelac = new QLabel(painel());
    lbFiliado = new QLabel(painel());
    lbRelac->setFrameShape(QFrame::Box);
    lbFiliado->setFrameShape(QFrame::Box);
    botSelEquipRel = new QPushButton(QStringLiteral("..."), painel());
    botSelEquipRel->setObjectName(QStringLiteral("botSelEquipRel"));
    botSelEquipFilho = new QPushButton(QStringLiteral("..."), painel());
    botSelEquipFilho->setObjectName(QStringLiteral("botSelEquipFilho"));
    grelha()->addWidget(lbRel_, 8, 0);
    grelha()->addWidget(lbRelac, 8, 1, 1, 2);
    grelha()->addWidget(botSelEquipRel, 8, 3);
    grelha()->addWidget(lbFil_, 9, 0);
    grelha()->addWidget(lbFiliado, 9, 1, 1, 2);
    grelha()->addWidget(botSelEquipFilho, 9, 3);
    connect(botSelEquipRel, &QPushButton::clicked, this, [this] { escolheVinculo(Cadastro::Vinculo::Rateio); });
    connect(botSelEquipFilho, &QPushButton::clicked, this, [this] { escolheVinculo(Cadastro::Vinculo::Abatimento); });

    // Hidden fields carry the columns that have no text box of their own. Anything that changes
    // one of these values should write here, so that the visible controls follow.
    lbMeio = novoOculto(QStringLiteral("MEIO"), QStringLiteral("lbMeio"));
    lbCodigo = novoOculto(QStringLiteral("CODIGO"), QStringLiteral("lbCodigo"));
    lbEquipRelConsumo = novoOculto(QStringLiteral("EQUIP_REL_CONSUMO"), QStringLiteral("lbEquipRelConsumo"));
    lbEquipRelFilho = novoOculto(QStringLiteral("EQUIP_FILIADO"), QStringLiteral("lbEquipRelFilho"));
    lb_Veloc = novoOculto(QStringLiteral("TAXA"), QStringLiteral("lb_Veloc"));
    // Whatever moves the record (toolbar, grid, reload), the medium options and the
    // speed list follow the hidden fields.
    connect(lbMeio, &QLineEdit::textChanged, this, [this] { mostraMeioEVelocidade(); });
    connect(lb_Veloc, &QLineEdit::textChanged, this, [this] { mostraMeioEVelocidade(); });
    connect(lbEquipRelConsumo, &QLineEdit::textChanged, this, [this] { MostraVinculos(); });
    connect(lbEquipRelFilho, &QLineEdit::textChanged, this, [this] { MostraVinculos(); });

    const std::pair<const char*, int> colunas[] = {
        {"CODIGO", 83},   {"REF", 3100},  {"SERIE", 3105}, {"LOCALIZACAO", 3115}, {"DESC_ED1", 3144},
        {"DESC_ED2", 3146}, {"DESC_ED3", 0}, {"DESC_ED4", 0}, {"ENDER", 1190},     {"MEIO", 9834},
        {"IP", 0},        {"PORTA", 9836}, {"GPRSID", 85}};
    for (const auto& [c, t] : colunas) {
        const QString campo = QLatin1String(c);
        // Used where the text number is 0: IP keeps its own name, and the input columns take the
        // last character, so DESC_ED3 becomes the shared text with "3" filled in.
        const QString fixo = campo == QLatin1String("IP") ? campo : TextoRes(21587).arg(campo.right(1));
        novaColuna(campo, t, t ? QString() : fixo);
    }
}

// Fills c_ and the codes from the boxes or, without dosCampos, from the stored row. With no
// current row the earlier values stay.
void frmEquip::leCampos(bool dosCampos)
{
    if (!dosCampos && !temLinha())
        return;
    auto texto = [&](int i, const char* coluna) {
        return dosCampos ? textoCampo(i) : valorLinha(QLatin1String(coluna)).toString();
    };
    c_.serie = texto(0, "SERIE");
    c_.ref = texto(1, "REF");
    c_.localizacao = texto(2, "LOCALIZACAO");
    c_.ender = NumInt(texto(4, "ENDER"));
    c_.ip = texto(7, "IP");
    c_.porta = NumLng(texto(6, "PORTA"));
    c_.ed1 = texto(3, "DESC_ED1");
    c_.ed2 = texto(5, "DESC_ED2");
    c_.ed3 = texto(9, "DESC_ED3");
    c_.ed4 = texto(8, "DESC_ED4");
    c_.meio = dosCampos ? lbMeio->text() : valorLinha(QStringLiteral("MEIO")).toString();
    codigo_ = NumLng(dosCampos ? lbCodigo->text() : valorLinha(QStringLiteral("CODIGO")));
    rel_ = NumLng(dosCampos ? lbEquipRelConsumo->text() : valorLinha(QStringLiteral("EQUIP_REL_CONSUMO")));
    filho_ = NumLng(dosCampos ? lbEquipRelFilho->text() : valorLinha(QStringLiteral("EQUIP_FILIADO")));
    veloc_ = NumInt(dosCampos ? lb_Veloc->text() : valorLinha(QStringLiteral("TAXA")));
    if (veloc_ == 0)
        veloc_ = Cadastro::kVelocidadePadrao;
}

void frmEquip::mostraMeioEVelocidade()
{
    const QString m = lbMeio->text();
    // The earlier flag is put back instead of false because this can run nested: padroesNovo sets
    // vgPriVez and then changes lbMeio, whose textChanged lands here. Clearing the flag would end
    // the caller's guard early.
    const bool antes = vgPriVez;
    vgPriVez = true;
    // S selects the first option and A the third; T and anything else, a blank included, select
    // the second.
    opMeio[m == QLatin1String("S") ? 0 : m == QLatin1String("A") ? 2 : 1]->setChecked(true);
    cbList->setCurrentIndex(Cadastro::PosicaoVelocidade(NumInt(lb_Veloc->text())));
    vgPriVez = antes;
    AjustaCampos();
}

void frmEquip::aoMover()
{
    // Asked again on each move, since the program may have gone to the tray or left it after the
    // window was built.
    vgTemExclusao = !NaBandeja();
    // Called directly although the hidden fields have signals: textChanged stays silent when the
    // next record holds the same text, yet the editing state may differ.
    mostraMeioEVelocidade();
    MostraVinculos();
}

void frmEquip::aoSairCampo(int indice)
{
    if (editando() && indice == 3)
        MostraVinculos();
    // The reference typed decides which input names can be edited, so the boxes are set again when
    // the user leaves one.
    AjustaCampos();
}

void frmEquip::meioEscolhido(int i)
{
    if (vgPriVez)
        return;
    // The inverse of mostraMeioEVelocidade: option 0 writes S, 1 writes T and 2 writes A.
    lbMeio->setText(QString(QLatin1Char("STA"[i])));
    if (vgSituacao != Situacao::Navegando)
        leCampos(true);
    AjustaCampos();
}

// Sets the state of the boxes from the current texts and situation. leCampos must come first,
// because the input names depend on c_.ref.
void frmEquip::AjustaCampos()
{
    leCampos(true);
    const bool inserindo = vgSituacao == Situacao::Incluindo;
    const bool edita = editando();
    const QString m = lbMeio->text();
    const bool tcp = m == QLatin1String("T");
    // A new equipment can be given its medium, speed and address even in the tray; an existing one
    // only outside it.
    const bool comunica = inserindo || (vgSituacao == Situacao::Modificando && !NaBandeja());
    frame2_->setEnabled(comunica);
    for (QRadioButton* o : opMeio)
        o->setEnabled(comunica);
    cbList->setEnabled(comunica);
    campo(4)->setEnabled(comunica);
    const bool serial = m == QLatin1String("S");
    campo(7)->setEnabled(edita && tcp);
    // The IP box and the speed list share one grid cell, so at most one may be visible. T shows
    // the box, S the list, and A neither, which also hides their label.
    campo(7)->setVisible(tcp);
    lbIp_->setText(TextoRes(serial ? 3147 : 3098));
    lbIp_->setVisible(serial || tcp);
    lbIp_->setEnabled(edita && (serial || tcp));
    campo(6)->setEnabled(edita && tcp);
    lbPorta_->setEnabled(edita && tcp);
    cbList->setVisible(serial);
    // Series and reference identify the equipment, so they can be typed only while inserting.
    campo(0)->setEnabled(inserindo);
    campo(1)->setEnabled(inserindo);
    const bool e12 = edita && Cadastro::TemEntradas12(c_.ref);
    const bool e34 = edita && Cadastro::TemEntradas34(c_.ref);
    for (int i : {3, 5}) {
        campo(i)->setEnabled(e12);
        rotulo(i)->setEnabled(e12);
    }
    for (int i : {9, 8}) {
        campo(i)->setEnabled(e34);
        rotulo(i)->setEnabled(e34);
    }
}

void frmEquip::prontoParaEditar()
{
    MostraVinculos();
    AjustaCampos();
}

void frmEquip::padroesNovo()
{
    // A code the database could not give is said, and the new row keeps none: saved, it is
    // refused, never stored as 0 (which names no equipment).
    QVariant codigo;
    try {
        codigo = ProximoCodigoEquip();
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QStringLiteral("frmEquip, padroesNovo"), {}, false);
    }
    Recordset& r = registros();
    const std::pair<const char*, QVariant> padroes[] = {{"CODIGO", codigo}, {"LOCALIZACAO", QString()},
                                                        {"MEIO", QStringLiteral("S")}, {"TAXA", 4},
                                                        {"COD_INSTALA", 0},           {"ENDER", 0}};
    // The defaults go into the row first and then into the fields below; the two sets must agree,
    // or the screen would show other values than the new row holds.
    for (const auto& [c, v] : padroes)
        r.SetValor(QLatin1String(c), v);
    vgPriVez = true;
    lbCodigo->setText(codigo.isNull() ? QString() : QString::number(codigo.toInt()));
    lbMeio->setText(QStringLiteral("S"));
    lb_Veloc->setText(QStringLiteral("4"));
    campo(4)->setText(QStringLiteral("0"));
    vgPriVez = false;
    // Needed when the hidden fields already held S and 4: setting the same text raises no
    // textChanged, and the options would not be refreshed.
    mostraMeioEVelocidade();
}

QString frmEquip::valida()
{
    // Runs before leCampos, so that what it changes in the current box is what gets checked.
    AjustaMascaraAtual();
    leCampos(true);
    // The link is taken from the row and not from the field, which may already hold the new one.
    // aposGravar needs both, the old and the new; an inserted equipment has no old link and uses
    // 0.
    relAnterior_ = NumLng(valorLinha(QStringLiteral("EQUIP_REL_CONSUMO")));
    if (vgSituacao == Situacao::Incluindo)
        relAnterior_ = 0;
    Cadastro::Validacao v = Cadastro::ValidaEquip(c_);
    QSqlDatabase db = modData::vgConexao();
    if (v.ok() && Cadastro::ExisteRefSerie(db, c_.ref, c_.serie, codigo_))
        v = {3160, TextoRes(3160), 0};
    // Each link is tested with its own kind, and a target of 0 is no link and is skipped. The
    // first cycle found ends the loop with error 3161.
    if (v.ok())
        for (auto [vinculo, alvo] : {std::pair{Cadastro::Vinculo::Rateio, rel_}, std::pair{Cadastro::Vinculo::Abatimento, filho_}})
            if (alvo > 0 && Cadastro::FormaCiclo(db, vinculo, codigo_, alvo)) {
                v = {3161, TextoRes(3161), 0};
                break;
            }
    Ctrl_Error = v.campo;
    if (!v.ok())
        return v.mensagem;
    if (c_.meio == QLatin1String("S")) {
        // A shared serial address is a warning and not an error: after the message the save goes
        // on.
        if (Cadastro::EnderecoEmUso(db, c_.serie, c_.ender))
            Dialogos::atual().pergunta(TextoRes(3128), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(44));
        // For a serial equipment the speed shown in the list is written to the hidden field, even
        // if the user did not touch it. Other media keep the TAXA they have.
        lb_Veloc->setText(QString::number(Cadastro::CodigoVelocidade(cbList->currentIndex())));
    }
    return {};
}

QString frmEquip::aposGravar()
{
    leCampos(true);
    // The previous link goes along with the new one. The two input names are read back from g
    // after the call, so the boxes show them as the call left them.
    Cadastro::Gravado g{codigo_, c_.ref, c_.ed1, c_.ed2, rel_, relAnterior_};
    const QString erro = Cadastro::AposGravarEquip(modData::vgConexao(), g);
    if (!erro.isEmpty())
        return erro;
    if (Cadastro::TemEntradas12(c_.ref)) {
        campo(3)->setText(g.ed1);
        campo(5)->setText(g.ed2);
        // The names were written behind the recordset: the row is read again, so that the
        // grid shows them at once.
        Recordset& r = registros();
        // Resync needs a current row, hence the test for both ends.
        if (!r.Bof() && !r.Eof())
            r.Resync();
    }
    // The query windows open now list the equipment as it is once the save is done.
    JanelaConsulta::EquipamentosMudaramDepois();
    return {};
}

QString frmEquip::antesExcluir()
{
    // The code comes from the stored row, so the delete concerns the record and not what the boxes
    // hold.
    leCampos(false);
    // Any answer but Sim returns a text, as a failed delete does; an empty result is what lets the
    // deletion proceed.
    if (Dialogos::atual().pergunta(TextoRes(3129), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(3130))
        != Dialogos::Sim)
        return TextoRes(3137);
    // The progress window is painted per table; nothing else runs while the delete
    // transaction is open.
    frmAdapta progresso(this);
    progresso.Label1->setText(TextoRes(3131));
    progresso.Label2->setVisible(true);
    progresso.Label2->setText(TextoRes(3132));
    progresso.defineAltura(880);
    progresso.show();
    progresso.repaint();
    // The call reports its progress by text number. repaint() draws at once, without waiting for
    // the event loop, which does not run during the delete.
    const QString erro = Cadastro::ExcluiRegistrosEquip(modData::vgConexao(), codigo_, [&](int texto) {
        progresso.Label2->setText(TextoRes(texto));
        progresso.repaint();
    });
    progresso.hide();
    if (erro.isEmpty())
        JanelaConsulta::EquipamentosMudaramDepois();
    return erro;
}

// Reads the hidden fields rather than rel_ and filho_, because textChanged calls it before
// leCampos has refreshed those members.
void frmEquip::MostraVinculos()
{
    const qint32 rel = NumLng(lbEquipRelConsumo->text());
    const qint32 fil = NumLng(lbEquipRelFilho->text());
    QSqlDatabase db = modData::vgConexao();
    lbRelac->setText(Cadastro::DescreveVinculo(db, rel));
    lbFiliado->setText(Cadastro::DescreveVinculo(db, fil));
}

void frmEquip::escolheVinculo(Cadastro::Vinculo v)
{
    const bool rateio = v == Cadastro::Vinculo::Rateio;
    QLineEdit* oculto = rateio ? lbEquipRelConsumo : lbEquipRelFilho;
    // Declared outside the steps because all three share the dialog.
    std::unique_ptr<frmSelReg2> d;
    // The dialog lists the equipment without this one and the ones whose link of the same
    // kind names it. A list that cannot be read goes to the error report: Retry reads it
    // again, Ignore opens the dialog all the same, Abort leaves without opening it.
    ExecutaPassos(rateio ? QStringLiteral("frmEquip, botSelEquipRel_Click") : QStringLiteral("frmEquip, botSelEquipFilho_Click"),
                  {[&] {
                       // Built inside the first step, so Retry starts with a fresh dialog. It
                       // exists before PrepSelecao can fail, which is why Ignore can still open
                       // it.
                       d = std::make_unique<frmSelReg2>(this);
                       d->TituloPesq = TextoRes(3109);
                       d->botNovoReg->setVisible(false);
                       const qint32 codigo = NumLng(lbCodigo->text());
                       // For equipment 5 the list leaves out code 5 and the rows whose link column
                       // is 5. Rows with a null link need DiferenteOuNulo, since a plain SQL
                       // inequality would drop them. This prevents a direct loop of two; longer
                       // ones are caught in valida.
                       const QList<CondicaoSelecao> filtro{
                           {QStringLiteral("CODIGO"), CondicaoSelecao::Diferente, codigo},
                           {Cadastro::ColunaVinculo(v), CondicaoSelecao::DiferenteOuNulo, codigo}};
                       if (!d->PrepSelecao(modData::vgConexao(), QStringLiteral("EQUIP"), QStringLiteral("SERIE"), filtro,
                                           oculto->text(), true, false,
                                           {TextoRes(1180), TextoRes(3107), TextoRes(3108), TextoRes(9834)},
                                           {QStringLiteral("CODIGO"), QStringLiteral("REF"), QStringLiteral("SERIE"),
                                            QStringLiteral("MEIO")}))
                           throw ErroQuelmar(d->selecao().numeroErro(), d->selecao().erro(),
                                             d->selecao().numeroErro() ? QStringLiteral("Firebird") : QString());
                   },
                   [&] { d->exec(); },
                   [&] {
                       if (!d->Selecionou)
                           return;
                       const QString resposta = d->RegistroSelecionado;
                       // The choice of no equipment may come alone or with one character after it:
                       // "***)" gives "***)" by right(4) and "***" by left(3). It is stored as 0,
                       // meaning no link.
                       if (resposta.right(4).left(3).trimmed() == QLatin1String("***") || resposta == QLatin1String("***"))
                           oculto->setText(QStringLiteral("0"));
                       else
                           oculto->setText(resposta);
                       MostraVinculos();
                   }});
}

void frmEquip::carregaTextos()
{
    setWindowTitle(TextoRes(3095));
    // Same order as the columns in the constructor. A 0 marks a title fixed there, which the loop
    // leaves alone.
    const int titulos[] = {83, 3100, 3105, 3115, 3144, 3146, 0, 0, 1190, 9834, 0, 9836, 85};
    for (int i = 0; i < 13; ++i)
        if (titulos[i])
            grade()->DefineTitulo(i, TextoRes(titulos[i]));
    frame1_->setTitle(TextoRes(22));
    frame2_->setTitle(TextoRes(9834));
    opMeio[0]->setText(TextoRes(9837));
    opMeio[2]->setText(TextoRes(3097));
    lbPorta_->setText(TextoRes(9840));
    const std::pair<int, int> rotulos[] = {{1, 3150}, {0, 3140}, {2, 3145}, {4, 3102}, {3, 3104}, {5, 3103}};
    for (const auto& [i, t] : rotulos)
        rotulo(i)->setText(TextoRes(t));
    lbRel_->setText(TextoRes(3101));
    // The label serves both the speed list and the IP box, so its text depends on the medium, as
    // in AjustaCampos.
    lbIp_->setText(TextoRes(lbMeio->text() == QLatin1String("S") ? 3147 : 3098));
}
