#include "app/OnboardingView.h"

#include "core/Shortcuts.h"
#include "support/fake/FakeAccessibility.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace
{

QStringList texts(const QWidget& view)
{
    QStringList out;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->isVisibleTo(&view))
            out << label->text();
    }
    return out;
}

} // namespace

TEST(OnboardingView, FollowsThePermissionAndAlwaysLetsTheUserFinish)
{
    FakeAccessibility accessibility;
    int done = 0;
    OnboardingView view(accessibility);
    QObject::connect(&view, &OnboardingView::finished, [&] { ++done; });
    EXPECT_TRUE(view.isWindow());
    EXPECT_EQ(view.windowTitle(), "Welcome to Velmoratix");
    EXPECT_EQ(view.size(), QSize(500, 560));
    auto* open = view.findChild<QPushButton*>("openSettings");
    auto* finish = view.findChild<QPushButton*>("finish");
    ASSERT_TRUE(open && finish);

    EXPECT_FALSE(view.trusted());
    // The step tells a Linux user what the button does, not where a Mac keeps the switch.
    EXPECT_TRUE(texts(view).contains("Step 1: Turn on accessibility"));
    EXPECT_EQ(open->text(), "Turn on accessibility (AT-SPI)");
    const QString steps = texts(view).join('\n');
    EXPECT_TRUE(steps.contains("need a restart")) << steps.toStdString();
    EXPECT_FALSE(steps.contains("System Settings")) << steps.toStdString();
    EXPECT_TRUE(open->isVisibleTo(&view));
    EXPECT_EQ(finish->text(), "Later");
    EXPECT_TRUE(finish->isEnabled());

    // The button only asks the system; the step follows when the switch announces it.
    accessibility.trusted = false;
    open->click();
    EXPECT_EQ(accessibility.enableCalls, 1);
    EXPECT_TRUE(texts(view).contains("Accessibility granted"));
    EXPECT_FALSE(open->isVisibleTo(&view));
    EXPECT_EQ(finish->text(), "Get started");

    // Revoked while open: back to the first step.
    accessibility.setTrusted(false);
    EXPECT_EQ(finish->text(), "Later");
    EXPECT_TRUE(open->isVisibleTo(&view));

    finish->click();
    EXPECT_EQ(done, 1);
}

TEST(OnboardingView, FeatureTextsShowTheUsersOwnCombos)
{
    Shortcuts& shortcuts = Shortcuts::shared();
    shortcuts.save(ShortcutAction::translateSelection, KeyCombo{'t', KeyModifier::control});
    FakeAccessibility accessibility;
    OnboardingView view(accessibility);
    const QString all = texts(view).join('\n');
    shortcuts.resetAll();
    EXPECT_TRUE(all.contains("or press Ctrl+T")) << all.toStdString();
    EXPECT_TRUE(all.contains("press Shift+Super+V")) << all.toStdString();
    EXPECT_FALSE(all.contains(u'⌥')) << all.toStdString();
}
