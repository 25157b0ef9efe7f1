// The editor window: its size, keys, toolbar, options bar, tips strip and the follow-up
// action a capture asks for.
#include "imageeditor/EditorWindow.h"

#include "CanvasInput.h"
#include "EditorFixture.h"
#include "core/HeapTrimmer.h"
#include "core/TextLookup.h"
#include "imageeditor/AnnotCanvas.h"
#include "imageeditor/BackdropPanel.h"
#include "imageeditor/EditorToolbar.h"
#include "imageeditor/EditorView.h"
#include "imageeditor/EditorWindowController.h"
#include "imageeditor/InlineTextEdit.h"
#include "imageeditor/OptionsBar.h"
#include "imageeditor/TipsStrip.h"
#include "support/DialogProbe.h"
#include "support/SaveDialogUser.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/fake/FakeAnimationDriver.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

Annot rectAnnot(QRectF r)
{
    Annot a;
    a.tool = AnnotTool::rect;
    a.points = {r.topLeft(), r.bottomRight()};
    return a;
}

// Editors opened through the controller, with finders that answer when the test says.
struct Editors : testing::Test {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    FakeMainQueue queue;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    EditorWindowController controller{queue, pasteboard, settings};
    // Each finder call in order, and how to answer it.
    QStringList calls;
    std::vector<std::function<void()>> answers;

    void SetUp() override
    {
        controller.setDocumentServices([this] {
            EditorDoc::Services services;
            const auto finder = [this](const char* name) {
                return [this, name](const QImage&, QObject*, auto done) {
                    calls << QString::fromLatin1(name);
                    answers.push_back([done] { done(QList<QRectF>{QRectF(10, 10, 30, 20)}); });
                };
            };
            services.smarts.sensitiveRects = finder("sensitive");
            services.smarts.faceRects = finder("faces");
            services.smarts.lines = [this](const QImage&, QObject*, auto done) {
                calls << QStringLiteral("lines");
                answers.push_back([done] { done({}); });
            };
            return services;
        });
    }
    void TearDown() override
    {
        for (EditorWindow* window : controller.openEditors())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EditorWindow* open(QuickAction mode = QuickAction::none, double scale = 1)
    {
        EditorWindow* window = controller.open(plainPicture(400, 300), mode, scale);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }
    void answerAll()
    {
        while (!answers.empty()) {
            auto answer = answers.front();
            answers.erase(answers.begin());
            answer();
        }
    }
};

} // namespace

TEST(EditorWindowSize, BoundedBelowAndByTheScreen)
{
    const QSizeF big = EditorWindow::contentSize({3000, 2000}, 2, {1440, 875});
    EXPECT_DOUBLE_EQ(big.width(), 1353.6);
    EXPECT_DOUBLE_EQ(big.height(), 787.5);
    EXPECT_EQ(EditorWindow::contentSize({200, 100}, 2, {1440, 875}), QSizeF(1180, 560));
}

TEST_F(Editors, EachOpeningIsAnEditorOfItsOwn)
{
    EditorWindow* first = open();
    EditorWindow* second = open();
    EXPECT_NE(&first->doc(), &second->doc());
    EXPECT_EQ(controller.frontEditor(), second);
    HeapTrimmer& trimmer = HeapTrimmer::shared();
    ASSERT_TRUE(waitUntil([&] { return !trimmer.isWaiting() && !trimmer.isRunning(); }, kSlowMs));
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.openEditors(), QList<EditorWindow*>{first});
    EXPECT_EQ(controller.frontEditor(), first);
    // The heaps its work used are trimmed a little later, off this thread.
    EXPECT_TRUE(trimmer.isWaiting());
    QSignalSpy trimmed(&trimmer, &HeapTrimmer::trimmed);
    EXPECT_TRUE(trimmed.wait(kSlowMs));
}

TEST_F(Editors, SaveAsAsksOverItsOwnEditor)
{
    EditorWindow* first = controller.open(plainPicture(), QuickAction::none, 1);
    EditorWindow* second = controller.open(plainPicture(), QuickAction::none, 1);
    // The other editor is the one in front: the dialog still belongs to the one that asks.
    second->activateWindow();
    DialogProbe probe;
    first->doc().saveAs();
    ASSERT_EQ(probe.shown().size(), 1u);
    EXPECT_EQ(probe.shown()[0].owner, first);
}

