// The window's field list, the commit of typed texts, and the cloud settings file.
#include "ArquivoCloud.h"
#include "MapaRegistros.h"
#include "PaginasPrograma.h"
#include "Regional.h"
#include "Textos.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Globais.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Programacao;

namespace {

// Checks the path from typed or loaded text to the form's values. Campo looks a control up by name
// in the window's field list, giving null when there is none; the page tests read the entry's
// page, caption and kind, or hand it to ConfirmaTexto. The cloud tests build a settings text with
// Arquivo, parse it with LeConfigCloud, and run AplicaArquivoCloud on a file with scripted dialog
// answers. On both paths a refused input must leave the form's earlier values in place.
const CampoJanela* Campo(const QString& controle)
{
    for (const CampoJanela& c : CamposJanela())
        if (c.controle == controle)
            return &c;
    return nullptr;
}

// Every field that a send writes has a place on a page, and each text field with a spinner
// has a designed range for it: the window can show and edit whatever goes out.
TEST(PaginasPrograma, TodoCampoEnviadoTemLugar)
{
    for (const CampoTag& t : CamposTag()) {
        // The control name is rebuilt from the tag's kind and index, for example index 7 with
        // edBox set gives "EdBox(7)"; the window's list must spell it the same way.
        const QString nome = QStringLiteral("%1(%2)").arg(t.edBox ? "EdBox" : "TxBox").arg(t.indice);
        const CampoJanela* c = Campo(nome);
        // This must stop the test on null, because the lines below read through the pointer.
        ASSERT_NE(c, nullptr) << nome.toStdString();
        EXPECT_GE(c->pagina, 0);
        EXPECT_LT(c->pagina, kNumAbas);
        if (c->tipo == CampoJanela::Texto) {
            EXPECT_FALSE(c->spin.isEmpty()) << nome.toStdString();
        }
    }
    for (const char* n : {"cbModo", "cbTpPont", "cbMed", "cbIdioma", "cbTipoLigacao", "cbBaudRate", "ckColCH(0)",
                          "ckColCH(1)", "ckColCirc", "ckRegHor", "ckSSL", "TxBox(87)", "TxBox(97)"})
        EXPECT_NE(Campo(QLatin1String(n)), nullptr) << n;
    QSet<QString> nomes;
    for (const CampoJanela& c : CamposJanela())
        EXPECT_FALSE(nomes.contains(c.controle)) << c.controle.toStdString(), nomes.insert(c.controle);
    ASSERT_NE(Campo("TxBox(88)"), nullptr);
    // TxBox(88) is hidden but still belongs to page 12, so a hidden field keeps a valid page
    // number like the others.
    EXPECT_TRUE(Campo("TxBox(88)")->oculto);
    EXPECT_EQ(Campo("TxBox(88)")->pagina, 12);
}

TEST(PaginasPrograma, LegendasNasDuasLinguas)
{
    // The language is a global that other tests also read, so its value is kept here and put back
    // after the loop.
    const int antes = modGeral::vgLingua;
    QStringList vistas;
    for (int lingua : {0, 30000}) {
        modGeral::vgLingua = lingua;
        const QStringList abas = LegendasAbas();
        ASSERT_EQ(abas.size(), kNumAbas);
        EXPECT_EQ(abas.at(0), TextoRes(386));
        // The captions are looked up again inside the loop, after vgLingua has changed; an entry
        // kept from the first pass could not show that they follow the language.
        EXPECT_EQ(Campo("TxBox(0)")->legenda, TextoRes(5020).trimmed());
        EXPECT_EQ(Campo("ckRegHor")->legenda, TextoRes(9862).trimmed());
        // Fields whose label has another index than the box.
        const struct {
            const char* controle;
            int texto;
        } rotulos[] = {{"TxBox(6)", 4960}, {"TxBox(13)", 4990}, {"TxBox(16)", 5135}, {"TxBox(17)", 5120},
                       {"TxBox(29)", 5120}, {"TxBox(41)", 4950}, {"TxBox(48)", 394}, {"TxBox(12)", 5055}};
        for (const auto& r : rotulos)
            EXPECT_EQ(Campo(QLatin1String(r.controle))->legenda, TextoRes(r.texto).trimmed()) << r.controle;
        vistas << Campo("TxBox(0)")->legenda;
    }
    modGeral::vgLingua = antes;
    EXPECT_NE(vistas.at(0), vistas.at(1)) << "the Spanish captions replace the Portuguese ones";
}

// Typed texts are committed as the field shows them: clamped into the spinner's range,
// times as hh:mm, dates as dd/MM/yyyy, the spinner following the text. A date that is
// no date is refused and the picker keeps its date (a holiday is never sent as none). A
// peak hour is the same on page 1 and on the energies page.
TEST(PaginasPrograma, ConfirmaTexto)
{
    // Each row runs on a fresh form. For "200" typed in TxBox(3), both the text and the spinner
    // must end at 98; for "0" in TxBox(2), both must end at 1. An hour that cannot be read is
    // accepted as 00:00, while a date that cannot be read returns false and leaves 10/10/2026. So
    // "ab" passes in DtPick(1), which holds an hour, and fails in DtPick(2), which holds a date.
    RegionalVirgula regional;
    const QLatin1String kAntes("10/10/2026");  // each picker's text before the commit
    const char* const kHorasDePonta[] = {"DtPick(0)", "DtPick(1)", "TmPick(0)", "TmPick(1)"};
    struct {
        const char* controle;
        const char* texto;
        const char* mostrado;
        int spin;  // Upd1/UpDn index, -1 for none
        int bruto;
        bool aceito = true;
        const char* gemeo = nullptr;  // the picker that shows the same time
    } casos[] = {
        {"TxBox(3)", "93", "93", 3, 93},       {"TxBox(3)", "200", "98", 3, 98},
        {"TxBox(2)", "0", "1", 2, 1},          {"TxBox(52)", "0730", "07:30", -1, 0},
        {"TxBox(52)", "25:00", "00:00", -1, 0}, {"EdBox(7)", "20", "16", 7, 16},
        {"TxBox(89)", "host|a=b%", "host|a=b%", -1, 0},
        {"DtPickFer(0)", "25/12/2026", "25/12/2026", -1, 0}, {"DtPickFer(0)", "25/12/26", "25/12/2026", -1, 0},
        {"DtPickFer(3)", "1-5-2026", "01/05/2026", -1, 0},   {"DtPickFer(3)", "31/04/2026", "10/10/2026", -1, 0, false},
        {"DtPickFer(14)", "2512", "10/10/2026", -1, 0, false}, {"DtPickFer(14)", "", "10/10/2026", -1, 0, false},
        {"DtPick(2)", "ab", "10/10/2026", -1, 0, false},    {"DtPick(3)", "1/7/2026", "01/07/2026", -1, 0},
        {"DtPick(0)", "1830", "18:30", -1, 0, true, "TmPick(0)"}, {"DtPick(1)", "ab", "00:00", -1, 0, true, "TmPick(1)"},
        {"TmPick(0)", "07:15", "07:15", -1, 0, true, "DtPick(0)"}, {"TmPick(1)", "2130", "21:30", -1, 0, true, "DtPick(1)"},
        {"DtPick(2)", "1/7/2026", "01/07/2026", -1, 0, true, nullptr},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.controle) + " " + k.texto);
        const CampoJanela* c = Campo(QLatin1String(k.controle));
        ASSERT_NE(c, nullptr);
        ValoresForma v = ValoresForma::Vazia();
        EstadoForma f;
        // A negative index marks a picker, whose text is kept in datas under the control's name;
        // the other fields are kept by number in txbox or edbox.
        if (c->indice < 0) {
            for (const char* p : kHorasDePonta)
                v.datas[QLatin1String(p)] = kAntes;
            // The field under test may be outside the peak-hour list, as DtPickFer(3) is, so it
            // gets the earlier text separately. Without it a refused date would have nothing to
            // keep.
            v.datas[c->controle] = kAntes;
        }
        EXPECT_EQ(ConfirmaTexto(*c, QLatin1String(k.texto), f, v), k.aceito);
        if (c->indice < 0) {
            EXPECT_EQ(v.datas.value(c->controle), QLatin1String(k.mostrado));
            for (const char* p : kHorasDePonta) {
                const QLatin1String outro(p);
                if (outro == c->controle)
                    continue;
                // Only the named twin may follow the commit. After "1830" in DtPick(0), TmPick(0)
                // must also read 18:30, while DtPick(1) and TmPick(1) still hold the earlier text.
                const bool gemeo = k.gemeo && outro == QLatin1String(k.gemeo);
                EXPECT_EQ(v.datas.value(outro), gemeo ? QLatin1String(k.mostrado) : kAntes) << p;
            }
        } else if (c->tipo == CampoJanela::EdTexto) {
            EXPECT_EQ(v.edbox.value(c->indice), QLatin1String(k.mostrado));
            // For an EdBox the spin index points into updn, not upd1: "20" in EdBox(7) must leave
            // 16 in updn[7].
            EXPECT_EQ(v.updn.value(k.spin), k.bruto);
        } else {
            EXPECT_EQ(v.txbox.value(c->indice), QLatin1String(k.mostrado));
            if (k.spin >= 0) {
                EXPECT_EQ(v.upd1.value(k.spin), k.bruto);
            }
        }
    }
}

