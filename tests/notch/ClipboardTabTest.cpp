#include "notch/ClipboardTab.h"

#include "core/KeyGlyphs.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "notch/ClipStrip.h"
#include "notch/EmptyState.h"
#include "notch/FilterChips.h"
#include "notch/NotchFixture.h"
#include "notch/VerticalToHorizontalScroll.h"
#include "support/TestSupport.h"
#include "ui/SymbolButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Counts the events of one type a widget receives.
class EventCounter : public QObject
{
public:
    EventCounter(QObject* watched, QEvent::Type type, int& count)
        : type_(type)
        , count_(count)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count_ += event->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
    int& count_;
};

class ClipboardTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.settings.setShowCopyToast(false);
        QObject::connect(model.get(), &NotchModel::pasteRequested,
            [this](const ClipItem& clip) { pasted.append(clip.id); });
        QObject::connect(model.get(), &NotchModel::copyOnlyRequested,
            [this](const ClipItem& clip) { copied.append(clip.id); });
    }
    // The tab as the open panel holds it.
    ClipboardTab& tab()
    {
        if (!tab_) {
            tab_ = std::make_unique<ClipboardTab>(*model, f.menuServices());
            tab_->resize(676, 268);
            tab_->show();
        }
        return *tab_;
    }
    // Adds clips "c0" … in order, so the last added is first in the list.
    QList<ClipItem> addTexts(int count, const QString& prefix = "c")
    {
        QList<ClipItem> added;
        for (int i = 0; i < count; ++i) {
            added.append(NotchFixture::clip(ClipKind::text, prefix + QString::number(i)));
            f.clips.add(added.last());
        }
        return added;
    }
    QString selectedText() const
    {
        const auto id = model->selectedID();
        if (!id)
            return "(none)";
        for (const ClipItem& clip : f.clips.items()) {
            if (clip.id == *id)
                return *clip.text;
        }
        return "(gone)";
    }
    void moveMouse(QWidget* w, QPoint at)
    {
        QMouseEvent move(
            QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    std::unique_ptr<ClipboardTab> tab_;
    QList<QUuid> pasted;
    QList<QUuid> copied;
};

} // namespace

TEST_F(ClipboardTabTest, ChipsRewriteTheQuery)
{
    const QList<ClipKind> kinds = ClipboardTab::chipKinds();
    struct Case {
        QString query;
        ClipKind chip;
        QString result;
    };
    const Case cases[] = {
        {"", ClipKind::link, "@link "},
        {"abc", ClipKind::image, "@image abc "},
        // A lit chip switches its word off, leaving the rest without a final space.
        {"@link abc", ClipKind::link, "abc"},
        {"@link abc", ClipKind::image, "@image abc "},
        // Inside a longer word the chip word is found and taken out all the same.
        {"@filename x", ClipKind::file, "name x"},
        // Other words, "@" words included, stay where they are.
        {"foo @safari @text bar", ClipKind::color, "@color foo @safari  bar "},
        // Case counts: a capitalised word is not the chip's and stays.
        {"@LINK abc", ClipKind::link, "@link @LINK abc "},
        {"  \tpadded\t ", ClipKind::text, "@text padded "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterChips::toggled(c.query, c.chip, kinds), c.result)
            << c.query.toStdString() << " + " << ClipKinds::rawValue(c.chip).toStdString();
    }
    EXPECT_TRUE(FilterChips::isActive("x@filex", ClipKind::file));
    EXPECT_FALSE(FilterChips::isActive("@LINK", ClipKind::link));

    // Clicked with the mouse, the chip writes the model's query and the field follows.
    FilterChips* chips = tab().chips();
    QTest::mouseClick(chips, Qt::LeftButton, {}, chips->chipRect(1).center());
    EXPECT_EQ(model->query(), "@link ");
    EXPECT_EQ(tab().searchField()->text(), "@link ");
    EXPECT_TRUE(tab().clearButton()->isVisibleTo(&tab()));
    QTest::mouseClick(tab().clearButton(), Qt::LeftButton);
    EXPECT_EQ(model->query(), "");
    EXPECT_FALSE(tab().clearButton()->isVisibleTo(&tab()));
}

