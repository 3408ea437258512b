#!/usr/bin/env bash
# Checks an update keyring as a package may ship it (docs/atualizacao.md): a binary OpenPGP
# file that gpg reads whole, holding public keys and no secret key, primary or subkey, in
# any packet. scripts/check-package.sh runs it on the keyring inside the package.
#   scripts/check-chaveiro.sh <keyring>
# Status 0 with nothing said for a keyring that may ship; 1 with the cause otherwise.
set -euo pipefail
arquivo=${1:?usage: check-chaveiro.sh <keyring>}
recusa() { echo "$arquivo: $*" >&2; exit 1; }
[ -f "$arquivo" ] || recusa "no file"
[ -s "$arquivo" ] || recusa "empty"
# gpgv reads binary keyrings only.
octeto=$(od -An -tu1 -N1 "$arquivo" | tr -d ' ')
(( octeto & 128 )) || recusa "not a binary OpenPGP file (ASCII-armoured?)"
# gpg lists the packets of the file itself, in a home of its own: nothing is imported.
casa=$(mktemp -d "${TMPDIR:-/tmp}/quelmar-chaveiro.XXXXXX")
trap 'rm -rf "$casa"' EXIT
pacotes=$casa/pacotes
if ! GNUPGHOME=$casa gpg --batch --no-options --no-autostart --list-packets -- "$arquivo" >"$pacotes" 2>"$casa/erros"; then
  recusa "gpg cannot read every packet: $(grep -v '^$' "$casa/erros" | head -3 | tr '\n' ' ')"
fi
# Any text after the binary packets (an armoured block appended) is no packet: gpg says so.
if grep -q 'invalid packet' "$casa/erros"; then recusa "holds what is no OpenPGP packet"; fi
# Each packet where the one before it ends, the last one where the file ends (gpg reads a
# cut packet without a word).
esperado=0
while read -r off hlen plen; do
  [ "$off" -eq "$esperado" ] || recusa "the packet at byte $esperado is not whole"
  esperado=$((off + hlen + plen))
done < <(sed -n 's/^# off=\([0-9]*\) .* hlen=\([0-9]*\) plen=\([0-9]*\).*/\1 \2 \3/p' "$pacotes")
tamanho=$(stat -c %s -- "$arquivo")
[ "$esperado" -eq "$tamanho" ] || recusa "ends at byte $tamanho, its packets at byte $esperado: cut, or more than packets"
secretos=$(grep -cE '^:secret (sub )?key packet:|^# off=.* tag=(5|7) ' "$pacotes" || true)
[ "$secretos" -eq 0 ] || recusa "holds $secretos secret key packet(s): export the public key only (gpg --export <key>)"
publicos=$(grep -cE '^:public key packet:' "$pacotes" || true)
[ "$publicos" -gt 0 ] || recusa "holds no public key"
