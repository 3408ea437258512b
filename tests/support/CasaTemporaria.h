#pragma once
// A home folder of the test's own: HOME and XDG_CONFIG_HOME point into a temporary folder
// while the object lives and are given back when it goes, however the test ends.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

class CasaTemporaria {
public:
    CasaTemporaria()
    {
        qputenv("HOME", pasta_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (pasta_.path() + QStringLiteral("/.config")).toLocal8Bit());
    }
    ~CasaTemporaria()
    {
        devolve("HOME", homeAntes_);
        devolve("XDG_CONFIG_HOME", configAntes_);
    }
    CasaTemporaria(const CasaTemporaria&) = delete;
    CasaTemporaria& operator=(const CasaTemporaria&) = delete;

    bool valida() const { return pasta_.isValid(); }
    QString caminho() const { return pasta_.path(); }

    // Where a file to save is first proposed: confere runs with the folder expected, once
    // while the home folder has no documents folder (the home folder itself), then once
    // with one made (the documents folder).
    void conferePastasPropostas(const std::function<void(const QString& esperada)>& confere) const
    {
        {
            SCOPED_TRACE("no documents folder");
            confere(caminho());
        }
        const QString documentos = caminho() + QStringLiteral("/Documents");
        ASSERT_TRUE(QDir().mkpath(documentos));
        SCOPED_TRACE("with a documents folder");
        confere(documentos);
    }

private:
    // The variable as it was, unset when it was not set.
    struct Antes {
        bool definida;
        QByteArray valor;
    };
    static Antes le(const char* nome) { return {qEnvironmentVariableIsSet(nome), qgetenv(nome)}; }
    static void devolve(const char* nome, const Antes& a)
    {
        if (a.definida)
            qputenv(nome, a.valor);
        else
            qunsetenv(nome);
    }

    Antes homeAntes_ = le("HOME");
    Antes configAntes_ = le("XDG_CONFIG_HOME");
    QTemporaryDir pasta_;
};
