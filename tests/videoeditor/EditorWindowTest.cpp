#include "core/MainQueue.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "media/ClipFixture.h"
#include "support/SaveDialogUser.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"
#include "video/VideoSaving.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/VideoEditorView.h"
#include "videoeditor/VideoEditorWindow.h"
#include "videoeditor/VideoEditorWindowController.h"
#include "videoeditor/VideoStage.h"
#include "videoeditor/VideoToolbar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class EditorWindowTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        clip = folder->filePath("rec.mp4");
        test::ClipSpec spec;
        spec.seconds = 4;
        spec.width = 640;
        spec.height = 360;
        ASSERT_TRUE(test::writeClip(clip.toStdString(), spec));
    }
    static void TearDownTestSuite() { delete folder; }

    EditorWindowTest()
        : queue(MainQueue::create())
        , editors(*queue, VideoEditorWindow::Options{folder->path(), false, {}})
    {
    }

    // Opens the fixture and waits until its length is known.
    VideoEditorWindow* openLoaded()
    {
        VideoEditorWindow* window = editors.open(clip);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->doc().duration() > 3.9; }, 10000));
        return window;
    }

    static inline QTemporaryDir* folder = nullptr;
    static inline QString clip;
    std::unique_ptr<MainQueue> queue;
    VideoEditorWindowController editors;
};

} // namespace

TEST(VideoEditorWindowSize, NinetyFourPercentOfTheScreenAtMost1320By900)
{
    struct Case {
        QSizeF available, content;
    };
    for (const Case& c : {Case{{1440, 875}, {1320, 822.5}}, Case{{1280, 720}, {1203.2, 676.8}},
             Case{{2560, 1415}, {1320, 900}}}) {
        const QSizeF size = VideoEditorWindow::contentSizeFor(c.available);
        EXPECT_NEAR(size.width(), c.content.width(), 1e-9);
        EXPECT_NEAR(size.height(), c.content.height(), 1e-9);
    }
}

TEST_F(EditorWindowTest, KeysDriveTheDocument)
{
    VideoEditorWindow* window = openLoaded();
    VideoDoc& doc = window->doc();
    QWidget* target = &window->stage();
    const auto press
        = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) { userKey(target, key, mods); };

    press(Qt::Key_Right);
    EXPECT_NEAR(doc.current(), 1.0 / 30, 1e-9);
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(doc.current(), 1.0 / 30 + 1, 1e-9);
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NEAR(doc.current(), 1.0 / 30, 1e-9);
    press(Qt::Key_End);
    EXPECT_NEAR(doc.current(), doc.end(), 1e-9);
    press(Qt::Key_Home);
    EXPECT_EQ(doc.current(), doc.start());

    press(Qt::Key_Space);
    EXPECT_TRUE(doc.playing());
    // The arrows pause before they move.
    press(Qt::Key_Right);
    EXPECT_FALSE(doc.playing());

    doc.seek(1);
    press(Qt::Key_Z, Qt::ShiftModifier); // a letter with Shift is the letter
    ASSERT_EQ(doc.segments().size(), 1u);
    EXPECT_EQ(doc.segments().front().kind, SegmentKind::zoom);
    EXPECT_TRUE(doc.selectedID());
    press(Qt::Key_Escape);
    EXPECT_FALSE(doc.selectedID());
    doc.seek(3);
    press(Qt::Key_B);
    EXPECT_EQ(doc.segments().size(), 2u);
    press(Qt::Key_Backspace);
    EXPECT_EQ(doc.segments().size(), 1u);

    // Ctrl is the command key: Ctrl+Z undoes, Ctrl+Shift+Z redoes; other chords pass.
    doc.commit();
    press(Qt::Key_B);
    doc.commit();
    EXPECT_EQ(doc.segments().size(), 2u);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.segments().size(), 1u);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc.segments().size(), 2u);
    for (Qt::KeyboardModifiers mods :
        {Qt::KeyboardModifiers(Qt::AltModifier), Qt::ControlModifier | Qt::AltModifier}) {
        press(Qt::Key_Z, mods);
        EXPECT_EQ(doc.segments().size(), 2u);
    }
    press(Qt::Key_I);
    EXPECT_NEAR(doc.start(), doc.current(), 1e-9);
}

