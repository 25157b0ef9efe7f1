// Run once per interface language: the panel at the top of the screen, its pills and its
// toasts show their texts whole, inside their room and apart from each other.
#include "PaintedTexts.h"
#include "TextFitChecks.h"
#include "capture/RecordingPill.h"
#include "capture/RecordingState.h"
#include "clipboard/Pasteboard.h"
#include "core/Shortcuts.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "meeting/RecorderFixture.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/ui/MeetingPill.h"
#include "meeting/ui/MeetingUI.h"
#include "meeting/ui/NotchMeetingTab.h"
#include "meeting/ui/RecorderControl.h"
#include "notch/ExpandedContent.h"
#include "notch/NotchFixture.h"
#include "notch/NotchGeometry.h"
#include "notch/ToastContent.h"
#include "notch/TranslateTab.h"
#include "support/TestSupport.h"
#include "support/fake/FakePanelWindowHints.h"
#include "ui/PaintedButton.h"
#include "ui/TextButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace
{

// The panel opens this size on a screen whose notch is the assumed one.
constexpr QSize kPanel(676, 306);
const QSizeF kNotch(NotchGeometry::kAssumedNotchWidth, NotchGeometry::kMinNotchHeight);

// `part` lies wholly inside `whole`: a pill's button taller than the pill is cut off.
void expectInside(QWidget* part, QWidget& whole)
{
    EXPECT_TRUE(whole.rect().contains(rectIn(part, whole)))
        << where(part, part->accessibleName()) << " at " << rectIn(part, whole).y() << "+"
        << part->height() << " in " << whole.height();
}

// `widget`, which paints `text` itself wrapped into at most `maxLines` lines `gap` apart,
// is as high as those lines are when laid out in its font, so its last line is not cut off.
void expectPaintedLinesWhole(QWidget* widget, const QString& text, int maxLines, qreal gap)
{
    QTextLayout layout(text, widget->font());
    layout.setTextOption(TextLayout::wrapOption());
    int lines = 0;
    const qreal height = TextLayout::layOut(
        layout, widget->width(), [&](QTextLine&) { return ++lines < maxLines; });
    EXPECT_GE(widget->height(), int(height + (lines - 1) * gap))
        << where(widget, text) << " in " << lines << " lines";
}

// The recorder fixture with the meeting window and a library of a few meetings.
class PanelFit : public Recorder
{
protected:
    void SetUp() override
    {
        Recorder::SetUp();
        control = std::make_unique<RecorderControl>(*recorder, *prefs);
        window = std::make_unique<MeetingUI>(*control, windowSettings, hints);
        const QStringList titles{L("Cuộc họp"), L("Tên cuộc họp"), L("Ghi biên bản cuộc họp")};
        for (int i = 0; i < titles.size(); ++i) {
            Meeting meeting;
            meeting.title = titles[i];
            meeting.created = QDateTime::currentDateTimeUtc().addDays(-i);
            meeting.duration = 1800 + 600 * i;
            const MeetingSpeaker me{QUuid::createUuid(), L("Tôi"), 0};
            meeting.speakers = {me};
            meeting.turns.append(MeetingTurn{QUuid::createUuid(), me.id, MeetingChannel::me, 1, 4,
                L("Chữ sẽ hiện ở đây ngay khi có người nói."), QString(), false});
            library.save(meeting);
        }
    }

    NotchFixture f;
    QSettings windowSettings{dir.filePath("window.ini"), QSettings::IniFormat};
    QSettings shortcutsDb{dir.filePath("shortcuts.ini"), QSettings::IniFormat};
    Shortcuts shortcuts{shortcutsDb};
    FakePanelWindowHints hints;
    std::unique_ptr<RecorderControl> control;
    std::unique_ptr<MeetingUI> window;
    MeetingStore library{dir.filePath("library")};
};

} // namespace

