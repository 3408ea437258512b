// Programme copies: the text kept in the equipment record and the programme file.
#include "Programa.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Programacao;

namespace {

// Checks that a programme survives being saved and loaded in its two forms: the one-line text made
// by ItensPrograma and MontaTextoPrograma, and the file written by GravaArquivoPrograma.
// FormaPreenchida supplies a form whose values differ from the empty ones, each round trip loads
// into an empty form, and EsperaIguais compares the two. Neither form carries the password, so the
// expected copy has it blanked. The completo flag separates full copies from old or partial ones.
// This fixed moment makes the DATAPROG value predictable.
const QDateTime kAgora(QDate(2026, 12, 12), QTime(21, 30, 5));

// A form with every kind of field set to something other than its empty value.
ValoresForma FormaPreenchida()
{
    ValoresForma v = ValoresForma::Vazia();
    v.versao = QStringLiteral("8.10");
    v.clock = QStringLiteral("12/12/2026 21:29");
    int n = 1;
    // The values start at 1 x 7 - 300 = -293 and rise by 7, so each spinner differs from its
    // neighbours and negative numbers are covered; a value stored under the wrong key would show.
    for (auto it = v.upd1.begin(); it != v.upd1.end(); ++it)
        it.value() = n++ * 7 - 300;
    for (auto it = v.updn.begin(); it != v.updn.end(); ++it)
        it.value() = n++;
    for (auto it = v.txbox.begin(); it != v.txbox.end(); ++it)
        it.value() = QStringLiteral("t%1").arg(it.key());
    for (auto it = v.edbox.begin(); it != v.edbox.end(); ++it)
        it.value() = QString::number(it.key() * 3);
    int p = 0;
    // The choices cycle through 0, 1 and 2, so neighbouring lists never hold the same index.
    for (auto it = v.listas.begin(); it != v.listas.end(); ++it)
        it.value() = (p++ % 3);
    for (auto it = v.checks.begin(); it != v.checks.end(); ++it)
        it.value() = 1;
    for (auto it = v.datas.begin(); it != v.datas.end(); ++it)
        it.value() = it.key().startsWith(QLatin1String("TmPick")) ? QStringLiteral("18:30")
                                                                   : QStringLiteral("25/12/2026");
    // The list must have at least three loads before entries 1 and 2 are changed below; entry 0
    // keeps what CompletaCargas gave it.
    CompletaCargas(v.cargas, 3);
    v.cargas[1].controle = QLatin1Char('H');
    v.cargas[1].hDesligar = QStringLiteral("07:15");
    v.cargas[2].carga = 250;
    // Texts with the separators of the format and accents.
    v.txbox[87] = QStringLiteral("broker.exemplo|a=b%c");
    // The literal %7C in this text must come back as those three characters and not as a bar.
    // These special values are set after the loops, which would otherwise overwrite them.
    v.txbox[89] = QStringLiteral("Medição=Ação|%7C");
    v.txbox[kTxBoxSenha] = QStringLiteral("s3gr3d0");
    v.listas[QStringLiteral("cbSeq")] = -1;
    return v;
}

// Compares two forms field by field. comEdBox is false for the stored text, which does not keep
// the EdBox texts, and true for the file, which does.
void EsperaIguais(const ValoresForma& a, const ValoresForma& b, bool comEdBox)
{
    EXPECT_EQ(a.versao, b.versao);
    EXPECT_EQ(a.clock, b.clock);
    EXPECT_EQ(a.upd1, b.upd1);
    EXPECT_EQ(a.updn, b.updn);
    EXPECT_EQ(a.txbox, b.txbox);
    if (comEdBox) {
        EXPECT_EQ(a.edbox, b.edbox);
    }
    EXPECT_EQ(a.listas, b.listas);
    EXPECT_EQ(a.checks, b.checks);
    EXPECT_EQ(a.datas, b.datas);
    // The sizes must match before the loop, since it indexes both lists with the length of the
    // first.
    ASSERT_EQ(a.cargas.size(), b.cargas.size());
    for (int i = 0; i < a.cargas.size(); ++i) {
        EXPECT_EQ(a.cargas[i].banco, b.cargas[i].banco);
        EXPECT_EQ(a.cargas[i].carga, b.cargas[i].carga);
        EXPECT_EQ(a.cargas[i].repouso, b.cargas[i].repouso);
        EXPECT_EQ(a.cargas[i].controle, b.cargas[i].controle);
        EXPECT_EQ(a.cargas[i].hDesligar, b.cargas[i].hDesligar);
        EXPECT_EQ(a.cargas[i].hLigar, b.cargas[i].hLigar);
    }
}

TEST(ProgramaGravado, IdaEVoltaRestauraAFormaSemASenha)
{
    const ValoresForma v = FormaPreenchida();
    const QString texto = MontaTextoPrograma(ItensPrograma(v, false, kAgora));
    EXPECT_TRUE(texto.startsWith(QLatin1String("FMT=2|VERSAO=8.10|DATAPROG=12/12/2026 21:30:05|")));
    EXPECT_FALSE(texto.contains(QLatin1String("s3gr3d0"))) << "the password never goes into a copy";

    // Loading into an empty form means that a value equal to the original can only have come from
    // the text.
    ValoresForma volta = ValoresForma::Vazia();
    const ResultadoCarga r = AplicaItensPrograma(LeTextoPrograma(texto), volta);
    EXPECT_TRUE(r.algum);
    EXPECT_TRUE(r.versaoLida);
    EXPECT_TRUE(r.completo);
    ValoresForma esperado = v;
    // The source form has a password and the copy does not, so the expected value is the empty one
    // of the target form.
    esperado.txbox[kTxBoxSenha] = QString();
    esperado.edbox = volta.edbox;  // the stored text keeps the spinners, not the EdBox texts
    EsperaIguais(volta, esperado, false);
}

TEST(ProgramaGravado, SenhaDeUmaCopiaNuncaEntraNaForma)
{
    ValoresForma v = ValoresForma::Vazia();
    v.txbox[kTxBoxSenha] = QStringLiteral("atual");
    // The old copy carries a password under TxBox-88. That item must be passed over while its
    // neighbour TxBox-87 is taken, so the password already in the form stays.
    AplicaItensPrograma(LeTextoPrograma(QStringLiteral("VERSAO=1|TxBox-88=antiga|TxBox-87=b")), v);
    EXPECT_EQ(v.txbox[kTxBoxSenha], "atual");
    EXPECT_EQ(v.txbox[87], "b");
}

TEST(ProgramaGravado, TextosAntigosLemComoAntes)
{
    const struct {
        const char* texto;
        int txBox;
        const char* esperado;
    } casos[] = {
        {"VERSAO=2.00|TxBox-87=a=b", 87, "a"},           // cut before the first "="
        {"VERSAO=2.00|TxBox-87=a|b|UPD1-0=220", 87, "a"}, // "b" has no "=": skipped
        {"VERSAO=2.00|TxBox-87=50%25", 87, "50%25"},      // no unescaping in old texts
        {"|DATAPROG=01/01/2020 00:00:00|CBTIPOCH-4=1", 87, ""},
    };
    for (const auto& c : casos) {
        ValoresForma v = ValoresForma::Vazia();
        // These texts have no FMT item, so they follow the old rules: "a=b" is read as "a", and
        // "50%25" stays as it is instead of becoming "50%".
        const ResultadoCarga r = AplicaItensPrograma(LeTextoPrograma(QString::fromUtf8(c.texto)), v);
        EXPECT_EQ(v.txbox[c.txBox], QString::fromUtf8(c.esperado)) << c.texto;
        EXPECT_FALSE(r.completo) << "an old copy lacks fields the send writes: " << c.texto;
    }
    ValoresForma v = ValoresForma::Vazia();
    // Old names map to controls with other names: SEQ is looked for in cbSeq, TENSAO in ckColCH(0)
    // and CBTIPOCH-4 in cbTipoCh(4).
    AplicaItensPrograma(LeTextoPrograma("VERSAO=2.00|UPD1-0=220|SEQ=-1|TENSAO=1|CBTIPOCH-4=1|UPD1-99999=5"), v);
    EXPECT_EQ(v.upd1[0], 220);
    EXPECT_EQ(v.listas["cbSeq"], -1);
    EXPECT_EQ(v.checks["ckColCH(0)"], 1);
    EXPECT_EQ(v.listas["cbTipoCh(4)"], 1);
    EXPECT_FALSE(v.upd1.contains(99999)) << "a control the form lacks is passed over";
}

TEST(ProgramaGravado, CopiaDoKM7800CNaoLiberaOEnvio)
{
    ValoresForma v = ValoresForma::Vazia();
    v.listas["cbTipoCh(4)"] = 1;
    v.listas["cbTipoCh(7)"] = 3;
    const QString texto = MontaTextoPrograma(ItensPrograma(v, true, kAgora));
    // With the second argument true, only the date and channel types 4 to 7 are written. Channels
    // 5 and 6 were never chosen and appear as -1, so the text has the same items whatever is
    // selected.
    EXPECT_EQ(texto, "FMT=2|DATAPROG=12/12/2026 21:30:05|CBTIPOCH-4=1|CBTIPOCH-5=-1|CBTIPOCH-6=-1|CBTIPOCH-7=3");
    ValoresForma volta = ValoresForma::Vazia();
    const ResultadoCarga r = AplicaItensPrograma(LeTextoPrograma(texto), volta);
    // The four lists do load, but they are not a whole programme, so completo must stay false.
    EXPECT_FALSE(r.completo);
    EXPECT_EQ(volta.listas["cbTipoCh(7)"], 3);
}

TEST(ProgramaGravado, Escape)
{
    const struct {
        const char* claro;
        // The percent sign is escaped as well, so text that already looks like an escape survives:
        // "%7C" becomes "%257C" and is undone to "%7C", not to a bar. Accented letters pass
        // through unchanged.
        const char* escapado;
    } casos[] = {{"a|b", "a%7Cb"}, {"a=b", "a%3Db"}, {"100%", "100%25"}, {"%7C", "%257C"}, {"ação", "ação"}};
    for (const auto& c : casos) {
        EXPECT_EQ(EscapaValor(QString::fromUtf8(c.claro)), QString::fromUtf8(c.escapado));
        EXPECT_EQ(DesfazEscapaValor(QString::fromUtf8(c.escapado)), QString::fromUtf8(c.claro));
    }
}

TEST(ArquivoPrograma, IdaEVoltaRestauraAFormaSemASenha)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(NomeArquivoPrograma("KM4300T", "12.34/5"));
    // In the file name the serial's dot becomes "_" and its slash "-", since a slash would be
    // taken as a folder. The serial inside the file stays 12.34/5, as checked after loading.
    EXPECT_TRUE(arq.endsWith(QLatin1String("KM4300T12_34-5.PRS")));
    ValoresForma v = FormaPreenchida();
    v.txbox[90] = QString(300, QLatin1Char('x'));  // not cut at 127
    ASSERT_TRUE(GravaArquivoPrograma(arq, v, "12.34/5", "KM4300T", kAgora));
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so a password written under any key would be found even if the
    // loader ignored it.
    EXPECT_FALSE(f.readAll().contains("s3gr3d0"));

