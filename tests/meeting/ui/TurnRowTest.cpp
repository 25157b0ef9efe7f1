#include "meeting/ui/TurnRow.h"

#include "core/TextLookup.h"
#include "meeting/ui/PopupTitles.h"
#include "ui/PopupMenu.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
const QUuid lanId = QUuid::createUuid();
const QUuid namId = QUuid::createUuid();

// Records what a row asks its owner to do.
struct Calls {
    QList<std::pair<QUuid, QUuid>> assigned;
    QList<QUuid> added;
    QList<QUuid> renamed;
    QList<QUuid> starred;
    QList<double> seeks;
    QList<std::pair<QUuid, QString>> edits;

    TurnActions actions(bool review)
    {
        TurnActions a;
        a.onAssign = [this](const QUuid& t, const QUuid& s) { assigned.append({t, s}); };
        a.onAddSpeaker = [this](const QUuid& t) { added.append(t); };
        a.onRename = [this](const QUuid& s) { renamed.append(s); };
        a.onStar = [this](const QUuid& t) { starred.append(t); };
        if (review) {
            a.onSeek = [this](double s) { seeks.append(s); };
            a.onEdit = [this](const QUuid& t, const QString& text) { edits.append({t, text}); };
        }
        return a;
    }
};

QList<MeetingSpeaker> speakers()
{
    return {{lanId, "Lan", 1}, {namId, "Nam", 2}};
}

MeetingTurn turnOf(const QString& text, const QUuid& speaker = lanId, bool starred = false)
{
    MeetingTurn t;
    t.speakerID = speaker;
    t.start = 65;
    t.end = 70;
    t.text = text;
    t.starred = starred;
    return t;
}

TranscriptRow header(
    bool isOpen = false, float level = 0, const QString& volatileText = {}, bool playing = false)
{
    TranscriptRow r;
    r.showHeader = true;
    r.isOpen = isOpen;
    r.level = level;
    r.volatileText = volatileText;
    r.playing = playing;
    return r;
}

// A row shown at a usable size, with the mouse over it.
struct ShownRow {
    ShownRow(const TurnActions& actions, const MeetingTurn& turn, bool live,
        const TranscriptRow& row = header())
        : widget(actions)
    {
        widget.setTurn(turn, speakers(), live, row);
        widget.resize(420, widget.heightForWidth(420));
        widget.show();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&widget, &enter);
    }
    TurnRow widget;
};

} // namespace

TEST(TurnRowTest, SpeakerMenuForKnownAndUnknownSpeakers)
{
    Calls calls;
    const TurnActions actions = calls.actions(true);
    TurnRow row(actions);
    const MeetingTurn turn = turnOf("hello");
    row.setTurn(turn, speakers(), false, header());

    EXPECT_EQ(row.speakerLabel(), "Lan");
    EXPECT_EQ(row.speakerColor(), speakerColor(1));
    auto items = row.menuItems();
    EXPECT_EQ(popupTitles(items),
        (QStringList{
            L("Ai nói lượt này?"), "Lan", "Nam", "", L("Người mới…"), L("Đổi tên “%@”…", "Lan")}));
    EXPECT_TRUE(items[0].isHeader);
    EXPECT_TRUE(items[1].checked);
    EXPECT_FALSE(items[2].checked);
    EXPECT_TRUE(items[3].isSeparator);
    // Choosing the speaker already checked still assigns.
    items[1].action();
    items[2].action();
    items[4].action();
    items[5].action();
    EXPECT_EQ(calls.assigned, (QList<std::pair<QUuid, QUuid>>{{turn.id, lanId}, {turn.id, namId}}));
    EXPECT_EQ(calls.added, QList<QUuid>{turn.id});
    EXPECT_EQ(calls.renamed, QList<QUuid>{lanId});

    // A speaker the meeting does not have: "?", grey, nothing checked, no rename entry.
    row.setTurn(turnOf("hello", QUuid::createUuid()), speakers(), false, header());
    EXPECT_EQ(row.speakerLabel(), "?");
    EXPECT_EQ(row.speakerColor(), QColor(Qt::gray));
    items = row.menuItems();
    EXPECT_EQ(popupTitles(items),
        (QStringList{L("Ai nói lượt này?"), "Lan", "Nam", "", L("Người mới…")}));
    for (const PopupItem& i : items)
        EXPECT_FALSE(i.checked) << i.title.toStdString();
}

TEST(TurnRowTest, BarLightsWhileSpeakingOrPlaying)
{
    Calls calls;
    const TurnActions actions = calls.actions(false);
    struct Case {
        const char* name;
        TranscriptRow row;
        qreal opacity;
    };
    const Case cases[] = {
        {"open, level at the threshold", header(true, 0.12f), 0.0},
        {"open, level above it", header(true, 0.13f), 1.0},
        {"open, quiet but with unfinished text", header(true, 0, "and"), 1.0},
        {"closed and playing", header(false, 0, {}, true), 0.8},
        {"closed, a level left over", header(false, 0.9f), 0.0},
        {"open and playing, quiet", header(true, 0, {}, true), 0.8},
    };
    for (const Case& c : cases) {
        TurnRow row(actions);
        row.setTurn(turnOf("hi"), speakers(), true, c.row);
        EXPECT_EQ(row.barOpacity(), c.opacity) << c.name;
    }
}