namespace
{

// Answers the next file dialog as a user would: picks a type, types a name and saves.
class SaveDialogAnswer : public QObject
{
public:
    SaveDialogAnswer(QString filter, QString path)
        : filter_(std::move(filter))
        , path_(std::move(path))
    {
        qApp->installEventFilter(this);
    }
    ~SaveDialogAnswer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (event->type() == QEvent::Show && dialog)
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog] {
                    dialog->selectNameFilter(filter_);
                    dialog->selectFile(path_);
                    static_cast<QDialog*>(dialog)->accept();
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    QString filter_;
    QString path_;
};

} // namespace

// The type chosen in the dialog decides the file when the name has none: its extension
// and what is written.
TEST_F(Editors, SaveAsWritesTheChosenTypeWhenTheNameHasNone)
{
    const struct {
        QString filter;
        QString file;
        QByteArray format; // as Qt reads it; empty for HEIC, checked by its brand
    } cases[] = {{"PNG (*.png)", "noext.png", "png"}, {"JPEG (*.jpg *.jpeg)", "noext.jpg", "jpeg"},
        {"HEIC (*.heic)", "noext.heic", {}}, {"TIFF (*.tif *.tiff)", "noext.tif", "tiff"}};
    EditorWindow* window = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QTemporaryDir folder;
        std::optional<QString> said;
        QMetaObject::Connection heard = QObject::connect(
            &window->doc(), &EditorDoc::reported, [&](const QString& text) { said = text; });
        {
            SaveDialogAnswer answer(c.filter, folder.filePath("noext"));
            window->doc().saveAs();
        }
        // HEIC goes through x265, which takes seconds on a loaded machine.
        ASSERT_TRUE(waitUntil([&] { return said.has_value(); }, kSlowMs));
        QObject::disconnect(heard);
        EXPECT_EQ(said, QStringLiteral("Saved %1").arg(c.file));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{c.file});
        QFile written(folder.filePath(c.file));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        if (c.format.isEmpty())
            EXPECT_EQ(written.read(12).mid(4), "ftypheic");
        else
            EXPECT_EQ(QImageReader(folder.filePath(c.file)).format(), c.format);
    }
}

// A name typed without its extension over a picture of that name is asked about before
// it is replaced; "No" keeps the picture and writes nothing.
TEST_F(Editors, SaveAsAsksBeforeReplacingAPictureNamedWithoutItsExtension)
{
    EditorWindow* window = open();
    QTemporaryDir folder;
    const QString old = folder.filePath("shot.png");
    QImage earlier(16, 16, QImage::Format_RGB32);
    earlier.fill(Qt::blue);
    ASSERT_TRUE(earlier.save(old));
    const auto sum = [&old] {
        QFile file(old);
        return file.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
            : QByteArray();
    };
    const QByteArray before = sum();
    std::optional<QString> said;
    const auto heard = [&](const QString& text) { said = text; };
    QObject::connect(&window->doc(), &EditorDoc::reported, heard);
    QObject::connect(&window->doc(), &EditorDoc::failed, heard);
    SaveDialogUser user(folder.filePath("shot"), QStringLiteral("PNG (*.png)"));
    window->doc().saveAs();
    ASSERT_TRUE(user.shown());
    ASSERT_EQ(user.questions().size(), 1) << user.leftOpen();
    EXPECT_TRUE(user.questions()[0].startsWith(QStringLiteral("shot.png ")))
        << user.questions()[0].toStdString();
    EXPECT_TRUE(user.leftOpen());
    QCoreApplication::processEvents();
    EXPECT_FALSE(said.has_value()) << said.value_or(QString()).toStdString();
    EXPECT_EQ(sum(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"shot.png"});
}

