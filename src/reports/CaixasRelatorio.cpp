/*
 * Supplies the report dialog's caption numbers and input masks as plain lists, and turns text
 * typed in a box into a spin control value with its matching text. Nothing here touches a widget
 * or keeps state between calls, so the caller applies each result itself.
 */
#include "CaixasRelatorio.h"

#include "Conversoes.h"

#include <QLocale>

#include <algorithm>

namespace modRelat {

QList<std::pair<QString, int>> LegendasRelatorio()
{
    // Several controls may share one text number, so a number does not identify a control.
    static const std::pair<const char*, int> tabela[] = {
        {"Frame1_12", 432},   {"Frame12", 436},     {"Frame10", 436},     {"Label20", 437},    {"Label19", 437},
        {"Label24", 438},     {"Label23", 438},     {"Label16", 443},     {"Label13", 443},    {"Label21", 444},
        {"Label22", 444},     {"Label18", 446},     {"Label15", 446},     {"Label17", 447},    {"Label14", 447},
        {"Frame14", 448},     {"Frame1_10", 449},   {"Label10", 451},     {"Label51", 452},    {"Frame2", 456},
        {"Label12", 457},     {"Label11", 458},     {"Frame1_11", 459},   {"ckIntervalo", 462}, {"frameSel1", 464},
        {"frmRelatorio", 5270}, {"Frame13", 4380},  {"Frame11", 4380},    {"Label25", 1345},   {"Label2", 1345},
        {"Label26", 1350},    {"Label1", 1350},     {"Frame0", 1340},     {"frameDem", 1320},  {"lbMon4", 1325},
        {"Frame1_1", 1300},   {"ckX", 1305},        {"Label0", 1315},     {"Label6", 1310},    {"frameImp", 1255},
        {"ckFase0", 1270},    {"ckFase1", 1275},    {"ckFase2", 1260},    {"ckFase3", 1265},   {"Label3", 1285},
        {"Label4", 1290},     {"Label5", 1295},     {"Label7", 1280},     {"Option1_0", 3335}, {"Option1_1", 3330},
        {"frameColeta", 1745}, {"frameCliente", 3245}, {"frameEquip", 6260}, {"lbEstat", 5300}, {"lblFaixa0", 5310},
        {"lblFaixa1", 5315},  {"lblFaixa3", 154},   {"lblFaixa4", 154},   {"botCancelar", 41},
        // controls whose caption has no text of its own in the load
        {"Frame23", 20482},   {"Frame24", 20483},   {"Label27", 20481},   {"Label9", 20481},   {"Label1_0", 20485},
        {"Label1_1", 20485},  {"Label1_3", 20485}};
    QList<std::pair<QString, int>> r;
    for (const auto& [nome, numero] : tabela)
        r.append({QString::fromLatin1(nome), numero});
    return r;
}

QList<MascaraCaixa> MascarasRelatorio()
{
    // The entries are not in box order, so a mask must be found by its caixa and not by its
    // position.
    QList<MascaraCaixa> r{{2, QStringLiteral("99:99:99"), 10}, {3, QStringLiteral("99:99:99"), 10},
                          {0, QStringLiteral("99"), 3},        {1, QStringLiteral("999,9"), 6},
                          {4, QStringLiteral("99"), 3},        {10, QStringLiteral("999,999999"), 5},
                          {11, QStringLiteral("99999"), 3},    {12, QStringLiteral("99999"), 3}};
    // Boxes 13 to 24, both included, take the same mask and tipo as box 10.
    for (int n = 13; n <= 24; ++n)
        r.append({n, QStringLiteral("999,999999"), 5});
    return r;
}

// The limits are in spin control units, so for box 1 a maximum of 10 allows 5.0 in the box. Box 1
// read as 2.3 gives 4.6, rounds to 5 and shows 2.5 with the user's separator; read as 1.25 it
// gives 2.5, which rounds to the even 2 and shows 1.0.
CaixaArredondada ArredondaCaixa(int caixa, const QString& texto, int minimo, int maximo)
{
    const int escala = caixa == 1 ? 2 : 1;
    // Clamping comes before rounding so that a huge number never reaches the whole-number
    // conversion; as the limits are whole, rounding cannot leave them again. std::clamp needs
    // minimo not above maximo.
    const double lido = double(NumSng(texto)) * escala;
    // half to even, as every whole-number reading of the program
    const int valor = NumLng(std::clamp(lido, double(minimo), double(maximo)));
    CaixaArredondada r;
    r.valor = valor;
    // with the user's decimal separator, so that the box reads back as it shows
    r.texto = caixa == 1 ? QString::number(valor / 2.0, 'f', 1).replace(u'.', QLocale().decimalPoint())
                         : QString::number(valor);
    return r;
}

}  // namespace modRelat
