// The editor document: undo history, crop, erase, colour picker, counters and styles.
#include "imagedoc/EditorDoc.h"

#include "ReportedText.h"
#include "clipboard/Pasteboard.h"
#include "imagedoc/ImageEffects.h"
#include "support/BeforeHandOver.h"
#include "support/TestSupport.h"
#include "support/fake/FakeMainQueue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace
{

QImage solid(int w, int h, QColor color = Qt::white)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

Annot shape(AnnotTool tool, QPointF a, QPointF b, int number = 0)
{
    Annot annot;
    annot.tool = tool;
    annot.points = {a, b};
    annot.number = number;
    return annot;
}

struct Doc {
    FakeMainQueue queue;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    EditorDoc doc{solid(200, 100), 2, queue, pasteboard};

    QUuid add(Annot annot)
    {
        auto list = doc.annots();
        list.push_back(annot);
        doc.setAnnots(list);
        return annot.id;
    }
};

struct DocFixture : testing::Test, Doc {
};

} // namespace

TEST_F(DocFixture, NewDocumentStartsFromItsScale)
{
    EXPECT_EQ(doc.width(), 6);
    EXPECT_EQ(doc.tool(), AnnotTool::arrow);
    EXPECT_EQ(doc.color(), (RGBA{0.93, 0.22, 0.26, 1}));
    EXPECT_TRUE(doc.undoStack().empty());
    EXPECT_TRUE(doc.redoStack().empty());
    EXPECT_FALSE(doc.backdrop().enabled);
    EditorDoc single(solid(10, 10), 1, queue, pasteboard);
    EXPECT_EQ(single.width(), 3);
}

// Which actions the user can take back, one step each, and which leave the history alone.
TEST_F(DocFixture, UndoStepsPerAction)
{
    struct Case {
        const char* name;
        std::function<void(Doc&)> act;
        size_t steps;
    };
    const std::vector<Case> cases = {
        {"delete of an unknown id",
            [](Doc& f) {
                f.doc.setSelectedID(QUuid::createUuid());
                f.doc.deleteSelected();
            },
            1},
        {"delete with nothing selected", [](Doc& f) { f.doc.deleteSelected(); }, 0},
        {"crop",
            [](Doc& f) {
                f.doc.setCropRect(QRectF(10, 10, 50, 50));
                f.doc.applyCrop();
            },
            1},
        {"erase",
            [](Doc& f) {
                f.doc.erase(QRectF(10, 10, 20, 20));
                finishBackgroundJobs();
            },
            1},
        {"restyle the selection",
            [](Doc& f) {
                f.doc.setSelectedID(f.add(shape(AnnotTool::arrow, {1, 1}, {50, 50})));
                f.doc.setStyle(1);
            },
            1},
        {"select press",
            [](Doc& f) {
                f.doc.pressAnnotation(f.add(shape(AnnotTool::rect, {1, 1}, {50, 50})), false);
            },
            1},
        {"duplicate",
            [](Doc& f) {
                f.doc.pressAnnotation(f.add(shape(AnnotTool::rect, {1, 1}, {50, 50})), true);
            },
            1},
        {"commit a drawn shape",
            [](Doc& f) {
                f.doc.setDraft(shape(AnnotTool::rect, {1, 1}, {50, 50}));
                f.doc.commitDraft();
            },
            1},
        {"a click that draws nothing",
            [](Doc& f) {
                f.doc.setDraft(shape(AnnotTool::rect, {1, 1}, {1, 1}));
                f.doc.commitDraft();
            },
            0},
        {"text placed",
            [](Doc& f) {
                f.doc.placeText({5, 5});
            },
            1},
        {"counter placed",
            [](Doc& f) {
                f.doc.placeCounter({5, 5});
            },
            1},
        {"backdrop switched on", [](Doc& f) { f.doc.switchOnBackdrop(); }, 1},
        {"backdrop switched on while on",
            [](Doc& f) {
                Backdrop on;
                on.enabled = true;
                f.doc.setBackdrop(on);
                f.doc.switchOnBackdrop();
            },
            0},
        {"revert", [](Doc& f) { f.doc.revertToOriginal(); }, 1},
        {"backdrop panel edits",
            [](Doc& f) {
                Backdrop b = f.doc.backdrop();
                b.padding = 0.2;
                b.preset = 3;
                f.doc.setBackdrop(b);
            },
            0},
        {"picker",
            [](Doc& f) {
                f.doc.pickColor({3, 3});
            },
            0},
        {"typing and removing an empty text",
            [](Doc& f) {
                f.doc.setEditingTextID(f.add(shape(AnnotTool::text, {1, 1}, {1, 1})));
                f.doc.setEditingText(QStringLiteral("  "));
                f.doc.commitText();
            },
            0},
    };
    for (const Case& c : cases) {
        Doc f;
        c.act(f);
        EXPECT_EQ(f.doc.undoStack().size(), c.steps) << c.name;
    }
}

