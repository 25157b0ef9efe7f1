#include "clipboard/TextPicture.h"
#include "platform/DesktopEntries.h"
#include "platform/FrontApplication.h"
#include "platform/linux/X11Connection.h"
#include "support/AppProcess.h"
#include "support/SmallFolder.h"
#include "support/TestSupport.h"
#include "support/X11RoundTrips.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>
#include <list>
#include <memory>
#include <optional>

namespace
{

// A PNG of `side` × `side` pixels of noise, which hardly compresses: about three bytes a
// pixel. Each seed makes another picture.
QByteArray noisePicture(int side, quint32 seed)
{
    QImage noise(side, side, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = (seed = seed * 1664525u + 1013904223u) >> 8;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG", 100);
    return png;
}

// The program running in the session with a data folder of its own, and a window of
// this test in front whose application id (WM_CLASS) the test switches at will.
class ClipboardApp : public ::testing::Test
{
protected:
    static constexpr int kSlowMs = AppProcess::kSlowMs;

    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        // Kept as the settings' picker keeps them (desktop ids) and as older lists did.
        app.setSetting(
            "excludedBundleIDs", QStringList{"VxExcluded", "org.example.vxeditor", "vx-notes"});
        // The programs' .desktop entries, in the program's own data folder: one whose id
        // differs from its windows' class, one named by its StartupWMClass.
        writeEntry("org.example.vxeditor", "Name=Vx Editor\n");
        writeEntry("vx-notes", "Name=Vx Notes\nStartupWMClass=VxNotesWindow\n");
        // A returning user: no first-run window takes the focus from the probe.
        app.setSetting("onboarded", true);
        // Its log tells when a copy was skipped.
        app.enableCommands();

        window.setWindowTitle("clipboard probe");
        window.resize(300, 120);
        window.show();
        window.activateWindow();
        setFrontId("VxAllowed");
    }
    void TearDown() override
    {
        // Taking the clipboard back ends the last xclip.
        QGuiApplication::clipboard()->setText("done");
        xRoundTrip();
        EXPECT_TRUE(app.stop(kSlowMs)) << app.report().constData();
    }

    void writeEntry(const QString& id, const QByteArray& keys)
    {
        const QString path = app.path("data/applications/" + id + ".desktop");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\n" + keys);
    }

    void setFrontId(const QByteArray& id, const QByteArray& instance = "vxprobe")
    {
        X11Connection* x = X11Connection::shared();
        ASSERT_TRUE(x);
        const QByteArray wmClass = instance + QByteArray(1, '\0') + id + QByteArray(1, '\0');
        xcb_change_property(x->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
            XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, quint32(wmClass.size()), wmClass.constData());
        xcb_flush(x->connection());
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto app = front->current();
                return app && app->id == QString::fromLatin1(id);
            },
            kSlowMs))
            << "the probe window never came to the front as " << id.constData()
            << "; front: " << front->current().value_or(FrontApp{}).id.toStdString();
    }

    // Copies with xclip, which keeps serving the clipboard in the background.
    void copy(const QByteArray& content, const QString& type = {})
    {
        QStringList arguments{"-selection", "clipboard"};
        if (!type.isEmpty())
            arguments << "-t" << type;
        QProcess xclip;
        xclip.start("xclip", arguments);
        ASSERT_TRUE(xclip.waitForStarted(kSlowMs));
        xclip.write(content);
        xclip.closeWriteChannel();
        ASSERT_TRUE(xclip.waitForFinished(kSlowMs));
    }

    void start()
    {
        // The clipboard is watched from before the command channel answers: every copy
        // from then on is the program's to record.
        ASSERT_TRUE(app.startAndWait({}, kSlowMs)) << app.report().constData();
    }

    QJsonArray clips() const
    {
        QFile f(app.path("data/Velmoratix/clips.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).array();
    }
    std::optional<QJsonObject> clipWhere(const std::function<bool(const QJsonObject&)>& match) const
    {
        for (const QJsonValue& value : clips()) {
            if (match(value.toObject()))
                return value.toObject();
        }
        return std::nullopt;
    }
    std::optional<QJsonObject> clipWithText(const QString& text) const
    {
        return clipWhere([&](const QJsonObject& c) { return c["text"].toString() == text; });
    }
    // Waits for the clip with that text (the history is saved 0.6 s after a change).
    QJsonObject awaitText(const QString& text)
    {
        std::optional<QJsonObject> clip;
        EXPECT_TRUE(waitUntil([&] { return (clip = clipWithText(text)).has_value(); }, kSlowMs))
            << "never recorded: " << text.toStdString();
        return clip.value_or(QJsonObject());
    }

    // Waits for a picture clip whose text has been read (the first read of a picture may
    // wait for the recogniser to warm up).
    std::optional<QJsonObject> awaitReadPicture() const
    {
        std::optional<QJsonObject> image;
        const bool read = waitUntil(
            [&] {
                image = clipWhere([](const QJsonObject& c) { return c["kind"] == "image"; });
                return image && image->contains("ocrText");
            },
            90000);
        EXPECT_TRUE(read) << "no picture clip with its text read: "
                          << QJsonDocument(clips()).toJson().constData();
        return read ? image : std::nullopt;
    }

    std::optional<QJsonObject> imageClip(const QByteArray& png) const
    {
        return clipWhere([&](const QJsonObject& c) {
            return c["kind"] == "image" && c["byteSize"].toInt() == png.size();
        });
    }
    // Whether the history names the picture and its file holds it.
    bool imageOnDisk(const QByteArray& png) const
    {
        const std::optional<QJsonObject> clip = imageClip(png);
        QFile file(app.path("data/Velmoratix/images/")
            + clip.value_or(QJsonObject())["imageFile"].toString());
        return clip && file.open(QIODevice::ReadOnly) && file.readAll() == png;
    }
    // How many times the user was told the history could not be saved.
    int toldUnsaved()
    {
        const std::optional<WindowDump> dump = app.dump(kSlowMs);
        if (!dump)
            return -1;
        const std::optional<QString> line = dump->logLine("store: unsaved told ");
        return line ? line->section(u' ', 3, 3).toInt() : 0;
    }
    // Fills the disk of `path` but for about `bytes`.
    static bool leaveFree(const QString& path, qint64 bytes)
    {
        if (!fill(path))
            return false;
        QFile f(path);
        return f.resize(std::max<qint64>(0, f.size() - bytes));
    }

    AppProcess app;
    QWidget window;
    std::unique_ptr<DesktopEntries> entries = DesktopEntries::create();
    std::unique_ptr<FrontApplication> front = FrontApplication::create(*entries);
};

} // namespace