    const ArquivoPrograma a = LeArquivoPrograma(arq, ValoresForma::Vazia());
    ASSERT_TRUE(a.ok);
    EXPECT_TRUE(a.completo);
    EXPECT_EQ(a.serie, "12.34/5");
    EXPECT_EQ(a.ref, "KM4300T");
    EXPECT_EQ(a.dataProg, "12/12/2026 21:30:05");
    ValoresForma esperado = v;
    esperado.txbox[kTxBoxSenha] = QString();
    EsperaIguais(a.valores, esperado, true);
}

TEST(ArquivoPrograma, ArquivoAntigoSemAsChavesNovas)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath("velho.prs");
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[EQUIP]\r\nSERIE=123\r\nREF=KM7300C\r\nVERSAO=1.0\r\nBAUDS=3\r\n"
            "[ROLL_VAL]\r\nUPD1-0=220\r\n[TEXT_VAL]\r\nTxBox-0=220\r\n");
    // Closing writes out the buffered bytes before LeArquivoPrograma opens the same path.
    f.close();
    ValoresForma atual = ValoresForma::Vazia();
    // The form passed in already holds values, because the load works on top of it: UPD1-0 comes
    // from the file as 220, while the 500 in upd1[1] and the single load have no key there and
    // must remain.
    atual.upd1[1] = 500;
    atual.cargas << Carga{1, 9};
    const ArquivoPrograma a = LeArquivoPrograma(arq, atual);
    ASSERT_TRUE(a.ok);
    EXPECT_FALSE(a.completo);
    EXPECT_EQ(a.valores.upd1[0], 220);
    EXPECT_EQ(a.valores.upd1[1], 500) << "a key the file lacks leaves the field";
    EXPECT_EQ(a.valores.listas["cbBaudRate"], 3);
    EXPECT_EQ(a.valores.cargas.size(), 1);
}