TEST_F(ClipboardTabTest, EmptyStates)
{
    struct Case {
        NotchTab tab;
        bool searching;
        QString symbol;
        QString text;
    };
    const Case cases[] = {
        {NotchTab::clipboard, false, "doc.on.clipboard",
            L("Copy bất kỳ thứ gì, nó sẽ xuất hiện ở đây")},
        {NotchTab::pinned, false, "pin", L("Chưa ghim mục nào — chuột phải một mục để ghim")},
        {NotchTab::clipboard, true, "magnifyingglass", L("Không tìm thấy mục nào")},
        // A search that finds nothing says so, on the pinned tab too.
        {NotchTab::pinned, true, "magnifyingglass", L("Không tìm thấy mục nào")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            EmptyState::forClips(c.tab, c.searching), (EmptyState::Content{c.symbol, c.text}));
    }

    EXPECT_FALSE(tab().showsStrip());
    EXPECT_EQ(tab().emptyState()->content().text, L("Copy bất kỳ thứ gì, nó sẽ xuất hiện ở đây"));
    addTexts(2);
    EXPECT_TRUE(tab().showsStrip());
    model->setTab(NotchTab::pinned);
    EXPECT_FALSE(tab().showsStrip());
    EXPECT_EQ(
        tab().emptyState()->content().text, L("Chưa ghim mục nào — chuột phải một mục để ghim"));
    model->setTab(NotchTab::clipboard);
    model->setQuery("nothing like it");
    EXPECT_FALSE(tab().showsStrip());
    EXPECT_EQ(tab().emptyState()->content().text, L("Không tìm thấy mục nào"));
    EXPECT_EQ(model->selectedID(), std::nullopt);
}

TEST_F(ClipboardTabTest, TheSelectionStaysOnAShownClip)
{
    const QList<ClipItem> clips = addTexts(5); // shown: c4 c3 c2 c1 c0
    tab();
    // Appearing without a selection selects the first clip.
    EXPECT_EQ(selectedText(), "c4");

    // A search selects its first match; clearing it, the first clip again.
    model->setQuery("c1");
    EXPECT_EQ(selectedText(), "c1");
    model->setQuery("");
    EXPECT_EQ(selectedText(), "c4");

    // The selected clip deleted: the one now at its place.
    model->setSelectedID(clips[2].id);
    f.clips.remove(clips[2]);
    EXPECT_EQ(selectedText(), "c1");
    // The last one deleted: the new last.
    model->setSelectedID(clips[0].id);
    f.clips.remove(clips[0]);
    EXPECT_EQ(selectedText(), "c1");

    // On the pinned tab, unpinning the selected clip moves to the next pinned one.
    f.clips.togglePin(clips[4].id);
    f.clips.togglePin(clips[1].id);
    model->setTab(NotchTab::pinned);
    EXPECT_EQ(selectedText(), "c1");
    model->setSelectedID(clips[4].id);
    f.clips.togglePin(clips[4].id);
    EXPECT_EQ(selectedText(), "c1");
    // Everything unpinned goes; the selection stays on the pinned clip.
    model->setTab(NotchTab::clipboard);
    model->setSelectedID(clips[3].id);
    f.clips.clearUnpinned();
    EXPECT_EQ(selectedText(), "c1");
    // The last clip gone: nothing is selected.
    f.clips.remove(clips[1]);
    EXPECT_EQ(selectedText(), "(none)");

    // A selection that another part set and that is not shown is left alone.
    const ClipItem hidden = NotchFixture::clip(ClipKind::text, "hidden");
    f.clips.add(hidden);
    model->setQuery("zzz");
    model->setSelectedID(hidden.id);
    f.clips.add(NotchFixture::clip(ClipKind::text, "other"));
    EXPECT_EQ(selectedText(), "hidden");
}

