#include "frmRelatorio.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "Globais.h"
#include "Pipeline.h"
#include "RegistroJanelas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace modRelat;

namespace {
template <class W>
W* Nomeado(W* w, const char* nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}
}  // namespace

frmRelatorio::frmRelatorio(QWidget* principal) : QDialog(principal)
{
    setObjectName(QStringLiteral("frmRelatorio"));
    setWindowTitle(TextoRes(20450));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* raiz = new QHBoxLayout(this);

    // selection half
    auto* esquerda = new QVBoxLayout;
    raiz->addLayout(esquerda);
    auto* faixa = new QGridLayout;
    esquerda->addLayout(faixa);
    DTPick0 = Nomeado(new QDateEdit(this), "DTPick0");
    DTPick1 = Nomeado(new QDateEdit(this), "DTPick1");
    for (auto* d : {DTPick0, DTPick1}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setDateRange(QDate(1980, 1, 1), QDate(2190, 12, 31));
        d->setCalendarPopup(true);
    }
    EdBox2 = Nomeado(new QLineEdit(this), "EdBox2");
    EdBox3 = Nomeado(new QLineEdit(this), "EdBox3");
    for (auto* e : {EdBox2, EdBox3})
        e->setInputMask(QStringLiteral("99:99:99"));
    botZH = Nomeado(new QToolButton(this), "botZH");
    botZH->setText(QStringLiteral("!"));
    botZH->setToolTip(TextoRes(9944));
    faixa->addWidget(new QLabel(TextoRes(20451)), 0, 0);
    faixa->addWidget(DTPick0, 0, 1);
    faixa->addWidget(new QLabel(TextoRes(20453)), 0, 2);
    faixa->addWidget(DTPick1, 0, 3);
    faixa->addWidget(new QLabel(TextoRes(20452)), 1, 0);
    faixa->addWidget(EdBox2, 1, 1);
    faixa->addWidget(new QLabel(TextoRes(20453)), 1, 2);
    faixa->addWidget(EdBox3, 1, 3);
    faixa->addWidget(botZH, 1, 4);
    auto grupo = [&](QGroupBox*& g, QComboBox*& c, const char* ng, const char* nc, const QString& titulo) {
        g = Nomeado(new QGroupBox(titulo, this), ng);
        c = Nomeado(new QComboBox(g), nc);
        (new QVBoxLayout(g))->addWidget(c);
        esquerda->addWidget(g);
    };
    grupo(frameSel1, cbSel1, "frameSel1", "cbSel1", TextoRes(464));
    grupo(frameEquip, cbEquip, "frameEquip", "cbEquip", TextoRes(20454));
    grupo(frameCliente, cbCliente, "frameCliente", "cbCliente", TextoRes(20455));
    grupo(frameColeta, cbColeta, "frameColeta", "cbColeta", TextoRes(20456));
    for (auto* c : {cbCliente, cbColeta})
        c->setFont(QFont(QStringLiteral("Liberation Mono"), 8));
    Option1_0 = Nomeado(new QRadioButton(TextoRes(20457), this), "Option1_0");
    Option1_1 = Nomeado(new QRadioButton(TextoRes(20458), this), "Option1_1");
    Option1_0->hide();
    Option1_1->hide();
    esquerda->addWidget(Option1_0);
    esquerda->addWidget(Option1_1);
    lbEstat = Nomeado(new QLabel(this), "lbEstat");
    lsEstat = Nomeado(new QListWidget(this), "lsEstat");
    esquerda->addWidget(lbEstat);
    esquerda->addWidget(lsEstat);
    auto* botoes = new QHBoxLayout;
    botOK = Nomeado(new QPushButton(QStringLiteral("&OK"), this), "botOK");
    botCancelar = Nomeado(new QPushButton(TextoRes(20459), this), "botCancelar");
    botDemandas = Nomeado(new QPushButton(TextoRes(20460), this), "botDemandas");
    botDemandas->hide();
    botoes->addWidget(botOK);
    botoes->addWidget(botCancelar);
    botoes->addWidget(botDemandas);
    esquerda->addLayout(botoes);

    // options panel
    Painel2 = Nomeado(new QWidget(this), "Painel2");
    auto* op = new QFormLayout(Painel2);
    lsCampos = Nomeado(new QListWidget(Painel2), "lsCampos");
    lbCS = Nomeado(new QLabel(Painel2), "lbCS");
    op->addRow(TextoRes(20461), lsCampos);
    op->addRow(QString(), lbCS);
    cbCH = Nomeado(new QComboBox(Painel2), "cbCH");
    op->addRow(TextoRes(20462), cbCH);
    cbTamanho = Nomeado(new QComboBox(Painel2), "cbTamanho");
    cbTamanho->addItems({QStringLiteral(" 8"), QStringLiteral("10")});
    op->addRow(TextoRes(20463), cbTamanho);
    auto* fases = new QHBoxLayout;
    const char* nf[] = {"ckFase0", "ckFase1", "ckFase2", "ckFase3"};
    const QString tf[] = {QStringLiteral("Fase R"), QStringLiteral("Fase S"), QStringLiteral("Fase T"), QStringLiteral("Total")};
    for (int i = 0; i < 4; ++i) {
        ckFase[i] = Nomeado(new QCheckBox(tf[i], Painel2), nf[i]);
        fases->addWidget(ckFase[i]);
    }
    op->addRow(TextoRes(20464), fases);
    Upd1_0 = Nomeado(new QSpinBox(Painel2), "Upd1_0");
    Upd1_0->setRange(80, 99);
    Upd1_0->setValue(95);
    op->addRow(TextoRes(20465), Upd1_0);
    EdBox1 = Nomeado(new QLineEdit(QStringLiteral("0.0"), Painel2), "EdBox1");
    op->addRow(TextoRes(20466), EdBox1);
    ckX = Nomeado(new QCheckBox(TextoRes(20467), Painel2), "ckX");
    op->addRow(QString(), ckX);
    DTPick2 = Nomeado(new QTimeEdit(Painel2), "DTPick2");
    DTPick3 = Nomeado(new QTimeEdit(Painel2), "DTPick3");
    for (auto* t : {DTPick2, DTPick3})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* ponta = new QHBoxLayout;
    ponta->addWidget(DTPick2);
    ponta->addWidget(DTPick3);
    op->addRow(TextoRes(20468), ponta);
    Upd1_4 = Nomeado(new QSpinBox(Painel2), "Upd1_4");
    Upd1_4->setRange(1, 60);
    Upd1_4->setValue(60);
    op->addRow(TextoRes(20469), Upd1_4);
    raiz->addWidget(Painel2);

    // tariff panel
    Painel3 = Nomeado(new QWidget(this), "Painel3");
    auto* ta = new QFormLayout(Painel3);
    cbGrupo = Nomeado(new QComboBox(Painel3), "cbGrupo");
    for (int i = 0; i < 4; ++i)
        cbGrupo->addItem(TextoRes(20474 + i), i);
    ta->addRow(TextoRes(20471), cbGrupo);
    cbUnidade = Nomeado(new QComboBox(Painel3), "cbUnidade");
    cbUnidade1_1 = Nomeado(new QComboBox(Painel3), "cbUnidade1_1");
    cbUnidade1_2 = Nomeado(new QComboBox(Painel3), "cbUnidade1_2");
    for (auto* c : {cbUnidade, cbUnidade1_1, cbUnidade1_2}) {
        c->addItems({QStringLiteral("m3"), QStringLiteral("litros"), QStringLiteral("outros")});
        c->hide();
    }
    for (int n : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 7, 5}) {
        auto* e = new QLineEdit(Painel3);
        e->setObjectName(QStringLiteral("EdBox%1").arg(n));
        e->setMaxLength(n == 11 || n == 12 ? 5 : 10);
        caixas_.insert(n, e);
        ta->addRow(QStringLiteral("(%1)").arg(n), e);
    }
    DTPick4 = Nomeado(new QTimeEdit(Painel3), "DTPick4");
    DTPick5 = Nomeado(new QTimeEdit(Painel3), "DTPick5");
    for (auto* t : {DTPick4, DTPick5})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* ponta2 = new QHBoxLayout;
    ponta2->addWidget(DTPick4);
    ponta2->addWidget(DTPick5);
    ta->addRow(TextoRes(20473), ponta2);
    raiz->addWidget(Painel3);

    connect(botCancelar, &QPushButton::clicked, this, [this] { deleteLater(); });
    connect(botOK, &QPushButton::clicked, this, &frmRelatorio::botOK_Click);
    connect(botZH, &QToolButton::clicked, this, [this] {
        EdBox2->setText(QStringLiteral("00:00:00"));
        EdBox3->setText(QStringLiteral("23:59:59"));
    });
    connect(botDemandas, &QPushButton::clicked, this, &frmRelatorio::botDemandas_Click);
    connect(cbSel1, &QComboBox::activated, this, [this] { cbSel1_Click(); });
    connect(cbEquip, &QComboBox::activated, this, [this] { cbEquip_Click(); });
    connect(cbCliente, &QComboBox::activated, this, [this] { cbCliente_Click(); });
    connect(cbColeta, &QComboBox::activated, this, [this] { cbColeta_Click(); });
    connect(cbGrupo, &QComboBox::activated, this, [this] { cbGrupo_Click(); });
    connect(lsCampos, &QListWidget::itemChanged, this, [this] {
        int n = 0;
        for (int i = 0; i < lsCampos->count(); ++i)
            n += lsCampos->item(i)->checkState() == Qt::Checked;
        lbCS->setText(QString::number(n));
    });
    for (auto* d : {DTPick0, DTPick1})
        connect(d, &QDateEdit::dateChanged, this, [this] { MontaTextoFaixa(); });
}

