/*
 * Turns the collector service's settings file into a checked ConfigColetor, or into a list of
 * faults that says why it cannot be used. The text first becomes a map of sections to keys, from
 * which each setting is copied and tested, and the password is fetched last, from its own source.
 * Faults in values pile up so that one run reports several, while a missing, unreadable or
 * malformed file ends the reading at once. The config may be partly filled when there are faults,
 * so callers test ok() before using it.
 */
#include "ConfigColetor.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace Coletor {

namespace {

using Secoes = QHash<QString, QHash<QString, QString>>;

// "[Secao]" and "Chave = valor" lines, UTF-8; "#" and ";" begin a comment line. Section
// and key names in any case. A line of another shape is a fault.
bool LeIni(const QByteArray& dados, Secoes& secoes, QStringList& erros, const QString& arquivo)
{
    QString secao;
    int numero = 0;
    // The split keeps empty lines, and the counter rises before any line is skipped, so the number
    // in a fault matches the line in an editor.
    for (const QString& bruta : QString::fromUtf8(dados).split(u'\n')) {
        ++numero;
        const QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(u'#') || linha.startsWith(u';'))
            continue;
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            secao = linha.mid(1, linha.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype igual = linha.indexOf(u'=');
        // Catches a line with no "=" (-1), one with an empty key (0), and a key that comes before
        // any section header.
        if (igual <= 0 || secao.isEmpty()) {
            erros << QStringLiteral("%1:%2: linha não reconhecida").arg(arquivo).arg(numero);
            continue;
        }
        // Only the first "=" separates, so "Banco = a=b" gives the value "a=b". A repeated key
        // replaces the earlier value, and a section opened twice is merged. Comments after a value
        // are not removed: "Log = 1 # sim" keeps the whole text and Flag then refuses it.
        secoes[secao][linha.left(igual).trimmed().toLower()] = linha.mid(igual + 1).trimmed();
    }
    return erros.isEmpty();
}

// Leaves *valor untouched when the section or key is absent, which is how defaults survive. A key
// present with nothing after "=" returns true and does overwrite with an empty string.
bool Chave(const Secoes& s, const char* secao, const char* chave, QString* valor)
{
    const auto sec = s.constFind(QLatin1String(secao).toString().toLower());
    if (sec == s.constEnd())
        return false;
    const auto v = sec->constFind(QLatin1String(chave).toString().toLower());
    if (v == sec->constEnd())
        return false;
    *valor = *v;
    return true;
}

// An absent or empty key keeps the default already in *destino; so does a wrong value, which also
// adds a fault.
void Flag(const Secoes& s, const char* secao, const char* chave, bool* destino, QStringList& erros,
          const QString& arquivo)
{
    QString v;
    if (!Chave(s, secao, chave, &v) || v.isEmpty())
        return;
    if (v == QLatin1String("1"))
        *destino = true;
    else if (v == QLatin1String("0"))
        *destino = false;
    else
        erros << QStringLiteral("%1: [%2] %3 deve ser 0 ou 1").arg(arquivo, QLatin1String(secao), QLatin1String(chave));
}

// The password's first line (the whole file but its line end).
QString PrimeiraLinha(const QByteArray& dados)
{
    QByteArray l = dados;
    const qsizetype fim = l.indexOf('\n');
    if (fim >= 0)
        l.truncate(fim);
    // Cutting at the line feed leaves the carriage return of a CRLF file, which would become part
    // of the password: "abc\r\n" must give "abc". Spaces are kept.
    if (l.endsWith('\r'))
        l.chop(1);
    return QString::fromUtf8(l);
}

}  // namespace

QString ArquivoConfigPadrao() { return QStringLiteral("/etc/quelmar/coletor.conf"); }

QString CredencialSenha()
{
    // Only the path is built here; LeConfigColetor tests whether the file exists.
    const QByteArray pasta = qgetenv("CREDENTIALS_DIRECTORY");
    return pasta.isEmpty() ? QString() : QString::fromLocal8Bit(pasta) + QStringLiteral("/senha");
}

