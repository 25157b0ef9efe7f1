// The image and video editors at their narrowest, with their panels open, once per
// interface language: every text is shown whole, painted ones included.
#include "PaintedTexts.h"
#include "TextFitChecks.h"
#include "clipboard/Pasteboard.h"
#include "core/MainQueue.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/BackdropPanel.h"
#include "imageeditor/EditorSession.h"
#include "imageeditor/EditorView.h"
#include "imageeditor/EditorWindow.h"
#include "imageeditor/TipsStrip.h"
#include "imageeditor/ToolPalette.h"
#include "media/ClipFixture.h"
#include "support/TestSupport.h"
#include "support/fake/FakeMainQueue.h"
#include "ui/TextButton.h"
#include "video/SegmentKind.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"
#include "videoeditor/ChipChoice.h"
#include "videoeditor/HintText.h"
#include "videoeditor/ValueRow.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/VideoEditorView.h"
#include "videoeditor/VideoEditorWindow.h"
#include "videoeditor/VideoToolbar.h"
#include "videoeditor/sidepanel/AudioPage.h"
#include "videoeditor/sidepanel/SidePanel.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace
{

// A word that cannot be broken runs out of a wrapping label sideways, which its height
// does not show: every line laid out at the label's width must fit that width.
void expectWrappedLinesInside(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || !label->wordWrap() || label->text().isEmpty())
            continue;
        const qreal width = label->contentsRect().width();
        forEachWrappedLine(label->text(), label->font(), width, [&](const QTextLine& line) {
            EXPECT_LE(line.naturalTextWidth(), width + 0.5) << where(label, label->text());
        });
    }
}

// Each chip holds its label at the full size.
void expectChipsWhole(QWidget& window)
{
    for (ChipChoice* chips : window.findChildren<ChipChoice*>()) {
        if (!chips->isVisibleTo(&window))
            continue;
        for (int i = 0; i < chips->options().size(); ++i) {
            const QString& text = chips->options()[i].second;
            EXPECT_GE(chips->chipRect(i).width(), chips->labelWidth(i)) << where(chips, text);
            EXPECT_EQ(chips->labelFontSize(i), ChipChoice::kLabelSize) << where(chips, text);
            EXPECT_LE(chips->chipRect(i).right(), chips->width()) << where(chips, text);
        }
        EXPECT_GE(chips->height(), chips->heightForWidth(chips->width()))
            << where(chips, chips->options().first().second);
    }
}

// The labels have taken the sizes their texts ask for.
bool laidOut(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty())
            continue;
        if (label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                              : label->width() < label->sizeHint().width())
            return false;
    }
    return true;
}

// Answers how many labels and buttons it looked at.
int expectAllWhole(QWidget& window)
{
    const int looked = expectOneLineTextsWhole(window) + expectWrappedBetweenWords(window);
    expectWrappedTextsWhole(window);
    expectWrappedLinesInside(window);
    expectChipsWhole(window);
    return looked;
}

// The hints, chips and drop zone `page` paints are drawn whole, inside their widgets, and
// each hint as the language that writes it widest does too. Answers how many texts it
// looked at.
int expectPaintedPageWhole(QWidget& page)
{
    QStringList texts;
    for (HintText* hint : page.findChildren<HintText*>()) {
        if (!hint->isVisibleTo(&page))
            continue;
        texts << hint->text();
        HintText widest(widestTranslation(keyOf(hint->text()), hint->font()));
        widest.resize(hint->width(), widest.heightForWidth(hint->width()));
        widest.show();
        EXPECT_EQ(expectPaintedWhole(widest, {widest.text()}), 1);
    }
    for (ChipChoice* chips : page.findChildren<ChipChoice*>()) {
        if (chips->isVisibleTo(&page)) {
            for (const ChipChoice::Option& option : chips->options())
                texts << option.second;
        }
    }
    for (MusicDropZone* zone : page.findChildren<MusicDropZone*>()) {
        if (zone->isVisibleTo(&page))
            texts << L("Thêm nhạc…") << L("Kéo thả hoặc chọn MP3, M4A, WAV");
    }
    const int looked = expectPaintedWhole(page, texts);
    EXPECT_EQ(looked, texts.size());
    expectPaintedLinesInsideTheirWidgets(page);
    return looked;
}

