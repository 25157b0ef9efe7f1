// Run once per interface language: the texts the program paints itself (the capture bar's
// tiles, the capture tab's cards and chips, the meeting's channel switches, the clip
// cards' and note rows' times and counts) are drawn whole, inside their widgets, and a
// Japanese one breaks its lines between words; each is tried in the language that
// writes it widest too.
#include "PaintedTexts.h"
#include "TextFitChecks.h"
#include "capture/BarTile.h"
#include "capture/CaptureBar.h"
#include "capture/CaptureBarPanel.h"
#include "capture/CaptureButton.h"
#include "capture/CaptureCoordinator.h"
#include "capture/CaptureTab.h"
#include "capture/CaptureViewsFixture.h"
#include "capture/DisplayScreenshots.h"
#include "clipboard/OCR.h"
#include "clipboard/Pasteboard.h"
#include "core/DisplayTexts.h"
#include "core/Notifier.h"
#include "core/TextLookup.h"
#include "meeting/ui/LiveControls.h"
#include "notch/ClipCard.h"
#include "notch/ClipboardTab.h"
#include "notch/NotchFixture.h"
#include "notch/NoteRow.h"
#include "notch/NotesTab.h"
#include "support/fake/FakeWorkspace.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace
{

class PaintedFit : public CaptureViewsFixture
{
protected:
    FakeWorkspace workspace;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    Notifier notifier;
};

// `item` with its title in the language that writes it widest in `font`.
CaptureItem withWidestTitle(CaptureItem item, const QFont& font)
{
    item.title = widestTranslation(keyOf(item.title), font);
    return item;
}

} // namespace

TEST_F(PaintedFit, CaptureBarTilesShowTheirTitlesWholeOnTwoLinesAtMost)
{
    CaptureBar bar({actions(), shortcuts, recording, queue});
    bar.show();
    CaptureBarPanel* panel = bar.current();
    ASSERT_TRUE(panel);
    QCoreApplication::processEvents();
    const QList<BarTile*> tiles = panel->tiles();
    ASSERT_EQ(tiles.size(), 10);
    QStringList titles;
    for (BarTile* tile : tiles)
        titles << tile->item().title;
    EXPECT_EQ(expectPaintedWhole(*panel, titles), 10);
    EXPECT_GE(expectPaintedLinesInsideTheirWidgets(*panel), 10);
    keepShot(*panel, "capture-bar", Qt::black);
    expectCapitalsOfTheLanguage(*panel, 2);

    // Each title as the language that writes it widest does.
    const QFont titleFont = Theme::font(10.5, QFont::DemiBold);
    int tried = 0;
    for (BarTile* shown : tiles) {
        BarTile tile(withWidestTitle(shown->item(), titleFont));
        tile.show();
        EXPECT_EQ(expectPaintedWhole(tile, {tile.item().title}), 1);
        tried += expectPaintedLinesInsideTheirWidgets(tile) > 0;
    }
    EXPECT_EQ(tried, 10);
}