TEST(PaginasPrograma, RegistroPorHorarioLigaSeusCampos)
{
    EstadoForma f;
    // The same state goes off, on and off again, so the last pass proves that clearing the mark
    // disables fields that were enabled before.
    for (bool marcado : {false, true, false}) {
        AplicaRegistroHorario(f, marcado);
        for (const char* c : {"FrameC", "TxBox(51)", "TxBox(54)", "Upd1(51)", "Upd1(54)", "lbCampo(52)"})
            EXPECT_EQ(f.habilitado(QLatin1String(c)), marcado) << c;
    }
}

// Builds the settings text in the layout the reader expects: the serial and the SSL mark share a
// line with their label, while the other values stand on the line after it. The last line has no
// line end.
QString Arquivo(const QString& serie, const QString& senha, const QString& ssl, const QString& nl)
{
    QStringList l = {QStringLiteral("Configurações de Conexão / Serial: ") + serie,
                     QStringLiteral("Usuário:"), QStringLiteral("medidor"),
                     QStringLiteral("Senha:"), senha,
                     QStringLiteral("Host:"), QStringLiteral("mqtt.exemplo.com"),
                     QStringLiteral("ID:"), QStringLiteral("cli-01"),
                     QStringLiteral("Porta:"), QStringLiteral("40000"),
                     QStringLiteral("Tópico Pub:"), QStringLiteral("pub/a"),
                     QStringLiteral("Tópico Sub:"), QStringLiteral("sub/b"),
                     QStringLiteral("Qos:"), QStringLiteral("5"),
                     QStringLiteral("SSL: ") + ssl};
    return l.join(nl);
}