TEST_F(DocFixture, HistoryKeepsTheNewestHundredAndNewChangesEmptyRedo)
{
    const QUuid first = add(shape(AnnotTool::rect, {0, 0}, {10, 10}));
    for (int i = 0; i < 101; ++i) {
        doc.pushUndo();
        add(shape(AnnotTool::line, {0, 0}, {double(i), 10}));
    }
    ASSERT_EQ(doc.undoStack().size(), 100u);
    // The state with the single rectangle was the oldest and fell off.
    EXPECT_EQ(doc.undoStack().front().annots.size(), 2u);
    for (int i = 0; i < 150; ++i)
        doc.undo();
    EXPECT_EQ(doc.annots().size(), 2u);
    EXPECT_EQ(doc.annots().front().id, first);
    EXPECT_EQ(doc.redoStack().size(), 100u);

    doc.redo();
    EXPECT_EQ(doc.redoStack().size(), 99u);
    doc.deleteSelected(); // nothing selected: no change, redo stays
    EXPECT_EQ(doc.redoStack().size(), 99u);
    doc.placeCounter({1, 1});
    EXPECT_TRUE(doc.redoStack().empty());
}

TEST_F(DocFixture, UndoOfCropBringsBackPictureAndPlacesButKeepsViewSettings)
{
    const QUuid id = add(shape(AnnotTool::rect, {40, 30}, {60, 50}));
    doc.setTool(AnnotTool::crop);
    doc.setCropRect(QRectF(20, 10, 100, 60));
    doc.applyCrop();
    EXPECT_EQ(doc.base().size(), QSize(100, 60));
    EXPECT_EQ(doc.annots().front().first(), QPointF(20, 20));
    EXPECT_EQ(doc.tool(), AnnotTool::arrow);
    EXPECT_FALSE(doc.cropRect().has_value());

    doc.setSelectedID(id);
    doc.setColor({0, 0, 1, 1});
    doc.setWidth(11);
    doc.setTool(AnnotTool::pen);
    doc.setEditingTextID(id);
    doc.undo();
    EXPECT_EQ(doc.base().size(), QSize(200, 100));
    EXPECT_EQ(doc.annots().front().first(), QPointF(40, 30));
    EXPECT_FALSE(doc.selectedID().has_value());
    EXPECT_FALSE(doc.editingTextID().has_value());
    EXPECT_EQ(doc.tool(), AnnotTool::pen);
    EXPECT_EQ(doc.color(), (RGBA{0, 0, 1, 1}));
    EXPECT_EQ(doc.width(), 11);
}

