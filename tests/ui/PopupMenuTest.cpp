#include "ui/PopupMenu.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace
{

PopupItem entry(const QString& title, bool checked, std::function<void()> action = {})
{
    return {title, checked, false, false, std::move(action)};
}

PopupItem separator()
{
    return {QString(), false, true, false, [] {}};
}

PopupItem header(const QString& title, bool checked = false)
{
    return {title, checked, false, true, [] {}};
}

// Chooses the menu entry titled `title` as soon as the next pop-up opens, or closes the
// pop-up when `title` is empty.
void chooseInNextPopup(const QString& title)
{
    QTimer::singleShot(0, [title] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                action->trigger();
                break;
            }
        menu->close();
    });
}

} // namespace

TEST(PopupMenu, BuildsEveryEntryInOrderWithHeadersThatNeverAct)
{
    int headerRuns = 0;
    int chosen = 0;
    const QList<PopupItem> items{
        header("Người nói", true),
        {"Both", false, true, true, [&] { ++headerRuns; }}, // a separator wins over a header
        separator(),
        entry("Anh Nam", true, [&] { ++chosen; }),
        entry("Q&A", false),
    };
    const auto menu = PopupMenu::build(items);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);

    auto* heading = qobject_cast<QWidgetAction*>(actions[0]);
    ASSERT_NE(heading, nullptr);
    EXPECT_FALSE(heading->isEnabled());
    EXPECT_FALSE(heading->isCheckable());
    EXPECT_EQ(qobject_cast<QLabel*>(heading->defaultWidget())->text(), "Người nói");
    // Two separators in a row stay two.
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_FALSE(menu->separatorsCollapsible());

    EXPECT_TRUE(actions[3]->isEnabled());
    EXPECT_TRUE(actions[3]->isChecked());
    EXPECT_FALSE(actions[4]->isChecked());
    // "&" is shown, not taken for a mnemonic.
    EXPECT_EQ(actions[4]->iconText(), "Q&A");

    for (QAction* action : actions)
        action->trigger();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(headerRuns, 0);

    EXPECT_TRUE(PopupMenu::build({})->actions().isEmpty());
}

TEST(PopupMenu, AsksForItsEntriesAgainOnEveryClick)
{
    QStringList speakers{"Tôi"};
    QString picked;
    int builds = 0;
    PopupMenu button(
        [&] {
            ++builds;
            QList<PopupItem> items;
            for (const QString& name : speakers)
                items.append(entry(name, false, [&picked, name] { picked = name; }));
            return items;
        },
        new QLabel("Người nói"));
    button.resize(button.sizeHint());
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(builds, 0);

    chooseInNextPopup("Tôi");
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(picked, "Tôi");

    // A speaker added between two clicks is there on the second.
    speakers.append("Chị Lan");
    chooseInNextPopup("Chị Lan");
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(picked, "Chị Lan");

    // Closing without a choice runs nothing.
    picked.clear();
    chooseInNextPopup({});
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(builds, 3);
    EXPECT_TRUE(picked.isEmpty());
}