TEST_F(Editors, FollowUpCodesEachApplyOnce)
{
    struct Case {
        int code;
        std::function<void(EditorDoc&, EditorSession&)> check;
        QStringList finders;
    } cases[] = {
        {0, [](EditorDoc& d, EditorSession&) { EXPECT_EQ(d.tool(), AnnotTool::arrow); }, {}},
        {1,
            [](EditorDoc& d, EditorSession& s) {
                EXPECT_TRUE(d.backdrop().enabled);
                EXPECT_TRUE(s.showBackdropPanel());
            },
            {}},
        {2, [](EditorDoc& d, EditorSession&) { EXPECT_FALSE(d.busy()); }, {"lines"}},
        {3, [](EditorDoc& d, EditorSession&) { EXPECT_EQ(d.annots().size(), 2u); },
            {"sensitive", "faces"}},
        {4, [](EditorDoc& d, EditorSession&) { EXPECT_EQ(d.tool(), AnnotTool::erase); }, {}},
        {5, [](EditorDoc& d, EditorSession&) { EXPECT_EQ(d.tool(), AnnotTool::counter); }, {}},
        {9, [](EditorDoc&, EditorSession& s) { EXPECT_FALSE(s.showBackdropPanel()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        calls.clear();
        EditorWindow* window = controller.open(plainPicture(), QuickAction(c.code), 1);
        // Faces are looked for only once the personal data is covered.
        if (c.code == 3) {
            EXPECT_EQ(calls, QStringList{QStringLiteral("sensitive")});
        }
        answerAll();
        EXPECT_EQ(calls, c.finders);
        c.check(window->doc(), window->session());
        EXPECT_LE(window->doc().undoStack().size(), 2u);
    }
}

TEST_F(Editors, LettersDeleteAndEscActOnTheCanvasButNotWhileTyping)
{
    EditorWindow* window = open();
    EditorDoc& doc = window->doc();
    AnnotCanvas* canvas = window->view().canvas();
    canvas->setFocus();

    userKey(canvas, Qt::Key_V);
    EXPECT_EQ(doc.tool(), AnnotTool::select);
    userKey(canvas, Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(doc.tool(), AnnotTool::rect);
    userKey(canvas, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(doc.tool(), AnnotTool::rect);

    // Leaving crop by a letter drops the frame; Esc drops the frame and the selection.
    doc.setTool(AnnotTool::crop);
    doc.setCropRect(QRectF(0, 0, 50, 50));
    userKey(canvas, Qt::Key_C);
    EXPECT_TRUE(doc.cropRect());
    userKey(canvas, Qt::Key_P);
    EXPECT_FALSE(doc.cropRect());
    const Annot a = rectAnnot({20, 20, 60, 40});
    doc.setAnnots({a});
    doc.setSelectedID(a.id);
    doc.setCropRect(QRectF(0, 0, 50, 50));
    userKey(canvas, Qt::Key_Escape);
    EXPECT_FALSE(doc.selectedID());
    EXPECT_FALSE(doc.cropRect());

    doc.setSelectedID(a.id);
    userKey(canvas, Qt::Key_Delete);
    EXPECT_TRUE(doc.annots().empty());
    userKey(canvas, Qt::Key_Backspace); // nothing selected: swallowed, no effect
    EXPECT_TRUE(doc.annots().empty());

    // Typing into an annotation: letters, Delete and Esc belong to the field.
    doc.setTool(AnnotTool::text);
    drag(canvas, {{30, 30}});
    InlineTextEdit* field = canvas->textField();
    ASSERT_NE(field, nullptr);
    userKeys(field, QStringLiteral("vex"));
    userKey(field, Qt::Key_Backspace);
    EXPECT_EQ(doc.tool(), AnnotTool::text);
    EXPECT_EQ(doc.annots().back().text, QStringLiteral("ve"));
    const QUuid typed = doc.annots().back().id;
    doc.setSelectedID(typed);
    userKey(field, Qt::Key_Escape);
    EXPECT_EQ(doc.selectedID(), typed); // Esc only left the field
    userKey(canvas, Qt::Key_Escape);
    EXPECT_FALSE(doc.selectedID());

    // Return commits the text, also with the crop bar's Return shortcut in the window.
    drag(canvas, {{100, 100}});
    field = canvas->textField();
    ASSERT_NE(field, nullptr);
    userKeys(field, QStringLiteral("ok"));
    userKey(field, Qt::Key_Return);
    EXPECT_FALSE(doc.editingTextID());
    EXPECT_EQ(doc.annots().back().text, QStringLiteral("ok"));
}

TEST_F(Editors, ToolbarFollowsUndoRedoBusyAndTheBackdropPanel)
{
    EditorWindow* window = open();
    EditorDoc& doc = window->doc();
    EditorToolbar* toolbar = window->view().toolbar();
    EXPECT_FALSE(toolbar->undoButton()->isEnabled());
    EXPECT_FALSE(toolbar->redoButton()->isEnabled());
    doc.pushUndo();
    doc.setAnnots({rectAnnot({10, 10, 40, 40})});
    EXPECT_TRUE(toolbar->undoButton()->isEnabled());
    userKey(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc.annots().empty());
    EXPECT_FALSE(toolbar->undoButton()->isEnabled());
    EXPECT_TRUE(toolbar->redoButton()->isEnabled());
    userKey(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc.annots().size(), 1u);
    userKey(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // none left
    EXPECT_EQ(doc.annots().size(), 1u);

    // Background: open (on, one undo step), close (stays on), open again (no new step).
    const size_t steps = doc.undoStack().size();
    QTest::mouseClick(toolbar->backdropButton(), Qt::LeftButton);
    EXPECT_TRUE(window->session().showBackdropPanel());
    EXPECT_TRUE(doc.backdrop().enabled);
    EXPECT_TRUE(toolbar->backdropButton()->active());
    EXPECT_NE(window->view().backdropPanel(), nullptr);
    QTest::mouseClick(toolbar->backdropButton(), Qt::LeftButton);
    EXPECT_FALSE(window->session().showBackdropPanel());
    EXPECT_TRUE(doc.backdrop().enabled);
    QTest::mouseClick(toolbar->backdropButton(), Qt::LeftButton);
    EXPECT_EQ(doc.undoStack().size(), steps + 1);

    // Busy: the toolbar and the tips give up, the options bar stays; the capsule shows
    // the busy text over any toast.
    window->session().showToast(QStringLiteral("toast"));
    doc.setBusy(QStringLiteral("busy"));
    EXPECT_FALSE(toolbar->isEnabled());
    EXPECT_FALSE(window->view().tipsStrip()->isEnabled());
    EXPECT_TRUE(window->view().optionsBar()->isEnabled());
    EXPECT_EQ(window->view().statusText(), QStringLiteral("busy"));
    EXPECT_TRUE(window->view().statusBusy());
    const size_t annots = doc.annots().size();
    userKey(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.annots().size(), annots);
    doc.setBusy(std::nullopt);
    EXPECT_EQ(window->view().statusText(), QStringLiteral("toast"));
    EXPECT_FALSE(window->view().statusBusy());
}

TEST_F(Editors, TurningTheBackdropOnFitsThePictureBesideItsPanel)
{
    EditorWindow* window = controller.open(plainPicture(3000, 2000), QuickAction::none, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    const QScrollArea* area = window->view().canvasArea();
    const int before = area->viewport()->width();

    QTest::mouseClick(window->view().toolbar()->backdropButton(), Qt::LeftButton);
    ASSERT_NE(window->view().backdropPanel(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->view().backdropPanelShown() == 1; }));
    // The picture was fitted to what the panel leaves, so nothing lies under it.
    EXPECT_LT(area->viewport()->width(), before);
    EXPECT_LE(area->widget()->width(), area->viewport()->width());
    EXPECT_LE(area->widget()->height(), area->viewport()->height());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
}

TEST_F(Editors, TheBackdropPanelSlidesAndTheStatusCapsuleFadesOverAFifthOfASecond)
{
    EditorWindow* window = controller.open(plainPicture(600, 400), QuickAction::none, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    FakeAnimationDriver animations;
    EditorView& view = window->view();
    EditorToolbar* toolbar = view.toolbar();
    EXPECT_EQ(view.backdropPanelShown(), 0);

    // The panel comes in from the right, and leaves the same way.
    QTest::mouseClick(toolbar->backdropButton(), Qt::LeftButton);
    ASSERT_NE(view.backdropPanel(), nullptr);
    animations.advance(100);
    EXPECT_GT(view.backdropPanelShown(), 0.3);
    EXPECT_LT(view.backdropPanelShown(), 1);
    animations.advance(110);
    EXPECT_EQ(view.backdropPanelShown(), 1);
    QPointer<BackdropPanel> panel = view.backdropPanel();
    EXPECT_EQ(panel->width(), BackdropPanel::kWidth);
    QTest::mouseClick(toolbar->backdropButton(), Qt::LeftButton);
    EXPECT_EQ(view.backdropPanel(), nullptr);
    animations.advance(100);
    EXPECT_GT(view.backdropPanelShown(), 0);
    EXPECT_TRUE(panel && panel->isVisible());
    animations.advance(110);
    EXPECT_EQ(view.backdropPanelShown(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);

    // The capsule fades in with something to say and out when nothing is left.
    EXPECT_EQ(view.statusOpacity(), 0);
    window->doc().setBusy(QStringLiteral("busy"));
    EXPECT_EQ(view.statusText(), QStringLiteral("busy"));
    animations.advance(100);
    EXPECT_GT(view.statusOpacity(), 0.3);
    EXPECT_LT(view.statusOpacity(), 1);
    animations.advance(110);
    EXPECT_EQ(view.statusOpacity(), 1);
    window->doc().setBusy(std::nullopt);
    EXPECT_EQ(view.statusText(), QString());
    animations.advance(100);
    EXPECT_GT(view.statusOpacity(), 0);
    EXPECT_LT(view.statusOpacity(), 1);
    animations.advance(110);
    EXPECT_EQ(view.statusOpacity(), 0);
}

TEST_F(Editors, OptionsBarShowsWhatTheToolNeeds)
{
    EditorWindow* window = open(QuickAction::none, 2);
    EditorDoc& doc = window->doc();
    OptionsBar* bar = window->view().optionsBar();
    const struct {
        AnnotTool tool;
        OptionsBar::Mode mode;
    } modes[] = {{AnnotTool::crop, OptionsBar::Mode::crop},
        {AnnotTool::erase, OptionsBar::Mode::erase}, {AnnotTool::picker, OptionsBar::Mode::picker},
        {AnnotTool::select, OptionsBar::Mode::drawing},
        {AnnotTool::blur, OptionsBar::Mode::drawing}};
    for (const auto& m : modes) {
        doc.setTool(m.tool);
        EXPECT_EQ(bar->mode(), m.mode) << rawValue(m.tool).toStdString();
    }

    // Crop: Apply waits for a frame; Return applies it; Cancel keeps the tool.
    doc.setTool(AnnotTool::crop);
    EXPECT_FALSE(bar->applyButton()->isEnabled());
    userKey(window, Qt::Key_Return);
    EXPECT_EQ(doc.base().size(), QSize(400, 300));
    doc.setCropRect(QRectF(10, 10, 100, 50));
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(doc.cropRect());
    EXPECT_EQ(doc.tool(), AnnotTool::crop);
    doc.setCropRect(QRectF(10, 10, 100, 50));
    userKey(window, Qt::Key_Return);
    EXPECT_EQ(doc.base().size(), QSize(100, 50));

    // The erase hint has the bar's free width, so a window of the usual size shows it
    // whole; its full text stays in the tooltip.
    doc.setTool(AnnotTool::erase);
    QCoreApplication::processEvents();
    const QString eraseHint = L("Kéo một khung quanh tin nhắn, thông báo hay con trỏ thừa: nó "
                                "biến mất, nền vẫn liền.");
    QLabel* hint = nullptr;
    for (QLabel* label : bar->findChildren<QLabel*>())
        if (label->text() == eraseHint)
            hint = label;
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->toolTip(), eraseHint);
    EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(eraseHint));

    // Picker: the colour as hex.
    doc.setTool(AnnotTool::picker);
    doc.setColor({1, 0.5, 0, 1});
    EXPECT_EQ(bar->pickedText(), QStringLiteral("#FF8000"));

    // Swatches: a colour outside the palette marks none; widths are points × scale.
    doc.setTool(AnnotTool::pen);
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(bar->colorCurrent(i)) << i;
    QTest::mouseClick(bar->colorSwatches()[4], Qt::LeftButton);
    EXPECT_EQ(doc.color(), OptionsBar::palette()[4]);
    EXPECT_TRUE(bar->colorCurrent(4));
    doc.setWidth(6);
    EXPECT_TRUE(bar->widthCurrent(1));
    doc.setWidth(6.5);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(bar->widthCurrent(i)) << i;
    QTest::mouseClick(bar->widthSwatches()[3], Qt::LeftButton);
    EXPECT_EQ(doc.width(), 16);
}

TEST_F(Editors, StyleChoicesFollowTheSelection)
{
    EditorWindow* window = open();
    EditorDoc& doc = window->doc();
    OptionsBar* bar = window->view().optionsBar();
    doc.setTool(AnnotTool::select);
    EXPECT_TRUE(bar->styleButtons().empty());
    Annot arrow = rectAnnot({10, 10, 80, 40});
    arrow.tool = AnnotTool::arrow;
    Annot rect = rectAnnot({100, 100, 80, 40});
    doc.setAnnots({arrow, rect});
    doc.setSelectedID(arrow.id);
    ASSERT_EQ(bar->styleButtons().size(), 3u);
    EXPECT_FALSE(bar->deleteButton()->isHidden());
    QTest::mouseClick(bar->styleButtons()[2], Qt::LeftButton);
    EXPECT_EQ(doc.tool(), AnnotTool::select);
    EXPECT_EQ(doc.annots()[0].style, 2);

    // With the pen current, a rectangle's second style switches to the rectangle tool.
    doc.setTool(AnnotTool::pen);
    doc.setSelectedID(rect.id);
    ASSERT_EQ(bar->styleButtons().size(), 2u);
    QTest::mouseClick(bar->styleButtons()[1], Qt::LeftButton);
    EXPECT_EQ(doc.tool(), AnnotTool::rect);
    EXPECT_EQ(doc.annots()[1].style, 1);
    EXPECT_TRUE(bar->styleButtons()[1]->active());
}

TEST_F(Editors, ZoomStepsAndTheExportedSize)
{
    EditorWindow* window = open();
    OptionsBar* bar = window->view().optionsBar();
    EXPECT_DOUBLE_EQ(OptionsBar::zoomedOut(0.11), 0.1);
    EXPECT_DOUBLE_EQ(OptionsBar::zoomedOut(0.1), 0.1);
    EXPECT_DOUBLE_EQ(OptionsBar::zoomedIn(7), 8);
    window->session().setZoom(1);
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(bar->zoomInButton(), Qt::LeftButton);
        shown << bar->zoomText();
    }
    QTest::mouseClick(bar->zoomResetButton(), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(bar->zoomOutButton(), Qt::LeftButton);
        shown << bar->zoomText();
    }
    EXPECT_EQ(shown, (QStringList{"125%", "156%", "195%", "80%", "64%", "51%"}));

    EditorFixture wide(plainPicture(1000, 500));
    OptionsBar sized(wide.session);
    EXPECT_EQ(sized.sizeText(), QStringLiteral("1000 × 500"));
    Backdrop on;
    on.enabled = true;
    wide.doc.setBackdrop(on);
    EXPECT_EQ(sized.sizeText(), QStringLiteral("1140 × 640"));
}

TEST_F(Editors, HidingTheTipsHidesThemEverywhereForGood)
{
    EditorWindow* first = open();
    EditorWindow* second = open();
    ASSERT_TRUE(first->view().tipsShown());
    // The tips only set the tool: a crop frame stays.
    EditorDoc& doc = first->doc();
    doc.setTool(AnnotTool::crop);
    doc.setCropRect(QRectF(0, 0, 40, 40));
    QTest::mouseClick(first->view().tipsStrip()->chips()[3], Qt::LeftButton);
    EXPECT_EQ(doc.tool(), AnnotTool::erase);
    EXPECT_TRUE(doc.cropRect());

    QTest::mouseClick(first->view().tipsStrip()->hideButton(), Qt::LeftButton);
    EXPECT_FALSE(first->view().tipsShown());
    EXPECT_FALSE(second->view().tipsShown());
    EXPECT_TRUE(settings.value(EditorWindowController::kTipsHiddenKey).toBool());
    EXPECT_FALSE(open()->view().tipsShown());
}

TEST_F(Editors, ZoomIsFittedOnOpeningAndWhenTheBackdropChangesTheCanvasSize)
{
    EditorWindow* window = controller.open(plainPicture(3000, 2000), QuickAction::none, 1);
    QCoreApplication::processEvents();
    EditorDoc& doc = window->doc();
    const double opened = window->session().zoom();
    EXPECT_LT(opened, 1);
    EXPECT_GE(opened, 0.1);
    // The canvas fits the visible area less its margins.
    const QSize visible = window->view().canvasArea()->viewport()->size();
    EXPECT_LE(3000 * opened, visible.width() - 56 + 1);

    Backdrop backdrop = doc.backdrop();
    backdrop.enabled = true;
    doc.setBackdrop(backdrop);
    QCoreApplication::processEvents(); // the fit waits for the panel that may come with it
    const double withBackdrop = window->session().zoom();
    EXPECT_LT(withBackdrop, opened); // the margins take room

    backdrop.padding = 0.2;
    backdrop.preset = 3;
    doc.setBackdrop(backdrop);
    EXPECT_EQ(window->session().zoom(), withBackdrop);
    backdrop.aspect = 4; // 9:16, much taller
    doc.setBackdrop(backdrop);
    QCoreApplication::processEvents();
    EXPECT_LT(window->session().zoom(), withBackdrop);
}