TEST_F(DocFixture, RestoreKeepsCachesOfTheSamePicture)
{
    Annot blur = shape(AnnotTool::blur, {0, 0}, {50, 50});
    blur.style = 1;
    doc.pushUndo();
    add(blur);
    doc.renderInputs();
    finishBackgroundJobs();
    ASSERT_TRUE(doc.renderInputs().blurred);
    const qint64 blurred = doc.renderInputs().blurred->cacheKey();
    doc.undo();
    doc.redo();
    ASSERT_TRUE(doc.renderInputs().blurred);
    EXPECT_EQ(doc.renderInputs().blurred->cacheKey(), blurred);
    // A different picture drops them.
    doc.erase(QRectF(10, 10, 20, 20));
    finishBackgroundJobs();
    doc.renderInputs();
    finishBackgroundJobs();
    ASSERT_TRUE(doc.renderInputs().blurred);
    EXPECT_NE(doc.renderInputs().blurred->cacheKey(), blurred);
}

TEST_F(DocFixture, CropFrames)
{
    struct Case {
        QRectF frame;
        QSize result; // empty: dropped
    };
    const std::vector<Case> cases = {
        {QRectF(10, 10, 9, 9), QSize(9, 9)},
        {QRectF(0, 0, 8.4, 20), QSize(9, 20)},
        {QRectF(0, 0, 8, 100), QSize()},
        {QRectF(5.5, 5.5, 20, 20), QSize(21, 21)},
    };
    for (const Case& c : cases) {
        Doc f;
        f.doc.setCropRect(c.frame);
        f.doc.applyCrop();
        EXPECT_FALSE(f.doc.cropRect().has_value());
        if (c.result.isEmpty()) {
            EXPECT_EQ(f.doc.base().size(), QSize(200, 100));
            EXPECT_TRUE(f.doc.undoStack().empty());
        } else {
            EXPECT_EQ(f.doc.base().size(), c.result);
        }
    }
}

TEST_F(DocFixture, EraseFillsFromTheSurroundingsAndCountsAsOneStep)
{
    QImage picture = solid(60, 60, Qt::blue);
    QPainter(&picture).fillRect(QRect(20, 20, 10, 10), Qt::red);
    EditorDoc d(picture, 1, queue, pasteboard);
    ReportedText said(d);

    d.erase(QRectF(0, 0, 2, 50));
    EXPECT_TRUE(d.undoStack().empty());
    EXPECT_FALSE(said().has_value());

    d.erase(QRectF(17, 17, 16, 16));
    finishBackgroundJobs();
    EXPECT_EQ(d.undoStack().size(), 1u);
    EXPECT_EQ(said(), QStringLiteral("Erased"));
    EXPECT_EQ(QColor(d.base().pixel(25, 25)), QColor(Qt::blue));
    // The picker reads the erased pixels, not the old ones.
    d.pickColor({25, 25});
    EXPECT_EQ(d.color(), (RGBA{0, 0, 1, 1}));
    d.undo();
    EXPECT_EQ(QColor(d.base().pixel(25, 25)), QColor(Qt::red));
}

// A transparent part (a cut-out, a picture after Remove BG) stays as transparent as its
// surround after an erase, in the document and in the saved file; an opaque one fills as
// ever.
TEST_F(DocFixture, EraseKeepsTheSurroundsTransparency)
{
    struct Case {
        const char* name;
        QColor surround;
    };
    const Case cases[] = {
        {"transparent", QColor(0, 0, 0, 0)},
        {"half transparent green", QColor(0, 255, 0, 128)},
        {"opaque blue", QColor(Qt::blue)},
    };
    for (const Case& c : cases) {
        QImage picture = solid(60, 60, c.surround);
        QPainter(&picture).fillRect(QRect(20, 20, 10, 10), Qt::red);
        EditorDoc d(picture, 1, queue, pasteboard);
        d.erase(QRectF(17, 17, 16, 16));
        finishBackgroundJobs();
        const auto png = d.encoded(EditorDoc::ImageType::png, 1);
        ASSERT_TRUE(png) << c.name;
        const QImage saved = QImage::fromData(*png).convertToFormat(QImage::Format_ARGB32);
        for (const QImage& image : {d.base().convertToFormat(QImage::Format_ARGB32), saved}) {
            for (const QPoint at : {QPoint(18, 18), QPoint(25, 25), QPoint(31, 28)}) {
                const QColor got = image.pixelColor(at);
                EXPECT_NEAR(got.alpha(), c.surround.alpha(), 1) << c.name;
                if (c.surround.alpha() == 0)
                    continue;
                EXPECT_NEAR(got.red(), c.surround.red(), 2) << c.name;
                EXPECT_NEAR(got.green(), c.surround.green(), 2) << c.name;
                EXPECT_NEAR(got.blue(), c.surround.blue(), 2) << c.name;
            }
        }
    }
}

