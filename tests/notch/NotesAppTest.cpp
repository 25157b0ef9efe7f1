#include "notch/SavedNotes.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

// The program in the test session, driven through its debug channel, real clicks and
// typing, and looked at through its notes file and screenshots.
class NotesApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        app.enableCommands();
        // The notch opens only when asked, and no welcome window comes in between.
        app.setSetting("hoverToOpenNotch", false);
        app.setSetting("onboarded", true);
    }
    void start() { ASSERT_TRUE(app.start()); }
    void send(const QByteArray& lines) { ASSERT_TRUE(app.send(lines)); }
    // The notch panel's frame in a window dump taken now.
    QRect panelFrame() { return app.windowFrame("FloatingPanel").value_or(QRect()); }
    // Opens the notch on its notes tab and waits until it has settled.
    QRect openNotes()
    {
        QRect frame;
        waitUntil([&] { return panelFrame().isValid(); }, 10000);
        send("notch:notes\n");
        waitUntil([&] { return (frame = panelFrame()).height() > 300; });
        return frame;
    }
    // The whole screen once the panel's spring has settled, kept in the build folder.
    static QImage screenshot(const QString& name)
    {
        QDir().mkpath(VX_ARTIFACT_DIR);
        return stillScreenshot(QDir(VX_ARTIFACT_DIR).filePath(name));
    }
    // The bounding box of the pixels of `color` (each channel within 2) inside `area`.
    static QRect areaOf(const QImage& image, const QRect& area, QColor color)
    {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(image.pixel(x, y));
                if (qAbs(c.red() - color.red()) <= 2 && qAbs(c.green() - color.green()) <= 2
                    && qAbs(c.blue() - color.blue()) <= 2)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }
    // Opens the notes tab and starts a new note there, whose editor then has the keyboard;
    // the screenshot found the button is kept as `shot`.
    void startNewNote(const QString& shot)
    {
        const QRect frame = openNotes();
        ASSERT_TRUE(frame.isValid());
        const QRect newNote = areaOf(screenshot(shot), frame, kNewNoteBlue);
        ASSERT_GT(newNote.width(), 150) << "no new-note button";
        clickAt(newNote.center());
    }
    static void clickAt(QPoint p)
    {
        QProcess::execute(
            "xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    static void type(const QString& text)
    {
        QProcess::execute("xdotool", {"type", "--delay", "30", text});
    }
    static void key(const QString& name) { QProcess::execute("xdotool", {"key", name}); }
    // The notes file's bodies, in stored order.
    QStringList savedBodies() const
    {
        return savedNoteBodies(app.path("data/Velmoratix/notes.json"));
    }

    // The texts of the clips in the saved history, newest first, each with its source.
    QStringList savedClips() const
    {
        QFile f(app.path("data/Velmoratix/clips.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList clips;
        for (const QJsonValue& clip : QJsonDocument::fromJson(f.readAll()).array())
            clips.append(clip["text"].toString() + " @ " + clip["sourceAppName"].toString());
        return clips;
    }

    // The new-note bar: the accent blue at 0.85 on the panel's black.
    static inline const QColor kNewNoteBlue{9, 112, 217};
    // The editor's field: white at 0.06 on black.
    static inline const QColor kEditorField{15, 15, 15};
    AppProcess app;
};

} // namespace

TEST_F(NotesApp, NotesTypedInTheTabSurviveARestart)
{
    start();
    QRect frame = openNotes();
    ASSERT_TRUE(frame.isValid());
    QImage shot = screenshot("notes-empty.png");
    const QRect newNote = areaOf(shot, frame, kNewNoteBlue);
    ASSERT_GT(newNote.width(), 150) << "no new-note button";

    // The new note takes the keyboard at once: the first click types.
    clickAt(newNote.center());
    type("Market");
    key("Return");
    type("eggs, milk");
    clickAt(newNote.center());
    type("call Ann at 3");
    const QStringList typed{"call Ann at 3", "Market\neggs, milk"};
    // Each change is saved shortly after it is made, with nothing else to trigger it.
    EXPECT_TRUE(waitUntil([&] { return savedBodies() == typed; }, 5000))
        << savedBodies().join('|').toStdString();
    screenshot("notes-typed.png");

    // An orderly quit, as the desktop's log-out asks for one.
    ASSERT_TRUE(app.stop(10000));
    EXPECT_EQ(savedBodies(), typed);

    start();
    frame = openNotes();
    shot = screenshot("notes-after-restart.png");
    // The newest note is selected and its editor, right of the list, holds its text as
    // typed: typing at its end extends exactly that text.
    const QPoint inEditor(newNote.right() + 80, newNote.top() + 80);
    ASSERT_EQ(QColor(shot.pixel(inEditor)), kEditorField) << "no editor";
    clickAt(inEditor);
    key("ctrl+End");
    type(" today");
    EXPECT_TRUE(waitUntil(
        [&] {
            return savedBodies() == QStringList({"call Ann at 3 today", "Market\neggs, milk"});
        },
        5000))
        << savedBodies().join('|').toStdString();
}

// What the user copies in the program's own text boxes is a copy like any other: recorded
// once, as made in this program. The program's own writes are not (see SelectionAppTest).
TEST_F(NotesApp, CopiesMadeInTheProgramsOwnTextBoxesAreRecorded)
{
    start();
    ASSERT_NO_FATAL_FAILURE(startNewNote("own-copy-notes.png"));
    type("own note copy");
    key("ctrl+a");
    key("ctrl+c");
    const QStringList noteCopied{"own note copy @ Velmoratix"};
    EXPECT_TRUE(waitUntil([&] { return savedClips() == noteCopied; }, 5000))
        << savedClips().join('|').toStdString();

    // The translate tab takes the keyboard when it opens empty.
    // The panel's shown texts while it has the keyboard.
    const auto keyPanelTexts = [&] {
        const std::optional<WindowDump> dump = app.dump();
        const QList<DumpedWindow> panels
            = dump ? dump->shown("FloatingPanel") : QList<DumpedWindow>();
        return !panels.isEmpty() && panels.first().key ? std::optional(panels.first().texts)
                                                       : std::nullopt;
    };
    send("translate:\n");
    ASSERT_TRUE(waitUntil([&] {
        const auto texts = keyPanelTexts();
        return texts && !texts->contains("own note copy");
    }));
    type("own box copy");
    ASSERT_TRUE(waitUntil([&] {
        const auto texts = keyPanelTexts();
        return texts && texts->contains("own box copy");
    }));
    key("ctrl+a");
    key("ctrl+c");
    const QStringList bothCopied{"own box copy @ Velmoratix", "own note copy @ Velmoratix"};
    EXPECT_TRUE(waitUntil([&] { return savedClips() == bothCopied; }, 5000))
        << savedClips().join('|').toStdString();
}

// Another program's copy made while one of our text boxes has the keyboard (a script's
// xclip) is not this program's: its owner names nothing, and the program in front is ours.
TEST_F(NotesApp, AnotherProgramsCopyWhileANoteIsFocusedIsNotOurs)
{
    start();
    ASSERT_NO_FATAL_FAILURE(startNewNote("other-copy-notes.png"));
    type("typing a note");
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<WindowDump> dump = app.dump();
        const QList<DumpedWindow> panels
            = dump ? dump->shown("FloatingPanel") : QList<DumpedWindow>();
        return !panels.isEmpty() && panels.first().key;
    }));
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard"});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write("copied by a script");
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished());
    const QStringList copied{"copied by a script @ "};
    EXPECT_TRUE(waitUntil([&] { return savedClips() == copied; }, 5000))
        << savedClips().join('|').toStdString();
    // Taking the clipboard back ends xclip.
    QGuiApplication::clipboard()->setText("done");
}
