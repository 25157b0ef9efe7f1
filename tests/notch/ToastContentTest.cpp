#include "notch/ToastContent.h"

#include "core/StoreFile.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "notch/NotchFixture.h"
#include "ui/TextButton.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace
{

class ToastContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model->setNotchSize({150, 24});
        QObject::connect(model.get(), &NotchModel::collapseRequested, [this] { ++collapses; });
        QObject::connect(model.get(), &NotchModel::expandRequested,
            [this](std::optional<NotchTab> tab) { expanded.append(tab); });
        toast.resize(460 - 24, 74);
        toast.show();
    }
    void showing(const ClipItem& item) { model->setToastItem(item); }
    bool visible(TextButton* button) const { return button->isVisibleTo(&toast); }

    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    ToastContent toast{*model, f.clips};
    int collapses = 0;
    QList<std::optional<NotchTab>> expanded;
};

} // namespace

TEST_F(ToastContentTest, OffersTranslationForTextLinksAndRecognisedImages)
{
    ClipItem unread = NotchFixture::clip(ClipKind::image, "");
    unread.ocrText.reset();
    struct Case {
        const char* what;
        ClipItem item;
        bool translate;
    };
    const Case cases[] = {
        {"text", NotchFixture::clip(ClipKind::text, "hello"), true},
        {"link", NotchFixture::clip(ClipKind::link, "https://example.com"), true},
        // An empty recognised text still counts as recognised.
        {"image, empty text", NotchFixture::clip(ClipKind::image, ""), true},
        {"image, not recognised", unread, false},
        {"colour", NotchFixture::clip(ClipKind::color, "#00ff00"), false},
        {"file", NotchFixture::clip(ClipKind::file, "/tmp/a.txt"), false},
    };
    for (const Case& c : cases) {
        showing(c.item);
        EXPECT_EQ(visible(toast.translateButton()), c.translate) << c.what;
        EXPECT_TRUE(visible(toast.pinButton())) << c.what;
        EXPECT_TRUE(visible(toast.deleteButton())) << c.what;
    }
}

TEST_F(ToastContentTest, ShowsTheClipOnOneLineUnderItsSize)
{
    const ClipItem item = NotchFixture::clip(ClipKind::text, "first\nsecond\nthird");
    showing(item);
    const QStringList lines = toast.shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], L("Đã sao chép · %@", item.subtitle()));
    EXPECT_EQ(lines[1], "first second third");
}

TEST_F(ToastContentTest, AMessageIsTwoLinesAtMostAndHasNoButtons)
{
    ClipItem message = ToastContent::messageItem(QString("word ").repeated(80));
    // The marker decides, not the kind.
    message.kind = ClipKind::image;
    showing(message);
    EXPECT_FALSE(visible(toast.translateButton()));
    EXPECT_FALSE(visible(toast.pinButton()));
    EXPECT_FALSE(visible(toast.deleteButton()));
    const QStringList lines = toast.shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("word word"));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));

    showing(ToastContent::messageItem("Đã lưu"));
    EXPECT_EQ(toast.shownLines(), QStringList{"Đã lưu"});

    model->setToastItem(std::nullopt);
    EXPECT_TRUE(toast.shownLines().isEmpty());
    EXPECT_FALSE(visible(toast.pinButton()));
}

// The notice of a stored file that could not be read names the copy kept, in full, within
// the message's two lines, however deep the data folder lies.
TEST_F(ToastContentTest, TheNoticeOfUnreadableFilesShowsTheKeptNamesWhole)
{
    const QString folder = QStringLiteral("/home/someone/.local/share/Velmoratix");
    for (const QStringList& files : {QStringList{folder + "/clips.json.corrupt-20261216T070000Z"},
             QStringList{folder + "/notes.json.corrupt-20261216T070000Z-2"}}) {
        showing(ToastContent::messageItem(StoreFile::unreadableFilesMessage(files)));
        const QString shown = toast.shownLines().join(u' ');
        EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();
        for (const QString& path : files)
            EXPECT_TRUE(shown.contains(QFileInfo(path).fileName())) << shown.toStdString();
    }
}