// Texture around the hole (stripes, as a photograph's grain or a window's lines) fades
// into the fill instead of running across it in streaks.
TEST_F(DocFixture, EraseBlendsTextureInsteadOfStreakingIt)
{
    QImage picture = solid(80, 80, Qt::black);
    for (int y = 0; y < 80; ++y)
        if ((y / 2) % 2)
            QPainter(&picture).fillRect(QRect(0, y, 80, 1), Qt::white);
    EditorDoc d(picture, 1, queue, pasteboard);
    d.erase(QRectF(20, 20, 40, 40));
    finishBackgroundJobs();
    int worstStep = 0;
    for (int y = 30; y < 50; ++y)
        worstStep = std::max(
            worstStep, std::abs(qGray(d.base().pixel(40, y)) - qGray(d.base().pixel(40, y + 1))));
    // The patch alone keeps the full black-to-white steps at the centre.
    EXPECT_LT(worstStep, 20);
    EXPECT_NEAR(qGray(d.base().pixel(40, 40)), 128, 20);
    // Outside the hole nothing changed.
    EXPECT_EQ(d.base().pixel(10, 2), picture.pixel(10, 2));
    EXPECT_EQ(d.base().pixel(10, 0), picture.pixel(10, 0));
}

namespace
{

// Grain and a gradient, where a fill that started from the wrong picture would show.
QImage texture()
{
    QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, 4 * x, (y / 2) % 2 ? 230 : 20));
    return picture;
}

// An erase as the document once made it, on the GUI thread at the moment it was asked.
QImage erasedInPlace(const QImage& picture, const QRectF& rect)
{
    std::optional<PixelBuffer> pixels = PixelBuffer::fromImage(picture);
    pixels->fill(rect);
    QImage filled = pixels->toImage();
    ImageEffects::blendHole(filled, rect);
    return filled;
}

} // namespace

// Erases asked for faster than they are filled all land, each on the picture the one before
// left, pixel for pixel as if filled at once, one undo step each.
TEST_F(DocFixture, QuickErasesLandInOrderAsIfFilledAtOnce)
{
    const QImage picture = texture();
    const QRectF first(10, 8, 24, 20), second(20, 14, 30, 24);
    const QImage afterFirst = erasedInPlace(picture, first);
    const QImage afterBoth = erasedInPlace(afterFirst, second);
    ASSERT_NE(afterFirst, afterBoth);

    EditorDoc d(picture, 1, queue, pasteboard);
    ReportedText said(d);
    d.erase(first);
    d.erase(second);
    EXPECT_TRUE(d.isErasing());
    EXPECT_EQ(d.base(), picture); // nothing changes on the GUI thread meanwhile
    finishBackgroundJobs();
    EXPECT_FALSE(d.isErasing());
    EXPECT_EQ(d.base(), afterBoth);
    EXPECT_EQ(said(), QStringLiteral("Erased"));
    ASSERT_EQ(d.undoStack().size(), 2u);
    d.undo();
    EXPECT_EQ(d.base(), afterFirst);
    d.undo();
    EXPECT_EQ(d.base(), picture);
}