TEST_F(PanelFit, MeetingTabShowsTheLibraryAndTheLiveMeetingWhole)
{
    std::unique_ptr<NotchModel> model{f.newModel()};
    model->setNotchSize(kNotch);
    ExpandedContent panel(*model, f.menuServices());
    // In the panel's dark look, as the program shows it.
    Theme::applyDarkLook(&panel);
    auto* tab = new NotchMeetingTab(
        NotchMeetingTab::Services{*recorder, library, *window, shortcuts, [] {}});
    panel.setTabView(NotchTab::meeting, tab);
    model->setTab(NotchTab::meeting);
    panel.resize(kPanel);
    panel.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(tab->rows().size(), 3);
    EXPECT_GE(expectTextsFit(panel), 17);
    keepShot(panel, "panel-meeting", Qt::black);

    recordBoth();
    piece(MeetingChannel::me, L("Chữ sẽ hiện ở đây ngay khi có người nói."), true, 0, 2);
    QCoreApplication::processEvents();
    // The words take their height once the column has given them their width.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(tab->showsLiveCard());
    EXPECT_GE(expectTextsFit(panel), 17);
    // The latest words paint themselves: up to four lines, 3 apart.
    QWidget* words = nullptr;
    for (QWidget* child : tab->findChildren<QWidget*>())
        if (child->accessibleName() == tab->wordsText() + tab->pendingWords())
            words = child;
    ASSERT_TRUE(words);
    expectPaintedLinesWhole(words, tab->shownWords(), 4, 3);
    expectBreaksBetweenWords(words, tab->shownWords(), words->font(), words->width());
    keepShot(panel, "panel-meeting-live", Qt::black);
}

TEST_F(PanelFit, MeetingPillKeepsItsControlsWholeWhileRecordingAndPaused)
{
    MeetingPill pill(*recorder, *window, shortcuts);
    pill.setNotchSize(kNotch);
    pill.resize(NotchGeometry::collapsedSize(kNotch, true).toSize());
    pill.show();
    recordBoth();
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "recording");
        if (paused)
            recorder->togglePause();
        QCoreApplication::processEvents();
        ASSERT_EQ(recorder->phase(),
            paused ? MeetingRecorder::Phase::paused : MeetingRecorder::Phase::recording);
        EXPECT_GE(expectTextsFit(pill), 2);
        expectInside(pill.stopButton(), pill);
        expectInside(pill.statusButton(), pill);
        keepShot(pill, paused ? "meeting-pill-paused" : "meeting-pill", Qt::black);
    }
}

TEST(TextFitPanels, RecordingPillKeepsItsStopButtonWholeInsideThePill)
{
    RecordingState state;
    state.setRecording(true);
    state.setElapsed(125);
    RecordingPill pill(state);
    pill.setNotchSize(kNotch);
    pill.resize(NotchGeometry::collapsedSize(kNotch, true).toSize());
    pill.show();
    QCoreApplication::processEvents();
    // The stop button paints its title itself, so it is measured here by its own need.
    auto* stop = pill.findChild<PaintedButton*>();
    ASSERT_TRUE(stop);
    EXPECT_GE(stop->width(), stop->sizeHint().width()) << where(stop, stop->accessibleName());
    expectInside(stop, pill);
    // The half right of the notch holds the button.
    EXPECT_GE(rectIn(stop, pill).left(), pill.width() / 2 + int(kNotch.width() - 10) / 2)
        << where(stop, stop->accessibleName());
    EXPECT_GE(expectTextsFit(pill), 1);
    keepShot(pill, "recording-pill", Qt::black);
}

