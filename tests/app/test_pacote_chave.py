#!/usr/bin/env python3
"""The update key a package may ship (docs/atualizacao.md), through both of its checks: the
configure's (cmake/ChaveAtualizacao.cmake, run on its own with -P) and the package check's
(scripts/check-chaveiro.sh, which scripts/check-package.sh runs on the packaged keyring).
Keys made by gpg in a home of its own: public keys pass, in either OpenPGP packet format
and any length form; a secret key (tag 5) or secret subkey (tag 7) anywhere in the file is
refused, binary or armoured, as are armoured, empty, cut and trailing-garbage files. Then
the project's own configure, with the tests off: a key file holding the secret key after
the public one stops it; a public one is installed as the keyring, and the simulator's
manual page is left out with the simulator.

Usage: test_pacote_chave.py <repository root> [<cmake arguments>...]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

RAIZ = os.path.abspath(sys.argv[1])
ARGS_CMAKE = sys.argv[2:]
MODULO = os.path.join(RAIZ, 'cmake', 'ChaveAtualizacao.cmake')
SCRIPT = os.path.join(RAIZ, 'scripts', 'check-chaveiro.sh')

falhas = []


def falha(texto):
    falhas.append(texto)
    print('FAIL: ' + texto, flush=True)


# --- OpenPGP packets --------------------------------------------------------------------
def pacotes(dados):
    """The packets of a binary OpenPGP file: (tag, body)."""
    i, lista = 0, []
    while i < len(dados):
        c = dados[i]
        assert c & 0x80, 'no packet at byte %d' % i
        if c & 0x40:
            tag, l1 = c & 63, dados[i + 1]
            if l1 < 192:
                n, h = l1, 2
            elif l1 < 224:
                n, h = ((l1 - 192) << 8) + dados[i + 2] + 192, 3
            elif l1 == 255:
                n, h = int.from_bytes(dados[i + 2:i + 6], 'big'), 6
            else:
                raise AssertionError('partial length')
        else:
            tag, k = (c >> 2) & 15, {0: 1, 1: 2, 2: 4}[c & 3]
            n, h = int.from_bytes(dados[i + 1:i + 1 + k], 'big'), 1 + k
        lista.append((tag, dados[i + h:i + h + n]))
        i += h + n
    return lista


def cabecalho(tag, n, forma):
    """A packet header: 'antigo' the old format's shortest length, 'antigo4' its four-byte
    one; 'novo' the new format's shortest, 'novo5' its five-byte one."""
    if forma in ('antigo', 'antigo4'):
        if forma == 'antigo' and n < 256:
            return bytes([0x80 | tag << 2, n])
        if forma == 'antigo' and n < 65536:
            return bytes([0x80 | tag << 2 | 1]) + n.to_bytes(2, 'big')
        return bytes([0x80 | tag << 2 | 2]) + n.to_bytes(4, 'big')
    if forma == 'novo' and n < 192:
        return bytes([0xC0 | tag, n])
    if forma == 'novo' and n < 8384:
        m = n - 192
        return bytes([0xC0 | tag, (m >> 8) + 192, m & 0xFF])
    return bytes([0xC0 | tag, 255]) + n.to_bytes(4, 'big')


def reescreve(dados, forma):
    return b''.join(cabecalho(t, len(c), forma) + c for t, c in pacotes(dados))


def so_tags(dados, tags):
    return b''.join(cabecalho(t, len(c), 'antigo') + c for t, c in pacotes(dados) if t in tags)