TEST(TurnRowTest, UnfinishedTextFollowsWithOneSpaceOnlyAfterText)
{
    EXPECT_EQ(TurnRow::displayText(turnOf("We agreed"), "on Friday"), "We agreed on Friday");
    EXPECT_EQ(TurnRow::displayText(turnOf(""), "on Friday"), "on Friday");
    EXPECT_EQ(TurnRow::displayText(turnOf("We agreed"), ""), "We agreed");
}

TEST(TurnRowTest, LiveRowsNeitherEditNorSeek)
{
    Calls calls;
    const TurnActions actions = calls.actions(false);
    ShownRow shown(actions, turnOf("hello", lanId, true), true);
    TurnRow& row = shown.widget;

    ASSERT_TRUE(row.hovered());
    EXPECT_TRUE(row.actionBar()->isVisible());
    EXPECT_NE(row.actionButton("star.fill"), nullptr);
    EXPECT_EQ(row.actionButton("pencil"), nullptr);
    EXPECT_NE(row.actionButton("doc.on.doc"), nullptr);
    EXPECT_FALSE(row.timeButton()->isEnabled());
    EXPECT_TRUE(row.timeButton()->toolTip().isEmpty());

    QTest::mouseDClick(&row, Qt::LeftButton, {}, row.textRect().center().toPoint());
    EXPECT_FALSE(row.editing());

    QTest::mouseClick(row.actionButton("star.fill"), Qt::LeftButton);
    EXPECT_EQ(calls.starred.size(), 1);
}

TEST(TurnRowTest, ReviewRowsEditSeekAndCopy)
{
    Calls calls;
    const TurnActions actions = calls.actions(true);
    const MeetingTurn turn = turnOf("Gặp ở Đà Nẵng");
    ShownRow shown(actions, turn, false);
    TurnRow& row = shown.widget;

    EXPECT_NE(row.actionButton("star"), nullptr);
    EXPECT_NE(row.actionButton("pencil"), nullptr);
    EXPECT_TRUE(row.timeButton()->isEnabled());
    EXPECT_EQ(row.timeButton()->toolTip(), L("Nghe lại từ đây"));
    EXPECT_EQ(row.timeButton()->text(), "01:05");
    QTest::mouseClick(row.timeButton(), Qt::LeftButton);
    EXPECT_EQ(calls.seeks, QList<double>{65.0});

    QGuiApplication::clipboard()->setText("before");
    QTest::mouseClick(row.actionButton("doc.on.doc"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), turn.text);

    // A double click outside the text does nothing; on the text it opens the editor.
    QTest::mouseDClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 2, row.height() - 1));
    EXPECT_FALSE(row.editing());
    QTest::mouseDClick(&row, Qt::LeftButton, {}, row.textRect().center().toPoint());
    ASSERT_TRUE(row.editing());
    EXPECT_EQ(row.editor()->toPlainText(), turn.text);
    EXPECT_FALSE(row.actionBar()->isVisible());
}

TEST(TurnRowTest, TurnWithoutTextHasNoCopyButton)
{
    Calls calls;
    const TurnActions actions = calls.actions(true);
    ShownRow shown(actions, turnOf(""), false);
    EXPECT_NE(shown.widget.actionButton("star"), nullptr);
    EXPECT_EQ(shown.widget.actionButton("doc.on.doc"), nullptr);
}

TEST(TurnRowTest, SavingSendsTheTrimmedDraftOnlyWhenItDiffers)
{
    struct Case {
        const char* name;
        QString stored;
        QString draft;
        std::optional<QString> sent;
    };
    const Case cases[] = {
        {"trimmed equals stored", "hello", "  hello\n", std::nullopt},
        {"stored with spaces, unchanged", " hello ", " hello ", QStringLiteral("hello")},
        {"emptied", "hello", "", QStringLiteral("")},
        {"changed", "hello", "hello there", QStringLiteral("hello there")},
    };
    for (const Case& c : cases) {
        Calls calls;
        const TurnActions actions = calls.actions(true);
        TurnRow row(actions);
        const MeetingTurn turn = turnOf(c.stored);
        row.setTurn(turn, speakers(), false, header());
        row.beginEdit();
        EXPECT_EQ(row.draft(), c.stored) << c.name;
        row.setDraft(c.draft);
        row.commitEdit();
        EXPECT_FALSE(row.editing()) << c.name;
        if (c.sent)
            EXPECT_EQ(calls.edits, (QList<std::pair<QUuid, QString>>{{turn.id, *c.sent}}))
                << c.name;
        else
            EXPECT_TRUE(calls.edits.isEmpty()) << c.name;
    }
}