frmRelatorio::~frmRelatorio() = default;

QLineEdit* frmRelatorio::caixaTarifa(int n) const { return caixas_.value(n); }

EntradaFaixa frmRelatorio::entradaFaixa() const
{
    EntradaFaixa e;
    e.clienteEscolhido = cbCliente->currentIndex() >= 0;
    e.clienteTexto = cbCliente->currentText();
    e.coletaEscolhida = cbColeta->currentIndex() >= 0;
    e.coletaTexto = coletas_.value(cbColeta->currentIndex());
    e.dataIni = DTPick0->date().toString(QStringLiteral("dd/MM/yyyy"));
    e.dataFim = DTPick1->date().toString(QStringLiteral("dd/MM/yyyy"));
    auto hora = [](QLineEdit* b) { return b->text() == QLatin1String("::") ? QString() : b->text(); };
    e.horaIni = hora(EdBox2);
    e.horaFim = hora(EdBox3);
    e.equipEscolhido = cbEquip->currentIndex() >= 0;
    const QString t = cbEquip->currentText();
    e.serie = t.left(9).trimmed();
    e.ref = t.right(9).trimmed();
    e.instalaEscolhida = cbSel1->currentIndex() >= 0;
    e.codInstala = cbSel1->currentData().toInt();
    e.descInstala = cbSel1->currentText();
    return e;
}

