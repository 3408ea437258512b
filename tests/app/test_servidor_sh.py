#!/usr/bin/env python3
"""The collector service's set-up lines of docs/servidor.md (section 5, steps 1 and 2), taken
from the page as it stands and run under Debian's sh (dash), in a scratch folder that stands
for the machine's root: `sudo` runs its command as the test's user, /etc/quelmar is a folder
of the scratch root, the example settings are the package's (packaging/coletor.conf). The
password line runs on a terminal of its own (a pty, as a site types it): the typing is not
echoed, the file holds the password alone with mode 600; an empty answer writes nothing and
fails.

Usage: test_servidor_sh.py <repository root>
"""
import os
import pty
import re
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.abspath(sys.argv[1])
DOC = os.path.join(RAIZ, 'docs', 'servidor.md')
EXEMPLO = os.path.join(RAIZ, 'packaging', 'coletor.conf')
DASH = shutil.which('dash')

falhas = []


def falha(texto):
    falhas.append(texto)
    print('FAIL: ' + texto, flush=True)


def linhas_da_secao5():
    """The command lines of section 5's code blocks (indented four more than their text),
    in the page's order."""
    texto = open(DOC, encoding='utf-8').read()
    m = re.search(r'^## 5\..*?(?=^## |\Z)', texto, re.S | re.M)
    assert m, 'no section 5 in docs/servidor.md'
    linhas = []
    for linha in m.group(0).splitlines():
        # a code block inside a numbered step: seven blanks, then the command
        c = re.match(r'^ {7}((sudo|sudoedit|systemctl|journalctl)\b.*)$', linha)
        if c:
            linhas.append(c.group(1))
    return linhas


def prepara(raiz):
    """The scratch root, and a PATH whose sh is dash and whose sudo runs its command."""
    bin_ = os.path.join(raiz, 'bin')
    os.makedirs(bin_)
    os.symlink(DASH, os.path.join(bin_, 'sh'))
    with open(os.path.join(bin_, 'sudo'), 'w') as f:
        f.write('#!%s\nexec "$@"\n' % DASH)
    # sudoedit: the site edits the file; here it must be there and writable
    with open(os.path.join(bin_, 'sudoedit'), 'w') as f:
        f.write('#!%s\ntest -f "$1" && test -w "$1"\n' % DASH)
    for n in ('sudo', 'sudoedit'):
        os.chmod(os.path.join(bin_, n), 0o755)
    return bin_ + os.pathsep + os.environ.get('PATH', '/usr/bin:/bin')


def na_raiz(comando, raiz):
    """The line with the machine's paths moved into the scratch root."""
    comando = comando.replace('/usr/share/doc/quelmar/coletor.conf', EXEMPLO)
    return comando.replace('/etc/quelmar', os.path.join(raiz, 'etc', 'quelmar'))


