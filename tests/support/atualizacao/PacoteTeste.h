#pragma once
// Debian packages made for a test with dpkg-deb, and this machine's architecture as dpkg
// names it.
#include <QString>

// A package with the given control fields in pasta; empty (erro says why) when dpkg-deb fails.
QString FazPacoteDeb(const QString& pasta, const QString& pacote, const QString& arquitetura, const QString& versao,
                     QString* erro);
QString ArquiteturaDaMaquina();
