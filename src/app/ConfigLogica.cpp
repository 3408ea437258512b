#include "ConfigLogica.h"

#include "shell/Configuracao.h"
#include "shell/Conversoes.h"
#include "shell/Globais.h"

#include "devicelink/ContextoLink.h"
#include "devicelink/SLABCP2110b.h"

using namespace modGeral;

namespace ConfigLogica {

DadosConfig DosGlobais()
{
    DadosConfig d;
    d.empresa = vgEmpresa;
    d.endereco = vgEndereco;
    d.cnpj = vgCnpj;
    d.inscEst = vgInscEst;
    d.cidade = vgCidade;
    d.uf = vgUF;
    d.cep = vgCep;
    d.fone = vgFone;
    d.linhaLingua = vgLingua == 0 ? 0 : 1;
    d.servidor = vgServidorBanco;
    d.caminho = vgCaminhoBanco;
    d.usuario = vgUsuarioBanco;
    // The stored choice as it is: a port the list no longer shows keeps its meaning.
    d.portaSerial = std::max(vgPortaSerial, 0);
    d.identidadePorta = d.portaSerial >= 1 && d.portaSerial != 20 ? vgIdPortaSerial : QString();
    d.fluxo = vgFluxo;
    d.atrasoRs485 = std::clamp(vgDelayRs485, 1, 6000);
    d.tcpDireto = vgTcpDireto;
    return d;
}

std::optional<int> Valida(const DadosConfig& d, bool soBanco)
{
    if (d.servidor.contains(QLatin1Char('\\')))
        return 52;
    // A password cut or trimmed when stored would fail at the next login.
    if (d.senhaDigitada && !SenhaGuardavel(*d.senhaDigitada))
        return kSenhaInvalida;
    if (!soBanco) {
        if (Vazio(d.empresa) || d.empresa.startsWith(QLatin1Char(' ')))
            return 53;
        if (d.empresa.contains(QLatin1Char('"')) || d.empresa.contains(QLatin1Char('\'')))
            return 54;
    }
    return std::nullopt;
}

int LimitaAtraso(const QString& texto)
{
    return std::clamp<int>(NumInt(texto), 1, 6000);
}

void Aplica(const DadosConfig& d, bool soBanco)
{
    if (!soBanco) {
        vgEmpresa = d.empresa;
        vgPortaSerial = d.portaSerial == 0 ? -1 : d.portaSerial;
        vgIdPortaSerial = vgPortaSerial >= 1 && vgPortaSerial != 20 ? d.identidadePorta : QString();
        vgFluxo = d.fluxo;
        vgDelayRs485 = d.atrasoRs485;
        vgTcpDireto = d.tcpDireto;
        vgEndereco = d.endereco;
        vgCnpj = d.cnpj;
        vgCidade = d.cidade;
        vgUF = d.uf;
        vgInscEst = d.inscEst;
        vgCep = d.cep;
        vgFone = d.fone;
    }
    vgServidorBanco = d.servidor.trimmed();
    vgCaminhoBanco = d.caminho.trimmed();
    vgUsuarioBanco = d.usuario;
    if (d.senhaDigitada)
        vgSenhaBanco = *d.senhaDigitada;
    vgLingua = d.linhaLingua == 0 ? 0 : 30000;
}

bool Grava(bool soBanco)
{
    if (!soBanco)
        return GravaConfiguracao() && GravaPortaSerial();
    // As GravaConfiguracao: a password the stored form cannot keep is not stored cut.
    const bool senhaGuardavel = SenhaGuardavel(vgSenhaBanco);
    const QString geral = QStringLiteral("Geral");
    return GravaConfig(geral, QStringLiteral("AC_USER"), vgUsuarioBanco)
           && (!senhaGuardavel || GravaConfig(geral, QStringLiteral("AC_PASS"), CifraSenha(vgSenhaBanco)))
           && GravaConfig(geral, QStringLiteral("AC_SERVIDOR"), vgServidorBanco)
           && GravaConfig(geral, QStringLiteral("AC_BANCO"), vgCaminhoBanco)
           && GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QString::number(vgLingua))
           && senhaGuardavel;
}

ComunicacaoLink ComunicacaoDoLink()
{
    ComunicacaoLink c;
    c.portaSerial = vgPortaSerial;
    c.idPortaSerial = vgIdPortaSerial;
    c.tcpDireto = vgTcpDireto;
    c.servAtivo = vgServAtivo;
    c.portaAtivo = vgPortaAtivo;
    c.idsPontes = IdsUsbDoTexto(LeConfig(QStringLiteral("Comunicação"), QStringLiteral("PontesUsb")));
    return c;
}

SelecaoLink SelecaoDoLink()
{
    SelecaoLink s;
    s.ref = vgRefSel;
    s.serie = vgSerieSel;
    s.codigo = vgCodEquip;
    s.velocidade = vgVelocidade;
    return s;
}

// Back to the embedded database in its default place. The user name and password stay as
// they are: restoring must not put a built-in password back into use.
void Padrao(DadosConfig& d)
{
    d.servidor.clear();
    d.caminho.clear();
}

}  // namespace ConfigLogica