LeituraConfig LeConfigColetor(const QString& arquivo, const QString& credencial)
{
    LeituraConfig r;
    QFile f(arquivo);
    if (!f.exists()) {
        r.erros << QStringLiteral("%1: o arquivo de configuração não existe").arg(arquivo);
        return r;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        r.erros << QStringLiteral("%1: não foi possível ler (%2)").arg(arquivo, f.errorString());
        return r;
    }
    Secoes s;
    // LeIni reports success by erros being empty, so it must run before any other fault is added.
    // Stopping here avoids reporting keys as missing when their lines were merely malformed.
    if (!LeIni(f.readAll(), s, r.erros, arquivo))
        return r;
    ConfigColetor& c = r.config;
    Chave(s, "Banco", "Servidor", &c.servidor);
    Chave(s, "Banco", "Banco", &c.banco);
    Chave(s, "Banco", "Usuario", &c.usuario);
    if (c.servidor.isEmpty())
        r.erros << QStringLiteral("%1: [Banco] Servidor não informado: o serviço usa o servidor Firebird do site "
                                  "(um banco embutido pertence ao programa de um só usuário)")
                       .arg(arquivo);
    else if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9.:_\\-\\[\\]]+(/[0-9]{1,5})?$")).match(c.servidor).hasMatch())
        r.erros << QStringLiteral("%1: [Banco] Servidor deve ser \"máquina\" ou \"máquina/porta\"").arg(arquivo);
    else if (const qsizetype barra = c.servidor.indexOf(u'/'); barra >= 0) {
        // the port as a value: a number the client library would wrap or refuse is no port
        const int porta = c.servidor.mid(barra + 1).toInt();
        // The pattern above admits up to five digits, so toInt cannot overflow, but "host/70000"
        // and "host/0" still get this far and are refused here.
        if (porta < 1 || porta > 65535)
            r.erros << QStringLiteral("%1: [Banco] Servidor: a porta %2 não está entre 1 e 65535")
                           .arg(arquivo, c.servidor.mid(barra + 1));
    }
    if (c.banco.isEmpty())
        r.erros << QStringLiteral("%1: [Banco] Banco não informado").arg(arquivo);
    if (c.usuario.isEmpty())
        r.erros << QStringLiteral("%1: [Banco] Usuario não informado").arg(arquivo);
    Flag(s, "Coleta", "SomenteConsumo", &c.somenteConsumo, r.erros, arquivo);
    Flag(s, "Coleta", "SomenteConsED", &c.somenteConsED, r.erros, arquivo);
    Flag(s, "Coleta", "Log", &c.log, r.erros, arquivo);
    Flag(s, "Coleta", "ModoTeste", &c.modoTeste, r.erros, arquivo);
    Chave(s, "Comunicacao", "PortaSerial", &c.portaSerial);
    if (!c.portaSerial.isEmpty() && !c.portaSerial.startsWith(QLatin1String("/dev/")))
        r.erros << QStringLiteral("%1: [Comunicacao] PortaSerial deve ser um dispositivo em /dev").arg(arquivo);
    // Read into a temporary so that an empty key leaves "localhost" in place. No slash is
    // accepted, as the port has its own key.
    if (QString v; Chave(s, "Comunicacao", "ServAtivo", &v) && !v.isEmpty()) {
        if (QRegularExpression(QStringLiteral("^[A-Za-z0-9.:_\\-\\[\\]]+$")).match(v).hasMatch())
            c.servAtivo = v;
        else
            r.erros << QStringLiteral("%1: [Comunicacao] ServAtivo deve ser o nome ou o endereço de uma máquina").arg(arquivo);
    }
    if (QString v; Chave(s, "Comunicacao", "PortaAtivo", &v) && !v.isEmpty()) {
        bool ok = false;
        const int porta = v.toInt(&ok);
        if (ok && porta >= 1 && porta <= 65535)
            c.portaAtivo = porta;
        else
            r.erros << QStringLiteral("%1: [Comunicacao] PortaAtivo: a porta %2 não está entre 1 e 65535").arg(arquivo, v);
    }
    Flag(s, "Comunicacao", "TCPDireto", &c.tcpDireto, r.erros, arquivo);

    // The password: the credential systemd handed over, else the file the settings name.
    if (!credencial.isEmpty() && QFileInfo::exists(credencial)) {
        // Once the credential file exists it is the only source: failing to open it is a fault,
        // with no fallback to ArquivoSenha.
        QFile cf(credencial);
        if (!cf.open(QIODevice::ReadOnly))
            r.erros << QStringLiteral("%1: não foi possível ler a senha (%2)").arg(credencial, cf.errorString());
        else
            c.senha = PrimeiraLinha(cf.readAll());
        return r;
    }
    QString arquivoSenha;
    Chave(s, "Banco", "ArquivoSenha", &arquivoSenha);
    if (arquivoSenha.isEmpty()) {
        r.erros << QStringLiteral("%1: sem senha: nem a credencial \"senha\" do serviço nem [Banco] ArquivoSenha")
                       .arg(arquivo);
        return r;
    }
    QFile sf(arquivoSenha);
    struct stat st {};
    if (::stat(QFile::encodeName(arquivoSenha).constData(), &st) != 0) {
        r.erros << QStringLiteral("%1: o arquivo de senha não existe").arg(arquivoSenha);
        return r;
    }
    // A password others can read is refused, not used.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != ::geteuid()) {
        // Mode 0640 masked with the group and other bits leaves 040 and is refused; 0600 leaves 0
        // and passes if the owner is the effective user of the process.
        r.erros << QStringLiteral("%1: o arquivo de senha deve pertencer ao usuário do serviço e só ele pode lê-lo "
                                  "(chmod 600)")
                       .arg(arquivoSenha);
        return r;
    }
    if (!sf.open(QIODevice::ReadOnly)) {
        r.erros << QStringLiteral("%1: não foi possível ler (%2)").arg(arquivoSenha, sf.errorString());
        return r;
    }
    c.senha = PrimeiraLinha(sf.readAll());
    return r;
}

}  // namespace Coletor