TEST(TurnRowTest, CancelKeepsTheTextAndReturnSaves)
{
    Calls calls;
    const TurnActions actions = calls.actions(true);
    ShownRow shown(actions, turnOf("hello"), false);
    TurnRow& row = shown.widget;
    row.beginEdit();
    row.setDraft("changed");
    auto* cancel = row.editor()->parentWidget()->findChild<QAbstractButton*>("cancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(row.editing());
    EXPECT_TRUE(calls.edits.isEmpty());

    // Editing again starts from the stored text, not the cancelled draft.
    row.beginEdit();
    EXPECT_EQ(row.editor()->toPlainText(), "hello");
    row.editor()->selectAll();
    QTest::keyClicks(row.editor(), "bye");
    QTest::keyClick(row.editor(), Qt::Key_Return);
    EXPECT_FALSE(row.editing());
    ASSERT_EQ(calls.edits.size(), 1);
    EXPECT_EQ(calls.edits[0].second, "bye");
}

TEST(TurnRowTest, HeightGrowsWithHeaderTextAndTranslation)
{
    MeetingTurn turn = turnOf("short");
    TranscriptRow plain;
    const int base = TurnRow::measure(turn, plain, 400);
    EXPECT_GT(TurnRow::measure(turn, header(), 400), base);
    turn.translation = QStringLiteral("ngắn");
    const int translated = TurnRow::measure(turn, plain, 400);
    EXPECT_GT(translated, base);
    turn.translation = QStringLiteral("");
    EXPECT_EQ(TurnRow::measure(turn, plain, 400), base);
    turn.text = QString(600, QLatin1Char('w')).replace(QRegularExpression("(w{7})"), "\\1 ");
    EXPECT_GT(TurnRow::measure(turn, plain, 400), 3 * base);
}

TEST(TurnRowTest, WordsOfTheTextOrTheTranslationCanBeSelectedAndCopied)
{
    Calls calls;
    const TurnActions actions = calls.actions(false);
    MeetingTurn turn = turnOf("alpha beta gamma delta");
    turn.translation = QStringLiteral("một hai ba bốn");
    ShownRow shown(actions, turn, true);
    TurnRow& row = shown.widget;
    const QRectF text = row.textRect();
    const QPoint start(int(text.left()) + 1, int(text.center().y()));
    const QPoint middle(int(text.left() + text.width() / 4), int(text.center().y()));

    // A drag from the start of the text selects its beginning, never the whole turn.
    QTest::mousePress(&row, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(middle), row.mapToGlobal(QPointF(middle)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &move);
    QTest::mouseRelease(&row, Qt::LeftButton, {}, middle);
    const QString chosen = row.selectedText();
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_TRUE(turn.text.startsWith(chosen)) << chosen.toStdString();
    EXPECT_LT(chosen.size(), turn.text.size());

    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(&row, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), chosen);

    // The translation under it selects on its own, from its end backwards.
    const QPoint below(int(text.left() + text.width() - 2), int(text.bottom() + 8));
    const QPoint back(int(text.left()) + 1, int(text.bottom() + 8));
    QTest::mousePress(&row, Qt::LeftButton, {}, below);
    QMouseEvent drag(QEvent::MouseMove, QPointF(back), row.mapToGlobal(QPointF(back)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &drag);
    EXPECT_EQ(row.selectedText(), *turn.translation);

    // A click outside the words drops the selection.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 2, row.height() - 1));
    EXPECT_TRUE(row.selectedText().isEmpty());
}

// A line break typed into a turn starts a line of its own, an empty line included, in
// what is shown and what is measured.
TEST(TurnRowTest, TypedLineBreaksStartLinesOfTheirOwn)
{
    TranscriptRow plain;
    const int oneLine = TurnRow::measure(turnOf("alpha beta"), plain, 400);
    const int threeLines = TurnRow::measure(turnOf("alpha\n\nbeta"), plain, 400);
    EXPECT_EQ(
        threeLines, TurnRow::measure(turnOf(QStringLiteral("alpha\u2028\u2028beta")), plain, 400));
    EXPECT_GT(threeLines, oneLine);

    Calls calls;
    ShownRow shown(calls.actions(true), turnOf("alpha\n\nbeta"), false, plain);
    const QImage picture = shown.widget.grab().toImage();
    // Ink on three lines' rows: one above the middle, none through it, one below.
    const QRectF text = shown.widget.textRect();
    const auto inkOnRow = [&](qreal y) {
        // The row's far end holds no word of these short lines.
        const QRgb background = picture.pixel(int(text.right()) - 2, int(y));
        for (int x = int(text.left()); x < int(text.right()) - 2; ++x)
            if (picture.pixel(x, int(y)) != background)
                return true;
        return false;
    };
    const qreal line = text.height() / 3;
    EXPECT_TRUE(inkOnRow(text.top() + line / 2));
    EXPECT_FALSE(inkOnRow(text.top() + 1.5 * line));
    EXPECT_TRUE(inkOnRow(text.top() + 2.5 * line));
}