// A refusal names its reason whole however long the name of the file it refuses: the name
// is shortened in its middle, keeping its start and its extension; a short one is whole.
TEST_F(ToastContentTest, ARefusalShortensTheNameItGivesAndNeverItsReason)
{
    const QString reason = L("Không mở được %@: tệp hỏng hoặc không phải là ảnh.", QString());
    const QString tail = reason.mid(reason.indexOf(u':'));
    for (const QString& name : {QStringLiteral("shot.png"),
             QStringLiteral("Screenshot ") + QStringLiteral("from-the-design-review-").repeated(6)
                 + QStringLiteral("end.png"),
             QStringLiteral("x").repeated(400) + QStringLiteral(".png")}) {
        SCOPED_TRACE(name.size());
        showing(ToastContent::messageItem(L("Không mở được %@: tệp hỏng hoặc không phải là ảnh.",
            TextCharacters::markedName(name))));
        const QStringList lines = toast.shownLines();
        ASSERT_LE(lines.size(), 2);
        const QString shown = lines.join(u' ');
        EXPECT_TRUE(shown.endsWith(tail)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar(TextCharacters::nameStart))) << shown.toStdString();
        if (name.size() < 20) {
            EXPECT_TRUE(shown.contains(name)) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.contains(name.right(5) + tail)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(name.left(5))) << shown.toStdString();
            EXPECT_EQ(shown.count(QChar(0x2026)), 1) << shown.toStdString();
        }
    }
}

TEST_F(ToastContentTest, PinningTwiceRestoresStoreAndToast)
{
    f.clips.add(NotchFixture::clip(ClipKind::text, "keep me"));
    const ClipItem stored = f.clips.items().first();
    showing(stored);
    EXPECT_EQ(toast.pinButton()->text(), L("Ghim"));

    toast.pinButton()->click();
    EXPECT_TRUE(f.clips.items().first().pinned);
    EXPECT_TRUE(model->toastItem()->pinned);
    EXPECT_EQ(toast.pinButton()->text(), L("Bỏ ghim"));
    EXPECT_EQ(toast.pinButton()->symbol(), "pin.slash");

    toast.pinButton()->click();
    EXPECT_FALSE(f.clips.items().first().pinned);
    EXPECT_FALSE(model->toastItem()->pinned);
    EXPECT_EQ(toast.pinButton()->text(), L("Ghim"));
    EXPECT_EQ(collapses, 0);
}

TEST_F(ToastContentTest, DeleteRemovesTheClipAndCollapses)
{
    f.clips.add(NotchFixture::clip(ClipKind::text, "gone"));
    f.clips.add(NotchFixture::clip(ClipKind::text, "stays"));
    showing(f.clips.items().last());
    toast.deleteButton()->click();
    ASSERT_EQ(f.clips.items().size(), 1);
    EXPECT_EQ(f.clips.items().first().text, "stays");
    EXPECT_EQ(collapses, 1);
}

TEST_F(ToastContentTest, TranslateOpensTheTabWithTheClipsText)
{
    showing(NotchFixture::clip(ClipKind::image, ""));
    model->translateVM()->setTextOnly("earlier");
    toast.translateButton()->click();
    EXPECT_EQ(model->tab(), NotchTab::translate);
    EXPECT_EQ(model->translateVM()->text(), "");
    ASSERT_EQ(expanded.size(), 1);
    EXPECT_EQ(expanded.first(), NotchTab::translate);

    ClipItem image = NotchFixture::clip(ClipKind::image, "menu du jour");
    image.text = "not this";
    showing(image);
    toast.translateButton()->click();
    EXPECT_EQ(model->translateVM()->text(), "menu du jour");
}
