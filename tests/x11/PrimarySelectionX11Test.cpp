#include "platform/linux/X11PrimarySelection.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace
{

// Another client that takes PRIMARY and then never answers a request for it.
class HungOwner
{
public:
    HungOwner()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(conn_, window_, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
        free(xcb_get_selection_owner_reply(
            conn_, xcb_get_selection_owner(conn_, XCB_ATOM_PRIMARY), nullptr));
    }
    ~HungOwner() { xcb_disconnect(conn_); }

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = 0;
};

} // namespace

TEST(PrimarySelection, ReadsWithoutHoldingUpTheMainThread)
{
    X11PrimarySelection primary;

    // This process's own selection is served by its own event loop, which goes on
    // turning while the read waits for the answer.
    QGuiApplication::clipboard()->setText(QStringLiteral("chào thế giới"), QClipboard::Selection);
    QObject context;
    QStringList answers;
    for (int i = 0; i < 2; ++i)
        primary.readText(2000, &context, [&](const std::optional<QString>& text) {
            answers.append(text.value_or(QStringLiteral("<none>")));
        });
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }, 5000));
    EXPECT_EQ(answers, QStringList({"chào thế giới", "chào thế giới"}));

    // An owner that never answers is given up on at the time-out, while events go on.
    HungOwner hung;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    int calls = 0;
    std::optional<QString> text = QStringLiteral("unset");
    QElapsedTimer clock;
    clock.start();
    primary.readText(300, &context, [&](const std::optional<QString>& answer) {
        ++calls;
        text = answer;
    });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }, 3000));
    EXPECT_EQ(text, std::nullopt);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_GE(ticks, 10);

    // A reader that is gone by then hears nothing.
    auto* gone = new QObject;
    bool heard = false;
    primary.readText(100, gone, [&](const std::optional<QString>&) { heard = true; });
    delete gone;
    // A read started after it, with the same limit, ends after it.
    bool later = false;
    primary.readText(100, &context, [&](const std::optional<QString>&) { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }, 10000));
    EXPECT_FALSE(heard);
    EXPECT_EQ(calls, 1);
}

// A selection lent to a paste comes back once a program has read it: the user's own text
// where there was one, none where there was none, as well when nobody asks; a selection
// another program makes meanwhile stays.
TEST(PrimarySelection, ASelectionLentToAPasteComesBack)
{
    X11PrimarySelection primary;
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject context;
    // The text kept is read before the clip takes its place; reads run in order.
    const auto keep = [&] {
        primary.keepForPaste();
        bool read = false;
        primary.readText(3000, &context, [&](const std::optional<QString>&) { read = true; });
        return waitUntil([&] { return read; }, 10000);
    };
    const auto lend = [&] {
        clipboard->setText(QStringLiteral("the clip"), QClipboard::Selection);
        primary.lentForPaste(std::nullopt);
    };

    // Read by a program pasting from it: the user's selection is back.
    ASSERT_TRUE(xclip({"-selection", "primary"}, "the user's selection"));
    ASSERT_TRUE(keep());
    lend();
    EXPECT_EQ(primarySelectionText(), "the clip");
    EXPECT_TRUE(waitUntil(
        [&] { return clipboard->text(QClipboard::Selection) == "the user's selection"; }));
    EXPECT_EQ(primarySelectionText(), "the user's selection");

    // Nothing was selected: once read, the selection is let go.
    clipboard->clear(QClipboard::Selection);
    ASSERT_TRUE(waitUntil([&] { return !primary.owner().present; }));
    ASSERT_TRUE(keep());
    lend();
    EXPECT_EQ(primarySelectionText(), "the clip");
    EXPECT_TRUE(waitUntil([&] { return !primary.owner().present; }));

    // Nobody asks: the selection comes back all the same.
    ASSERT_TRUE(xclip({"-selection", "primary"}, "selected again"));
    ASSERT_TRUE(keep());
    lend();
    EXPECT_TRUE(
        waitUntil([&] { return clipboard->text(QClipboard::Selection) == "selected again"; },
            X11PrimarySelection::kLendMs + 10000));

    // The paste was not made, and the user selected something else meanwhile: that stays.
    ASSERT_TRUE(xclip({"-selection", "primary"}, "the first selection"));
    ASSERT_TRUE(keep());
    lend();
    ASSERT_TRUE(xclip({"-selection", "primary"}, "a newer selection"));
    primary.pasteDropped();
    EXPECT_EQ(primarySelectionText(), "a newer selection");
}

// A selection that cannot be kept as text goes with the lend (a picture; an owner that does
// not answer in time): once the paste has read the clip, the clip stays selected, not nothing.
TEST(PrimarySelection, ASelectionNotKeptAsTextLeavesTheClipSelected)
{
    X11PrimarySelection primary;
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject context;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "an owner that does not answer" : "a picture selected");
        std::optional<HungOwner> owner;
        if (hung)
            owner.emplace();
        else
            ASSERT_TRUE(xclip({"-selection", "primary", "-t", "image/png"}, png));
        primary.keepForPaste();
        bool read = false;
        primary.readText(100, &context, [&](const std::optional<QString>&) { read = true; });
        ASSERT_TRUE(waitUntil([&] { return read; }, 10000));
        clipboard->setText(QStringLiteral("the clip"), QClipboard::Selection);
        primary.lentForPaste(std::nullopt);
        EXPECT_EQ(primarySelectionText(), "the clip");
        // The read was answered: what comes after it is queued behind the answer.
        QCoreApplication::sendPostedEvents(&primary);
        EXPECT_TRUE(primary.owner().ours);
        EXPECT_EQ(primarySelectionText(), "the clip");
    }
}