TEST(ArquivoCloud, LinhasEmQualquerFimDeLinha)
{
    // The lone "\r" case matters because a reader that splits only on "\n" would see the whole
    // text as one line.
    for (const char* nl : {"\r\n", "\n", "\r"}) {
        const ConfigCloud c = LeConfigCloud(Arquivo("123456", "pw", "[X]", QLatin1String(nl)));
        EXPECT_EQ(c.serie, "123456");
        EXPECT_EQ(c.usuario, "medidor");
        EXPECT_EQ(c.senha, "pw");
        EXPECT_EQ(c.porta, "40000");
        EXPECT_EQ(c.topicoSub, "sub/b");
        EXPECT_EQ(c.ssl, "[X]");
        EXPECT_TRUE(c.completa());
    }
}

TEST(ArquivoCloud, ArquivosIncompletos)
{
    struct {
        const char* troca;
        const char* por;
    } casos[] = {
        {"Usuário:", "Usuário :"},      // not a label: the user stays empty
        {"Senha:\r\npw", "Senha:\r\n"},  // a label followed by an empty line
    };
    for (const auto& k : casos) {
        // The replacements are written with "\r\n", so the text must be built with that line end
        // or the password case would match nothing. In that case "pw" disappears but its line
        // stays, so Host: still follows an empty value.
        const QString t = Arquivo("123456", "pw", "[X]", "\r\n").replace(QString::fromUtf8(k.troca), QString::fromUtf8(k.por));
        EXPECT_FALSE(LeConfigCloud(t).completa()) << k.por;
    }
}

