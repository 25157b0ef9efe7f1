// Run once per interface language: texts are shown whole, or cut short only with the
// whole text in a tooltip.
#include "TextFitChecks.h"
#include "app/OnboardingView.h"
#include "app/SettingsView.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "notch/ClipboardTab.h"
#include "notch/NotchFixture.h"
#include "notch/NoteEditor.h"
#include "notch/ToastContent.h"
#include "platform/DesktopEntries.h"
#include "support/fake/FakeAutostart.h"
#include "support/fake/FakeGlobalHotKeys.h"
#include "translate/TextResultView.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextLayout>
#include <QtMath>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(TextFit, SettingsPickersListTheirEntriesWholeInsideTheWindow)
{
    NotchFixture f;
    QSettings shortcutsDb(f.dir.filePath("shortcuts.conf"), QSettings::IniFormat);
    Shortcuts shortcuts(shortcutsDb);
    FakeGlobalHotKeys hotKeys;
    FakeAutostart autostart;
    DesktopEntries applications({f.dir.filePath("applications")});
    SettingsView view(
        SettingsView::Services{f.settings, shortcuts, hotKeys, f.accessibility, autostart, f.clips,
            applications, TextTables::shared().language(), [] { return true; }, [] {}, [] {}});
    view.show();
    QCoreApplication::processEvents();

    const auto* form = view.findChild<QWidget*>("form");
    ASSERT_TRUE(form);
    for (QComboBox* picker : view.findChildren<QComboBox*>()) {
        // The open list is as wide as the widest entry, so it stays inside the window
        // when the picker is at least that wide.
        EXPECT_GE(picker->width(), picker->view()->sizeHintForColumn(0))
            << where(picker, picker->objectName());
        EXPECT_LE(picker->mapTo(form, QPoint(picker->width(), 0)).x(), form->width());
        EXPECT_EQ(picker->toolTip(), picker->currentText());
    }
    expectOneLineTextsWhole(view);
}

TEST(TextFit, OnboardingTextsAreWholeAndNoLineEndsWithTwoCharactersAlone)
{
    FakeAccessibility accessibility;
    for (const bool trusted : {false, true}) {
        accessibility.trusted = trusted;
        OnboardingView view(accessibility);
        view.show();
        QCoreApplication::processEvents();
        expectOneLineTextsWhole(view);
        for (QLabel* label : view.findChildren<QLabel*>()) {
            if (!label->wordWrap() || !label->isVisibleTo(&view) || label->text().isEmpty())
                continue;
            QTextLayout layout(label->text(), label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine last;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(label->contentsRect().width());
                last = line;
            }
            layout.endLayout();
            if (layout.lineCount() > 1) {
                EXPECT_GT(last.textLength(), 3) << where(label, label->text());
            }
        }
    }
}

TEST(TextFit, CopyToastShowsItsTitleWhole)
{
    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    model->setNotchSize({150, 24});
    ToastContent toast(*model, f.clips);
    toast.resize(460 - 24, 74);
    toast.show();
    ClipItem item = NotchFixture::clip(ClipKind::text, QString(120, u'x'));
    item.byteSize = 120;
    model->setToastItem(item);
    QCoreApplication::processEvents();
    const QString title = L("Đã sao chép · %@", item.subtitle());
    ASSERT_FALSE(toast.shownLines().isEmpty());
    EXPECT_EQ(toast.shownLines().first(), title) << where(&toast, title);
    // Buttons that had to drop their titles keep them in their tooltips.
    for (TextButton* button : {toast.translateButton(), toast.pinButton(), toast.deleteButton()})
        EXPECT_EQ(button->toolTip(), button->compact() ? button->text() : QString());
}

TEST(TextFit, NoteFooterShowsItsStatusWhole)
{
    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    Note note = Note::make(QStringLiteral("Milk, eggs"));
    note.updated = QDateTime::currentDateTime().addSecs(-2 * 3600);
    f.notes.setNotes({note});
    NoteEditor editor(note, *model, f.notes, f.pasteboard);
    for (const int width : {456, 300}) {
        editor.resize(width, 220);
        editor.show();
        QCoreApplication::processEvents();
        QLabel* status = editor.statusLabel();
        EXPECT_EQ(status->text(), editor.statusText()) << where(status, editor.statusText());
        EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(editor.statusText()));
        expectOneLineTextsWhole(editor);
    }
}

TEST(TextFit, ClipboardHintRowShowsItsClosingTextWhole)
{
    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    ClipboardTab tab(*model, f.menuServices());
    tab.resize(676, 240);
    tab.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(tab.closingLabel()->text(), tab.footerText()) << where(&tab, tab.footerText());
    // Paste with Enter never gives way.
    EXPECT_TRUE(tab.footerHints().first()->isVisibleTo(&tab));
    for (QWidget* hint : tab.footerHints()) {
        if (hint->isVisibleTo(&tab))
            expectOneLineTextsWhole(*hint);
    }
}

TEST(TextFit, TextWindowFooterShowsItsHintWhole)
{
    NotchFixture f;
    // The window opens at 520 points and may be narrowed to 380.
    for (const int width : {520, 380}) {
        TextResultView view(QStringLiteral("Hello\nworld"), f.pasteboard);
        view.resize(width, 380);
        view.show();
        QCoreApplication::processEvents();
        expectOneLineTextsWhole(view);
        expectWrappedTextsWhole(view);
    }
}

TEST(TextFit, AnEllipsisAloneAtTheStartOfALineIsCaught)
{
    // The German placeholder as it once was: a plain space before "…" lets a line break
    // there, at a width where the words fit and the "…" does not.
    const QString spaced = QStringLiteral("Text zum Übersetzen eingeben oder einfügen …");
    const QFont font = Theme::font(13);
    const int width = qCeil(QFontMetricsF(font).horizontalAdvance(spaced.chopped(2))) + 1;
    QLabel label;
    EXPECT_NONFATAL_FAILURE(expectBreaksBetweenWords(&label, spaced, font, width), " / …");
    // With a no-break space the "…" keeps to its word.
    const QString joined = spaced.chopped(2) + QChar(0x00A0) + QChar(0x2026);
    expectBreaksBetweenWords(&label, joined, font, width);
}
