#!/usr/bin/env python3
"""Turns an X window dump (xwd, TrueColor, 24 or 32 bits a pixel) into a PNG, with the
standard library only: the fresh-root checks keep their screenshots this way.

Usage: scripts/xwd-png.py DUMP.xwd IMAGE.png
"""
import struct
import sys
import zlib


def converte(origem, destino):
    with open(origem, 'rb') as f:
        dados = f.read()
    cab = struct.unpack('>25I', dados[:100])
    tam_cab, versao = cab[0], cab[1]
    if versao != 7:
        raise ValueError(f'{origem}: not an X11 window dump (version {versao})')
    largura, altura = cab[4], cab[5]
    ordem_bytes, bits_pixel, bytes_linha = cab[7], cab[11], cab[12]
    mascaras = cab[14:17]
    ncores = cab[19]
    inicio = tam_cab + ncores * 12
    if bits_pixel not in (24, 32):
        raise ValueError(f'{origem}: {bits_pixel} bits a pixel')
    passo = bits_pixel // 8

    def desloca(m):
        d = 0
        while m and not m & 1:
            m >>= 1
            d += 1
        return d

    desl = [desloca(m) for m in mascaras]
    linhas = []
    for y in range(altura):
        linha = bytearray(b'\x00')
        base = inicio + y * bytes_linha
        for x in range(largura):
            b = dados[base + x * passo: base + x * passo + passo]
            v = int.from_bytes(b, 'little' if ordem_bytes == 0 else 'big')
            linha += bytes(((v & m) >> d) & 0xFF for m, d in zip(mascaras, desl))
        linhas.append(bytes(linha))
    crua = b''.join(linhas)

    def bloco(tipo, conteudo):
        c = tipo + conteudo
        return struct.pack('>I', len(conteudo)) + c + struct.pack('>I', zlib.crc32(c) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + bloco(b'IHDR', struct.pack('>IIBBBBB', largura, altura, 8, 2, 0, 0, 0)) \
        + bloco(b'IDAT', zlib.compress(crua, 6)) + bloco(b'IEND', b'')
    with open(destino, 'wb') as f:
        f.write(png)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    converte(sys.argv[1], sys.argv[2])