TEST_F(ClipboardApp, RecordsEachKindWithItsSourceButNotWhatWasThereAtStartUp)
{
    copy("there at start-up");
    start();

    struct Case {
        QByteArray content;
        const char* kind;
    };
    for (const Case& c : {Case{"plain words here", "text"},
             Case{"https://example.com/path?q=1", "link"}, Case{"#ff8800", "color"}}) {
        copy(c.content);
        const QJsonObject clip = awaitText(QString::fromUtf8(c.content));
        EXPECT_EQ(clip["kind"].toString(), c.kind) << c.content.constData();
        EXPECT_EQ(clip["sourceBundleID"].toString(), "VxAllowed");
        EXPECT_EQ(clip["sourceAppName"].toString(), "VxAllowed");
    }

    const QString a = app.path("report.txt");
    const QString b = app.path("notes.md");
    for (const auto& [path, bytes] : {std::pair{a, "12345"}, std::pair{b, "abc"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    copy(QUrl::fromLocalFile(a).toEncoded() + "\r\n" + QUrl::fromLocalFile(b).toEncoded() + "\r\n",
        "text/uri-list");
    std::optional<QJsonObject> files;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (files = clipWhere([](const QJsonObject& c) {
                return c["kind"] == "file";
            })).has_value();
        },
        kSlowMs));
    EXPECT_EQ(files->value("filePaths").toArray(), (QJsonArray{a, b}));
    EXPECT_EQ(files->value("byteSize").toInt(), 8);
    EXPECT_EQ(files->value("sourceBundleID").toString(), "VxAllowed");

    EXPECT_FALSE(clipWithText("there at start-up")) << "content from before the start was kept";
}

