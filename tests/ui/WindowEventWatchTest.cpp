#include "ui/WindowEventWatch.h"

#include "support/UserInput.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

struct Shown {
    Shown()
    {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        layout->addWidget(field);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    QLineEdit* field;
};

} // namespace

// The watch sees the keys of the window its widget lies in before the focused widget,
// and follows the widget into another window.
TEST(WindowEventWatch, SeesItsWindowsKeysFirstAndFollowsTheWidget)
{
    Shown a;
    Shown b;
    QStringList seen;
    auto* watch = new WindowEventWatch(a.field, {QEvent::KeyPress}, [&](QEvent* event) {
        const auto* key = static_cast<QKeyEvent*>(event);
        seen.append(key->text());
        return key->key() == Qt::Key_X; // X stops here, the rest goes on
    });

    userKeys(a.field, "axb");
    EXPECT_EQ(seen, (QStringList{"a", "x", "b"}));
    EXPECT_EQ(a.field->text(), "ab");
    userKeys(b.field, "c");
    EXPECT_EQ(seen.size(), 3);

    // Moved into the other window: that window's keys are watched, the first's no more.
    seen.clear();
    b.window.layout()->addWidget(a.field);
    a.field->show();
    userKeys(b.field, "d");
    userKeys(&a.window, "e");
    EXPECT_EQ(seen, QStringList{"d"});

    watch->setEnabled(false);
    userKeys(b.field, "f");
    EXPECT_EQ(seen, QStringList{"d"});
    EXPECT_EQ(b.field->text(), "cdf");
}
