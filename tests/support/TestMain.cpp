// Every test process gets its own home, XDG folders and temporary folder, so no test
// reads or writes the developer's settings and data, and a test sees only the files its
// own program wrote, whatever else runs on the machine at the same time.
#ifdef VX_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vx-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    // QDir::tempPath() and QTemporaryFile follow TMPDIR, and so do the programs and tools
    // the test starts.
    if (!QDir().mkpath(home.filePath(QStringLiteral("tmp"))))
        return 2;
    qputenv("TMPDIR", root + "/tmp");
    // English unless the test is registered for another interface language.
    qputenv("LANGUAGE", qEnvironmentVariable("VX_TEST_LANGUAGE", QStringLiteral("en")).toUtf8());

    if (qEnvironmentVariable("VX_TEST_KIND") != QStringLiteral("x11"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
