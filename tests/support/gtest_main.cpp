// Entry point of every test binary: a QApplication exists for the whole run so that
// widgets, timers and event loops work; the platform is offscreen unless set.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setOrganizationName(QStringLiteral("Quelmar"));
    return RUN_ALL_TESTS();
}