// The file reaches the fields only for the chosen serial, complete and confirmed; the
// password shows masked in the confirmation and lands in its field.
TEST(ArquivoCloud, AplicaSoOConfirmadoDoEquipamento)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("cloud.txt");
    // The QFile is closed when the lambda returns, so the whole text is on disk before
    // AplicaArquivoCloud opens it.
    const auto grava = [&](const QString& t) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(t.toUtf8());
    };
    DialogosRoteiro dlg(true);
    struct {
        const char* serieArquivo;
        const char* ssl;
        Dialogos::Resposta resposta;
        bool aplica;
        int mensagem;  // the message shown first, 0 for the question
    } casos[] = {
        {"123456", "[X]", Dialogos::Sim, true, 0},
        {"123456", "[ ]", Dialogos::Sim, true, 0},
        {"123456", "[X]", Dialogos::Nao, false, 0},
        {"654321", "[X]", Dialogos::Sim, false, 21202},
        {"", "[X]", Dialogos::Sim, false, 21203},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.serieArquivo) + k.ssl);
        QString t = Arquivo(QLatin1String(k.serieArquivo), QStringLiteral("s3gr3d0!"), QLatin1String(k.ssl), "\r\n");
        // An empty serial stands for a file without a serial line: section from 1 drops the first
        // line, label included, and the expected message becomes 21203 rather than the 21202 of a
        // different serial.
        if (!*k.serieArquivo)
            t = t.section(QStringLiteral("\r\n"), 1);
        grava(t);
        // The dialogs are shared by all rows, so the earlier messages are cleared first; otherwise
        // the count of one below would include them.
        dlg.limpa();
        dlg.responde(k.resposta);
        ValoresForma v = ValoresForma::Vazia();
        // The QoS spinner starts at 1 so that the check after loading can tell a spinner left
        // alone from one that took the file's 5.
        v.upd1[98] = 1;
        const ValoresForma antes = v;
        EXPECT_EQ(AplicaArquivoCloud(caminho, QStringLiteral("123456"), v, dlg), k.aplica);
        // Each row shows exactly one dialog, either the refusal or the question; a wrong or absent
        // serial is turned down before anything is asked.
        ASSERT_EQ(dlg.mostradas().size(), 1);
        const QString mostrado = dlg.mostradas().first().texto;
        EXPECT_FALSE(mostrado.contains("s3gr3d0")) << "the password never shows";
        if (k.mensagem) {
            // The resource text has a % marker that is filled in when shown, so only the part
            // before the first % can be compared.
            EXPECT_TRUE(mostrado.startsWith(TextoRes(k.mensagem).section('%', 0, 0))) << mostrado.toStdString();
        } else {
            EXPECT_TRUE(mostrado.contains(QStringLiteral("Senha: ********"))) << mostrado.toStdString();
            EXPECT_TRUE(mostrado.contains(QStringLiteral("SSL: ") + TextoRes(*k.ssl == '[' && k.ssl[1] == 'X' ? 21207 : 21208)));
        }
        // The copy taken before the call shows that a refusal or a No changes neither the texts
        // nor the check boxes, so nothing is half applied.
        if (!k.aplica) {
            EXPECT_EQ(v.txbox, antes.txbox);
            EXPECT_EQ(v.checks, antes.checks);
            continue;
        }
        EXPECT_EQ(v.txbox.value(87), "medidor");
        EXPECT_EQ(v.txbox.value(kTxBoxSenha), "s3gr3d0!");
        EXPECT_EQ(v.txbox.value(89), "mqtt.exemplo.com");
        EXPECT_EQ(v.txbox.value(90), "cli-01");
        EXPECT_EQ(v.txbox.value(95), "pub/a");
        EXPECT_EQ(v.txbox.value(96), "sub/b");
        EXPECT_EQ(v.txbox.value(97), "40000");
        // The port reaches both the text and its spinner, unlike the QoS of 5, which reaches only
        // the text.
        EXPECT_EQ(v.upd1.value(97), 40000);
        EXPECT_EQ(v.txbox.value(98), "5") << "QoS 5 shows as typed";
        EXPECT_EQ(v.upd1.value(98), 1) << "and the spinner keeps its value";
        EXPECT_EQ(v.checks.value("ckSSL"), QLatin1String(k.ssl) == "[X]" ? 1 : 0);
        // Neither copy carries the password.
        EXPECT_FALSE(MontaTextoPrograma(ItensPrograma(v, false, QDateTime::currentDateTime())).contains("s3gr3d0"));
    }
}

TEST(ArquivoCloud, ArquivoIlegivelNaoTemConfiguracoes)
{
    DialogosRoteiro dlg(true);
    ValoresForma v = ValoresForma::Vazia();
    EXPECT_FALSE(AplicaArquivoCloud(QStringLiteral("/nao/existe.txt"), QStringLiteral("123456"), v, dlg));
    ASSERT_EQ(dlg.mostradas().size(), 1);
    // The message names the file without its folder: /nao/existe.txt is shown as existe.txt.
    EXPECT_EQ(dlg.mostradas().first().texto, TextoRes(21203).arg("existe.txt"));
}

}  // namespace