void frmRelatorio::MontaTextoFaixa() { modRelat::MontaTextoFaixa(estado, entradaFaixa()); }

bool frmRelatorio::IniciaRelatorio()
{
    // no printer does not stop a report: the preview and PDF work without one
    EstadoRelatorio& r = estado;
    setWindowTitle(r.vgTitulo);
    r.vgRelTP = 1;
    DTPick0->setEnabled(r.vgPedeData);
    DTPick1->setEnabled(r.vgPedeData);
    for (QWidget* w : {static_cast<QWidget*>(EdBox2), static_cast<QWidget*>(EdBox3), static_cast<QWidget*>(botZH)}) {
        w->setEnabled(r.vgPedeHora);
        w->setVisible(r.vgPedeHora);
    }
    frameSel1->setEnabled(r.vgPedeInst);
    frameSel1->setVisible(r.vgPedeInst);
    frameEquip->setEnabled(r.vgPedeEquip);
    cbEquip->setEnabled(r.vgPedeData);
    const bool estat = r.vgNomeRel == QLatin1String("ESTAT");
    lbEstat->setVisible(estat);
    lsEstat->setVisible(estat);
    const auto& f = modGeral::vgFaixa;
    const QDate d0 = QDate::fromString(f.value(0), QStringLiteral("dd/MM/yyyy"));
    const QDate d1 = QDate::fromString(f.value(1), QStringLiteral("dd/MM/yyyy"));
    DTPick0->setDate(d0.isValid() ? d0 : DTPick0->minimumDate());
    DTPick1->setDate(d1.isValid() ? d1 : DTPick1->maximumDate());
    EdBox2->setText(f.value(2));
    EdBox3->setText(f.value(3));
    r.vgFatura = f.value(12);
    r.vgMultTap = f.value(13);
    r.vgPotInstalada = f.value(14);
    const bool custo = CodigoDeCusto(r.vgNomeRel);
    Painel2->setVisible(!custo);
    Painel3->setVisible(custo);
    if (r.vgNomeRel == QLatin1String("RELCUSTO2"))
        frameEquip->setTitle(TextoRes(507));
    if (r.vgPedeInst) {
        QSqlQuery q(modData::vgConexao());
        if (q.exec(QStringLiteral("SELECT COD_INSTALA,DESC_INSTALA FROM INSTALACAO ORDER BY DESC_INSTALA")))
            while (q.next())
                cbSel1->addItem(q.value(1).toString(), q.value(0));
        cbSel1->setCurrentIndex(cbSel1->findData(f.value(4).toInt()));
    }
    if (r.vgPedeEquip) {
        if (r.vgPedeInst)
            cbSel1_Click();
        else
            preencheEquip(QStringLiteral("SELECT E.REF,E.SERIE,E.LIGACAO,D.PORTATIL FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF "
                                         "ORDER BY E.REF,E.SERIE"),
                          {}, r.vgNomeRel == QLatin1String("RELCUSTO"));
    }
    cbCliente->setEnabled(r.vgPedeCliente);
    if (r.vgNomeRel == QLatin1String("CH")) {
        Option1_0->show();
        Option1_1->show();
        (f.value(6).toInt() == 1 ? Option1_1 : Option1_0)->setChecked(true);
    }
    if (r.vgNomeRel == QLatin1String("DEMANDA") || r.vgNomeRel == QLatin1String("CONS_INST"))
        ConfiguraOpcoes();
    if (TarifaDaInstalacao(r.vgNomeRel))
        CarregaTarifas();  // the installation row
    botDemandas->setVisible(r.vgNomeRel == QLatin1String("RELCUSTO_P"));
    MontaTextoFaixa();
    return true;
}