TEST_F(PaintedFit, CaptureTabCardsShowTheirTitlesWholeWhereTheRowIsNarrow)
{
    CaptureCoordinator coordinator(CaptureCoordinator::Services{pasteboard, notifier,
        [](const QString&, CaptureCoordinator::Recognized) {},
        [](const QImage&, QuickAction, double) {}, grabScreen,
        [] { return OCR::temporaryImageFile(); }, [](const QString&) {}});
    CaptureTab tab(CaptureTab::Services{[] {}, coordinator, shortcuts, recording, queue, workspace,
        pasteboard, actions(), [] {}, [](const QString&) {}, [this] { return dir.path(); }});
    tab.resize(676, 290);
    tab.show();
    QCoreApplication::processEvents();
    QStringList titles;
    for (CaptureButton* button : tab.buttons())
        titles << button->item().title << button->item().subtitle;
    for (QuickChip* chip : tab.findChildren<QuickChip*>())
        titles << chip->item().title;
    // Each card's title and its description under it.
    EXPECT_EQ(expectPaintedWhole(tab, titles), 14);
    expectCapitalsOfTheLanguage(tab, 2);
    EXPECT_GE(expectPaintedLinesInsideTheirWidgets(tab), 9);

    // At the narrowest a card gets, each title as the language that writes it widest does.
    const QFont titleFont = Theme::font(11.5, QFont::DemiBold);
    int tried = 0;
    for (CaptureButton* shown : tab.buttons()) {
        CaptureButton card(withWidestTitle(shown->item(), titleFont));
        card.resize(CaptureButton::kMinWidth, CaptureButton::kHeight);
        card.show();
        tried += expectPaintedWhole(card, {card.item().title});
        expectPaintedLinesInsideTheirWidgets(card);
        // The key combination is whole and keeps clear of the symbol ("Alt+Umschalt+4").
        if (card.item().key.isEmpty())
            continue;
        const QList<PaintedLine> lines = paintedLines(card);
        const auto key = std::find_if(lines.begin(), lines.end(),
            [&](const PaintedLine& line) { return line.text == card.item().key; });
        ASSERT_NE(key, lines.end()) << card.item().key.toStdString();
        EXPECT_GE(key->rect.left(), card.symbolRect().right() + 2) << key->text.toStdString();
    }
    EXPECT_EQ(tried, 5);
}

TEST(TextFitPainted, MeetingChannelSwitchesShowTheirNamesInsideThemselves)
{
    int tried = 0;
    for (const MeetingChannel channel : {MeetingChannel::me, MeetingChannel::them}) {
        ChannelButton button(channel);
        button.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(expectPaintedWhole(button, {button.text()}), 1);
        tried += expectPaintedLinesInsideTheirWidgets(button);
    }
    EXPECT_EQ(tried, 2);
}

TEST(TextFitPainted, ClipCardsAndNoteRowsShowTheirTimesAndCountsWhole)
{
    NotchFixture f;
    const QDateTime now = QDateTime::currentDateTime();
    ClipItem text = NotchFixture::clip(ClipKind::text, QStringLiteral("Milk, eggs"));
    text.date = now.addSecs(-32 * 60);
    ClipItem files = NotchFixture::clip(ClipKind::file, QStringLiteral("/home/user/a.pdf"));
    files.filePaths = QStringList{QStringLiteral("/home/user/a.pdf"),
        QStringLiteral("/home/user/b.pdf"), QStringLiteral("/home/user/c.pdf")};
    files.date = now.addSecs(-3 * 3600);
    ClipItem link = NotchFixture::clip(ClipKind::link, QStringLiteral("https://example.org"));
    link.date = now.addSecs(-5);
    for (const ClipItem& item : {link, files, text})
        f.clips.add(item);
    std::unique_ptr<NotchModel> model{f.newModel()};
    ClipboardTab tab(*model, f.menuServices());
    Theme::applyDarkLook(&tab);
    tab.resize(676, 240);
    tab.show();
    QCoreApplication::processEvents();
    QStringList shown;
    const QList<ClipItem> items = f.clips.items();
    for (int i = 0; i < items.size(); ++i) {
        const ClipCard::Content c = ClipCard::content(items[i], i, QString());
        for (const QString& part : {c.time, c.size, c.countLine})
            shown << part;
    }
    EXPECT_GE(expectPaintedWhole(tab, shown), 7);
    keepShot(tab, "clip-cards", Qt::black);

    Note note = Note::make(QStringLiteral("Milk"));
    note.updated = now.addSecs(-32 * 60);
    f.notes.setNotes({note});
    NotesTab notes(*model, f.notes, f.pasteboard);
    Theme::applyDarkLook(&notes);
    notes.resize(676, 240);
    notes.show();
    QCoreApplication::processEvents();
    QStringList times;
    for (NoteRow* row : notes.rows())
        times << row->secondLine();
    ASSERT_EQ(times, QStringList{relativeTimeText(note.updated)});
    EXPECT_EQ(expectPaintedWhole(notes, times), 1);
    EXPECT_GE(expectPaintedLinesInsideTheirWidgets(notes), 1);
}