TEST_F(ClipboardApp, SkipsPasswordsAndExcludedApplications)
{
    start();

    // A password manager's copy, offered by this test with KDE's hint.
    auto* secret = new QMimeData;
    secret->setText("hunter2 password");
    secret->setData("x-kde-passwordManagerHint", "secret");
    QGuiApplication::clipboard()->setMimeData(secret);
    // Our own event loop answers the program's request for the copy meanwhile.
    EXPECT_TRUE(app.awaitLogLine("clipboard: concealed copy skipped", kSlowMs));
    copy("after the password");
    awaitText("after the password");

    // Windows as the listed programs name them, the list's names in another case or
    // only their entries' names.
    const std::pair<QByteArray, QByteArray> excluded[]
        = {{"VxExcluded", "vxprobe"}, {"VxEditor", "vxeditor"}, {"VxNotesWindow", "vxnotes"}};
    for (const auto& [windowClass, instance] : excluded) {
        setFrontId(windowClass, instance);
        const QByteArray text = "copied in " + windowClass;
        copy(text);
        // The program has seen the copy before the front application changes again.
        EXPECT_TRUE(app.awaitLogLine(
            QString::fromLatin1("clipboard: copy in excluded " + windowClass + " skipped"),
            kSlowMs));
        setFrontId("VxAllowed");
        copy("copied after " + text);
        awaitText(QString::fromUtf8("copied after " + text));
        EXPECT_FALSE(clipWithText(QString::fromUtf8(text)));
    }
    EXPECT_FALSE(clipWithText("hunter2 password"));
}

// A tray program copies from a window it never shows, which names nothing: the copy is
// still its own, and stays out of the history when that program is excluded, whatever
// window is in front.
TEST_F(ClipboardApp, AnExcludedTrayProgramsCopiesAreSkipped)
{
    if (QStandardPaths::findExecutable("copyq").isEmpty())
        GTEST_FAIL() << "copyq is not installed (scripts/setup.sh installs it)";
    app.setSetting("excludedBundleIDs", QStringList{"com.github.hluk.copyq"});
    writeEntry("com.github.hluk.copyq", "Name=CopyQ\nExec=copyq\n");
    start();

    // CopyQ in the tray, with settings and a session of its own; stopped on every road out.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    const QString session = QStringLiteral("vx%1").arg(QCoreApplication::applicationPid());
    const auto copyq = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start("copyq", QStringList{"-s", session} + arguments);
        return process.waitForFinished(kSlowMs) && process.exitCode() == 0;
    };
    const auto stopCopyq = qScopeGuard([&] { copyq({"exit"}); });
    const auto skipped = [&] {
        const std::optional<WindowDump> dump = app.dump(kSlowMs);
        return dump ? dump->log.count("clipboard: copy in excluded copyq skipped") : -1;
    };
    ASSERT_TRUE(copyq({"--start-server", "copy", "copied by the tray program"}));
    EXPECT_TRUE(waitUntil([&] { return skipped() >= 1; }, kSlowMs));
    // Another copy of its, once the history has recorded another program's since.
    copy("copied in front");
    awaitText("copied in front");
    ASSERT_TRUE(copyq({"copy", "copied by the tray program again"}));
    EXPECT_TRUE(waitUntil([&] { return skipped() >= 2; }, kSlowMs));
    copy("copied in front after");
    awaitText("copied in front after");
    EXPECT_FALSE(clipWithText("copied by the tray program"));
    EXPECT_FALSE(clipWithText("copied by the tray program again"));
}

