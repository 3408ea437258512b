#include "Configuracao.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <algorithm>
#include <memory>

#include "Caminhos.h"
#include "Conversoes.h"
#include "Cp1252.h"
#include "Globais.h"
#include "Relogio.h"

using namespace modGeral;

int modGeral::vgEsperaBloqueio = modGeral::kEsperaBloqueioPadrao;

namespace {
const QString kFormatoData = QStringLiteral("dd/MM/yyyy");

std::function<void()>& carregaEmpresa()
{
    static std::function<void()> f;
    return f;
}

// The file is created owner-only before QSettings first writes it; QSettings keeps the
// permissions of the file it replaces, and they are set again after every write. QSettings
// writes a new file beside the old one and renames it over (atomic sync is its default and
// is required here), so a failed write leaves the previous file whole.
class Store {
public:
    Store() : s_(ArquivoConfiguracao(), QSettings::IniFormat) { s_.setAtomicSyncRequired(true); }
    ~Store() { confirma(); }
    // Writes what was changed; false when the file could not be written (folder not
    // writable, disk full...): the changes are then not on disk.
    bool confirma()
    {
        if (!escreveu_) return true;
        escreveu_ = false;
        s_.sync();
        QFile::setPermissions(ArquivoConfiguracao(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return s_.status() != QSettings::AccessError;
    }
    QString le(const QString& secao, const QString& chave, const QString& padrao)
    {
        const QVariant v = s_.value(secao + QLatin1Char('/') + chave);
        if (!v.isValid()) return padrao;
        // A value edited by hand with an unquoted comma comes back as a list.
        if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
        return v.toString();
    }
    void grava(const QString& secao, const QString& chave, const QString& valor)
    {
        marca();
        s_.setValue(secao + QLatin1Char('/') + chave, valor);
    }
    // Call before changing the store through qs() directly.
    void marca()
    {
        if (escreveu_) return;
        escreveu_ = true;
        const QString arq = ArquivoConfiguracao();
        if (!QFile::exists(arq)) {
            QFile f(arq);
            f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    bool flag(const QString& secao, const QString& chave, const char* padrao)
    {
        return le(secao, chave, QString::fromLatin1(padrao)) == QStringLiteral("1");
    }
    qint16 inteiro(const QString& secao, const QString& chave, const char* padrao)
    {
        return NumInt(LeNumeroConfig(le(secao, chave, QString::fromLatin1(padrao))));
    }
    qint32 longo(const QString& secao, const QString& chave, const char* padrao)
    {
        return NumLng(LeNumeroConfig(le(secao, chave, QString::fromLatin1(padrao))));
    }
    QSettings& qs() { return s_; }

private:
    QSettings s_;
    bool escreveu_ = false;
};

QString textoFlag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// A stored date text as the date text the program shows; the default when unreadable.
QString dataComoTexto(const QString& guardada, const QDate& padrao)
{
    const QVariant d = TextoParaData(guardada);
    return (EhNulo(d) ? padrao : d.toDateTime().date()).toString(kFormatoData);
}

// No relay is assumed: commands to remote networks go only where the user points them.
QString servidorAtivoPadrao() { return QStringLiteral("localhost"); }

const QString kSecaoCom = QStringLiteral("Comunicação");
const QString kChavePorta = QStringLiteral("Serial");
const QString kChaveIdPorta = QStringLiteral("SerialId");

// "COM3 /dev/serial/by-id/usb-…" → the identity when it was stored for `numero`.
QString identidadeDoNumero(const QString& valor, int numero)
{
    const qsizetype espaco = valor.indexOf(QLatin1Char(' '));
    if (numero < 1 || espaco < 0 || valor.left(espaco) != QStringLiteral("COM%1").arg(numero))
        return {};
    return valor.mid(espaco + 1).trimmed();
}

void lePortaSerial(Store& s)
{
    // Never set: the automatic search, not a fixed port the machine may not have.
    vgPortaSerial = s.inteiro(kSecaoCom, kChavePorta, "-1");
    vgIdPortaSerial = vgPortaSerial == 20 ? QString() : identidadeDoNumero(s.le(kSecaoCom, kChaveIdPorta, {}), vgPortaSerial);
}
}  // namespace

bool GravaPortaSerial()
{
    Store s;
    s.grava(kSecaoCom, kChavePorta, QString::number(vgPortaSerial));
    if (vgPortaSerial >= 1 && vgPortaSerial != 20 && !vgIdPortaSerial.isEmpty())
        s.grava(kSecaoCom, kChaveIdPorta, QStringLiteral("COM%1 ").arg(vgPortaSerial) + vgIdPortaSerial);
    else
        s.qs().remove(kSecaoCom + QLatin1Char('/') + kChaveIdPorta);
    return s.confirma();
}

bool GuardaIdentidadePortaSerial(int numero, const QString& identidade)
{
    Store s;
    if (numero < 1 || numero == 20 || identidade.isEmpty() || s.inteiro(kSecaoCom, kChavePorta, "-1") != numero
        || !identidadeDoNumero(s.le(kSecaoCom, kChaveIdPorta, {}), numero).isEmpty())
        return false;
    s.grava(kSecaoCom, kChaveIdPorta, QStringLiteral("COM%1 ").arg(numero) + identidade);
    return s.confirma();
}

QString ArquivoBancoPadrao() { return QDir(Caminhos::dados()).filePath(QStringLiteral("Quelmar.FDB")); }

QString ArquivoConfiguracao() { return Caminhos::config() + QStringLiteral("/Quelmar.conf"); }

QString LeConfig(const QString& secao, const QString& chave, const QString& padrao)
{
    return Store().le(secao, chave, padrao);
}

bool GravaConfig(const QString& secao, const QString& chave, const QString& valor)
{
    Store s;
    s.grava(secao, chave, valor);
    return s.confirma();
}

double LeNumeroConfig(const QString& texto)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    return ok ? d : 0.0;
}

void DefineCarregaEmpresa(std::function<void()> carrega) { carregaEmpresa() = std::move(carrega); }

void LeConfiguracao()
{
    Store s;
    const QString selecao = QStringLiteral("Seleção"), com = QStringLiteral("Comunicação");
    const QString geral = QStringLiteral("Geral"), faixa = QStringLiteral("Faixa"), rel = QStringLiteral("CNF_REL");
    const QString sel = QStringLiteral("Select"), pned = QStringLiteral("CNF_PNED");
    const QDate hoje = Relogio::atual().hoje();

    vgSenhaOperador = s.le(selecao, QStringLiteral("PSW"), CifraSenha({}));
    lePortaSerial(s);
    vgFluxo = s.flag(com, QStringLiteral("Fluxo"), "0");
    vgDelayRs485 = s.inteiro(com, QStringLiteral("DelayRs485"), "50");
    vgLingua = s.longo(selecao, QStringLiteral("Linggem"), "0");
    vgServAtivo = s.le(com, QStringLiteral("ServAtivo"), servidorAtivoPadrao());
    vgPortaAtivo = s.longo(com, QStringLiteral("PortaAtivo"), "31000");

    if (carregaEmpresa()) carregaEmpresa()();

    if (vgFaixa.size() < 15) vgFaixa.resize(15);
    vgFaixa[0] = dataComoTexto(s.le(faixa, QStringLiteral("Data1"), hoje.addDays(-1).toString(kFormatoData)),
                               hoje.addDays(-1));
    vgFaixa[1] = dataComoTexto(s.le(faixa, QStringLiteral("Data2"), hoje.toString(kFormatoData)), hoje);
    vgFaixa[2] = s.le(faixa, QStringLiteral("Hora1"), QStringLiteral("00:00:00"));
    vgFaixa[3] = s.le(faixa, QStringLiteral("Hora2"), QStringLiteral("23:59:59"));
    vgFaixa[4] = s.le(faixa, QStringLiteral("Instala"), {});
    vgFaixa[5] = s.le(faixa, QStringLiteral("NPER"), QStringLiteral("0"));
    vgFaixa[6] = QString::number(s.inteiro(faixa, QStringLiteral("OP_TC"), "0"));
    vgFaixa[7] = s.le(faixa, QStringLiteral("Cliente"), QStringLiteral("000"));
    vgFaixa[12] = s.le(faixa, QStringLiteral("Fatura"), QStringLiteral("0,00"));
    {
        const QVariant d = TextoParaData(s.le(faixa, QStringLiteral("DataMOV"), hoje.addDays(-7).toString(kFormatoData)));
        vgDataMov = EhNulo(d) ? hoje.addDays(-7) : d.toDateTime().date();
    }

    vgSetP = NumSng(double(s.inteiro(rel, QStringLiteral("SETP"), "95")) / 100.0);
    vgAdicKVAr = NumSng(LeNumeroConfig(s.le(rel, QStringLiteral("AdicKVAr"), QStringLiteral("0.0"))));
    // peak window 18:00 to 21:00 until the user sets one; both windows alike, as the
    // settings dialog writes a window that does not cross midnight
    for (int i = 1; i <= 4; ++i)
        vgPT[i] = s.le(rel, QStringLiteral("PT%1").arg(i), i % 2 ? QStringLiteral("18:00:00") : QStringLiteral("21:00:00"));
    vgCHInit = s.inteiro(rel, QStringLiteral("CHINIT"), "3");
    vgTamFonte = s.inteiro(rel, QStringLiteral("TAMFONTE"), "2");

    vgRefSel = s.le(sel, QStringLiteral("EquipSel1"), {});
    vgSerieSel = s.le(sel, QStringLiteral("SerieSel1"), {});
    vgProtocolo = s.inteiro(sel, QStringLiteral("ProtSel"), "0");
    vgVelocidade = s.inteiro(sel, QStringLiteral("VelocSel"), "4");

    vgTcpDireto = s.flag(com, QStringLiteral("TCPDireto"), "0");
    vgAutoColeta = s.flag(geral, QStringLiteral("AutoColStartP"), "0");
    vgSomenteConsumo = s.flag(geral, QStringLiteral("SomenteConsumo"), "0");
    vgSomenteConsED = s.flag(geral, QStringLiteral("SomenteConsED"), "0");

    for (int k = 1; k <= 4; ++k) vgPnVarSel[k] = s.inteiro(pned, QStringLiteral("VarSel%1").arg(k), "1");
    vgPnFocar[1] = s.flag(pned, QStringLiteral("FocarErro"), "1");
    vgPnFocar[2] = s.flag(pned, QStringLiteral("FocarAlarme"), "1");
    for (int k = 1; k <= 4; ++k) {
        vgPnNomeVar[k][1] = QStringLiteral("Volume");
        vgPnNomeVar[k][2] = QStringLiteral("Vazão");
    }
    const auto familia = [&](PainelInt& destino, const QString& nome, const char* p1, const char* p2, bool longo) {
        for (int k = 1; k <= 4; ++k) {
            for (int j = 1; j <= 2; ++j) {
                const QString chave = nome + QString::number(k) + QString::number(j);
                const char* padrao = j == 1 ? p1 : p2;
                destino[k][j] = longo ? s.longo(pned, chave, padrao) : s.inteiro(pned, chave, padrao);
            }
        }
    };
    familia(vgPnUnidade, QStringLiteral("NomeUnidVar"), "0", "1", false);
    familia(vgPnVlrMin, QStringLiteral("VlrMin"), "0", "0", true);
    familia(vgPnVlrMax, QStringLiteral("VlrMax"), "999999999", "999999999", true);
    familia(vgPnVlrAlm, QStringLiteral("VlrAlm"), "0", "0", true);
    vgPnAlarmeKwh = s.longo(pned, QStringLiteral("VlrAlmKwh"), "0");
    familia(vgPnCor, QStringLiteral("Cor"), "49152", "255", true);
}

void LeConfiguracaoBanco()
{
    Store s;
    const QString geral = QStringLiteral("Geral");
    vgUsuarioBanco = s.le(geral, QStringLiteral("AC_USER"), QStringLiteral("VAZIO"));
    vgSenhaBanco = CifraSenha(s.le(geral, QStringLiteral("AC_PASS"), CifraSenha(QStringLiteral("plumtree9"))));
    vgServidorBanco = s.le(geral, QStringLiteral("AC_SERVIDOR"), QStringLiteral("localhost"));
    vgCaminhoBanco = s.le(geral, QStringLiteral("AC_BANCO"), ArquivoBancoPadrao());
    const double espera = LeNumeroConfig(
        s.le(geral, QStringLiteral("AC_ESPERA"), QString::number(kEsperaBloqueioPadrao)));
    vgEsperaBloqueio = espera >= 1 ? int(std::min(espera, 60.0)) : kEsperaBloqueioPadrao;
}

bool GravaConfiguracao()
{
    // A password the stored form cannot keep is never stored cut: the stored one stays and
    // the write counts as failed.
    const bool senhaGuardavel = SenhaGuardavel(vgSenhaBanco);
    Store s;
    const QString selecao = QStringLiteral("Seleção"), com = QStringLiteral("Comunicação"), geral = QStringLiteral("Geral");
    s.grava(selecao, QStringLiteral("PSW"), vgSenhaOperador);
    s.grava(com, QStringLiteral("Fluxo"), textoFlag(vgFluxo));
    s.grava(com, QStringLiteral("DelayRs485"), QString::number(vgDelayRs485));
    s.grava(com, QStringLiteral("TCPDireto"), textoFlag(vgTcpDireto));
    s.grava(selecao, QStringLiteral("Linggem"), QString::number(vgLingua));
    s.grava(com, QStringLiteral("ServAtivo"), vgServAtivo);
    s.grava(com, QStringLiteral("PortaAtivo"), QString::number(vgPortaAtivo));
    s.grava(geral, QStringLiteral("AC_USER"), vgUsuarioBanco);
    if (senhaGuardavel) s.grava(geral, QStringLiteral("AC_PASS"), CifraSenha(vgSenhaBanco));
    s.grava(geral, QStringLiteral("AC_SERVIDOR"), vgServidorBanco);
    s.grava(geral, QStringLiteral("AC_BANCO"), vgCaminhoBanco);
    s.grava(geral, QStringLiteral("AutoColStartP"), textoFlag(vgAutoColeta));
    s.grava(geral, QStringLiteral("SomenteConsumo"), textoFlag(vgSomenteConsumo));
    s.grava(geral, QStringLiteral("SomenteConsED"), textoFlag(vgSomenteConsED));
    return s.confirma() && senhaGuardavel;
}

bool GravaSelecao()
{
    Store s;
    const QString faixa = QStringLiteral("Faixa"), rel = QStringLiteral("CNF_REL"), sel = QStringLiteral("Select");
    if (vgFaixa.size() < 15) vgFaixa.resize(15);
    const char* chaves[] = {"Data1", "Data2", "Hora1", "Hora2", "Instala", "NPER", "OP_TC"};
    for (int i = 0; i < 7; ++i) s.grava(faixa, QString::fromLatin1(chaves[i]), vgFaixa[i]);
    s.grava(faixa, QStringLiteral("DataMOV"), vgDataMov.toString(kFormatoData));
    s.grava(faixa, QStringLiteral("Cliente"), vgFaixa[7]);
    s.grava(faixa, QStringLiteral("Fatura"), vgFaixa[12]);
    s.grava(rel, QStringLiteral("SETP"), NumeroPonto(double(float(vgSetP) * 100.0f)));
    s.grava(rel, QStringLiteral("AdicKVAr"), NumeroPonto(vgAdicKVAr));
    for (int i = 1; i <= 4; ++i) s.grava(rel, QStringLiteral("PT%1").arg(i), vgPT[i]);
    s.grava(rel, QStringLiteral("CHINIT"), QString::number(vgCHInit));
    s.grava(rel, QStringLiteral("TAMFONTE"), QString::number(vgTamFonte));
    s.grava(sel, QStringLiteral("EquipSel1"), vgRefSel);
    s.grava(sel, QStringLiteral("SerieSel1"), vgSerieSel);
    s.grava(sel, QStringLiteral("ProtSel"), QString::number(vgProtocolo));
    s.grava(sel, QStringLiteral("VelocSel"), QString::number(vgVelocidade));
    return s.confirma();
}

bool GravaDtEnd()
{
    return GravaConfig(QStringLiteral("Controle"), QStringLiteral("DtEnd"),
                       Relogio::atual().agora().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

QString ChaveCifra() { return QStringLiteral("Qm7#xK"); }

QString CifraTexto(const QString& texto, const QString& chave)
{
    if (chave.isEmpty()) return texto;
    QString r(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        int a = CodigoCp1252(texto[i]);
        if (a < 0) a = '?';
        int k = CodigoCp1252(chave[i % chave.size()]);
        if (k < 0) k = '?';
        k |= 128;
        const int c = a ^ k;
        r[i] = CaractereCp1252(uchar((c & 127) > 30 ? c : a ^ 128));
    }
    return r;
}

namespace {
QString cifraLargura(const QString& texto, int largura)
{
    const auto apara = [](QString s) {
        while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
        while (s.endsWith(QLatin1Char(' '))) s.chop(1);
        return s;
    };
    const QString t = apara(texto).leftJustified(largura, QLatin1Char(' '), true);
    return apara(CifraTexto(t, ChaveCifra()));
}
}  // namespace

QString CifraSenha(const QString& texto) { return cifraLargura(texto, 25); }
bool SenhaGuardavel(const QString& senha) { return CifraSenha(CifraSenha(senha)) == senha; }
QString CifraLonga(const QString& texto) { return cifraLargura(texto, 96); }

namespace {
QString grupoDe(const QString& caminho, const QString& nome)
{
    QString g = caminho;
    g.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (g.endsWith(QLatin1Char('/'))) g.chop(1);
    return g.isEmpty() ? nome : g + QLatin1Char('/') + nome;
}
}  // namespace

bool GravaRegistro(int, const QString& caminho, const QString& nome, const QString& texto)
{
    Store s;
    s.marca();
    s.qs().setValue(grupoDe(caminho, nome), texto);
    return s.confirma();
}

bool LeRegistro(int, const QString& caminho, const QString& nome, QString& texto)
{
    texto.clear();
    Store s;
    const QVariant v = s.qs().value(grupoDe(caminho, nome));
    if (!v.isValid()) return false;
    switch (v.typeId()) {
    case QMetaType::QByteArray: texto = TextoDeValorRegistro(RegBinario, v.toByteArray()); break;
    case QMetaType::Int:
    case QMetaType::UInt: {
        const quint32 u = v.toUInt();
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = char((u >> (8 * i)) & 0xFF);
        texto = TextoDeValorRegistro(RegDword, b);
        break;
    }
    case QMetaType::QStringList: texto = v.toStringList().join(QLatin1Char(',')); break;
    default: texto = v.toString();
    }
    return true;
}

QString TextoDeValorRegistro(int tipo, const QByteArray& dados)
{
    QByteArray d = dados.left(1024);
    if (!d.isEmpty() && d.endsWith('\0')) d.chop(1);
    switch (tipo) {
    case RegSz: return DeCp1252(d);
    case RegBinario:
    case RegDword: {
        QString r = QStringLiteral("&h");
        for (qsizetype i = d.size() - 1; i >= 0; --i)
            r += QStringLiteral("%1").arg(uchar(d[i]), 2, 16, QLatin1Char('0')).toUpper();
        return r;
    }
    default: return {};
    }
}
