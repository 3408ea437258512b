#include "RegrasCadastro.h"

#include "data/ClientesBanco.h"
#include "data/ModelosEquipamento.h"
#include "platform/Cp1252.h"
#include "shell/Cadeias.h"
#include "shell/Conversoes.h"
#include "shell/Textos.h"

namespace Cadastro {

namespace {

Validacao Falha(int texto, int campo)
{
    return Validacao{texto, TextoRes(texto), campo};
}

bool TemAspas(const QString& s)
{
    return s.contains(QLatin1Char('\'')) || s.contains(QLatin1Char('"'));
}

bool EmBranco(const QString& s) { return s.trimmed().isEmpty(); }

} // namespace

Validacao ValidaEquip(const CamposEquip& c)
{
    if (EmBranco(c.ref))
        return Falha(3111, 1);
    if (EmBranco(c.serie))
        return Falha(3112, 0);
    if (TemAspas(c.serie))
        return Falha(3113, 0);
    if (TemAspas(c.ref))
        return Falha(3114, 1);
    if (TemAspas(c.ed1))
        return Falha(3116, 3);
    if (TemAspas(c.ed2))
        return Falha(3117, 5);
    if (c.localizacao.contains(QLatin1Char('\'')) || c.localizacao.contains(QLatin1Char('|')))
        return Falha(3123, 2);
    if (TemAspas(c.ip))
        return Falha(3124, 7);
    if (c.meio != QLatin1String("A") && (c.ender < 1 || c.ender > 247))
        return Falha(21578, 4);
    if (c.meio == QLatin1String("T")) {
        if (c.ip.size() < 5 || !c.ip.contains(QLatin1Char('.')))
            return Falha(3126, 7);
        if (c.porta < 500 || c.porta > 65000)
            return Falha(3127, 6);
    }
    // Fields in box order: a character the database cannot keep is refused with the
    // field's own message where it has one.
    const QList<std::pair<const QString*, std::pair<int, int>>> campos = {
        {&c.serie, {3113, 0}}, {&c.ref, {3114, 1}},  {&c.localizacao, {3123, 2}}, {&c.ed1, {3116, 3}},
        {&c.ed2, {3117, 5}},   {&c.ip, {3124, 7}},   {&c.ed3, {3164, 9}},         {&c.ed4, {3164, 8}}};
    for (const auto& [texto, falha] : campos)
        if (!CabeEmWin1252(*texto))
            return Falha(falha.first, falha.second);
    return {};
}

Validacao ValidaNomeCliente(const QString& nome)
{
    if (const int texto = RecusaNomeCliente(nome))
        return Falha(texto, 1);
    return {};
}

Validacao ValidaCliente(const QString& nome, const QString& cnpj)
{
    Validacao v = ValidaNomeCliente(nome);
    if (!v.ok())
        return v;
    if (!EmBranco(cnpj) && !ValidaCNPJ(cnpj))
        return Falha(1245, 8);
    return {};
}

Validacao ValidaFaixa(const CamposFaixa& c)
{
    const qint16 n = c.nominal;
    const qint16* p = c.precar;
    const qint16* k = c.crit;
    if (EmBranco(c.sistema))
        return Falha(221, 0);
    if (n <= 0)
        return Falha(222, 10);
    if (!(p[0] > 0 && p[1] > p[0] && p[1] < n))
        return Falha(223, 0);
    if (!(p[2] > 0 && p[3] > p[2] && p[2] > p[1] && p[2] > n))
        return Falha(223, 2);
    if (!(k[0] >= 0 && k[1] > k[0] && k[1] < n))
        return Falha(224, 4);
    if (!(k[2] > k[1] && k[3] >= k[2] && k[2] > n))
        return Falha(224, 6);
    return {};
}

bool CabeEmWin1252(const QString& texto)
{
    for (QChar ch : texto)
        if (CodigoCp1252(ch) < 0)
            return false;
    return true;
}

int CampoForaWin1252(const QStringList& textos)
{
    for (int i = 0; i < textos.size(); ++i)
        if (!CabeEmWin1252(textos.at(i)))
            return i;
    return -1;
}

const QList<Velocidade>& Velocidades()
{
    // 1200 bit/s is a code the device link knows (8); it is offered so that a row that
    // holds it is shown and saved as it is.
    static const QList<Velocidade> v = {
        {QStringLiteral("    1.200 bps"), 8},  {QStringLiteral("    2.400 bps"), 1}, {QStringLiteral("    4.800 bps"), 2},
        {QStringLiteral("    9.600 bps"), 3},  {QStringLiteral("  19.200 bps"), 4},  {QStringLiteral("  38.400 bps"), 5},
        {QStringLiteral("  57.600 bps"), 6},   {QStringLiteral("115.200 bps"), 7}};
    return v;
}

int PosicaoVelocidade(int codigo)
{
    const QList<Velocidade>& v = Velocidades();
    for (int i = 0; i < v.size(); ++i)
        if (v.at(i).codigo == codigo)
            return i;
    // A code past the fastest rate shows the last entry; anything else unknown, the default rate.
    if (codigo > 7)
        return PosicaoVelocidade(7);
    return PosicaoVelocidade(kVelocidadePadrao);
}

int CodigoVelocidade(int posicao)
{
    const QList<Velocidade>& v = Velocidades();
    return posicao >= 0 && posicao < v.size() ? v.at(posicao).codigo : kVelocidadePadrao;
}

bool TemEntradas12(const QString& ref) { return Modelos::Exato(ref.trimmed().toUpper()).entradasDigitais() >= 2; }

bool TemEntradas34(const QString& ref) { return Modelos::Exato(ref.trimmed().toUpper()).entradasDigitais() >= 4; }

QString NormalizaDescricaoInstalacao(const QString& digitada)
{
    const QString d = digitada.trimmed().left(40).trimmed();
    return d.size() > 1 ? d : QString();
}

QString DecimalComPonto(const QString& texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return t;
    // "1.234,5" (comma locale) and "1,234.5" (point locale): the last separator is the
    // decimal one; the other groups thousands.
    const int virgula = t.lastIndexOf(QLatin1Char(','));
    const int ponto = t.lastIndexOf(QLatin1Char('.'));
    if (virgula > ponto) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (ponto > virgula) {
        t.remove(QLatin1Char(','));
    }
    bool ok = false;
    t.toDouble(&ok);
    return ok ? t : texto;
}

} // namespace Cadastro
