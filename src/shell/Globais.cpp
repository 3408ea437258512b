#include "Globais.h"

#include <QLocale>

namespace modGeral {

QString vgAplicativo = QStringLiteral("Quelmar");
int vgLingua = 0;
bool vgIniciado = false;
bool vgBancoAberto = false;
// Start-up reads it again; the system setting until then (the edit library never runs start-up).
QString vgSepDecimal = QLocale().decimalPoint();
bool vgImpressoraOk = false;
bool vgWin9x = false;
bool vgModoTeste = false, vgModoSetup = false, vgModoCalibra = false, vgModoInter = false;
QStringList vgClausulasSQL = {
    QStringLiteral(" SELECT "), QStringLiteral(" FROM "),     QStringLiteral(" INNER JOIN "),
    QStringLiteral(" ON "),     QStringLiteral(" WHERE "),    QStringLiteral(" GROUP BY "),
    QStringLiteral(" HAVING "), QStringLiteral(" ORDER BY "),
};

bool vgAbortar = false;
bool vgCancelar = false;
bool vgQuerCancelar = false;

QString vgSenhaOperador;
int vgPortaSerial = -1;
QString vgIdPortaSerial;
bool vgFluxo = false;
int vgDelayRs485 = 50;
bool vgTcpDireto = false;
QString vgServAtivo;
qint32 vgPortaAtivo = 31000;

QString vgUsuarioBanco;
QString vgSenhaBanco;
QString vgServidorBanco;
QString vgCaminhoBanco;
int vgTipoBanco = 0;
bool vgAutoColeta = false;
bool vgSomenteConsumo = false;
bool vgSomenteConsED = false;

QString vgEmpresa, vgCnpj, vgInscEst, vgEndereco, vgCep, vgCidade, vgUF, vgFone;

QStringList vgFaixa = QStringList(15, QString());
QDate vgDataMov;
QTime vgHoraMov;
QString vgTextoFaixa;

double vgSetP = 0.95;
double vgAdicKVAr = 0.0;
std::array<QString, 5> vgPT;
int vgCHInit = 3;
int vgTamFonte = 2;

QString vgRefSel;
QString vgSerieSel;
int vgProtocolo = 0;
int vgVelocidade = 4;
qint32 vgCodEquip = 0;

std::array<int, 5> vgPnVarSel{};
std::array<bool, 3> vgPnFocar{};
std::array<std::array<QString, 3>, 5> vgPnNomeVar;
PainelInt vgPnUnidade{}, vgPnVlrMin{}, vgPnVlrMax{}, vgPnVlrAlm{}, vgPnCor{};
qint32 vgPnAlarmeKwh = 0;

}  // namespace modGeral