TEST_F(ClipboardApp, ACopiedImageGetsItsText)
{
    start();
    const QString png
        = saveTextPicture(app.path("shot.png"), {"Xin chào", "The quick brown fox jumps"});
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    copy(f.readAll(), "image/png");

    const std::optional<QJsonObject> image = awaitReadPicture();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->value("ocrText").toString(), "Xin chào\nThe quick brown fox jumps");
    EXPECT_EQ(image->value("sourceBundleID").toString(), "VxAllowed");
    EXPECT_TRUE(
        QFile::exists(app.path("data/Velmoratix/images/") + image->value("imageFile").toString()));
}

// Copies of every size the history takes, from the owners met on a desktop: each is
// recorded whole, and its owner is left free, so that another program pastes it in full
// afterwards (an owner that sends a large answer in pieces serves nobody else until its
// last piece is taken).
TEST_F(ClipboardApp, RecordsLargeCopiesOfEveryOwnerAndLeavesItFree)
{
    start();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A program that takes the clipboard over with a file's bytes as a type; the running
    // owner is ended by the next one taking over, or by the test's own copy at the end.
    struct Owner {
        const char* name;
        std::function<std::pair<QString, QStringList>(const QString& file, const QString& type)>
            command;
        // Whether the program forks into the background once it owns the clipboard.
        bool forks;
    };
    const Owner owners[] = {
        {"xclip",
            [](const QString& file, const QString& type) {
                return std::pair(QStringLiteral("xclip"),
                    QStringList{"-selection", "clipboard", "-t",
                        type == u"text/plain" ? QStringLiteral("UTF8_STRING") : type, "-i", file});
            },
            true},
        {"GTK 3",
            [](const QString& file, const QString& type) {
                return std::pair(QStringLiteral("/usr/bin/python3"),
                    QStringList{VX_GTK_CLIPBOARD_OWNER, file, type});
            },
            false},
        {"Qt",
            [](const QString& file, const QString& type) {
                return std::pair(QStringLiteral(VX_QT_CLIPBOARD_OWNER), QStringList{file, type});
            },
            false},
    };
    struct Copy {
        const char* what;
        // Of the owner's number, so that no copy repeats an earlier one.
        std::function<QByteArray(quint32 owner)> make;
        const char* type;
    };
    const Copy copies[] = {
        {"a 100 kB picture", [](quint32 owner) { return noisePicture(185, owner); }, "image/png"},
        {"a 1.5 MB picture", [](quint32 owner) { return noisePicture(710, owner); }, "image/png"},
        {"a 12 MB picture", [](quint32 owner) { return noisePicture(2000, owner); }, "image/png"},
        {"a 20 MB text",
            [](quint32 owner) {
                QByteArray text = "owner " + QByteArray::number(owner) + "\n";
                const QByteArray line = QByteArray(99, 'w') + '\n';
                while (text.size() < 20 * 1000 * 1000)
                    text += line;
                return text;
            },
            "text/plain"},
    };
    std::list<QProcess> running;
    quint32 number = 0;
    for (const Owner& owner : owners) {
        for (const Copy& c : copies) {
            const QByteArray bytes = c.make(++number);
            const std::string name = std::string(owner.name) + ", " + c.what;
            const QString file = dir.filePath(QString::number(number));
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            }
            QProcess& process = running.emplace_back();
            const auto [program, arguments] = owner.command(file, c.type);
            process.start(program, arguments);
            if (owner.forks) {
                ASSERT_TRUE(process.waitForFinished(kSlowMs) && process.exitCode() == 0) << name;
            } else {
                ASSERT_TRUE(waitUntil(
                    [&] { return process.readAllStandardOutput().contains("owned"); }, kSlowMs))
                    << name << ": the owner never took the clipboard; "
                    << process.readAllStandardError().toStdString();
            }

            const bool isText = QLatin1String(c.type) == u"text/plain";
            const QString text = isText ? QString::fromUtf8(bytes) : QString();
            const bool recorded = waitUntil(
                [&] { return isText ? clipWithText(text).has_value() : imageOnDisk(bytes); },
                kSlowMs);
            EXPECT_TRUE(recorded) << name << " was not recorded whole";

            // Another program then pastes the whole copy.
            QProcess paste;
            paste.start(
                "xclip", {"-o", "-selection", "clipboard", "-t", isText ? "UTF8_STRING" : c.type});
            ASSERT_TRUE(paste.waitForStarted(kSlowMs));
            const bool ended = paste.waitForFinished(kSlowMs);
            if (!ended)
                paste.kill();
            EXPECT_TRUE(ended && paste.readAllStandardOutput() == bytes)
                << name << ": the owner no longer serves its copy whole";
            if (!recorded || !ended)
                return;
        }
    }
    // The last owner ends once it no longer owns the clipboard.
    copy("done");
    for (QProcess& process : running)
        EXPECT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(kSlowMs));
}