def roda_num_terminal(comando, path, resposta, prazo=30):
    """Runs the line under dash on a pty; types `resposta` once the prompt is shown.
    Returns (status, everything the terminal showed)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ['PATH'] = path
        os.execv(DASH, [DASH, '-c', comando])
    visto = b''
    enviado = False
    fim = time.monotonic() + prazo
    status = None
    while time.monotonic() < fim:
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            try:
                dados = os.read(fd, 4096)
            except OSError:
                dados = b''
            if not dados:
                break
            visto += dados
        if not enviado and b'Password for QUELMAR: ' in visto:
            time.sleep(0.2)  # the echo is switched off before the prompt is written
            os.write(fd, resposta.encode() + b'\n')
            enviado = True
        p, st = os.waitpid(pid, os.WNOHANG)
        if p == pid:
            status = st
            break
    # the terminal closed: the line has ended or is ending
    while status is None and time.monotonic() < fim:
        p, st = os.waitpid(pid, os.WNOHANG)
        if p == pid:
            status = st
        else:
            time.sleep(0.05)
    if status is None:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        return None, visto.decode(errors='replace')
    try:
        while True:
            r, _, _ = select.select([fd], [], [], 0.2)
            if not r:
                break
            dados = os.read(fd, 4096)
            if not dados:
                break
            visto += dados
    except OSError:
        pass
    os.close(fd)
    return os.waitstatus_to_exitcode(status), visto.decode(errors='replace')


def main():
    if not DASH:
        print('SKIP: no dash on this machine')
        return 0
    linhas = linhas_da_secao5()
    passo1 = [l for l in linhas if 'coletor.senha' not in l and 'systemctl' not in l
              and re.match(r'^(sudo|sudoedit) ', l)]
    senha = [l for l in linhas if 'coletor.senha' in l and l.startswith('sudo sh -c')]
    if len(passo1) != 3:
        falha('section 5, step 1: expected 3 lines (install -d, install, sudoedit), found %r' % passo1)
    if len(senha) != 1:
        falha('section 5, step 2: expected one line writing coletor.senha, found %r' % senha)
    if falhas:
        return 1

    casos = [
        # (name, what is typed, status, what the file holds afterwards or None: no file)
        ('a password', 'Qm4rZ9x2', 0, 'Qm4rZ9x2\n'),
        ('25 characters', 'abcdefghijklmnopqrstuvwxy', 0, 'abcdefghijklmnopqrstuvwxy\n'),
        ('an empty answer', '', 1, None),
    ]
    for nome, digitado, esperado, conteudo in casos:
        raiz = tempfile.mkdtemp(prefix='servidor-sh-')
        try:
            path = prepara(raiz)
            amb = dict(os.environ, PATH=path)
            for l in passo1:
                r = subprocess.run([DASH, '-c', na_raiz(l, raiz)], env=amb, capture_output=True, text=True,
                                   timeout=30, stdin=subprocess.DEVNULL)
                if r.returncode != 0:
                    falha('%s: step 1 %r under dash: status %d %s' % (nome, l, r.returncode, r.stderr))
            pasta = os.path.join(raiz, 'etc', 'quelmar')
            conf = os.path.join(pasta, 'coletor.conf')
            if stat.S_IMODE(os.stat(pasta).st_mode) != 0o755:
                falha('%s: /etc/quelmar mode %o' % (nome, stat.S_IMODE(os.stat(pasta).st_mode)))
            if not os.path.isfile(conf) or open(conf, 'rb').read() != open(EXEMPLO, 'rb').read() \
                    or stat.S_IMODE(os.stat(conf).st_mode) != 0o644:
                falha('%s: coletor.conf is not the example, mode 644' % nome)
            status, tela = roda_num_terminal(na_raiz(senha[0], raiz), path, digitado)
            arquivo = os.path.join(pasta, 'coletor.senha')
            if status is None:
                falha('%s: the password line did not end within 30 s; the terminal showed %r' % (nome, tela))
                continue
            if status != esperado:
                falha('%s: the password line ended with status %s (expected %d); the terminal showed %r'
                      % (nome, status, esperado, tela))
            if 'Illegal option' in tela or 'not found' in tela:
                falha('%s: dash refused the line: %r' % (nome, tela))
            if digitado and digitado in tela:
                falha('%s: the password was echoed on the terminal: %r' % (nome, tela))
            if conteudo is None:
                if os.path.exists(arquivo):
                    falha('%s: a file was written: %r' % (nome, open(arquivo).read()))
            elif not os.path.isfile(arquivo):
                falha('%s: no coletor.senha written' % nome)
            else:
                if open(arquivo).read() != conteudo:
                    falha('%s: coletor.senha holds %r' % (nome, open(arquivo).read()))
                modo = stat.S_IMODE(os.stat(arquivo).st_mode)
                if modo != 0o600:
                    falha('%s: coletor.senha mode %o' % (nome, modo))
            print('%s: status %s, terminal %r' % (nome, status, tela), flush=True)
        finally:
            shutil.rmtree(raiz, ignore_errors=True)
    return 1 if falhas else 0


if __name__ == '__main__':
    sys.exit(main())
