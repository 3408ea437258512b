// A process that loads one deliverable library alone and prints what it does on a form.
#include "Amostra.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

#include <cstdio>

Amostra AMOSTRA();

void FixaLocalDoHospedeiro()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FixaLocalDoHospedeiro();
    const Amostra a = AMOSTRA();
    QWidget form;
    form.resize(640, 280);
    a.monta(&form);
    form.show();
    for (const QString& linha : a.descreve(&form))
        std::printf("%s\n", linha.toUtf8().constData());
    return 0;
}