void frmRelatorio::preencheEquip(const QString& sql, const QVariantList& valores, bool semKM4800T)
{
    cbEquip->clear();
    QSqlQuery q(modData::vgConexao());
    q.prepare(sql);
    for (const auto& v : valores)
        q.addBindValue(v);
    int escolhido = -1;
    if (q.exec()) {
        while (q.next()) {
            const QString ref = q.value(0).toString(), serie = q.value(1).toString();
            if (semKM4800T && ref == QLatin1String("KM4800T"))
                continue;
            const QString lig = q.value(2).toString();
            const int dado = q.value(3).toInt() != 0 ? 1 : lig == QLatin1String("D") ? 7 : lig == QLatin1String("Y") ? 8 : 0;
            cbEquip->addItem(AlinhaEsquerda(serie, 9) + QStringLiteral(" - ") + AlinhaDireita(ref, 9), dado);
            if (ref == modGeral::vgRefSel && serie == modGeral::vgSerieSel)
                escolhido = cbEquip->count() - 1;
        }
    }
    cbEquip->setCurrentIndex(escolhido);
    cbEquip_Click();
}

void frmRelatorio::cbSel1_Click()
{
    if (!estado.vgPedeEquip)
        return;
    cbEquip->clear();
    if (cbSel1->currentIndex() < 0)
        return;
    estado.vgCodInstala = cbSel1->currentData().toInt();
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE COD_INSTALA=?"));
    q.addBindValue(estado.vgCodInstala);
    if (q.exec() && q.next() && q.value(0).toInt() == 0) {
        Dialogos::atual().avisa(TextoRes(337), TextoRes(44));
        return;
    }
    preencheEquip(QStringLiteral("SELECT E.REF,E.SERIE,E.LIGACAO,D.PORTATIL FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF "
                                 "WHERE E.COD_INSTALA=? ORDER BY E.REF,E.SERIE"),
                  {estado.vgCodInstala}, false);
}