// Each value row of `page`, scrolled into view, shows its label and its value whole and
// inside the row.
// Answers how many texts it looked at.
int expectValueRowsWhole(QWidget& page)
{
    int looked = 0;
    for (ValueRow* row : page.findChildren<ValueRow*>()) {
        if (!row->isVisibleTo(&page))
            continue;
        for (QWidget* up = row->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(row);
                break;
            }
        }
        QCoreApplication::processEvents();
        // Read pill by pill: a value on two lines stands beside its label's one.
        QString label;
        QString value;
        for (const PaintedLine& line : paintedLines(*row))
            (line.rect.center().x() < row->valuePill().left() ? label : value) += line.text;
        EXPECT_EQ(withoutSpaces(label), withoutSpaces(row->label())) << where(row, row->label());
        EXPECT_EQ(withoutSpaces(value), withoutSpaces(row->value())) << where(row, row->value());
        looked += 2;
        // A value wider than its pill runs past the row's edge, where it is cut off.
        expectPaintedLinesInsideTheirWidgets(*row);
    }
    return looked;
}

} // namespace

TEST(TextFitEditors, ImageEditorAtItsNarrowestShowsPaletteTipsAndPanelWhole)
{
    FakeMainQueue queue;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto* doc = new EditorDoc(picture, 1, queue, pasteboard);
    EditorWindow window(doc, false, {});
    // Tall enough that the palette and the panel show whole in a screenshot.
    window.resize(window.minimumWidth(), 900);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.view().tipsShown());
    EXPECT_EQ(window.width(), window.minimumWidth());

    ToolPalette* palette = window.view().palette();
    for (const ToolPalette::Group& group : ToolPalette::groups()) {
        for (AnnotTool tool : group.tools) {
            // The row paints its name and key letter itself; its size hint is what they need.
            QAbstractButton* row = palette->row(tool);
            ASSERT_TRUE(row);
            EXPECT_GE(row->width(), row->sizeHint().width()) << where(row, row->accessibleName());
        }
    }
    for (QAbstractButton* chip : window.view().tipsStrip()->chips())
        EXPECT_TRUE(chip->isVisibleTo(&window)) << where(chip, chip->text());
    // The options bar shows other controls and hints for these tools.
    for (AnnotTool tool : {AnnotTool::crop, AnnotTool::erase, AnnotTool::picker, AnnotTool::blur,
             AnnotTool::text, AnnotTool::arrow}) {
        palette->choose(tool);
        // A changed text reaches the window's size through a few turns of nested layouts.
        waitUntil([&] { return laidOut(window); });
        EXPECT_GE(expectAllWhole(window), 10);
    }
    keepShot(*palette, "image-editor-palette");
    expectCapitalsOfTheLanguage(*palette, 3);

    window.session().openBackdropPanel();
    QTRY_VERIFY(window.view().backdropPanelShown() == 1);
    QCoreApplication::processEvents();
    EXPECT_GE(expectAllWhole(window), 10);
    auto* backdrop = window.findChild<BackdropPanel*>();
    ASSERT_TRUE(backdrop);
    EXPECT_GE(expectPageWholeAcross(*backdrop), 12);
    keepShot(*backdrop, "image-editor-backdrop");
    expectCapitalsOfTheLanguage(window, 5);
}