TEST_F(ClipboardTabTest, ACopyWhileTheNotchIsOpenTakesTheSelection)
{
    const QList<ClipItem> clips = addTexts(3); // shown: c2 c1 c0
    model->setState(NotchState::expanded);
    tab();
    ASSERT_EQ(selectedText(), "c2");

    // A new copy, and a clip copied again (merged to the front), each take it.
    f.clips.add(NotchFixture::clip(ClipKind::text, "new"));
    EXPECT_EQ(selectedText(), "new");
    f.clips.add(NotchFixture::clip(ClipKind::text, "c0"));
    EXPECT_EQ(selectedText(), "c0");

    // A copy the search does not show leaves the selection where it is.
    model->setQuery("c");
    model->setSelectedID(clips[1].id);
    f.clips.add(NotchFixture::clip(ClipKind::text, "zzz"));
    EXPECT_EQ(selectedText(), "c1");

    // Collapsed, the selection is not the user's next choice to make.
    model->setQuery("");
    model->setState(NotchState::collapsed);
    model->setSelectedID(clips[1].id);
    f.clips.add(NotchFixture::clip(ClipKind::text, "later"));
    EXPECT_EQ(selectedText(), "c1");
}

TEST_F(ClipboardTabTest, KeysTypedWithinAFrameAreSearchedTogetherAndNoneIsLost)
{
    addTexts(3, "a");
    addTexts(3, "b"); // shown: b2 b1 b0 a2 a1 a0
    tab();
    QLineEdit* field = tab().searchField();
    QTest::keyClicks(field, "a1");
    // The model has every key at once; the first was searched at once, the rest wait
    // for the end of the frame.
    EXPECT_EQ(model->query(), "a1");
    EXPECT_EQ(tab().strip()->items().size(), 3);
    EXPECT_EQ(selectedText(), "a2");
    ASSERT_TRUE(QTest::qWaitFor([this] { return tab().strip()->items().size() == 1; }, 10000));
    EXPECT_EQ(selectedText(), "a1");

    // A query set in any other way is searched at once.
    model->setQuery("b");
    EXPECT_EQ(tab().strip()->items().size(), 3);
    EXPECT_EQ(selectedText(), "b2");
}