void frmRelatorio::cbEquip_Click()
{
    EstadoRelatorio& r = estado;
    lsEstat->setEnabled(cbEquip->currentIndex() >= 0);
    if (cbEquip->currentIndex() < 0)
        return;
    const QString t = cbEquip->currentText();
    modGeral::vgSerieSel = t.left(9).trimmed();
    modGeral::vgRefSel = t.right(9).trimmed();
    r.vgKM7600 = modGeral::vgRefSel == QLatin1String("KM7600C");
    r.vgKM7600A = r.vgKM7600 && modGeral::vgSerieSel.endsWith(u'A');
    r.vgKM8700 = modGeral::vgRefSel == QLatin1String("KM8700R");
    MontaTextoFaixa();
    if (r.vgNomeRel == QLatin1String("ESTAT")) {
        CarregaEquipamento();
        lsEstat->clear();
        for (int i = 1; i < int(modEquipamento::vgDescEstat.size()); ++i) {
            if (modEquipamento::vgDescEstat[i].isEmpty())
                continue;
            auto* it = new QListWidgetItem(modEquipamento::vgDescEstat[i], lsEstat);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(modEquipamento::vgVEstat.mid(i - 1, 1) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        }
    }
    const int dado = cbEquip->currentData().toInt();
    r.bTemCliente = dado == 1;
    if (!r.bTemCliente) {
        r.vgLigacao = dado == 7 ? QStringLiteral("D") : dado == 8 ? QStringLiteral("Y") : QStringLiteral(" ");
        while (modGeral::vgFaixa.size() < 15)
            modGeral::vgFaixa << QString();
        modGeral::vgFaixa[9] = r.vgLigacao;
    }
    for (QWidget* w : {static_cast<QWidget*>(cbCliente), static_cast<QWidget*>(frameCliente),
                       static_cast<QWidget*>(frameColeta), static_cast<QWidget*>(cbColeta)})
        w->setEnabled(r.bTemCliente);
    if (r.bTemCliente && r.vgPedeCliente) {
        cbCliente->clear();
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT CLI.CODIGO,CLI.NOME FROM CLIENTES CLI WHERE CLI.CODIGO IN (SELECT DISTINCT "
                                 "COL.CLIENTE FROM COLETAS COL WHERE COD_EQUIP=?) ORDER BY CLI.NOME"));
        q.addBindValue(modGeral::vgCodEquip);
        if (q.exec())
            while (q.next())
                cbCliente->addItem(q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString());
        cbCliente->setCurrentIndex(-1);
    }
    botZH->setEnabled(r.vgPedeHora && !r.bTemCliente);
    if (r.bTemCliente) {
        cbCliente_Click();
    } else if (r.vgPedeData) {
        CarregaPeriodoEquip(modGeral::vgCodEquip);
        if (!r.vgPedeHora) {
            EdBox2->setText(QStringLiteral("00:00:00"));
            EdBox3->setText(QStringLiteral("23:59:59"));
        }
    }
    if (CodigoDeCusto(r.vgNomeRel)) {
        if (!TarifaDaInstalacao(r.vgNomeRel))
            CarregaTarifas();
    } else {
        ConfiguraOpcoes();
    }
}

void frmRelatorio::CarregaPeriodoEquip(qint32 cod)
{
    QDateTime ini(QDate::currentDate(), QTime(0, 0)), fim = QDateTime::currentDateTime();
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT DATA_MIN,DATA_MAX FROM REG_POS WHERE COD_EQUIP=?"));
    q.addBindValue(cod);
    if (q.exec() && q.next()) {
        if (!q.value(0).isNull())
            ini = q.value(0).toDateTime();
        if (!q.value(1).isNull())
            fim = q.value(1).toDateTime();
    }
    DTPick0->setDate(ini.date());
    EdBox2->setText(ini.toString(QStringLiteral("HH:mm:ss")));
    DTPick1->setDate(fim.date());
    EdBox3->setText(fim.toString(QStringLiteral("HH:mm:ss")));
}

void frmRelatorio::cbCliente_Click()
{
    estado.vgCliente = cbCliente->currentText().left(3);
    cbColeta->clear();
    coletas_.clear();
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT LOCAL,DATA,DATA2,LIGACAO FROM COLETAS WHERE COD_EQUIP=? AND CLIENTE=? ORDER BY "
                             "CLIENTE,DATA,DATA2"));
    q.addBindValue(modGeral::vgCodEquip);
    q.addBindValue(estado.vgCliente);
    if (q.exec()) {
        while (q.next()) {
            const QDateTime a = q.value(1).toDateTime(), b = q.value(2).toDateTime();
            const QString lig = q.value(3).toString();
            cbColeta->addItem(AlinhaEsquerda(q.value(0).toString(), 14) + u' ' + a.toString(QStringLiteral("dd/MM HH:mm"))
                                  + QStringLiteral("›") + b.toString(QStringLiteral("dd/MM HH:mm")),
                              lig == QLatin1String("D") ? 2 : lig == QLatin1String("Y") ? 1 : 0);
            coletas_ << AlinhaEsquerda(q.value(0).toString(), 14) + u' ' + a.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                            + u' ' + b.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
    }
    cbColeta->setCurrentIndex(cbColeta->count() == 1 ? 0 : -1);
    MontaTextoFaixa();
    cbColeta_Click();
}