TEST(TextFitEditors, VideoEditorAtItsNarrowestShowsEveryPanelWhole)
{
    // Numbers are written as the program writes them, in the interface language.
    QLocale::setDefault(TextTables::shared().language().locale());
    QTemporaryDir folder;
    const QString clip = folder.filePath("rec.mp4");
    ASSERT_TRUE(test::writeClip(clip.toStdString(), {.width = 320, .height = 180}));
    const std::unique_ptr<MainQueue> queue = MainQueue::create();
    VideoEditorWindow window(clip, *queue, VideoEditorWindow::Options{folder.path(), false, {}});
    window.resize(window.minimumWidth(), 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.doc().duration() > 1.9; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), window.minimumWidth());

    // The toolbar's groups never overlap, whatever the length of the right group's titles.
    auto* toolbar = qobject_cast<VideoToolbar*>(window.view().toolbar());
    ASSERT_TRUE(toolbar);
    const auto groups = toolbar->groups();
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
        EXPECT_LE(groups[i]->geometry().right(), groups[i + 1]->geometry().left())
            << where(groups[i + 1], toolbar->exportButton()->text());
    }

    auto* inspector = qobject_cast<SidePanel*>(window.view().inspector());
    ASSERT_TRUE(inspector);
    for (VideoDoc::SidePanel page : SidePanel::kPages) {
        window.session().setPanel(page);
        QCoreApplication::processEvents();
        ASSERT_EQ(inspector->shownPanel(), page);
        EXPECT_GE(expectAllWhole(window), 5);
        expectValueRowsWhole(*inspector);
        const int painted = expectPaintedPageWhole(*inspector);
        if (page == VideoDoc::SidePanel::audio || page == VideoDoc::SidePanel::speed) {
            // The sound page's drop zone and fade hint; the speed page's chips and hints.
            EXPECT_GE(painted, page == VideoDoc::SidePanel::audio ? 3 : 10);
            keepShot(*inspector,
                page == VideoDoc::SidePanel::audio ? QStringLiteral("video-sound")
                                                   : QStringLiteral("video-speed"));
        }
    }
    // A GIF's size and pace in the export page's details, the row scrolled into view.
    window.doc().setFormat(ExportFormat::gif);
    window.session().setPanel(VideoDoc::SidePanel::exportChoices);
    QCoreApplication::processEvents();
    EXPECT_EQ(expectValueRowsWhole(*inspector), 8);
    keepShot(*inspector, "video-export-gif");
    window.doc().setFormat(ExportFormat::mp4);

    // The speed chips write their decimals as the caption under them does.
    window.session().setPanel(VideoDoc::SidePanel::speed);
    QCoreApplication::processEvents();
    QStringList captions;
    for (HintText* hint : inspector->findChildren<HintText*>())
        captions << hint->text();
    const QString range = captions.join(u' ');
    EXPECT_TRUE(range.contains(formatRate(0.25)) && range.contains(formatRate(4)))
        << where(inspector, range + QStringLiteral(" / ") + formatRate(0.25));

    // The label column names every row of the timeline whole.
    QWidget* timeline = window.view().timeline();
    ASSERT_TRUE(timeline);
    QStringList rows{L("Video"), L("Âm thanh"), L("Nhạc")};
    for (SegmentKind kind :
        {SegmentKind::title, SegmentKind::blur, SegmentKind::zoom, SegmentKind::speed})
        rows << displayName(kind);
    EXPECT_EQ(expectPaintedWhole(*timeline, rows), 7);
    keepShot(*timeline, "video-timeline");

    // The effects page: a tile whose name is long takes a second line.
    window.session().setPanel(VideoDoc::SidePanel::item);
    QCoreApplication::processEvents();
    QStringList tiles{L("Tự zoom")};
    for (SegmentKind kind : kAllSegmentKinds)
        tiles << displayName(kind);
    EXPECT_EQ(expectPaintedWhole(*inspector, tiles), 6);
    keepShot(*inspector, "video-effects");

    // The item page edits the selected segment: one of each kind in turn.
    double start = 0.1;
    for (SegmentKind kind : {SegmentKind::zoom, SegmentKind::speed, SegmentKind::cut,
             SegmentKind::blur, SegmentKind::title}) {
        const std::optional<Segment> segment = window.doc().addSegment(kind, start, 0.3);
        start += 0.35;
        ASSERT_TRUE(segment);
        window.doc().setSelectedID(segment->id);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_GE(expectAllWhole(window), 5);
        keepShot(*inspector, QStringLiteral("video-segment-%1").arg(rawValue(kind)));
    }
}
