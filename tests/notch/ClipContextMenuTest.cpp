#include "notch/ClipContextMenu.h"

#include "core/TextLookup.h"
#include "notch/NotchFixture.h"
#include "translate/TextTransform.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace
{

using Item = ClipContextMenu::Item;

class ClipContextMenuTest : public ::testing::Test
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
    ClipContextMenu menu(const ClipItem& item)
    {
        return ClipContextMenu(item, *model, f.menuServices());
    }
    QList<Item> items(const ClipItem& item)
    {
        QList<Item> list;
        for (const auto& entry : menu(item).entries())
            list.append(entry.item);
        return list;
    }
    QString titleOf(const ClipItem& item, Item which)
    {
        for (const auto& entry : menu(item).entries()) {
            if (entry.item == which)
                return entry.title;
        }
        return "(absent)";
    }
    // Adds a clip to the history and returns it as stored.
    ClipItem stored(ClipItem item)
    {
        f.clips.add(item);
        return f.clips.items().first();
    }

    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    QList<QUuid> pasted;
    QList<QUuid> copied;
};

} // namespace

TEST_F(ClipContextMenuTest, ItemsPerKindOfClip)
{
    using I = Item;
    const I sep = I::separator;
    ClipItem image = NotchFixture::clip(ClipKind::image, "Your code: 4821");
    image.imageFile = "a.png";
    ClipItem unread = NotchFixture::clip(ClipKind::image, "");
    unread.ocrText.reset();
    unread.imageFile = "b.png";
    ClipItem files = NotchFixture::clip(ClipKind::file, "/tmp/a");
    files.filePaths->append("/tmp/b");
    ClipItem fromFirefox = NotchFixture::clip(ClipKind::text, "hi", QStringLiteral("Firefox"));
    fromFirefox.sourceBundleID = "firefox";
    ClipItem fromUnknown = NotchFixture::clip(ClipKind::text, "hi", QStringLiteral("Gone"));
    fromUnknown.sourceBundleID = "uninstalled";
    f.workspace.applications.insert("firefox");
    const QList<I> tail
        = {sep, I::pin, I::rename, I::saveToNotes, sep, I::remove, I::clearUnpinned};
    const QList<I> tailNoText = {sep, I::pin, I::rename, sep, I::remove, I::clearUnpinned};
    struct Case {
        const char* what;
        ClipItem item;
        QList<I> expected;
    };
    const Case cases[] = {
        {"text", NotchFixture::clip(ClipKind::text, "hello"),
            QList<I>{
                I::paste, I::copy, I::copyPlainText, sep, I::translate, I::convert, I::webSearch}
                + tail},
        {"colour", NotchFixture::clip(ClipKind::color, "#ff0000"),
            QList<I>{I::paste, I::copy, sep, I::translate} + tail},
        {"web link", NotchFixture::clip(ClipKind::link, "https://example.com/x"),
            QList<I>{I::paste, I::copy, I::copyPlainText, sep, I::translate, I::openLink} + tail},
        {"mail link", NotchFixture::clip(ClipKind::link, "mailto:me@example.com"),
            QList<I>{I::paste, I::copy, I::copyPlainText, sep, I::translate, I::openLink} + tail},
        // Only web and mail addresses open.
        {"script link", NotchFixture::clip(ClipKind::link, "javascript:alert(1)"),
            QList<I>{I::paste, I::copy, I::copyPlainText, sep, I::translate} + tail},
        {"file link", NotchFixture::clip(ClipKind::link, "file:///etc/passwd"),
            QList<I>{I::paste, I::copy, I::copyPlainText, sep, I::translate} + tail},
        {"no address", NotchFixture::clip(ClipKind::link, "two words"),
            QList<I>{I::paste, I::copy, I::copyPlainText, sep, I::translate} + tail},
        {"image with a code", image,
            QList<I>{
                I::paste, I::copy, sep, I::translate, I::copyImageText, I::copyCode, I::openImage}
                + tail},
        {"unread image", unread, QList<I>{I::paste, I::copy, sep, I::openImage} + tailNoText},
        {"files", files, QList<I>{I::paste, I::copy, sep, I::reveal} + tailNoText},
        {"known source", fromFirefox,
            QList<I>{I::paste, I::copy, I::copyPlainText, sep, I::translate, I::convert,
                I::webSearch, I::goToSource}
                + tail},
        {"unknown source", fromUnknown,
            QList<I>{
                I::paste, I::copy, I::copyPlainText, sep, I::translate, I::convert, I::webSearch}
                + tail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(items(c.item), c.expected) << c.what;

    EXPECT_EQ(titleOf(fromFirefox, I::goToSource), L("Đi tới nguồn: %@", "Firefox"));
    EXPECT_EQ(titleOf(NotchFixture::clip(ClipKind::link, "https://example.com/x"), I::openLink),
        L("Mở liên kết: %@", "example.com"));
    EXPECT_EQ(titleOf(NotchFixture::clip(ClipKind::link, "mailto:me@example.com"), I::openLink),
        L("Mở liên kết: %@", ""));
    EXPECT_EQ(titleOf(image, I::copyCode), L("Sao chép mã: %@", "4821"));
    EXPECT_EQ(
        titleOf(NotchFixture::clip(ClipKind::text, "x", std::nullopt, true), I::pin), L("Bỏ ghim"));
    EXPECT_EQ(titleOf(NotchFixture::clip(ClipKind::text, "x"), I::pin), L("Ghim"));
}

TEST_F(ClipContextMenuTest, OneTimeCodes)
{
    struct Case {
        QString text;
        std::optional<QString> code;
    };
    const QString padding(400, u'x');
    const Case cases[] = {
        {"Your verification code is 482913", QString("482913")},
        {"Your verification code is 482913 " + padding, std::nullopt},
        {"Call me at 482913 tomorrow", std::nullopt},
        {"Your code is 123456789", std::nullopt},
        {"Mã OTP: 12345, dự phòng 654321", QString("12345")},
        {"YOUR CODE 1234", QString("1234")},
        {"Mã xác nhận của bạn là 0042", QString("0042")},
        {"xác minh 123", std::nullopt},
        {"code12345678x", QString("12345678")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipContextMenu::oneTimeCode(c.text), c.code) << c.text.left(40).toStdString();
}

TEST_F(ClipContextMenuTest, WebSearchSendsTheWholeTextAsOneValue)
{
    EXPECT_EQ(ClipContextMenu::webSearchUrl("C++").toEncoded(),
        "https://www.google.com/search?q=C%2B%2B");
    EXPECT_EQ(ClipContextMenu::webSearchUrl("a&b=c d#e").toEncoded(),
        "https://www.google.com/search?q=a%26b%3Dc%20d%23e");
    EXPECT_EQ(ClipContextMenu::webSearchUrl("phở").query(QUrl::FullyDecoded), "q=phở");

    const QString longText = "first line\nsecond line that goes on and on";
    const ClipItem clip = NotchFixture::clip(ClipKind::text, longText);
    EXPECT_EQ(titleOf(clip, Item::webSearch),
        L("Tìm “%@” trên Google", "first line second line that go"));
    menu(clip).trigger(Item::webSearch);
    ASSERT_EQ(f.workspace.openedAddresses.size(), 1);
    EXPECT_EQ(f.workspace.openedAddresses.first().query(QUrl::FullyDecoded), "q=" + longText);
}

TEST_F(ClipContextMenuTest, CopyItemsConfirmInTheFlashLine)
{
    const ClipItem link = stored(NotchFixture::clip(ClipKind::link, "https://example.com/p"));
    menu(link).trigger(Item::copyPlainText);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.com/p");
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
    EXPECT_EQ(model->flash(), L("Đã sao chép"));

    const ClipItem image = NotchFixture::clip(ClipKind::image, "Mã: 778899 hết hạn");
    menu(image).trigger(Item::copyImageText);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Mã: 778899 hết hạn");
    EXPECT_EQ(model->flash(), L("Đã sao chép chữ trong ảnh"));
    menu(image).trigger(Item::copyCode);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "778899");
    EXPECT_EQ(model->flash(), L("Đã sao chép mã %@", "778899"));

    menu(link).trigger(Item::paste);
    menu(link).trigger(Item::copy);
    EXPECT_EQ(pasted, QList<QUuid>{link.id});
    EXPECT_EQ(copied, QList<QUuid>{link.id});
}

TEST_F(ClipContextMenuTest, ConversionsCopyTheirResultOrSayTheyFailed)
{
    const ClipItem clip = NotchFixture::clip(ClipKind::text, "not json {");
    const QList<TextTransform>& tools = TextTransform::all();
    QGuiApplication::clipboard()->setText("before");
    int failed = 0;
    int converted = 0;
    for (const TextTransform& tool : tools) {
        const auto expected = tool.apply("not json {");
        menu(clip).convert(tool);
        if (expected) {
            ++converted;
            EXPECT_EQ(QGuiApplication::clipboard()->text(), *expected) << tool.id.toStdString();
            EXPECT_EQ(model->flash(), L("%@ → đã sao chép", tool.title));
        } else {
            ++failed;
            EXPECT_EQ(model->flash(), L("Không chuyển đổi được")) << tool.id.toStdString();
            QGuiApplication::clipboard()->setText("before");
        }
    }
    // The text is no JSON, so at least that tool fails, and plain case changes work.
    EXPECT_GT(failed, 0);
    EXPECT_GT(converted, 0);

    // The menu lists every tool under its title.
    std::unique_ptr<QMenu> built(menu(clip).makeMenu(nullptr));
    QMenu* submenu = nullptr;
    for (QAction* action : built->actions()) {
        if (action->menu())
            submenu = action->menu();
    }
    ASSERT_TRUE(submenu);
    EXPECT_EQ(submenu->actions().size(), tools.size());
}

TEST_F(ClipContextMenuTest, OpensRevealsAndGoesToTheSource)
{
    menu(NotchFixture::clip(ClipKind::link, "https://example.com/x")).trigger(Item::openLink);
    EXPECT_EQ(f.workspace.openedAddresses, QList<QUrl>{QUrl("https://example.com/x")});

    ClipItem files = NotchFixture::clip(ClipKind::file, "/tmp/first");
    files.filePaths->append("/tmp/second");
    EXPECT_EQ(titleOf(files, Item::reveal), "Show in file manager");
    menu(files).trigger(Item::reveal);
    EXPECT_EQ(f.workspace.revealed, QStringList{"/tmp/first"});

    ClipItem image = NotchFixture::clip(ClipKind::image, "");
    image.imageFile = "pic.png";
    menu(image).trigger(Item::openImage);
    EXPECT_EQ(f.workspace.openedFiles, QStringList{f.clips.imagesDirectory() + "/pic.png"});

    ClipItem fromKate = NotchFixture::clip(ClipKind::text, "x", QStringLiteral("Kate"));
    fromKate.sourceBundleID = "kate";
    f.workspace.applications.insert("kate");
    menu(fromKate).trigger(Item::goToSource);
    EXPECT_EQ(f.workspace.launched, QStringList{"kate"});
}

TEST_F(ClipContextMenuTest, PinDeleteAndClearActOnTheWholeHistory)
{
    const ClipItem keep = stored(NotchFixture::clip(ClipKind::text, "keep", std::nullopt, true));
    const ClipItem a = stored(NotchFixture::clip(ClipKind::text, "a"));
    const ClipItem b = stored(NotchFixture::clip(ClipKind::link, "https://b.example"));
    menu(a).trigger(Item::pin);
    EXPECT_TRUE(f.clips.items().at(1).pinned);
    menu(a).trigger(Item::pin);
    EXPECT_FALSE(f.clips.items().at(1).pinned);
    menu(b).trigger(Item::remove);
    EXPECT_EQ(f.clips.items().size(), 2);
    // Shown or not, every unpinned clip goes, at once.
    model->setTab(NotchTab::pinned);
    menu(keep).trigger(Item::clearUnpinned);
    ASSERT_EQ(f.clips.items().size(), 1);
    EXPECT_EQ(f.clips.items().first().id, keep.id);
}

TEST_F(ClipContextMenuTest, RenamingTrimsAndAnEmptyNameRemovesTheTitle)
{
    ClipItem named = NotchFixture::clip(ClipKind::text, "body");
    named.title = "old";
    const ClipItem clip = stored(named);
    struct Case {
        std::optional<QString> answer;
        std::optional<QString> title;
    };
    const Case cases[] = {
        {QString("  new name\t"), QString("new name")},
        // Cancelled: nothing changes.
        {std::nullopt, QString("new name")},
        {QString(" \t "), std::nullopt},
    };
    for (const Case& c : cases) {
        f.nameAnswer = c.answer;
        menu(f.clips.items().first()).trigger(Item::rename);
        EXPECT_EQ(f.clips.items().first().title, c.title);
    }
    EXPECT_EQ(f.askedNames, (QStringList{"old", "new name", "new name"}));

    // The clip was deleted while the dialog was open: nothing happens.
    f.nameAnswer = "late";
    f.clips.remove(clip);
    menu(clip).trigger(Item::rename);
    EXPECT_TRUE(f.clips.items().isEmpty());
}

TEST_F(ClipContextMenuTest, TranslatingAndSavingUseTheSourceText)
{
    const ClipItem image = NotchFixture::clip(ClipKind::image, "chữ trong ảnh");
    menu(image).trigger(Item::translate);
    EXPECT_EQ(model->tab(), NotchTab::translate);
    EXPECT_EQ(model->translateVM()->text(), "chữ trong ảnh");

    menu(image).trigger(Item::saveToNotes);
    ASSERT_FALSE(f.notes.notes().isEmpty());
    EXPECT_EQ(f.notes.notes().first().body, "chữ trong ảnh");
    EXPECT_FALSE(f.notes.notes().first().pinned);
    EXPECT_EQ(model->flash(), L("Đã lưu vào Ghi chú"));
    QSignalSpy saved(&f.notes, &NotesStore::saved);
    EXPECT_TRUE(saved.wait(3000));
}

TEST_F(ClipContextMenuTest, ClipTextIsNeverReadAsAMenuAccelerator)
{
    std::unique_ptr<QMenu> built(
        menu(NotchFixture::clip(ClipKind::text, "Tom & Jerry")).makeMenu(nullptr));
    QStringList titles;
    for (QAction* action : built->actions())
        titles.append(action->text());
    EXPECT_TRUE(titles.contains(L("Tìm “%@” trên Google", "Tom && Jerry")))
        << titles.join('|').toStdString();
}
