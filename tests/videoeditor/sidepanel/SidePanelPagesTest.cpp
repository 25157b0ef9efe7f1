// The inspector's rail and its pages: each control changes the document and follows it.
#include "SidePanelFixture.h"
#include "core/TextLookup.h"
#include "media/BackdropPreset.h"
#include "ui/Slider.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"
#include "video/TimeTexts.h"
#include "video/VideoExport.h"
#include "videoeditor/HintText.h"
#include "videoeditor/ValueRow.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/sidepanel/AudioPage.h"
#include "videoeditor/sidepanel/BackdropPage.h"
#include "videoeditor/sidepanel/ExportPage.h"
#include "videoeditor/sidepanel/ItemPanel.h"
#include "videoeditor/sidepanel/PageBuilders.h"
#include "videoeditor/sidepanel/SegmentEditor.h"
#include "videoeditor/sidepanel/SidePanel.h"
#include "videoeditor/sidepanel/SpeedPage.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

namespace
{

using Panel = VideoDoc::SidePanel;

class Pages : public SidePanelTest
{
};

// Drops files on a widget as the window system would deliver them.
bool drop(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

TEST_F(Pages, RailSwitchesPagesAndTheColumnKeepsItsWidth)
{
    VideoEditorSession session(*doc);
    SidePanel inspector(session, {});
    inspector.resize(SidePanel::kWidth, 300);
    inspector.show();
    EXPECT_NE(qobject_cast<ItemPanel*>(inspector.page()), nullptr);

    struct Row {
        int tab;
        Panel panel;
        const char* pageClass;
    };
    for (const Row& row : {Row{1, Panel::backdrop, "BackdropPage"},
             Row{2, Panel::audio, "AudioPage"}, Row{3, Panel::speed, "SpeedPage"},
             Row{4, Panel::exportChoices, "ExportPage"}, Row{0, Panel::item, "ItemPanel"}}) {
        click(inspector.tabs()[row.tab]);
        EXPECT_EQ(session.panel(), row.panel);
        ASSERT_NE(inspector.page(), nullptr);
        EXPECT_STREQ(inspector.page()->metaObject()->className(), row.pageClass);
        EXPECT_EQ(inspector.width(), 339);
        EXPECT_EQ(inspector.tabs()[row.tab]->toolTip(), SidePanel::title(row.panel));
    }

    // A page taller than the window scrolls; selecting a segment elsewhere brings the
    // effects page with its editor.
    session.setPanel(Panel::exportChoices);
    QCoreApplication::processEvents();
    EXPECT_GT(inspector.scrollArea()->verticalScrollBar()->maximum(), 0);
    // The saving buttons stay whole in view below the scrolling part.
    auto* exporting = qobject_cast<ExportPage*>(inspector.page());
    ASSERT_NE(exporting, nullptr);
    for (QWidget* button : {static_cast<QWidget*>(exporting->saveButton()),
             static_cast<QWidget*>(exporting->copyButton())}) {
        EXPECT_FALSE(inspector.scrollArea()->isAncestorOf(button));
        EXPECT_TRUE(button->isVisible());
        const QRect shown(button->mapTo(&inspector, QPoint(0, 0)), button->size());
        EXPECT_TRUE(inspector.rect().contains(shown)) << shown.y() << " " << shown.height();
    }
    const Segment s = add(SegmentKind::title, 1, 3);
    doc->setSelectedID(s.id);
    auto* items = qobject_cast<ItemPanel*>(inspector.page());
    ASSERT_NE(items, nullptr);
    ASSERT_NE(items->editor(), nullptr);
    EXPECT_EQ(items->editor()->kind(), SegmentKind::title);
}

TEST_F(Pages, EffectsOverviewAddsSegmentsAndListsThem)
{
    ItemPanel panel(*doc);
    place(panel);
    EXPECT_EQ(panel.header()->badge(), std::nullopt);
    EXPECT_EQ(panel.listCard(), nullptr);
    ASSERT_EQ(panel.tiles().size(), 6u);
    EXPECT_EQ(panel.tiles()[0]->toolTip(),
        L("Thêm %@ tại vị trí đang xem", displayName(SegmentKind::zoom).toLower()));

    // Without clicks the automatic zoom tile is faded but still answers with a message.
    EXPECT_DOUBLE_EQ(panel.tileOpacity(5), 0.45);
    click(panel.tiles()[5]);
    EXPECT_TRUE(doc->segments().empty());
    EXPECT_FALSE(toast().isEmpty());

    doc->seek(4);
    click(panel.tiles()[0]);
    ASSERT_EQ(doc->segments().size(), 1u);
    ASSERT_NE(panel.editor(), nullptr);
    EXPECT_EQ(panel.header()->title(), displayName(SegmentKind::zoom));
    EXPECT_EQ(panel.header()->badge(), QStringLiteral("2.5s"));

    doc->setSelectedID(std::nullopt);
    EXPECT_EQ(panel.editor(), nullptr);
    EXPECT_EQ(panel.header()->badge(), QStringLiteral("1"));
    ASSERT_NE(panel.listCard(), nullptr);
    ASSERT_EQ(panel.rows().size(), 1u);
    QCoreApplication::processEvents();
    const Segment zoom = doc->segments().front();
    doc->seek(0);
    click(panel.rows()[0]);
    EXPECT_EQ(doc->selectedID(), zoom.id);
    EXPECT_DOUBLE_EQ(doc->current(), (zoom.start + zoom.end) / 2);
    EXPECT_EQ(panel.startText(), formatTimeTenths(zoom.start));
    EXPECT_EQ(panel.endText(), formatTimeTenths(zoom.end));

    click(panel.deleteButton());
    EXPECT_TRUE(doc->segments().empty());
    EXPECT_EQ(panel.editor(), nullptr);
    EXPECT_EQ(panel.listCard(), nullptr);
}

TEST_F(Pages, TimingBoxesFitTheirLabelAndTimeForEveryKind)
{
    ItemPanel panel(*doc);
    place(panel);
    double start = 0.2;
    for (SegmentKind kind : kAllSegmentKinds) {
        SCOPED_TRACE(displayName(kind).toStdString());
        select(kind, start, start + 1.25);
        start += 1.5;
        QCoreApplication::processEvents();
        for (const char* name : {"startTime", "endTime"}) {
            auto* box = panel.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(box, nullptr);
            ASSERT_FALSE(box->text().isEmpty());
            const QFontMetrics metrics(box->font());
            // The label is drawn smaller than the time: the time's font is the stricter test.
            for (const QString& text : {box->text(), box->accessibleName()})
                EXPECT_GE(box->width(), metrics.horizontalAdvance(text) + 20) << text.toStdString();
        }
        doc->setSelectedID(std::nullopt);
    }
}

TEST_F(Pages, AddTileOverAnotherKindOfTheSameLaneChangesNothing)
{
    ItemPanel panel(*doc);
    place(panel);
    add(SegmentKind::speed, 3, 6);
    doc->seek(4);
    click(panel.tiles()[2]); // cut shares the speed lane
    EXPECT_EQ(doc->segments().size(), 1u);
    EXPECT_FALSE(toast().isEmpty());
    EXPECT_EQ(panel.editor(), nullptr);

    // The same kind there: that segment is selected instead.
    click(panel.tiles()[1]);
    EXPECT_EQ(doc->segments().size(), 1u);
    ASSERT_NE(panel.editor(), nullptr);
    EXPECT_EQ(panel.editor()->kind(), SegmentKind::speed);
}

TEST_F(Pages, PreviewPlaysFromJustBeforeTheSegmentOrPauses)
{
    ItemPanel panel(*doc);
    place(panel);
    doc->setStart(2);
    const Segment s = select(SegmentKind::zoom, 2.3, 4);
    click(panel.previewButton());
    EXPECT_EQ(doc->selectedID(), std::nullopt);
    EXPECT_DOUBLE_EQ(doc->current(), 2); // the trim start, not 1.7
    EXPECT_TRUE(doc->playing());

    doc->setSelectedID(s.id);
    click(panel.previewButton());
    EXPECT_EQ(doc->selectedID(), std::nullopt);
    EXPECT_FALSE(doc->playing());
}

TEST_F(Pages, BackdropSwitchSwatchesAndFrame)
{
    BackdropPage panel(*doc);
    place(panel);
    ASSERT_FALSE(doc->backdrop().enabled);
    EXPECT_FALSE(panel.enabledSwitch()->isChecked());
    EXPECT_FALSE(panel.settingsGroup()->isEnabled());
    EXPECT_DOUBLE_EQ(PageBuilders::opacityOf(panel.settingsGroup()), 0.45);

    click(panel.enabledSwitch());
    EXPECT_TRUE(doc->backdrop().enabled);
    EXPECT_TRUE(panel.settingsGroup()->isEnabled());
    EXPECT_DOUBLE_EQ(PageBuilders::opacityOf(panel.settingsGroup()), 1);

    // A swatch picks its preset and keeps the backdrop on; only it gets the ring.
    const auto& presets = BackdropPreset::all();
    click(panel.swatches()[4]);
    EXPECT_EQ(doc->backdrop().preset, presets[4].id);
    EXPECT_TRUE(doc->backdrop().enabled);
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ(panel.swatchChosen(int(i)), i == 4) << i;

    const Backdrop before = doc->backdrop();
    panel.paddingSlider()->slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(doc->backdrop().padding, 0.2);
    EXPECT_EQ(panel.paddingSlider()->valueText(), "20%");
    panel.paddingSlider()->slider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(doc->backdrop().padding, 0.02);
    panel.radiusSlider()->slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(panel.radiusSlider()->valueText(), "80");
    panel.radiusSlider()->slider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(panel.radiusSlider()->valueText(), "0");
    click(panel.shadowSwitch());
    EXPECT_EQ(doc->backdrop().shadow, !before.shadow);
    EXPECT_EQ(doc->backdrop().aspect, before.aspect);

    // Off, the swatches take no clicks; on again, everything is as it was.
    click(panel.enabledSwitch());
    QTest::mouseClick(panel.swatches()[0], Qt::LeftButton);
    EXPECT_EQ(doc->backdrop().preset, presets[4].id);
    click(panel.enabledSwitch());
    EXPECT_EQ(doc->backdrop().shadow, !before.shadow);
    EXPECT_TRUE(panel.swatchChosen(4));

    // Changed elsewhere (undo): the page follows.
    Backdrop other = doc->backdrop();
    other.enabled = false;
    other.padding = 0.07;
    doc->setBackdrop(other);
    EXPECT_FALSE(panel.enabledSwitch()->isChecked());
    EXPECT_EQ(panel.paddingSlider()->valueText(), "7%");
}

TEST_F(Pages, SoundOfTheRecording)
{
    AudioPage panel(*doc, {});
    place(panel);
    doc->setVolume(0.555);
    ASSERT_NE(panel.soundSwitch(), nullptr);
    EXPECT_TRUE(panel.soundSwitch()->isChecked());
    EXPECT_EQ(panel.volumeSlider()->valueText(), "55%");

    click(panel.soundSwitch());
    EXPECT_TRUE(doc->muted());
    EXPECT_FALSE(panel.volumeSlider()->isEnabled());
    EXPECT_EQ(panel.volumeSlider()->valueText(), L("Tắt"));
    EXPECT_DOUBLE_EQ(panel.volumeSlider()->value(), 0.555);
    EXPECT_NEAR(panel.soundWave()->color().alphaF(), 0.25, 0.01);

    doc->setHasAudio(false);
    EXPECT_EQ(panel.soundSwitch(), nullptr);
    EXPECT_EQ(panel.volumeSlider(), nullptr);
    EXPECT_NE(panel.dropZone(), nullptr);
}

// While the movie opens nothing is known of its sound: the page says it has none only
// once the movie has said so.
TEST_F(Pages, SoundIsToldMissingOnlyOnceTheMovieHasOpened)
{
    VideoDoc opening("/videos/opening.mp4", std::make_unique<FakeMediaPlayer>(), queue);
    AudioPage panel(opening, {});
    place(panel);
    const auto saysNoSound = [&panel] {
        for (const HintText* hint : panel.findChildren<HintText*>())
            if (hint->text() == L("Bản quay này không có tiếng."))
                return true;
        return false;
    };
    EXPECT_FALSE(saysNoSound());
    opening.setDuration(4);
    opening.setHasAudio(false);
    opening.startHistory();
    EXPECT_TRUE(saysNoSound());
    EXPECT_EQ(panel.soundSwitch(), nullptr);
}

TEST_F(Pages, MusicIsDroppedOnlyAsSoundAndThenShaped)
{
    int picks = 0;
    AudioPage panel(*doc, [&picks] { ++picks; });
    place(panel);
    ASSERT_NE(panel.dropZone(), nullptr);
    click(panel.dropZone());
    EXPECT_EQ(picks, 1);

    EXPECT_FALSE(drop(panel.dropZone(), {QUrl::fromLocalFile("/tmp/shot.png")}));
    EXPECT_FALSE(doc->musicPath());
    EXPECT_FALSE(panel.dropZone()->dropping());

    EXPECT_TRUE(drop(panel.dropZone(),
        {QUrl::fromLocalFile("/tmp/notes.txt"), QUrl::fromLocalFile("/tmp/Intro theme.mp3")}));
    EXPECT_EQ(doc->musicPath(), QStringLiteral("/tmp/Intro theme.mp3"));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.dropZone(), nullptr);
    EXPECT_EQ(panel.musicName(), "Intro theme");

    panel.fadeInSlider()->slider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(doc->fadeIn(), 0);
    EXPECT_EQ(panel.fadeInSlider()->valueText(), "0.0s");
    panel.fadeOutSlider()->slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(doc->fadeOut(), 5);
    EXPECT_DOUBLE_EQ(doc->fadeIn(), 0);
    panel.musicVolumeSlider()->slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(doc->musicVolume(), 1);
    EXPECT_EQ(panel.musicVolumeSlider()->valueText(), "100%");
    click(panel.changeButton());
    EXPECT_EQ(picks, 2);

    click(panel.removeButton());
    EXPECT_FALSE(doc->musicPath());
    EXPECT_NE(panel.dropZone(), nullptr);
}

TEST_F(Pages, SpeedOfTheWholeVideo)
{
    doc->setDuration(60);
    doc->assignEnd(60);
    SpeedPage panel(*doc);
    place(panel);
    EXPECT_EQ(panel.rates()->options()[4].second, QStringLiteral("1.25×"));
    EXPECT_EQ(panel.rates()->options()[7].second, QStringLiteral("4×"));
    EXPECT_EQ(panel.header()->badge(), QStringLiteral("1×"));

    pick(panel.rates(), 6);
    EXPECT_DOUBLE_EQ(doc->globalRate(), 2);
    EXPECT_EQ(panel.header()->badge(), QStringLiteral("2×"));
    EXPECT_EQ(panel.originalRow()->value(), "1:00.0");
    EXPECT_EQ(panel.editedRow()->value(), "0:30.0");

    doc->seek(20);
    click(panel.addButton());
    ASSERT_EQ(doc->segments().size(), 1u);
    EXPECT_EQ(doc->segments().front().kind, SegmentKind::speed);
    EXPECT_DOUBLE_EQ(doc->segments().front().start, 20);
}

TEST_F(Pages, ExportChoicesDetailsAndSaving)
{
    std::vector<QString> calls;
    SidePanelActions actions;
    actions.save = [&] { calls.push_back("save"); };
    actions.saveAs = [&] { calls.push_back("saveAs"); };
    actions.copyFile = [&] { calls.push_back("copy"); };
    ExportPage panel(*doc, actions);
    place(panel);
    EXPECT_TRUE(panel.resolutionRow()->isHidden());
    EXPECT_EQ(panel.originalRow()->value(), panel.editedRow()->value());
    EXPECT_EQ(panel.effectsRow()->value(), "0");
    EXPECT_TRUE(panel.qualityHint()->isHidden());

    doc->setPixelSize(QSize(1920, 1080));
    EXPECT_FALSE(panel.resolutionRow()->isHidden());
    EXPECT_EQ(panel.resolutionRow()->value(), QStringLiteral("1920×1080"));

    pick(panel.qualities(), 2);
    EXPECT_EQ(doc->quality(), ExportQuality::small);
    EXPECT_FALSE(panel.qualityHint()->isHidden());
    const QString smallHint = panel.qualityHint()->text();

    // GIF dims and freezes the size and quality and has no hint; MP4 brings them back.
    pick(panel.formats(), 2);
    EXPECT_EQ(doc->format(), ExportFormat::gif);
    EXPECT_TRUE(panel.qualityHint()->isHidden());
    EXPECT_FALSE(panel.qualities()->isEnabled());
    EXPECT_DOUBLE_EQ(PageBuilders::opacityOf(panel.sizes()), 0.4);
    pick(panel.formats(), 0);
    EXPECT_TRUE(panel.qualities()->isEnabled());
    EXPECT_EQ(panel.qualityHint()->text(), smallHint);

    // The choices are what the export then writes.
    pick(panel.formats(), 1);
    pick(panel.sizes(), 2);
    const MovieExportSpec spec = VideoExport::movieSpec(*doc, doc->format());
    EXPECT_TRUE(spec.quickTime);
    EXPECT_EQ(spec.box, QSize(1280, 720));

    add(SegmentKind::cut, 2, 4);
    EXPECT_EQ(panel.effectsRow()->value(), "1");
    EXPECT_EQ(panel.editedRow()->value(), "0:08.0");

    for (TextButton* button : {panel.saveButton(), panel.saveAsButton(), panel.copyButton()})
        click(button);
    EXPECT_EQ(calls, (std::vector<QString>{"save", "saveAs", "copy"}));
}