// Save as… over a movie whose name is typed without its extension asks first; "No"
// keeps the movie and starts no export.
TEST_F(EditorWindowTest, SaveAsAsksBeforeReplacingAMovieNamedWithoutItsExtension)
{
    VideoEditorWindow* window = openLoaded();
    QTemporaryDir target;
    const QString old = target.filePath("talk.mp4");
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier movie");
    }
    SaveDialogUser user(target.filePath("talk"));
    window->saving().saveAs();
    ASSERT_EQ(user.questions().size(), 1);
    EXPECT_TRUE(user.questions()[0].startsWith(QStringLiteral("talk.mp4 ")))
        << user.questions()[0].toStdString();
    EXPECT_TRUE(user.leftOpen());
    EXPECT_FALSE(window->exporter().exporting());
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "an earlier movie");
}

TEST_F(EditorWindowTest, FocusedTextFieldTakesItsKeys)
{
    VideoEditorWindow* window = openLoaded();
    auto* field = new QLineEdit;
    window->view().setTransport(field);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 10000));
    userKeys(field, "zs ");
    userKey(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "zs");
    EXPECT_TRUE(window->doc().segments().empty());
    EXPECT_FALSE(window->doc().playing());
}

TEST_F(EditorWindowTest, OpeningTwiceRaisesTheSameWindow)
{
    VideoEditorWindow* first = editors.open(clip);
    VideoEditorWindow* again = editors.open(folder->path() + "/./rec.mp4");
    EXPECT_EQ(first, again);
    EXPECT_EQ(editors.openEditors().size(), 1);
    EXPECT_GE(first->width(), VideoEditorWindow::kSmallest.width());
    EXPECT_EQ(first->windowTitle(), "Velmoratix – Video editor");
}

// Files with nothing to edit are refused aloud, and their window closes itself.
TEST(VideoEditorRefusal, FilesWithoutAnEditablePictureAreRefusedWithTheirReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto writeBytes = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    test::ClipSpec spec;
    spec.seconds = 2;
    const QString whole = dir.filePath("whole.mp4");
    ASSERT_TRUE(test::writeClip(whole.toStdString(), spec));
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray movie = wholeFile.readAll();
    const QString sound = dir.filePath("sound.m4a");
    ASSERT_TRUE(test::writeRampWav(sound.toStdString(), 1.5));

    struct Case {
        QString path;
        QString reason;
    };
    const std::vector<Case> cases{
        {writeBytes("random.mp4", QByteArray(64 * 1024, '\x5a')),
            L("Không mở được %@: tệp hỏng hoặc không phải là video.",
                TextCharacters::markedName("random.mp4"))},
        {writeBytes("cut.mp4", movie.left(movie.size() / 3)),
            L("Không mở được %@: tệp hỏng hoặc không phải là video.",
                TextCharacters::markedName("cut.mp4"))},
        {writeBytes("empty.mp4", {}),
            L("Không mở được %@: tệp hỏng hoặc không phải là video.",
                TextCharacters::markedName("empty.mp4"))},
        {sound, L("%@ không có hình để sửa.", TextCharacters::markedName("sound.m4a"))},
    };
    auto queue = MainQueue::create();
    QStringList told;
    VideoEditorWindowController editors(*queue,
        VideoEditorWindow::Options{
            dir.path(), false, {}, {}, [&](const QString& problem) { told.append(problem); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        told.clear();
        QPointer<VideoEditorWindow> window = editors.open(c.path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
        EXPECT_EQ(told, QStringList{c.reason});
        EXPECT_TRUE(editors.openEditors().isEmpty());
    }
    // A whole movie opens and stays open, telling nothing.
    told.clear();
    QPointer<VideoEditorWindow> window = editors.open(whole);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window && window->doc().duration() > 1.9; }, 10000));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_FALSE(window.isNull());
}