void frmRelatorio::cbColeta_Click()
{
    const int i = cbColeta->currentIndex();
    if (i < 0) {
        if (estado.bTemCliente)
            for (QWidget* w : {static_cast<QWidget*>(DTPick0), static_cast<QWidget*>(DTPick1),
                               static_cast<QWidget*>(EdBox2), static_cast<QWidget*>(EdBox3), static_cast<QWidget*>(botZH)})
                w->setEnabled(false);
        MontaTextoFaixa();
        return;
    }
    const int dado = cbColeta->currentData().toInt();
    estado.vgLigacao = dado == 2 ? QStringLiteral("D") : dado == 1 ? QStringLiteral("Y") : QStringLiteral(" ");
    while (modGeral::vgFaixa.size() < 15)
        modGeral::vgFaixa << QString();
    modGeral::vgFaixa[9] = estado.vgLigacao;
    const QString c = coletas_.value(i);
    estado.vgLocalColeta = c.left(14).trimmed();
    const QDate a = QDate::fromString(c.mid(15, 10), QStringLiteral("dd/MM/yyyy"));
    const QDate b = QDate::fromString(c.mid(35, 10), QStringLiteral("dd/MM/yyyy"));
    if (a.isValid() && b.isValid()) {
        DTPick0->setDate(a);
        DTPick1->setDate(b);
    }
    EdBox2->setText(c.mid(26, 8));
    EdBox3->setText(c.mid(46, 8));
    for (QWidget* w : {static_cast<QWidget*>(DTPick0), static_cast<QWidget*>(DTPick1), static_cast<QWidget*>(EdBox2),
                       static_cast<QWidget*>(EdBox3)})
        w->setEnabled(true);
    MontaTextoFaixa();
}