// Undo, redo, crop and export see the erases asked for before them, however far their
// fills have got: the moment just before the hand-over included.
TEST_F(DocFixture, OperationsAfterAnEraseSeeItsFill)
{
    const QImage picture = texture();
    const QRectF hole(10, 8, 24, 20);
    const QImage erased = erasedInPlace(picture, hole);
    struct Case {
        const char* name;
        bool atHandOver; // else at once, before the fill is done
        std::function<void(EditorDoc&)> act;
        QImage expected;
    };
    const std::vector<Case> cases = {
        {"undo", false, [](EditorDoc& d) { d.undo(); }, picture},
        {"undo at the hand-over", true, [](EditorDoc& d) { d.undo(); }, picture},
        {"undo then redo", false,
            [](EditorDoc& d) {
                d.undo();
                d.redo();
            },
            erased},
        {"crop", true,
            [](EditorDoc& d) {
                d.setCropRect(QRectF(0, 0, 40, 40));
                d.applyCrop();
            },
            erased.copy(0, 0, 40, 40)},
        {"export", false,
            [erased](EditorDoc& d) {
                const QImage::Format argb = QImage::Format_ARGB32;
                EXPECT_EQ(d.exportImage()->convertToFormat(argb), erased.convertToFormat(argb));
            },
            erased},
    };
    for (const Case& c : cases) {
        EditorDoc d(picture, 1, queue, pasteboard);
        d.erase(hole);
        std::optional<BeforeHandOver> gap;
        if (c.atHandOver)
            gap.emplace([&] { c.act(d); });
        else
            c.act(d);
        finishBackgroundJobs();
        EXPECT_EQ(d.base(), c.expected) << c.name;
        EXPECT_FALSE(d.isErasing()) << c.name;
    }
}

// A document closed with a fill on its way, or with the fill's result just handed to the
// event loop, takes nothing more.
TEST_F(DocFixture, ClosingWithAFillPendingDropsIt)
{
    for (const bool atHandOver : {false, true}) {
        auto* closing = new EditorDoc(texture(), 1, queue, pasteboard);
        QObject watcher;
        bool told = false;
        QObject::connect(closing, &EditorDoc::changed, &watcher, [&] { told = true; });
        closing->erase(QRectF(10, 8, 24, 20));
        std::optional<BeforeHandOver> gap;
        if (atHandOver)
            gap.emplace([&] { delete std::exchange(closing, nullptr); });
        else
            delete std::exchange(closing, nullptr);
        finishBackgroundJobs();
        EXPECT_FALSE(told) << atHandOver;
        EXPECT_EQ(closing, nullptr) << atHandOver;
    }
}

TEST_F(DocFixture, PickerTakesThePremultipliedColourAndCopiesItsCode)
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0, 128));
    EditorDoc d(picture, 1, queue, pasteboard);
    ReportedText said(d);
    d.pickColor({1.9, 99});
    EXPECT_NEAR(d.color().r, 128 / 255.0, 0.005);
    EXPECT_EQ(d.color().a, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#800000"));
    EXPECT_EQ(said(), QStringLiteral("Copied color #800000"));
}

TEST_F(DocFixture, CountersAreNeverRenumbered)
{
    EXPECT_EQ(doc.nextCounterNumber(), 1);
    add(shape(AnnotTool::counter, {1, 1}, {1, 1}, 1));
    add(shape(AnnotTool::counter, {1, 1}, {1, 1}, 2));
    add(shape(AnnotTool::counter, {1, 1}, {1, 1}, 7));
    EXPECT_EQ(doc.nextCounterNumber(), 8);
    // A duplicated counter takes the next number.
    const QUuid copy = *doc.pressAnnotation(doc.annots()[1].id, true);
    EXPECT_EQ(doc.annots().back().id, copy);
    EXPECT_EQ(doc.annots().back().number, 8);
    EXPECT_EQ(doc.annots().size(), 4u);
}

TEST_F(DocFixture, StylesReachTheSelectionOnlyFromItsToolOrSelect)
{
    const QUuid arrow = add(shape(AnnotTool::arrow, {1, 1}, {50, 50}));
    doc.setSelectedID(arrow);

    doc.setTool(AnnotTool::rect);
    EXPECT_EQ(doc.styleTool(), AnnotTool::arrow);
    doc.setStyle(1);
    EXPECT_EQ(doc.annots().front().style, 0);
    EXPECT_EQ(doc.styles().at(AnnotTool::rect), 1);
    EXPECT_TRUE(doc.undoStack().empty());

    doc.setTool(AnnotTool::select);
    doc.setStyle(1);
    EXPECT_EQ(doc.annots().front().style, 1);
    EXPECT_EQ(doc.styles().at(AnnotTool::select), 1);
    EXPECT_EQ(doc.activeStyle(), 1);
    EXPECT_EQ(doc.undoStack().size(), 1u);
}