TEST_F(ClipboardTabTest, ALongHistoryIsSearchedOnAWorkerAndTheNewestSearchWins)
{
    QList<ClipItem> items;
    for (int i = 0; i < ClipboardTab::kBackgroundClips + 100; ++i)
        items.append(NotchFixture::clip(ClipKind::text, QString("n%1").arg(i)));
    items[10].text = "apple pie";
    items[1500].text = "Äpfel und apricot";
    items[2050].text = "apple tart";
    items[2050].pinned = true;
    items[2060] = NotchFixture::clip(ClipKind::link, "https://apple.example");
    f.settings.setHistoryLimit(int(items.size()) + 10);
    f.clips.setItems(items);
    const auto stripTexts = [this] {
        QStringList texts;
        for (const ClipItem& clip : tab().strip()->items())
            texts.append(*clip.text);
        return texts;
    };
    tab();
    QSignalSpy shown(&tab(), &ClipboardTab::rowsShown);

    // Keys typed while a search runs: the main thread is not held, the strip keeps the
    // last clips until the rows arrive, and only the newest search's rows are shown.
    model->setQuery("a");
    model->setQuery("ap");
    model->setQuery("apple");
    EXPECT_EQ(tab().strip()->items().size(), ClipStrip::kMaxCards);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(stripTexts(), QStringList({"apple pie", "apple tart", "https://apple.example"}));
    EXPECT_EQ(selectedText(), "apple pie");

    // A copy arriving while a search runs: searched again in the new history.
    shown.clear();
    model->setQuery("apfel");
    f.clips.add(NotchFixture::clip(ClipKind::text, "Apfelstrudel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stripTexts().size() == 2; }, 10000));
    EXPECT_EQ(stripTexts(), QStringList({"Apfelstrudel", "Äpfel und apricot"}));
    EXPECT_EQ(selectedText(), "Apfelstrudel");

    // The rows are those the model's own filter finds, tags and tabs included.
    for (const char* query : {"@link apple", "@pin", "n1", "AP @text", "zzz"}) {
        shown.clear();
        model->setQuery(query);
        ASSERT_TRUE(shown.wait(10000)) << query;
        QList<ClipItem> expected = model->filteredItems(f.clips.items());
        expected = expected.first(qMin<qsizetype>(expected.size(), ClipStrip::kMaxCards));
        EXPECT_EQ(tab().strip()->items(), expected) << query;
        EXPECT_EQ(tab().showsStrip(), !expected.isEmpty()) << query;
    }
}

TEST_F(ClipboardTabTest, TheStripShowsTwoHundredCardsAtMost)
{
    const QList<ClipItem> clips = addTexts(250);
    ClipStrip* strip = tab().strip();
    EXPECT_EQ(strip->items().size(), ClipStrip::kMaxCards);
    EXPECT_EQ(tab().shownItems().size(), 250);
    // Moving the selection past the 200th card leaves the strip where it is.
    strip->horizontalScrollBar()->setValue(300);
    model->setSelectedID(clips[10].id); // the 240th in the list
    EXPECT_FALSE(strip->scrolling());
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 300);
    EXPECT_EQ(strip->rowOf(clips[10].id), -1);
}

TEST_F(ClipboardTabTest, HoveringSelectsWithoutScrollingAndKeysScrollToTheMiddle)
{
    const QList<ClipItem> clips = addTexts(20);
    ClipStrip* strip = tab().strip();
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // The pointer resting on the third card selects it; the strip does not move.
    const QRect third = strip->cardRect(2);
    moveMouse(strip->viewport(), third.center());
    EXPECT_EQ(strip->hoveredID(), clips[17].id);
    EXPECT_EQ(model->selectedID(), clips[17].id);
    EXPECT_FALSE(model->selectionFromHover());
    EXPECT_FALSE(strip->scrolling());
    EXPECT_EQ(bar->value(), 0);
    // Hovering the card that is already selected changes nothing.
    moveMouse(strip->viewport(), third.center() + QPoint(5, 0));
    EXPECT_FALSE(model->selectionFromHover());
    // The hover look comes in over its 0.12 s.
    EXPECT_TRUE(waitUntil([&] { return strip->hoverProgress(clips[17].id) == 1; }, 1000));

    // Selected by key, the twelfth card comes to the middle of the strip.
    model->setSelectedID(clips[8].id);
    ASSERT_TRUE(waitUntil([&] { return bar->value() > 0; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !strip->scrolling(); }, 10000));
    const QRect card = strip->cardRect(11);
    EXPECT_LE(qAbs(card.center().x() - strip->viewport()->width() / 2), 1);
}

TEST_F(ClipboardTabTest, OpensAtTheNewestClipAndKeepsAnEarlierSelection)
{
    const QList<ClipItem> clips = addTexts(20);
    ClipStrip* strip = tab().strip();
    QScrollBar* bar = strip->horizontalScrollBar();
    // The fifteenth card, selected by key, came to the middle; then the panel closed.
    model->setSelectedID(clips[5].id);
    ASSERT_TRUE(waitUntil([&] { return bar->value() > 0 && !strip->scrolling(); }, 10000));
    tab().hide();

    tab().show();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(strip->scrolling());
    // The newest card is whole, not cut at the left edge.
    EXPECT_GE(strip->cardRect(0).left(), 0);
    EXPECT_EQ(model->selectedID(), clips[5].id);
}

TEST_F(ClipboardTabTest, ClicksPasteCopyOrRunACardsButton)
{
    const QList<ClipItem> clips = addTexts(3); // shown: c2 c1 c0
    ClipStrip* strip = tab().strip();
    QWidget* viewport = strip->viewport();
    const QRect first = strip->cardRect(0);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, first.center());
    EXPECT_EQ(pasted, QList<QUuid>{clips[2].id});
    // Ctrl copies only; Shift, Alt and the like do not matter.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, strip->cardRect(1).center());
    QTest::mouseClick(
        viewport, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, strip->cardRect(2).center());
    EXPECT_EQ(copied, QList<QUuid>{clips[1].id});
    EXPECT_EQ(pasted, (QList<QUuid>{clips[2].id, clips[0].id}));

    // The card's own buttons run only themselves.
    moveMouse(viewport, first.center());
    const QRectF card(first);
    QTest::mouseClick(
        viewport, Qt::LeftButton, {}, ClipCard::actionRect(1, 3, card).center().toPoint());
    EXPECT_TRUE(f.clips.items().at(0).pinned);
    QTest::mouseClick(
        viewport, Qt::LeftButton, {}, ClipCard::actionRect(0, 3, card).center().toPoint());
    EXPECT_EQ(model->tab(), NotchTab::translate);
    EXPECT_EQ(model->translateVM()->text(), "c2");
    model->setTab(NotchTab::clipboard);
    QTest::mouseClick(
        viewport, Qt::LeftButton, {}, ClipCard::actionRect(2, 3, card).center().toPoint());
    EXPECT_EQ(f.clips.items().size(), 2);
    EXPECT_EQ(pasted.size(), 2);
}

