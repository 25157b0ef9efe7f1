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
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace
{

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

TEST_F(ClipboardApp, ACopiedImageGetsItsText)
{
    start();
    const QString png
        = saveTextPicture(app.path("shot.png"), {"Xin chào", "The quick brown fox jumps"});
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    copy(f.readAll(), "image/png");

    std::optional<QJsonObject> image;
    ASSERT_TRUE(waitUntil(
        [&] {
            image = clipWhere([](const QJsonObject& c) { return c["kind"] == "image"; });
            return image && image->contains("ocrText");
        },
        90000))
        << "no image clip with recognised text";
    EXPECT_EQ(image->value("ocrText").toString(), "Xin chào\nThe quick brown fox jumps");
    EXPECT_EQ(image->value("sourceBundleID").toString(), "VxAllowed");
    EXPECT_TRUE(
        QFile::exists(app.path("data/Velmoratix/images/") + image->value("imageFile").toString()));
}

// A history that a full disk keeps from being saved is saved once there is room: by the
// retry while the program runs, or at quit. Nothing copied meanwhile is lost across a
// restart, and the user is told once.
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
    ASSERT_TRUE(fill(filler));

    const QStringList whileFull{"one", "two", "three", "four", "five"};
    for (const QString& text : whileFull)
        copy(text.toUtf8());
    ASSERT_TRUE(app.awaitLogLine("store: clips.json not saved: ", kSlowMs))
        << app.report().constData();
    // A picture too large for what is left: it waits in memory with the history.
    QImage noise(160, 160, QImage::Format_RGB32);
    quint32 seed = 86;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "PNG"));
    ASSERT_GT(png.size(), 64 * 1024);
    copy(png, "image/png");
    // Kept, and told as what it is: the disk is full.
    const std::optional<QString> waits = app.awaitLogLine("store: image ", kSlowMs);
    EXPECT_TRUE(waits && waits->endsWith(": the disk is full"))
        << waits.value_or("no picture waits").toStdString();
    // Room again: the retry saves every copy without another change.
    QFile::remove(filler);
    for (const QString& text : whileFull)
        awaitText(text);
    EXPECT_TRUE(app.awaitLogLine("store: clips.json saved again", kSlowMs));
    const auto image = [&] {
        return clipWhere([&](const QJsonObject& c) {
            return c["kind"] == "image" && c["byteSize"].toInt() == png.size();
        });
    };
    const auto imageOnDisk = [&] {
        const std::optional<QJsonObject> clip = image();
        QFile file(data + "/images/" + clip.value_or(QJsonObject())["imageFile"].toString());
        return clip && file.open(QIODevice::ReadOnly) && file.readAll() == png;
    };
    ASSERT_TRUE(waitUntil(imageOnDisk, kSlowMs)) << "the picture copied on the full disk is lost";

    // Full again, and freed just before the quit: the quit saves it.
    ASSERT_TRUE(fill(filler));
    copy("six");
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<QString> line = app.awaitLogLine("store: clips.json ", kSlowMs);
            return line && line->contains("not saved");
        },
        kSlowMs));
    QFile::remove(filler);
    ASSERT_TRUE(app.stop(kSlowMs)) << app.report().constData();
    // Told once per run of failures, in the interface language.
    const QByteArray errors = app.errors();
    EXPECT_EQ(errors.count("clips.json could not be saved"), 2) << errors.constData();

    start();
    copy("after the restart");
    awaitText("after the restart");
    for (const QString& text : whileFull + QStringList{"six", "saved before the disk filled"})
        EXPECT_TRUE(clipWithText(text)) << text.toStdString();
    EXPECT_TRUE(imageOnDisk());
}
