// Entry point of every test binary: a QApplication exists for the whole run so that
// widgets, timers and event loops work; the platform is offscreen unless set.
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Settings, logs and documents of a test run land in a home of its own, never in the
    // real one of whoever runs the tests. Tests that need other folders set their own.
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setOrganizationName(QStringLiteral("Quelmar"));
    return RUN_ALL_TESTS();
}