TEST(TextFitPanels, ToastsShowTheProgramsMessagesAndCopiedTitlesWhole)
{
    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    model->setNotchSize(kNotch);
    ToastContent toast(*model, f.clips);
    toast.resize(NotchGeometry::toastSize(kNotch).toSize());
    toast.show();
    // A message is cut only past its second line; the program's own messages never are.
    const QStringList messages{L("Đã ghim ảnh lên màn hình"), L("Không chụp được màn hình"),
        L("Đang nhận dạng chữ…"), L("Không tìm thấy chữ trong vùng đã chọn"),
        L("Đã sao chép ghi chú"), L("Đã sao chép chữ trong ảnh"),
        L("Cần quyền Ghi màn hình: Cài đặt hệ thống → Quyền riêng tư → "
          "Ghi màn hình & âm thanh → bật Velmoratix"),
        L("Ảnh %@ quá lớn để mở (%@ × %@ điểm ảnh).", QStringLiteral("Screenshot.png"),
            QStringLiteral("40000"), QStringLiteral("30000")),
        L("Không mở được %@: tệp hỏng hoặc không phải là ảnh.", QStringLiteral("Screenshot.png")),
        L("Đã lưu video · %@", QStringLiteral("12.3 MB")), Pasteboard::unansweredMessage()};
    for (const QString& message : messages) {
        model->setToastItem(ToastContent::messageItem(message));
        QCoreApplication::processEvents();
        // Lines are compared without the spaces they were broken at.
        const auto letters = [](QString text) {
            text.remove(QChar(TextCharacters::wordJoiner));
            return text.simplified().remove(u' ').toStdString();
        };
        EXPECT_EQ(letters(toast.shownLines().join(QString())), letters(message))
            << where(&toast, message);
        keepShot(
            toast, QStringLiteral("toast-message-%1").arg(messages.indexOf(message)), Qt::black);
    }

    // Every kind of clip has its copied title whole, its buttons shown whole or as symbols.
    const QList<ClipItem> clips{NotchFixture::clip(ClipKind::text, QString(120, u'x')),
        NotchFixture::clip(ClipKind::link, QStringLiteral("https://example.org/a/long/path")),
        NotchFixture::clip(ClipKind::image, QStringLiteral("Chữ trong ảnh")),
        NotchFixture::clip(ClipKind::file, QStringLiteral("/home/user/Báo cáo.pdf")),
        NotchFixture::clip(ClipKind::color, QStringLiteral("#FF453A"))};
    for (ClipItem item : clips) {
        item.byteSize = 123456;
        item.pinned = item.kind == ClipKind::link;
        model->setToastItem(item);
        QCoreApplication::processEvents();
        const QString title = L("Đã sao chép · %@", item.subtitle());
        ASSERT_FALSE(toast.shownLines().isEmpty());
        EXPECT_EQ(toast.shownLines().first(), title) << where(&toast, title);
        EXPECT_GE(expectTextsFit(toast), 2);
        keepShot(toast, QStringLiteral("toast-%1").arg(int(item.kind)), Qt::black);
    }
}

TEST(TextFitPanels, ClipboardAndTranslateTabsKeepTheirTextsWholeInsideThePanel)
{
    NotchFixture f;
    f.settings.setShowCopyToast(false);
    for (const auto& [kind, text] : std::initializer_list<std::pair<ClipKind, const char*>>{
             {ClipKind::text, "Chữ sẽ hiện ở đây ngay khi có người nói."},
             {ClipKind::link, "https://example.org/a/long/path"},
             {ClipKind::file, "/home/user/Báo cáo.pdf"}}) {
        f.clips.add(NotchFixture::clip(kind, QString::fromUtf8(text), QStringLiteral("Editor")));
    }
    std::unique_ptr<NotchModel> model{f.newModel()};
    model->setNotchSize(kNotch);
    ExpandedContent panel(*model, f.menuServices());
    // In the panel's dark look, as the program shows it.
    Theme::applyDarkLook(&panel);
    panel.setTabView(NotchTab::translate,
        new TranslateTab(*model->translateVM(),
            TranslateResultView::Services{f.speech, f.pasteboard, f.accessibility, f.queue}));
    panel.resize(kPanel);
    panel.show();
    for (const NotchTab tab : {NotchTab::clipboard, NotchTab::translate}) {
        SCOPED_TRACE(NotchTabs::rawValue(tab).toStdString());
        model->setTab(tab);
        QCoreApplication::processEvents();
        EXPECT_GE(expectTextsFit(panel), 3);
        // The tab's buttons paint their titles themselves.
        QStringList titles;
        for (TextButton* button : panel.findChildren<TextButton*>()) {
            if (button->isVisibleTo(&panel) && !button->text().isEmpty())
                titles << button->text();
        }
        EXPECT_EQ(expectPaintedWhole(panel, titles), titles.size());
        EXPECT_GE(titles.size(), tab == NotchTab::translate ? 2 : 0);
        keepShot(panel, QStringLiteral("panel-%1").arg(NotchTabs::rawValue(tab)), Qt::black);
    }
}