TEST_F(ClipboardTabTest, AnImageCardIsDecodedOffTheGuiThreadAndDrawnOnceReady)
{
    // A clip whose picture is not written yet, as the store may still be writing it.
    ClipItem image = NotchFixture::clip(ClipKind::image, "");
    image.imageFile = "red.png";
    f.clips.add(image);
    finishBackgroundJobs();
    ClipStrip* strip = tab().strip();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab()));
    finishBackgroundJobs();
    QCoreApplication::processEvents();

    // Once written, the next paint shows the placeholder and has a worker decode it.
    QImage red(400, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(f.clips.imagesDirectory() + "/red.png", "PNG"));
    int paints = 0;
    EventCounter counter(strip->viewport(), QEvent::Paint, paints);
    const QPoint inPicture = strip->cardRect(0).topLeft() + QPoint(84, 60);
    EXPECT_NE(QColor(strip->viewport()->grab().toImage().pixel(inPicture)), QColor(Qt::red));
    const int paintsBefore = paints;
    finishBackgroundJobs();
    // The decoded preview draws the strip again, with the picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > paintsBefore; }, 5000));
    EXPECT_EQ(QColor(strip->viewport()->grab().toImage().pixel(inPicture)), QColor(Qt::red));
}

TEST_F(ClipboardTabTest, AVerticalWheelScrollsTheStripSideways)
{
    addTexts(20);
    ClipStrip* strip = tab().strip();
    QScrollBar* bar = strip->horizontalScrollBar();
    const auto wheel = [&](QWidget* w, QPoint angle, QPoint pixels = {}) {
        const QPointF at(w->rect().center());
        QWheelEvent e(at, w->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    // Turning the wheel towards the user moves on to later cards, and back again.
    wheel(strip->viewport(), {0, -120});
    const int moved = bar->value();
    EXPECT_GT(moved, 0);
    // A touchpad's slight sideways drift does not stop the conversion.
    wheel(strip->viewport(), {8, -120});
    EXPECT_GT(bar->value(), moved);
    wheel(strip->viewport(), {0, 120});
    wheel(strip->viewport(), {0, 120});
    EXPECT_EQ(bar->value(), 0);

    // Mostly sideways or diagonal turns pass unchanged; the search row is untouched.
    struct Case {
        QPoint angle;
        QPoint pixels;
        bool converts;
    };
    const Case cases[] = {
        {{0, -120}, {}, true},
        {{-120, 10}, {}, false},
        {{60, 60}, {}, false},
        {{0, 0}, {0, -30}, true},
        {{0, 0}, {-30, 5}, false},
    };
    for (const Case& c : cases) {
        QWheelEvent e(QPointF(), QPointF(), c.pixels, c.angle, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        const auto converted = VerticalToHorizontalScroll::converted(e);
        EXPECT_EQ(bool(converted), c.converts) << c.angle.x() << ',' << c.angle.y();
        if (converted) {
            EXPECT_EQ(converted->angleDelta(), QPoint(c.angle.y(), 0));
            EXPECT_EQ(converted->pixelDelta(), QPoint(c.pixels.y(), 0));
        }
    }
    wheel(tab().searchField(), {0, -120});
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ClipboardTabTest, TheFooterNamesTheKeysTheUserSet)
{
    const QString before = tab().footerText();
    EXPECT_EQ(before, displayText(L("⇧⌘V mở/đóng · Bôi đen + ⇧ để dịch")));
    EXPECT_FALSE(before.contains(u'⌘'));
    Shortcuts::shared().switchOff(ShortcutAction::clipboard);
    EXPECT_NE(tab().footerText(), before);
    EXPECT_TRUE(tab().footerText().contains(u'—'));
    Shortcuts::shared().resetAll();
    EXPECT_EQ(tab().footerText(), before);
}

TEST_F(ClipboardTabTest, FocusSearchPutsTheCaretInTheField)
{
    QWidget* window = tab().window();
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }, 2000));
    tab().searchField()->clearFocus();
    ASSERT_FALSE(tab().searchField()->hasFocus());
    model->setFocusSearch(model->focusSearch() + 1);
    EXPECT_TRUE(tab().searchField()->hasFocus());
}

