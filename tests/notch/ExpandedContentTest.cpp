#include "notch/ExpandedContent.h"

#include "core/TextLookup.h"
#include "notch/ClipboardTab.h"
#include "notch/EmptyState.h"
#include "notch/NotchFixture.h"
#include "notch/NotesTab.h"
#include "notch/TabButton.h"
#include "notch/TopBar.h"
#include "notch/TranslateTab.h"
#include "support/TestSupport.h"
#include "ui/SymbolButton.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class ExpandedContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.settings.setShowCopyToast(false);
        QObject::connect(model.get(), &NotchModel::collapseRequested, [this] { ++collapses; });
        QObject::connect(model.get(), &NotchModel::settingsRequested, [this] { ++settingsOpened; });
        content.resize(676, 306);
        content.show();
    }
    TabButton* button(NotchTab tab) const
    {
        for (TabButton* b : content.topBar()->tabButtons()) {
            if (b->tab() == tab)
                return b;
        }
        return nullptr;
    }

    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    ExpandedContent content{*model, f.menuServices()};
    int collapses = 0;
    int settingsOpened = 0;
};

} // namespace

TEST_F(ExpandedContentTest, TheTopBarFollowsTheTabAndCountsEveryClip)
{
    ASSERT_EQ(content.topBar()->tabButtons().size(), 6);
    // Selected by any means, the tab's button lights up with its filled symbol and title.
    model->setTab(NotchTab::notes);
    for (TabButton* b : content.topBar()->tabButtons()) {
        EXPECT_EQ(b->selected(), b->tab() == NotchTab::notes);
        const bool titled = b->tab() == NotchTab::notes || b->tab() == NotchTab::capture
            || b->tab() == NotchTab::meeting;
        EXPECT_EQ(b->showsTitle(), titled) << NotchTabs::rawValue(b->tab()).toStdString();
    }
    EXPECT_EQ(button(NotchTab::clipboard)->symbolName(), "doc.on.clipboard");
    model->setTab(NotchTab::pinned);
    EXPECT_EQ(button(NotchTab::pinned)->symbolName(), "pin.fill");
    // A click selects its tab; the pointer over a button shows its title.
    QTest::mouseClick(button(NotchTab::clipboard), Qt::LeftButton);
    EXPECT_EQ(model->tab(), NotchTab::clipboard);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button(NotchTab::translate), &enter);
    EXPECT_TRUE(button(NotchTab::translate)->showsTitle());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button(NotchTab::translate), &leave);
    EXPECT_FALSE(button(NotchTab::translate)->showsTitle());

    f.clips.add(NotchFixture::clip(ClipKind::text, "a"));
    f.clips.add(NotchFixture::clip(ClipKind::text, "b", std::nullopt, true));
    model->setTab(NotchTab::pinned);
    model->setQuery("b");
    EXPECT_EQ(content.topBar()->countLabel()->text(), L("%@ mục", 2));

    QTest::mouseClick(content.topBar()->settingsButton(), Qt::LeftButton);
    QTest::mouseClick(content.topBar()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(collapses, 1);

    // As high as the notch, and never under 30.
    model->setNotchSize({150, 32});
    EXPECT_EQ(content.topBar()->height(), 32);
    model->setNotchSize({150, 24});
    EXPECT_EQ(content.topBar()->height(), 30);
}

TEST_F(ExpandedContentTest, EveryTabHasAView)
{
    for (NotchTab tab : {NotchTab::clipboard, NotchTab::pinned}) {
        model->setTab(tab);
        EXPECT_EQ(content.currentTabView(), content.clipboardTab());
    }
    // Tools that are not here yet say so.
    for (NotchTab tab : {NotchTab::capture, NotchTab::meeting}) {
        model->setTab(tab);
        auto* missing = qobject_cast<EmptyState*>(content.currentTabView());
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->content(), EmptyState::forMissingTool(tab));
        EXPECT_TRUE(missing->content().text.contains(NotchTabs::title(tab)));
    }
    // Handed-in views replace the placeholder of their tab.
    auto* notes = new QWidget;
    content.setTabView(NotchTab::notes, notes);
    model->setTab(NotchTab::notes);
    EXPECT_EQ(content.currentTabView(), notes);

    // The panel builds its own notes tab; the translate tab is the translator's, handed in.
    auto controller = f.newController();
    ExpandedContent* panel = controller->expandedContent();
    EXPECT_TRUE(qobject_cast<NotesTab*>(panel->tabView(NotchTab::notes)));
    EXPECT_TRUE(qobject_cast<EmptyState*>(panel->tabView(NotchTab::translate)));
    auto* translate = new TranslateTab(*controller->model().translateVM(), f.pasteboard);
    controller->registerTab(NotchTab::translate, translate);
    EXPECT_EQ(panel->tabView(NotchTab::translate), translate);
    controller->expand(NotchTab::translate, true, false);
    EXPECT_EQ(panel->currentTabView(), translate);
}

TEST_F(ExpandedContentTest, TheFlashSlidesInAndOut)
{
    QLabel* capsule = content.flashCapsule();
    EXPECT_FALSE(capsule->isVisible());
    model->flash("Đã sao chép <b>x</b>");
    EXPECT_TRUE(capsule->isVisible());
    // Plain text, whatever it holds.
    EXPECT_EQ(capsule->textFormat(), Qt::PlainText);
    EXPECT_EQ(capsule->text(), "Đã sao chép <b>x</b>");
    // At rest 14 points above the bottom edge, centred, once it has slid in.
    EXPECT_TRUE(waitUntil(
        [&] { return capsule->geometry().bottom() + 1 == content.height() - 14; }, 10000));
    EXPECT_LE(qAbs(capsule->geometry().center().x() - content.width() / 2), 1);
    // The slide out starts when the message's time is up.
    f.queue.advance(NotchModel::kFlashMs);
    ASSERT_TRUE(waitUntil([&] { return !capsule->isVisible(); }, ExpandedContent::kFlashMs + 1000));
}

// The capsule never covers a button of the tab it shows over: it rests above the buttons
// at the tab's bottom, where it would otherwise be painted over them.
TEST_F(ExpandedContentTest, TheFlashNeverCoversTheButtonsAtTheBottomOfATab)
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    for (const char* name : {"Copy", "Translate", "Paste from clipboard"})
        row->addWidget(new QPushButton(QString::fromLatin1(name)));
    column->addLayout(row);
    content.setTabView(NotchTab::notes, view);
    model->setTab(NotchTab::notes);
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));

    QLabel* capsule = content.flashCapsule();
    model->flash(QStringLiteral("The program holding the clipboard did not answer in time."));
    // At rest once it has faded in fully.
    const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(capsule->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(waitUntil([&] { return fade->opacity() >= 1.0; }, 10000));
    const QRect rest = capsule->geometry();
    for (const QPushButton* button : view->findChildren<QPushButton*>()) {
        const QRect frame(button->mapTo(&content, QPoint(0, 0)), button->size());
        EXPECT_FALSE(rest.intersects(frame)) << button->text().toStdString();
    }
    EXPECT_GE(rest.top(), 0);
}