// A history that a full disk keeps from being saved is saved once there is room: by the
// retry while the program runs, or at quit. Each time it is the copy itself that takes
// the last room: a picture that cannot be written waits in memory, while the clips
// copied after it are saved; nothing copied meanwhile is lost across a restart, and each
// run of failures is told, the one after a recovery too.
TEST_F(ClipboardApp, ClipsCopiedWhileTheDiskIsFullAreSavedOnceThereIsRoom)
{
    const QString data = app.path("data/Velmoratix");
    if (const std::optional<QString> why = mountSmallFolder(data, 4))
        GTEST_SKIP() << why->toStdString();
    const auto unmount = qScopeGuard([&] { unmountSmallFolder(data); });
    start();
    copy("saved before the disk filled");
    awaitText("saved before the disk filled");
    const QString filler = data + QStringLiteral("/filler");
    ASSERT_TRUE(leaveFree(filler, 400 * 1024));
    copy("before the picture");
    awaitText("before the picture");

    // A picture larger than the room left: its own file fills the disk.
    const QByteArray png = noisePicture(420, 86);
    ASSERT_GT(png.size(), 480 * 1024);
    copy(png, "image/png");
    const std::optional<QString> waits = app.awaitLogLine("store: image ", kSlowMs);
    EXPECT_TRUE(waits && waits->endsWith(": the disk is full"))
        << waits.value_or("no picture waits").toStdString();
    // The clips after it are saved while it waits, and the list names no missing file.
    // Each copy is awaited before the next: an xclip ends as soon as another takes over,
    // so a copy replaced before the program could read it is gone for any reader.
    const QStringList afterPicture{"one", "two"};
    for (const QString& text : afterPicture) {
        copy(text.toUtf8());
        awaitText(text);
    }
    for (const QJsonValue& clip : clips()) {
        const QString file = clip.toObject()["imageFile"].toString();
        EXPECT_TRUE(file.isEmpty() || QFile::exists(data + "/images/" + file))
            << file.toStdString();
    }
    EXPECT_EQ(toldUnsaved(), 1);

    // Room again: the retry saves the picture without another change.
    QFile::remove(filler);
    ASSERT_TRUE(waitUntil([&] { return imageOnDisk(png); }, kSlowMs))
        << "the picture copied on the full disk is lost";
    EXPECT_TRUE(app.awaitLogLine("store: clips.json saved again", kSlowMs));

    // Full again by a copy: a new run of failures, told again.
    ASSERT_TRUE(leaveFree(filler, 64 * 1024));
    // Another size: the history tells the pictures apart by it.
    const QByteArray second = noisePicture(430, 87);
    copy(second, "image/png");
    ASSERT_TRUE(waitUntil([&] { return toldUnsaved() == 2; }, kSlowMs))
        << "the failure after the recovery was not told; told " << toldUnsaved();
    copy("three");
    awaitText("three");
    // Still full at the quit: everything else is saved, and the picture is named once.
    ASSERT_TRUE(app.stop(kSlowMs)) << app.report().constData();
    const QByteArray errors = app.errors();
    EXPECT_EQ(errors.count("Copied pictures not saved"), 1) << errors.constData();
    EXPECT_EQ(errors.count("clips.json could not be saved"), 2) << errors.constData();

    // A text copied while the disk is full, freed just before the quit: the quit saves it.
    // One copy only: the failed save that follows it is the sign that it was recorded.
    start();
    ASSERT_TRUE(fill(filler));
    const QStringList whileFull{"four"};
    copy(whileFull.first().toUtf8());
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<QString> line = app.awaitLogLine("store: clips.json ", kSlowMs);
            return line && line->contains("not saved");
        },
        kSlowMs));
    QFile::remove(filler);
    ASSERT_TRUE(app.stop(kSlowMs)) << app.report().constData();

    start();
    copy("after the restart");
    awaitText("after the restart");
    for (const QString& text : afterPicture + whileFull
            + QStringList{"three", "before the picture", "saved before the disk filled"})
        EXPECT_TRUE(clipWithText(text)) << text.toStdString();
    EXPECT_TRUE(imageOnDisk(png));
    EXPECT_FALSE(imageClip(second)) << "a clip names a picture that was never saved";
}

