#include "meeting/ui/MeetingListRow.h"

#include "core/TextLookup.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

TEST(MeetingListRow, ShowsTitlePreviewDateAndLength)
{
    struct Case {
        QList<QString> turnTexts;
        double duration;
        QString preview;
        QString length;
    };
    const Case cases[] = {
        {{}, 7, L("Không có lời nói nào"), "00:07"},
        {{"", ""}, 3599.9, L("Không có lời nói nào"), "59:59"},
        {{"", "Chào cả nhà"}, 3600, "Chào cả nhà", "1:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length.toStdString());
        Meeting meeting;
        meeting.title = "Họp Zoom";
        meeting.duration = c.duration;
        for (const QString& text : c.turnTexts) {
            MeetingTurn turn;
            turn.text = text;
            meeting.turns.append(turn);
        }
        MeetingListRow row(meeting);
        EXPECT_EQ(row.titleLabel()->text(), "Họp Zoom");
        EXPECT_EQ(row.previewLabel()->text(), c.preview);
        EXPECT_EQ(row.lengthLabel()->text(), c.length);
    }
}

TEST(MeetingListRow, DatesFollowTheLocaleAndLongTitlesStayOnOneLine)
{
    const QDateTime created
        = QDateTime(QDate(2026, 3, 5), QTime(21, 7), QTimeZone::systemTimeZone());
    // Day, short month, hour and minute, each in the locale's own way.
    EXPECT_EQ(MeetingListRow::dateText(created, QLocale("en_US")), "Mar 5, 9:07\u202fPM");
    EXPECT_EQ(MeetingListRow::dateText(created, QLocale("en_GB")), "5 Mar, 21:07");
    EXPECT_EQ(MeetingListRow::dateText(created, QLocale("de_DE")), "5. März, 21:07");

    Meeting meeting;
    meeting.title = QString("Kế hoạch ra mắt\n").repeated(30);
    MeetingListRow row(meeting);
    row.resize(320, row.sizeHint().height());
    row.show();
    const QString shown = row.titleLabel()->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\n'));
    EXPECT_LE(
        QFontMetrics(row.titleLabel()->font()).horizontalAdvance(shown), row.titleLabel()->width());
    EXPECT_LT(row.titleLabel()->geometry().right(), row.dateLabel()->geometry().left());

    QSignalSpy opened(&row, &QAbstractButton::clicked);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 4, 4));
    EXPECT_EQ(opened.count(), 1);
}

// At every width, a cut title and preview are no wider than their labels: Japanese glyphs
// reach past their advance, and more so some than others.
TEST(MeetingListRow, CutTextsFitTheirLabelsAtEveryWidth)
{
    Meeting meeting;
    meeting.title = QStringLiteral("誰かが話すとすぐに、ここに文字が表示されます。会議の題名");
    // A fixed date with a wide time, so that the room the date leaves the two lines is the
    // same whenever the test runs.
    meeting.created = QDateTime(QDate(2026, 12, 28), QTime(22, 58));
    MeetingTurn turn;
    turn.text = QStringLiteral("誰かが話すとすぐに、ここに文字が表示されます。Bereich 画面");
    meeting.turns.append(turn);
    MeetingListRow row(meeting);
    row.show();
    int cut = 0;
    for (int width = 120; width <= 420; ++width) {
        row.resize(width, row.sizeHint().height());
        QCoreApplication::processEvents();
        for (QLabel* label : {row.titleLabel(), row.previewLabel()}) {
            // Where the date and the length leave a line no room at all, nothing of it shows.
            if (label->width() == 0)
                continue;
            cut += label->text().endsWith(QChar(0x2026)) ? 1 : 0;
            EXPECT_GE(label->width(), label->sizeHint().width())
                << width << " " << label->text().toStdString();
        }
    }
    EXPECT_GT(cut, 100); // the sweep cuts both texts at most widths
}
