#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every suite runs with a QApplication, so tests may paint text and make
// widgets. Without an X display the offscreen platform serves.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillstead"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillstead"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