TEST_F(EditorWindowTest, ClosingFreesTheDocumentBeforeItsLoadingEnds)
{
    // Closed at once: the loading's thumbnails and wave are still being made.
    QPointer<VideoEditorWindow> window = editors.open(clip);
    QPointer<VideoDoc> doc = &window->doc();
    window->close();
    EXPECT_TRUE(editors.openEditors().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
    EXPECT_TRUE(doc.isNull());
    // What the pool finishes now has no document to go to, and must not look for one.
    finishBackgroundJobs();
    // A new editor of the same file is a new document.
    VideoEditorWindow* reopened = editors.open(clip);
    EXPECT_NE(&reopened->doc(), nullptr);
    EXPECT_EQ(editors.openEditors().size(), 1);
}

// A movie whose file never answers (a pipe nobody writes to stands in for a stalled network
// folder): the window comes at once and says it is opening, the GUI thread goes on, and
// closing the window calls the opening off; when the file answers later, nothing is
// delivered to the window that is gone.
TEST_F(EditorWindowTest, AMovieThatNeverAnswersKeepsTheGuiThreadFree)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("movie.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QElapsedTimer opening;
    opening.start();
    QPointer<VideoEditorWindow> window = editors.open(pipe);
    EXPECT_LT(opening.elapsed(), 2000);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->opening());
    EXPECT_EQ(window->player(), nullptr);
    auto* note = window->findChild<QLabel*>("OpeningNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("movie.mp4")) << note->text().toStdString();
    // The event loop runs on while the file is waited for.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 2000));
    EXPECT_TRUE(window->opening());

    window->close();
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->opening());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
    // The file answers now, with nothing: the opening thread ends on its own.
    // (A pipe opens for writing only once its reader waits in its open.)
    int writer = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            return writer >= 0;
        },
        10000))
        << "nobody was opening the movie";
    ::close(writer);
    EXPECT_TRUE(editors.openEditors().isEmpty());
}

// A movie that opens gets its player once the file answered, then its length.
TEST_F(EditorWindowTest, TheWindowGetsItsPlayerOnceTheMovieOpened)
{
    QPointer<VideoEditorWindow> window = editors.open(clip);
    bool opened = false;
    QObject::connect(window.data(), &VideoEditorWindow::movieOpened, [&] { opened = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 10000));
    EXPECT_FALSE(window->opening());
    EXPECT_NE(window->player(), nullptr);
    EXPECT_EQ(window->findChild<QLabel*>("OpeningNote"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->doc().duration() > 3.9; }, 10000));
}

TEST_F(EditorWindowTest, ClosingDuringAnExportKeepsTheDocumentUntilTheExportEnds)
{
    VideoEditorWindow* opened = openLoaded();
    QPointer<VideoEditorWindow> window = opened;
    bool finished = false;
    ASSERT_TRUE(opened->exporter().start(
        folder->filePath("closing.mp4"), ExportFormat::mp4, [&](bool) { finished = true; }));
    QElapsedTimer closing;
    closing.start();
    opened->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing returns at once, without waiting for the export.
    EXPECT_LT(closing.elapsed(), 200);
    EXPECT_TRUE(editors.openEditors().isEmpty());
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
    EXPECT_TRUE(finished);
}

TEST_F(EditorWindowTest, FailuresWearTheWarningSignAndDoneWorkTheCheckMark)
{
    VideoEditorWindow* window = openLoaded();
    VideoEditorView& view = window->view();
    VideoDoc& doc = window->doc();
    const QString check = QStringLiteral("checkmark.circle.fill");
    const QString warning = QStringLiteral("exclamationmark.triangle.fill");

    // An export into a folder that is not there.
    bool ok = true;
    ASSERT_TRUE(window->exporter().start(
        folder->filePath("missing/out.mp4"), ExportFormat::mp4, [&](bool done) { ok = done; }));
    window->exporter().finish();
    EXPECT_FALSE(ok);
    ASSERT_TRUE(window->session().toast());
    EXPECT_TRUE(window->session().toastIsFailure());
    EXPECT_EQ(view.toastSymbol(), warning);

    // Marking a start point is done work; a speed change where a cut already lies is refused.
    doc.setStartHere();
    EXPECT_EQ(view.toastSymbol(), check);
    ASSERT_TRUE(doc.addSegment(SegmentKind::cut, 0.5));
    EXPECT_FALSE(doc.addSegment(SegmentKind::speed, 0.5));
    EXPECT_EQ(*window->session().toast(),
        L("Đã có đoạn %@ ở đây", displayName(SegmentKind::cut).toLower()));
    EXPECT_EQ(view.toastSymbol(), warning);
}

