#pragma once
// Snapshot files of the on-line window (".lon"): an INI file in cp1252 with the displayed
// quantities, waves, harmonics, demand settings, occurrences and bank counters. Numbers
// are written with "." and read with either separator, so files move between machines.
#include "IniFile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace OnLine {

class CicloOnLine;

struct Instantaneo {
    QString serie, ref, dataCol;
    // Captions of the quantities page, by key ("CpME_R-0" ...), in writing order.
    QList<QPair<QString, QString>> grand;
    bool ckX = false;
    QString botAlarme = QStringLiteral("0");
    std::array<QString, 17> botSD;  // 1..16
    std::array<QList<double>, 6> ondas;
    std::array<std::array<double, 26>, 6> harmonicas{};
    QString demNP, demFP, demII, demKW;
    QString ocorreData;
    QStringList codigos;
    QString bancosData;
    int numBancos = 0;
    QList<qint64> aciona, tempo;
};

// The keys of the quantities page in file order.
QStringList ChavesGrand();

// ".LON" appended when missing (as saving names it).
QString NomeParaSalvar(const QString& nome);
// A name without "." gets ".lon"; nullopt for another extension.
std::optional<QString> NomeParaCarregar(const QString& nome);

// false when the file could not be written.
bool SalvaInstantaneo(const QString& caminho, const Instantaneo& s);
// nullopt when the file cannot be read or has no equipment.
std::optional<Instantaneo> CarregaInstantaneo(const QString& caminho);

// What the cycle shows now, as a snapshot.
Instantaneo InstantaneoDoCiclo(const CicloOnLine& c, const QString& agora);

// Long values in chunks of 122 characters under base1, base2, ...; read until a chunk is
// missing.
void GravaLongo(IniFile& ini, const QString& secao, const QString& base, const QString& valor);
QString LeLongo(const IniFile& ini, const QString& secao, const QString& base);

}  // namespace OnLine