# --- Keys -------------------------------------------------------------------------------
def faz_chaves(pasta):
    """Two keys, each with a subkey: an ed25519 one and an RSA one (whose packets need the
    longer length forms)."""
    casa = os.path.join(pasta, 'gnupg')
    os.mkdir(casa, 0o700)
    roteiro = r'''set -e
g() { gpg --batch --pinentry-mode loopback --passphrase '' "$@"; }
g --quick-gen-key 'A <a@example.org>' ed25519 sign never
g --quick-add-key "$(gpg --list-keys --with-colons a@example.org | awk -F: '/^fpr/ {print $10; exit}')" cv25519 encr never
g --quick-gen-key 'B <b@example.org>' rsa2048 sign never
g --quick-add-key "$(gpg --list-keys --with-colons b@example.org | awk -F: '/^fpr/ {print $10; exit}')" rsa2048 encr never
for k in a b; do
  gpg --batch --export $k@example.org > "$1/$k.pub"
  g --export-secret-keys $k@example.org > "$1/$k.sec"
  g --export-secret-subkeys $k@example.org > "$1/$k.subsec"
  g --armor --export-secret-keys $k@example.org > "$1/$k.sec.asc"
  gpg --batch --armor --export $k@example.org > "$1/$k.pub.asc"
done
gpg --batch --export a@example.org b@example.org > "$1/ab.pub"
'''
    amb = dict(os.environ, GNUPGHOME=casa)
    saida = os.path.join(pasta, 'gpg.log')
    try:
        with open(saida, 'wb') as log:
            r = subprocess.run(['/bin/sh', '-c', roteiro, 'sh', pasta], env=amb, stdout=log, stderr=log,
                               timeout=300)
    finally:
        # The agent gpg started for the keys ends with them.
        subprocess.run(['gpgconf', '--kill', 'gpg-agent'], env=amb, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
    if r.returncode != 0:
        with open(saida, errors='replace') as f:
            raise SystemExit('gpg: ' + f.read())
    chaves = {}
    for nome in os.listdir(pasta):
        caminho = os.path.join(pasta, nome)
        if os.path.isfile(caminho) and nome != 'gpg.log':
            with open(caminho, 'rb') as f:
                chaves[nome] = f.read()
    return chaves


# --- The checks -------------------------------------------------------------------------
def pelo_configure(arquivo):
    r = subprocess.run(['cmake', '-DARQUIVO=' + arquivo, '-P', MODULO], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=120)
    # CMake wraps its messages.
    return r.returncode == 0, ' '.join(r.stdout.decode(errors='replace').split())


def pelo_pacote(arquivo):
    r = subprocess.run([SCRIPT, arquivo], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return r.returncode == 0, r.stdout.decode(errors='replace')


def casos(k):
    """(name, contents, accepted, whether a refusal must name a secret key)"""
    lista = [
        ('publica', k['a.pub'], True, False),
        ('publica_rsa', k['b.pub'], True, False),
        ('duas_publicas_troca_de_chave', k['ab.pub'], True, False),
        # the case that shipped: gpg --export K > f; gpg --export-secret-keys K >> f
        ('publica_e_secreta', k['a.pub'] + k['a.sec'], False, True),
        ('publica_e_secreta_rsa', k['b.pub'] + k['b.sec'], False, True),
        ('secreta', k['a.sec'], False, True),
        ('publica_e_subchaves_secretas', k['a.pub'] + k['a.subsec'], False, True),
        ('publica_e_so_subchave_secreta_tag7', k['a.pub'] + so_tags(k['a.subsec'], {7}), False, True),
        ('publica_e_so_subchave_secreta_tag7_rsa', k['b.pub'] + so_tags(k['b.subsec'], {7}), False, True),
        ('duas_publicas_e_secreta_no_meio', k['a.pub'] + k['b.sec'] + k['b.pub'], False, True),
        ('publica_e_secreta_armada', k['a.pub'] + k['a.sec.asc'], False, True),
        ('secreta_armada', k['a.sec.asc'], False, True),
        ('publica_armada', k['a.pub.asc'], False, False),
        ('vazio', b'', False, False),
        ('publica_cortada', k['a.pub'][:-7], False, False),
        ('publica_e_lixo', k['a.pub'] + b'\x00\x01garbage', False, False),
    ]
    for forma in ('antigo', 'antigo4', 'novo', 'novo5'):
        for chave in ('a', 'b'):
            lista += [
                ('publica_%s_%s' % (chave, forma), reescreve(k[chave + '.pub'], forma), True, False),
                ('publica_e_secreta_%s_%s' % (chave, forma),
                 reescreve(k[chave + '.pub'] + k[chave + '.sec'], forma), False, True),
                ('publica_e_subchave_secreta_tag7_%s_%s' % (chave, forma),
                 reescreve(k[chave + '.pub'] + so_tags(k[chave + '.subsec'], {7}), forma), False, True),
            ]
    return lista


def verifica_formas(k):
    # The rewriting does what it says: every header form is there.
    for forma, primeiro in (('antigo4', 0x80 | 6 << 2 | 2), ('novo', 0xC6), ('novo5', 0xC6)):
        dados = reescreve(k['b.pub'], forma)
        if dados[0] != primeiro or pacotes(dados) != pacotes(k['b.pub']):
            falha('rewriting in form %s' % forma)
    if not any(len(c) >= 192 for _, c in pacotes(k['b.pub'])):
        falha('the RSA key has no packet long enough for the two-byte length form')


def configure(pasta, chave):
    build = tempfile.mkdtemp(dir=pasta, prefix='build-')
    r = subprocess.run(['cmake', '-S', RAIZ, '-B', build, '-G', 'Ninja', '-DQUELMAR_BUILD_TESTS=OFF',
                        '-DQUELMAR_BUILD_BENCH=OFF', '-DQUELMAR_CHAVE_ATUALIZACAO=' + chave] + ARGS_CMAKE,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
    return r.returncode, r.stdout.decode(errors='replace'), build


def main():
    pasta = tempfile.mkdtemp(prefix='quelmar-chave-')
    try:
        os.mkdir(os.path.join(pasta, 'chaves'))
        chaves = faz_chaves(os.path.join(pasta, 'chaves'))
        verifica_formas(chaves)
        arquivos = os.path.join(pasta, 'arquivos')
        os.mkdir(arquivos)
        for nome, dados, aceito, secreta in casos(chaves):
            arquivo = os.path.join(arquivos, nome + '.gpg')
            with open(arquivo, 'wb') as f:
                f.write(dados)
            antes = len(falhas)
            for quem, verifica in (('configure', pelo_configure), ('package check', pelo_pacote)):
                passou, saida = verifica(arquivo)
                if passou != aceito:
                    falha('%s: %s %s: %s' % (nome, quem, 'refused' if aceito else 'accepted', saida.strip()))
                elif not aceito and secreta and 'secret' not in saida:
                    falha('%s: %s refused without naming the secret key: %s' % (nome, quem, saida.strip()))
                elif not aceito and os.path.basename(arquivo) not in saida:
                    falha('%s: %s refused without naming the file: %s' % (nome, quem, saida.strip()))
            if len(falhas) == antes:
                print('ok: %s (%s)' % (nome, 'accepted' if aceito else 'refused'), flush=True)

        # The project's configure, as a packager runs it.
        segredo = os.path.join(arquivos, 'publica_e_secreta.gpg')
        status, saida, _ = configure(pasta, segredo)
        if status == 0 or 'QUELMAR_CHAVE_ATUALIZACAO: %s holds a secret key' % segredo not in ' '.join(saida.split()):
            falha('configure with a secret key after the public one: status %d\n%s' % (status, saida[-2000:]))
        else:
            print('ok: the configure stops on a secret key after the public one', flush=True)
        publica = os.path.join(arquivos, 'publica.gpg')
        status, saida, build = configure(pasta, publica)
        if status != 0:
            falha('configure with a public key: status %d\n%s' % (status, saida[-2000:]))
        else:
            with open(os.path.join(build, 'packaging', 'cmake_install.cmake')) as f:
                instalacao = f.read()
            if 'quelmar-archive-keyring.gpg' not in instalacao:
                falha('the public key is not installed as the keyring')
            # Without the tests there is no simulator: nor its manual page, nor a word of it.
            if re.search(r'quelmar-simulador', instalacao):
                falha('a build without the simulator installs something of it:\n' +
                      '\n'.join(l for l in instalacao.splitlines() if 'simulador' in l))
            for gerado in ('packaging/quelmar.1', 'packaging/com.kestrom.Quelmar.metainfo.xml', 'CPackConfig.cmake'):
                with open(os.path.join(build, gerado)) as f:
                    if 'simulador' in f.read():
                        falha('%s names the simulator in a build without it' % gerado)
            print('ok: the configure installs the public key, and nothing of the simulator without it', flush=True)
    finally:
        shutil.rmtree(pasta, ignore_errors=True)
    if falhas:
        print('%d failed' % len(falhas))
        return 1
    print('PASS')
    return 0


if __name__ == '__main__':
    sys.exit(main())