TEST(ProgramaGravado, CabeNaColunaDoEquipamento)
{
    // The largest text the form can give: every field at its widest.
    ValoresForma v = ValoresForma::Vazia();
    // -30000 takes six characters, sign included, so negative values make the longer text.
    for (auto it = v.upd1.begin(); it != v.upd1.end(); ++it)
        it.value() = -30000;
    for (auto it = v.updn.begin(); it != v.updn.end(); ++it)
        it.value() = 65000;
    for (auto it = v.txbox.begin(); it != v.txbox.end(); ++it)
        it.value() = QStringLiteral("-30000,5");
    // A bar is the costly character, as each is stored as %7C: 64 bars take 192 characters, and
    // the five fields together 960.
    for (int i : {87, 89, 90, 95, 96})
        v.txbox[i] = QString(64, QLatin1Char('|'));
    for (auto it = v.listas.begin(); it != v.listas.end(); ++it)
        it.value() = 10;
    for (auto it = v.datas.begin(); it != v.datas.end(); ++it)
        it.value() = QStringLiteral("31/12/2026");
    CompletaCargas(v.cargas, 16);
    const QString t = MontaTextoPrograma(ItensPrograma(v, false, kAgora));
    // The size is counted after escaping, with item names and separators included, because that
    // whole text has to fit in the 8000. A new item in the programme text adds to this total.
    EXPECT_LE(t.size(), 8000) << "EQUIP.PROGRAMA holds it";
}

}  // namespace
