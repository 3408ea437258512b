#pragma once
// Test surroundings: pinned regional settings and private XDG folders.
#include <QByteArray>
#include <QLocale>
#include <QTemporaryDir>

#include "Globais.h"

// The default QLocale and vgSepDecimal for one test.
class LocalidadeFixa {
public:
    explicit LocalidadeFixa(const QString& nome) : anterior_(QLocale()), sepAnterior_(modGeral::vgSepDecimal)
    {
        QLocale::setDefault(QLocale(nome));
        modGeral::vgSepDecimal = QLocale().decimalPoint();
    }
    ~LocalidadeFixa()
    {
        QLocale::setDefault(anterior_);
        modGeral::vgSepDecimal = sepAnterior_;
    }

private:
    QLocale anterior_;
    QString sepAnterior_;
};

// XDG data, config and cache folders inside a temporary folder for one test.
class PastasTemporarias {
public:
    PastasTemporarias()
    {
        for (int i = 0; i < 3; ++i) {
            antigos_[i] = qgetenv(kNomes[i]);
            qputenv(kNomes[i], dir_.filePath(QString::fromLatin1(kNomes[i])).toLocal8Bit());
        }
    }
    ~PastasTemporarias()
    {
        for (int i = 0; i < 3; ++i) {
            if (antigos_[i].isNull()) qunsetenv(kNomes[i]);
            else qputenv(kNomes[i], antigos_[i]);
        }
    }
    QString caminho(const QString& relativo = {}) const { return dir_.filePath(relativo); }

private:
    static constexpr const char* kNomes[3] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    QTemporaryDir dir_;
    QByteArray antigos_[3];
};

// Both regional settings every number routine must hold under.
inline const char* const kLocalidades[] = {"pt_BR", "C"};
