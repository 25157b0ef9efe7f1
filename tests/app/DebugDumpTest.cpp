#include "app/DebugCommands.h"
#include "core/DebugLog.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace probe
{
class ProbeWindow : public QWidget
{
    Q_OBJECT
};
class TrayIconProbe : public QWidget
{
    Q_OBJECT
};
} // namespace probe

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser;

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {"<missing>"};
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

// The frame written in a window's line, read back.
QRect frameOf(const QString& line)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"( frame=\{\{(-?\d+), (-?\d+)\}, \{(\d+), (\d+)\}\} )"));
    const QRegularExpressionMatch m = pattern.match(line);
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
               m.captured(4).toInt())
                        : QRect();
}

int windowIndex(QWidget* w)
{
    return int(QGuiApplication::topLevelWindows().indexOf(w->windowHandle()));
}

} // namespace

TEST(DebugDump, WithoutWindowsWritesThePermissionLineAndTheLog)
{
    debugLog("first line");
    debugLog("second: with a colon");
    QTemporaryDir dir;
    const QString folder = dir.filePath("nested/dump"); // missing folders are made
    FakeAccessibility accessibility;
    for (bool trusted : {false, true}) {
        accessibility.trusted = trusted;
        dumpWindows(folder, accessibility);
        QFile f(folder + "/windows.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Offscreen is not X11, so screen capture is not available here.
        const QString expected
            = (QStringList{trusted ? "ax=true capture=false" : "ax=false capture=false"}
                + debugLogLines())
                  .join(u'\n');
        EXPECT_EQ(QString::fromUtf8(f.readAll()), expected); // no final line feed
        EXPECT_TRUE(expected.endsWith("first line\nsecond: with a colon"));
        EXPECT_EQ(f.permissions(), kPrivate);
        EXPECT_EQ(
            QDir(folder).entryList(QDir::Files), QStringList({"windows.json", "windows.txt"}));
    }
    // Every folder the dump made is the user's alone.
    const QFileDevice::Permissions privateFolder
        = kPrivate | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    EXPECT_EQ(QFileInfo(folder).permissions(), privateFolder);
    EXPECT_EQ(QFileInfo(dir.filePath("nested")).permissions(), privateFolder);
}

TEST(DebugDump, LeavesLinksPlantedUnderItsTextFilesAndWhatTheyPointTo)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    FakeAccessibility accessibility;
    for (const QString name : {"windows.txt", "windows.json"}) {
        const QString victim = elsewhere.filePath(name + ".victim");
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        const QFileDevice::Permissions shared
            = kPrivate | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        ASSERT_TRUE(f.setPermissions(shared));
        QFile::remove(dir.filePath(name)); // written by the round before
        ASSERT_TRUE(QFile::link(victim, dir.filePath(name)));

        dumpWindows(dir.path(), accessibility);

        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "keep") << name.toStdString();
        EXPECT_EQ(QFileInfo(victim).permissions(), shared) << name.toStdString();
        EXPECT_EQ(QFileInfo(dir.filePath(name)).symLinkTarget(), victim);
        // Nothing half made is left beside them.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
        QFile::remove(dir.filePath(name));
    }
    // With the links gone both files are written again.
    dumpWindows(dir.path(), accessibility);
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files), QStringList({"windows.json", "windows.txt"}));
}

