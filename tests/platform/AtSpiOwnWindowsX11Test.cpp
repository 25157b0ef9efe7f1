// The accessibility client inside the program keeps nothing of the program's own windows
// once they are gone: every editor opened and closed sends focus events from its widgets,
// and what libatspi cached for them used to stay for as long as the program ran.
// Needs the accessibility bus of scripts/x11-session.sh.
#include "platform/linux/AtSpiAccessibleTree.h"
#include "support/TestSupport.h"

// libatspi after Qt's widgets would meet Qt's keyword macros in GLib's headers.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

#undef signals
#include <atspi/atspi.h>

namespace
{

// How many elements of this program libatspi holds, asked on the tree's own thread;
// nothing when this program is not on the accessibility bus.
std::optional<int> ownElements(AccessibleTree& tree)
{
    std::optional<std::optional<int>> answer;
    QObject context;
    tree.read<std::optional<int>>(
        10000, &context,
        [](AccessibleTree&) -> std::optional<int> {
            AtspiAccessible* desktop = atspi_get_desktop(0);
            if (!desktop)
                return std::nullopt;
            std::optional<int> count;
            const int apps = atspi_accessible_get_child_count(desktop, nullptr);
            for (int i = 0; i < apps && !count; ++i) {
                AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
                if (!app)
                    continue;
                GError* error = nullptr;
                const guint pid = atspi_accessible_get_process_id(app, &error);
                g_clear_error(&error);
                if (pid == guint(::getpid()) && app->parent.app && app->parent.app->hash)
                    count = int(g_hash_table_size(app->parent.app->hash));
                g_object_unref(app);
            }
            g_object_unref(desktop);
            return count;
        },
        [&answer](std::optional<int> count) { answer = count; });
    waitUntil([&] { return answer.has_value(); }, 20000);
    return answer.value_or(std::nullopt);
}

// A window of a few fields, shown with the focus moving through them, then closed and
// deleted, as an editor is.
void openAndClose()
{
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    QList<QLineEdit*> fields;
    for (int i = 0; i < 4; ++i) {
        fields.append(new QLineEdit(window));
        layout->addWidget(fields.back());
    }
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (QLineEdit* field : fields) {
        field->setFocus();
        QCoreApplication::processEvents();
    }
    window->close();
    delete window;
}

} // namespace

TEST(AtSpiOwnWindows, ElementsOfClosedWindowsAreNotKept)
{
    QAccessible::setActive(true);
    AtSpiAccessibleTree tree;
    // The first windows set up what stays: the application and its bus.
    for (int i = 0; i < 3; ++i)
        openAndClose();
    const std::optional<int> before = ownElements(tree);
    if (!before)
        GTEST_SKIP() << "this program is not on an accessibility bus";
    for (int i = 0; i < 20; ++i)
        openAndClose();
    const std::optional<int> after = ownElements(tree);
    ASSERT_TRUE(after.has_value());
    // Each window focuses four fields: kept, twenty windows would add eighty elements.
    EXPECT_LT(*after, *before + 20) << "before " << *before << ", after " << *after;
}