void frmRelatorio::ConfiguraOpcoes()
{
    using namespace modEquipamento;
    const FlagsOpcoes f = FlagsDoRelatorio(estado.vgNomeRel);
    if (UsaTamanho89(estado.vgNomeRel)) {
        cbTamanho->clear();
        cbTamanho->addItems({QStringLiteral("8"), QStringLiteral("9")});
    }
    cbTamanho->setCurrentIndex(std::clamp(modGeral::vgTamFonte - 1, 0, 1));
    Upd1_0->setEnabled(f.vgUsaSetPoint);
    DTPick2->setEnabled(f.vgUsaPonta);
    DTPick3->setEnabled(f.vgUsaPonta);
    cbCH->setEnabled(f.vgUsaCH);
    cbTamanho->setEnabled(estado.vgNomeRel != QLatin1String("CONS_INST"));
    lsCampos->setEnabled(f.vgRelMed || f.vgRelDem);
    trifasico_ = CarregaEquipamento();
    lsCampos->clear();
    itensLista_.clear();
    if (f.vgRelMed)
        itensLista_ = CamposMedOferecidos(vgDescGrandeza, estado.vgKM7600, estado.vgKM8700);
    else if (f.vgRelDem)
        itensLista_ = CamposDemOferecidos(vgDescGrandezaInt, estado.vgKM7600, estado.vgRelTP);
    for (int i : itensLista_) {
        auto* it = new QListWidgetItem(f.vgRelMed ? vgDescGrandeza[i] : vgDescGrandezaInt[i], lsCampos);
        it->setData(Qt::UserRole, i);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(vgVSel.mid(i - 1, 1) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    }
    ckX->setEnabled(!trifasico_);
    for (int i = 0; i < 4; ++i) {
        ckFase[i]->setEnabled(trifasico_ && !f.vgSemFases && !estado.vgKM7600);
        ckFase[i]->setVisible(!f.vgSemFases && !estado.vgKM7600);
        ckFase[i]->setChecked(vgVFases.mid(i, 1) == QLatin1String("1"));
    }
    Upd1_4->setEnabled(f.vgRelDem || estado.vgNomeRel == QLatin1String("ESTAT"));
    if (vgIntegra == 0)
        vgIntegra = 15;
    Upd1_4->setValue(vgIntegra);
    cbCH->clear();
    if (f.vgUsaCH) {
        if (estado.vgNomeRel == QLatin1String("CH"))
            ckFase[3]->setEnabled(false);
        for (int a : {3, 9, 15, 21, 27, 33})
            cbCH->addItem(QString::number(a) + TextoRes(620) + QString::number(a + 16), a);
        const int k = cbCH->findData(int(vgInitCH));
        cbCH->setCurrentIndex(k >= 0 ? k : 0);
    }
    Upd1_0->setValue(qRound(modGeral::vgSetP * 100));
    EdBox1->setText(QString::number(qRound(modGeral::vgAdicKVAr * 2) / 2.0, 'f', 1));
    ckX->setChecked(vgFatorX3 == 3);
    DTPick2->setTime(QTime::fromString(modGeral::vgPT[1], QStringLiteral("HH:mm:ss")));
    DTPick3->setTime(QTime::fromString(modGeral::vgPT[4], QStringLiteral("HH:mm:ss")));
}

void frmRelatorio::CarregaTarifas()
{
    const qint32 cod = TarifaDaInstalacao(estado.vgNomeRel) ? 0 : modGeral::vgCodEquip;
    tarifa = modRelat::CarregaTarifas(cod);
    if (estado.vgNomeRel == QLatin1String("RELCUSTO2") || estado.vgNomeRel == QLatin1String("RELCUSTO3")) {
        tarifa.vgClassif = 0;
        cbGrupo->setEnabled(false);
    }
    if (estado.vgNomeRel == QLatin1String("RELCUSTO_P")) {
        while (cbGrupo->count() > 2)
            cbGrupo->removeItem(0);
        const int k = cbGrupo->findData(int(tarifa.vgClassif));
        cbGrupo->setCurrentIndex(k >= 0 ? k : 0);
    } else {
        cbGrupo->setCurrentIndex(cbGrupo->findData(int(tarifa.vgClassif)));
    }
    cbGrupo_Click();
    DTPick4->setTime(QTime::fromString(modGeral::vgPT[1], QStringLiteral("HH:mm:ss")));
    DTPick5->setTime(QTime::fromString(modGeral::vgPT[4], QStringLiteral("HH:mm:ss")));
}

void frmRelatorio::cbGrupo_Click()
{
    const RegistroTarifa& t = tarifa;
    auto mostra = [&](int n, double v, bool visivel = true) {
        caixas_[n]->setText(QString::number(v, 'f', n == 11 || n == 12 ? 0 : 6));
        caixas_[n]->setVisible(visivel);
    };
    for (auto* c : caixas_)
        c->hide();
    if (estado.vgNomeRel == QLatin1String("CUSTODIGITAL")) {
        mostra(10, t.vgTarifaVolume[std::clamp(cbGrupo->currentIndex(), 0, 3) + 1]);
        cbUnidade->show();
        return;
    }
    if (estado.vgNomeRel == QLatin1String("CUSTODIGITAL_INST")) {
        mostra(23, t.vgTarifaVolume[1]);
        mostra(15, t.vgTarifaVolume[2]);
        mostra(7, t.vgTarifaVolume[3]);
        mostra(5, t.vgTarifaVolume[4]);
        cbUnidade1_1->show();
        cbUnidade1_2->show();
        return;
    }
    switch (cbGrupo->currentData().toInt()) {
    case 0:
    case 1:
        mostra(10, t.vgTarifaC);
        mostra(11, t.vgDemandaContrato);
        mostra(14, t.vgTarifaD, cbGrupo->currentData().toInt() == 1);
        mostra(15, t.vgTarifaE, cbGrupo->currentData().toInt() == 1);
        break;
    case 2:
        mostra(11, t.vgDemandaContrato);
        mostra(13, t.vgTarifaCPT);
        mostra(23, t.vgTarifaCPTUmido);
        mostra(19, t.vgTarifaCREPT);
        mostra(16, t.vgTarifaCFP);
        mostra(24, t.vgTarifaCFPUmido);
        mostra(20, t.vgTarifaCREFP);
        mostra(17, t.vgTarifaD);
        mostra(18, t.vgTarifaE);
        mostra(21, t.vgTarifaDREFP);
        break;
    case 3:
        mostra(11, t.vgDemandaContPT);
        mostra(12, t.vgDemandaContFP);
        mostra(13, t.vgTarifaCPT);
        mostra(23, t.vgTarifaCPTUmido);
        mostra(19, t.vgTarifaCREPT);
        mostra(14, t.vgTarifaDPT);
        mostra(15, t.vgTarifaEPT);
        mostra(22, t.vgTarifaDREPT);
        mostra(16, t.vgTarifaCFP);
        mostra(24, t.vgTarifaCFPUmido);
        mostra(20, t.vgTarifaCREFP);
        mostra(17, t.vgTarifaDFP);
        mostra(18, t.vgTarifaEFP);
        mostra(21, t.vgTarifaDREFP);
        break;
    default:
        break;
    }
}

void frmRelatorio::botDemandas_Click()
{
    QVariantMap m{{QStringLiteral("vgDemTotal"), NumLng(caixas_[11]->text())},
                  {QStringLiteral("vgInstala"), estado.vgCodInstala}};
    if (cbGrupo->currentData().toInt() == 3) {
        m.insert(QStringLiteral("vgPonta"), true);
        m.insert(QStringLiteral("vgDemTotalFp"), NumLng(caixas_[12]->text()));
    }
    if (QWidget* w = RegistroJanelas::cria(QStringLiteral("frmSelEquip2"), this, m)) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->exec();
        delete w;
    }
}