TEST(DebugDump, CapturesVisibleWindowsButNotMenusTrayIconsOrSliversAndListsThemAsJson)
{
    QWidget sliver(nullptr, Qt::FramelessWindowHint); // too thin to show anything
    sliver.setWindowTitle("Sliver");
    sliver.setGeometry(10, 10, 200, 4);
    sliver.show();
    QWidget closed;
    closed.setWindowTitle("Closed");
    closed.resize(100, 100);
    closed.show();
    closed.hide();
    probe::TrayIconProbe tray;
    tray.resize(24, 24);
    tray.show();
    probe::ProbeWindow probe;
    probe.setObjectName("probe");
    probe.setWindowTitle("Probe title");
    probe.setWindowFlags(Qt::FramelessWindowHint);
    probe.setGeometry(100, 120, 300, 200);
    auto* label = new QLabel("Shown label", &probe);
    label->setObjectName("caption");
    (new QLabel("Hidden label", &probe))->hide();
    (new QLineEdit("typed", &probe))->move(0, 40);
    (new QWidget(&probe))->setAccessibleName("Painted button");
    new QWidget(&probe); // shows no text: not listed
    probe.show();
    QWidget other;
    other.setWindowTitle("Other");
    other.setGeometry(500, 40, 64, 48);
    other.show();
    probe.windowHandle()->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return probe.isActiveWindow(); }));
    QMenu menu;
    menu.addAction("Item");
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));

    QTemporaryDir dir;
    // A link planted where a screenshot goes is not written through.
    const QString probePng
        = dir.filePath(QStringLiteral("window-%1-ProbeWindow.png").arg(windowIndex(&probe)));
    QFile victim(dir.filePath("victim"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    ASSERT_TRUE(QFile::link(victim.fileName(), probePng));

    FakeAccessibility accessibility;
    dumpWindows(dir.path(), accessibility);

    const QString otherPng
        = dir.filePath(QStringLiteral("window-%1-QWidget.png").arg(windowIndex(&other)));
    EXPECT_EQ(windowIndex(&probe), windowIndex(&sliver) + 3); // skipped windows still count
    const QStringList lines = readLines(dir.filePath("windows.txt"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], probePng + " frame={{100, 120}, {300, 200}} key=true");
    // A decorated window's frame includes its decoration.
    EXPECT_TRUE(lines[1].startsWith(otherPng + " frame=")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" key=false")) << lines[1].toStdString();
    EXPECT_EQ(frameOf(lines[1]), other.frameGeometry());
    EXPECT_GT(other.frameGeometry().width(), 64);
    EXPECT_EQ(lines[2], "ax=false capture=false");

    EXPECT_EQ(QDir(dir.path()).entryList({"window-*"}, QDir::Files | QDir::System),
        QStringList({QFileInfo(probePng).fileName(), QFileInfo(otherPng).fileName()}));
    QFile kept(victim.fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");

    const QImage image(otherPng);
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(QFileInfo(otherPng).permissions(), kPrivate);

    // The same scene as JSON, hidden windows and the texts of the controls included.
    QFile f(dir.filePath("windows.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.permissions(), kPrivate);
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    QHash<QString, QJsonObject> byClass;
    for (const QJsonValue& w : root["windows"].toArray())
        byClass.insert(w["class"].toString() + ":" + w["title"].toString(), w.toObject());
    EXPECT_FALSE(byClass.contains("TrayIconProbe:"));
    EXPECT_FALSE(byClass.contains("QMenu:"));
    const QJsonObject shown = byClass.value("ProbeWindow:Probe title");
    EXPECT_EQ(shown["objectName"].toString(), "probe");
    EXPECT_EQ(shown["index"].toInt(), windowIndex(&probe));
    EXPECT_EQ(shown["frame"].toObject(),
        (QJsonObject{{"x", 100}, {"y", 120}, {"width", 300}, {"height", 200}}));
    EXPECT_TRUE(shown["visible"].toBool());
    EXPECT_TRUE(shown["key"].toBool());
    EXPECT_EQ(shown["image"].toString(), probePng);
    // Each control's frame is where it is on the screen.
    QJsonArray widgets = shown["widgets"].toArray();
    ASSERT_EQ(widgets.size(), 4);
    EXPECT_EQ(widgets[0].toObject()["frame"].toObject(),
        (QJsonObject{{"x", 100 + label->x()}, {"y", 120 + label->y()}, {"width", label->width()},
            {"height", label->height()}}));
    for (QJsonValueRef w : widgets) {
        QJsonObject fields = w.toObject();
        EXPECT_TRUE(fields.contains("frame"));
        fields.remove("frame");
        w = fields;
    }
    EXPECT_EQ(widgets,
        (QJsonArray{QJsonObject{{"class", "QLabel"}, {"objectName", "caption"},
                        {"text", "Shown label"}, {"visible", true}},
            QJsonObject{{"class", "QLabel"}, {"objectName", ""}, {"text", "Hidden label"},
                {"visible", false}},
            QJsonObject{
                {"class", "QLineEdit"}, {"objectName", ""}, {"text", "typed"}, {"visible", true}},
            QJsonObject{{"class", "QWidget"}, {"objectName", ""}, {"text", "Painted button"},
                {"visible", true}}}));
    const QJsonObject drawn = byClass.value("QWidget:Other");
    EXPECT_EQ(drawn["image"].toString(), otherPng);
    EXPECT_FALSE(drawn["key"].toBool());
    const QJsonObject hidden = byClass.value("QWidget:Closed");
    EXPECT_FALSE(hidden.isEmpty());
    EXPECT_FALSE(hidden["visible"].toBool());
    EXPECT_FALSE(hidden.contains("image"));
    // The sliver is listed, shown but not drawn.
    const QJsonObject thin = byClass.value("QWidget:Sliver");
    EXPECT_TRUE(thin["visible"].toBool());
    EXPECT_FALSE(thin.contains("image"));
    EXPECT_FALSE(root["ax"].toBool());
    EXPECT_FALSE(root["capture"].toBool());
    EXPECT_EQ(root["log"].toArray(), QJsonArray::fromStringList(debugLogLines()));
}

TEST(DebugDump, CaptureNeedsAWindowAtLeastTwoPixelsWide)
{
    QWidget wide;
    wide.resize(40, 30);
    EXPECT_EQ(QImage::fromData(captureWindowImage(&wide), "PNG").size(), QSize(40, 30));
    QWidget narrow;
    narrow.resize(1, 30);
    EXPECT_TRUE(captureWindowImage(&narrow).isEmpty());
}

#include "DebugDumpTest.moc"