TEST_F(EditorWindowTest, InspectorSlotFollowsTheDocumentAndExportDisablesTheEditor)
{
    VideoEditorWindow* window = openLoaded();
    VideoEditorView& view = window->view();
    auto* inspector = new QWidget;
    view.setInspector(inspector);
    EXPECT_TRUE(inspector->isVisible());
    const int withInspector = window->stage().width();
    window->session().setShowInspector(false);
    // The column slides out, the stage widening with it, then it is gone.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !inspector->isVisible() && window->stage().width() == view.width(); }, 10000));
    window->session().setShowInspector(true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return inspector->width() == 339 && window->stage().width() == withInspector; },
        10000));

    // The message slides down to 64 below the top; a second one changes the text in place.
    window->session().showToast("Đã lưu");
    EXPECT_TRUE(view.toastCapsule()->isVisible());
    EXPECT_LT(view.toastCapsule()->y(), 64);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.toastCapsule()->y() == 64; }, 10000));
    window->session().showToast("Đã sao chép");
    EXPECT_EQ(view.toastCapsule()->y(), 64);
    for (const auto& [progress, text] : {std::pair{0.0, "0%"}, {0.999, "99%"}, {1.0, "100%"}})
        EXPECT_EQ(VideoEditorView::percentText(progress), text);

    // While an export runs the card covers the editor, nothing under it reacts and the
    // keys pass on; the message stays above the dimming.
    bool finished = false;
    ASSERT_TRUE(window->exporter().start(
        folder->filePath("out.mp4"), ExportFormat::mp4, [&](bool) { finished = true; }));
    EXPECT_TRUE(view.exportCover()->isVisible());
    EXPECT_FALSE(window->toolbar().isEnabled());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(window->handleKey(&space));
    userKey(&window->stage(), Qt::Key_Space);
    EXPECT_FALSE(window->doc().playing());
    window->session().showToast("Đã lưu");
    EXPECT_GT(
        view.children().indexOf(view.toastCapsule()), view.children().indexOf(view.exportCover()));
    window->exporter().finish();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(view.exportCover()->isVisible());
    EXPECT_TRUE(window->toolbar().isEnabled());
}

TEST(VideoEditorPlacement, ASecondEditorStepsAsideFromTheFirst)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(1320, 900);
    struct Case {
        const char* what;
        QPoint wanted;
        QList<QPoint> taken;
        QSize size;
        QPoint at;
    };
    const QPoint centre(300, 90);
    for (const Case& c : {
             Case{"alone", centre, {}, size, centre},
             Case{"over another", centre, {centre}, size, {332, 122}},
             // A frame the window manager moved by a few pixels still counts.
             Case{"over one a border away", centre, {{302, 88}}, size, {332, 122}},
             Case{"over two", centre, {centre, {332, 122}}, size, {364, 154}},
             Case{"off the bottom: back to the corner", centre, {centre, {332, 122}, {364, 154}},
                 size, {0, 0}},
             Case{"the corner taken too", centre, {centre, {332, 122}, {364, 154}, {0, 0}}, size,
                 {32, 32}},
             Case{"larger than the screen", {0, 0}, {{0, 0}}, {2000, 1200}, {32, 32}},
         }) {
        EXPECT_EQ(VideoEditorWindowController::cascaded(c.wanted, c.size, c.taken, screen), c.at)
            << c.what;
    }
}

TEST_F(EditorWindowTest, TwoEditorsNeverOpenExactlyOnTopOfEachOther)
{
    const QString second = folder->filePath("second.mp4");
    ASSERT_TRUE(QFile::copy(clip, second) || QFile::exists(second));
    VideoEditorWindow* first = editors.open(clip);
    VideoEditorWindow* other = editors.open(second);
    ASSERT_NE(first, other);
    EXPECT_EQ(other->pos() - first->pos(),
        QPoint(VideoEditorWindowController::kCascade, VideoEditorWindowController::kCascade));
}
