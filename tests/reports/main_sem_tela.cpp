// Entry point of the report tests that run without a graphical application: the process
// holds a QCoreApplication only, as a run without a display would, and its settings, logs
// and documents land in a home of its own.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir casa;
    if (casa.isValid()) {
        const QByteArray raiz = casa.path().toLocal8Bit();
        qputenv("HOME", raiz);
        qputenv("XDG_CONFIG_HOME", raiz + "/.config");
        qputenv("XDG_DATA_HOME", raiz + "/.local/share");
        qputenv("XDG_CACHE_HOME", raiz + "/.cache");
        qputenv("XDG_STATE_HOME", raiz + "/.local/state");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quelmar"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quelmar"));
    return RUN_ALL_TESTS();
}