TEST_F(ClipboardTabTest, ACopyArrivingUnderARestingPointerHandsTheHoverToTheCardNowThere)
{
    const QList<ClipItem> clips = addTexts(4, "match"); // shown: match3 … match0
    addTexts(2, "other");
    tab();
    model->setQuery("match");
    ClipStrip* strip = tab().strip();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->items().size() == 4; }, 10000));
    const QPoint at = strip->cardRect(1).center();
    moveMouse(strip->viewport(), at);
    ASSERT_EQ(strip->hoveredID(), clips[2].id);

    // A new match comes first and every card moves on by one: the pointer, which has not
    // moved, is now over match3, and its buttons are the ones a click would run.
    f.clips.add(NotchFixture::clip(ClipKind::text, "match new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->items().size() == 5; }, 10000));
    EXPECT_EQ(strip->hoveredID(), clips[3].id);

    // Once the pointer has left, a new copy hovers nothing.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip->viewport(), &leave);
    f.clips.add(NotchFixture::clip(ClipKind::text, "match newer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->items().size() == 6; }, 10000));
    EXPECT_EQ(strip->hoveredID(), std::nullopt);
}

// The wheel moves the cards under a pointer at rest: the card now under it is the hovered
// one, whose buttons a click runs, without the mouse having to move.
TEST_F(ClipboardTabTest, AfterAWheelScrollTheHoverIsTheCardUnderTheRestingPointer)
{
    addTexts(20);
    ClipStrip* strip = tab().strip();
    const QPoint at = strip->cardRect(1).center();
    moveMouse(strip->viewport(), at);
    const auto hovered = strip->hoveredID();
    ASSERT_TRUE(hovered);
    const QPointF where(at);
    QWheelEvent wheel(where, strip->viewport()->mapToGlobal(where), {}, {0, -360}, Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &wheel);
    ASSERT_GT(strip->horizontalScrollBar()->value(), 0);
    int under = -1;
    for (int row = 0; row < strip->items().size() && under < 0; ++row) {
        if (strip->cardRect(row).contains(at))
            under = row;
    }
    ASSERT_GE(under, 0);
    EXPECT_NE(strip->items().at(under).id, *hovered);
    EXPECT_EQ(strip->hoveredID(), strip->items().at(under).id)
        << "under " << under << ", hovered " << strip->rowOf(strip->hoveredID().value_or(QUuid()));
}
