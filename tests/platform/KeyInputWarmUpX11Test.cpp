// Needs the X session of scripts/x11-session.sh.
#include "platform/KeyInputWarmUp.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

namespace
{

// The key presses a widget is given.
class KeyWatch : public QObject
{
public:
    explicit KeyWatch(QWidget* widget) { widget->installEventFilter(this); }

    struct Press {
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    QList<Press> presses;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            presses.append({key->text(), key->modifiers()});
        }
        return false;
    }
};

TEST(KeyInputWarmUpX11Test, TheFocusedFieldIsSentOneKeyThatTypesAndDoesNothing)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X session";
    QLineEdit field;
    field.setText("kept");
    KeyWatch keys(&field);
    QSignalSpy edited(&field, &QLineEdit::textEdited);
    field.show();
    field.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return field.hasFocus(); }));

    // The key comes back through the X connection as a real key would, to the field
    // with the focus, and changes nothing there.
    ASSERT_TRUE(KeyInputWarmUp::run(field.windowHandle()));
    ASSERT_TRUE(waitUntil([&] { return !keys.presses.isEmpty(); }));
    EXPECT_EQ(keys.presses.size(), 1);
    EXPECT_TRUE(keys.presses.first().text.isEmpty());
    EXPECT_EQ(keys.presses.first().modifiers, Qt::NoModifier);
    EXPECT_EQ(field.text(), "kept");
    EXPECT_EQ(edited.count(), 0);

    // Once is enough.
    EXPECT_FALSE(KeyInputWarmUp::run(field.windowHandle()));
}

} // namespace