// The text of a capture is this program's copy, whatever is in front: recorded and named
// Velmoratix over an excluded program, whose own copies stay out.
TEST_F(ClipboardApp, ATextCaptureOverAnExcludedProgramIsOurs)
{
    start();
    // The excluded program in front shows a line of large text.
    auto* words = new QLabel("Velmoratix captures 4217", &window);
    QFont font = words->font();
    font.setPixelSize(56);
    words->setFont(font);
    words->setStyleSheet("background: white; color: black; padding: 20px;");
    words->adjustSize();
    window.setGeometry(100, 300, words->width(), words->height());
    words->show();
    setFrontId("VxExcluded");
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.isActiveWindow(); }, kSlowMs));
    const QRect area = window.geometry();

    ASSERT_TRUE(xdotool({"key", "alt+shift+4"}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            return dump && dump->shows(QStringLiteral("SelectionView"));
        },
        kSlowMs))
        << app.report().constData();
    const QPoint from = area.topLeft() + QPoint(4, 4);
    const QPoint to = area.bottomRight() - QPoint(4, 4);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep",
        "0.1", "mousedown", "1", "mousemove", QString::number(to.x() / 2), QString::number(to.y()),
        "sleep", "0.1", "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep",
        "0.1", "mouseup", "1"}));
    std::optional<QJsonObject> clip;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (clip = clipWhere([](const QJsonObject& c) {
                return c["text"].toString().contains("4217");
            })).has_value();
        },
        2 * kSlowMs))
        << "the capture's text was not recorded " << app.report().constData();
    EXPECT_EQ(clip->value("text").toString().simplified(), "Velmoratix captures 4217");
    EXPECT_EQ(clip->value("sourceAppName").toString(), "Velmoratix");
    EXPECT_FALSE(clip->contains("sourceBundleID"));

    // The excluded program's own copy, once it is in front again (the text window took the
    // keyboard), is still left out.
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(window.winId())}));
    setFrontId("VxExcluded");
    copy("copied in the excluded program");
    EXPECT_TRUE(app.awaitLogLine("clipboard: copy in excluded VxExcluded skipped", kSlowMs))
        << QJsonDocument(clips()).toJson().constData();
}

// A picture copied from the image editor has its text read, as every copied picture has.
TEST_F(ClipboardApp, ThePictureTheEditorCopiesGetsItsText)
{
    start();
    const QString png
        = saveTextPicture(app.path("page.png"), {"Xin chào", "The quick brown fox jumps"});
    ASSERT_TRUE(app.send("editor:" + png.toUtf8() + "\n"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            const QList<DumpedWindow> editors
                = dump ? dump->shown("EditorWindow") : QList<DumpedWindow>();
            return !editors.isEmpty() && editors.first().key;
        },
        kSlowMs))
        << "the editor never had the keyboard " << app.report().constData();
    ASSERT_TRUE(xdotool({"key", "ctrl+c"}));
    const std::optional<QJsonObject> image = awaitReadPicture();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->value("ocrText").toString(), "Xin chào\nThe quick brown fox jumps");
    EXPECT_EQ(image->value("sourceAppName").toString(), "Velmoratix");
}