TEST_F(DocFixture, BlurredCopyIsMadeOnlyForTheBlurStyle)
{
    add(shape(AnnotTool::blur, {0, 0}, {50, 50}));
    // Asking starts what is missing on a worker; nothing is made on the GUI thread.
    doc.renderInputs();
    finishBackgroundJobs();
    EXPECT_TRUE(doc.renderInputs().pixelated.has_value());
    EXPECT_FALSE(doc.renderInputs().blurred.has_value());
    doc.setDraft(shape(AnnotTool::blur, {0, 0}, {5, 5}));
    EXPECT_FALSE(doc.renderInputs().blurred.has_value());
    finishBackgroundJobs();
    EXPECT_TRUE(doc.renderInputs().blurred.has_value());
}

TEST_F(DocFixture, HitTestFindsTheTopmostWithinEightPixels)
{
    const QUuid lower = add(shape(AnnotTool::rect, {10, 10}, {60, 60}));
    const QUuid upper = add(shape(AnnotTool::rect, {40, 40}, {90, 90}));
    const QRectF bounds = doc.annots().front().bounds();
    struct Case {
        QPointF point;
        std::optional<QUuid> hit;
    };
    const std::vector<Case> cases = {
        {QPointF(bounds.left() - 5, 30), lower},
        {QPointF(bounds.left() - 9, 30), std::nullopt},
        {QPointF(30, bounds.top() - 7.9), lower},
        {QPointF(50, 50), upper},
        {QPointF(150, 20), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Annot> hit = doc.hitTest(c.point);
        EXPECT_EQ(hit ? std::optional(hit->id) : std::nullopt, c.hit)
            << c.point.x() << "," << c.point.y();
    }
}

TEST_F(DocFixture, CoverPreviewIsMadeOncePerPicture)
{
    const std::optional<QImage> cover = doc.coverPreview();
    ASSERT_TRUE(cover.has_value());
    EXPECT_EQ(cover->size(), QSize(480, 240));
    EXPECT_EQ(doc.coverPreview()->cacheKey(), cover->cacheKey());
    doc.setBase(solid(100, 100, Qt::black));
    EXPECT_EQ(doc.coverPreview()->size(), QSize(480, 480));
}

TEST_F(DocFixture, RestylingTheSelectionIsAStepEachTime)
{
    doc.setSelectedColor({0, 1, 0, 1});
    doc.setSelectedWidth(9);
    EXPECT_TRUE(doc.undoStack().empty());
    doc.setSelectedID(add(shape(AnnotTool::line, {0, 0}, {20, 20})));
    doc.setSelectedColor({0, 1, 0, 1});
    doc.setSelectedColor({0, 0, 1, 1});
    doc.setSelectedWidth(9);
    EXPECT_EQ(doc.undoStack().size(), 3u);
    EXPECT_EQ(doc.annots().front().color, (RGBA{0, 0, 1, 1}));
    EXPECT_EQ(doc.annots().front().width, 9);
    EXPECT_EQ(doc.color(), (RGBA{0.93, 0.22, 0.26, 1}));
    EXPECT_EQ(doc.width(), 6);
}

TEST(EditorDemo, LinePointsIncludeTheirEnd)
{
    EXPECT_EQ(demoLinePoints(0.25, 0.75, 0.25, 100, 50),
        (std::vector<QPointF>{{25, 36}, {50, 36}, {75, 36}}));
    EXPECT_EQ(demoLinePoints(0, 0.25, 0.1, 10, 100).size(), 3u);
    EXPECT_TRUE(demoLinePoints(0.5, 0.1, 0.1, 10, 10).empty());
}