void frmRelatorio::botOK_Click()
{
    EstadoRelatorio& r = estado;
    MontaTextoFaixa();
    Dialogos& dialogos = Dialogos::atual();
    try {
        if (CodigoDeCusto(r.vgNomeRel)) {
            EntradaTarifas e;
            e.grupo = cbGrupo->currentIndex() >= 0 ? cbGrupo->currentData().toInt() : -1;
            for (auto it = caixas_.cbegin(); it != caixas_.cend(); ++it)
                e.caixas.insert(it.key(), it.value()->text());
            e.entrada = cbGrupo->currentIndex();
            e.unidade = cbUnidade->currentIndex() >= 0;
            e.unidade1 = cbUnidade1_1->currentIndex() >= 0;
            e.unidade2 = cbUnidade1_2->currentIndex() >= 0;
            e.pontaInicio = DTPick4->time().toString(QStringLiteral("HH:mm"));
            e.pontaFim = DTPick5->time().toString(QStringLiteral("HH:mm"));
            const qint32 cod = TarifaDaInstalacao(r.vgNomeRel) ? 0 : modGeral::vgCodEquip;
            if (!ValidaTarifas(r.vgNomeRel, e, tarifa, cod, dialogos))
                return;
        } else {
            EntradaOpcoes o;
            o.nomeRel = r.vgNomeRel;
            for (int i = 0; i < lsCampos->count(); ++i)
                o.campos << ItemCampo{lsCampos->item(i)->data(Qt::UserRole).toInt(),
                                      lsCampos->item(i)->checkState() == Qt::Checked};
            o.initCH = cbCH->currentIndex() >= 0 ? cbCH->currentData().toInt() : -1;
            o.tamanho = std::max(cbTamanho->currentIndex(), 0);
            o.setPoint = Upd1_0->value();
            o.adicKVAr = EdBox1->text();
            o.pontaInicio = DTPick2->time().toString(QStringLiteral("HH:mm"));
            o.pontaFim = DTPick3->time().toString(QStringLiteral("HH:mm"));
            for (int i = 0; i < 4; ++i)
                o.fases[i] = ckFase[i]->isChecked();
            o.trifasico = trifasico_;
            o.x3 = ckX->isChecked();
            o.integra = QString::number(Upd1_4->value());
            o.km7600 = r.vgKM7600;
            if (!GravaOpcoes(o, dialogos))
                return;
        }
        ExecucaoRelatorio x{r};
        x.entrada = entradaFaixa();
        x.tensao = !Option1_1->isChecked();
        if (lsEstat->isVisible() && lsEstat->isEnabled()) {
            QList<bool> marcas;
            for (int i = 0; i < lsEstat->count(); ++i)
                marcas << (lsEstat->item(i)->checkState() == Qt::Checked);
            x.estat = marcas;
        }
        const QList<int> itens = itensLista_;
        const bool km = r.vgKM7600;
        x.escolheVariante = [itens, km](const QString& n) {
            CarregaEquipamento();
            return EscolheRelatorio(n, modEquipamento::vgVSel, itens, km);
        };
        x.principal = parentWidget();
        x.oculta = [this] { hide(); };
        const QString codigoMenu = r.vgNomeRel;
        const FimRelatorio fim = ExecutaRelatorio(x, dialogos);
        switch (fim) {
        case FimRelatorio::Mantido:
            break;
        case FimRelatorio::Falha:
            r.vgNomeRel = codigoMenu;
            show();
            break;
        case FimRelatorio::ErroMotor:
        case FimRelatorio::Mostrado:
            deleteLater();
            break;
        }
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QStringLiteral("frmRelatorio, botOK_Click"));
        show();
    }
}
