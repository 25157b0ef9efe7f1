#include "notch/ClipListModel.h"

#include "notch/NotchFixture.h"

#include <QAbstractItemModelTester>
#include <QHash>
#include <gtest/gtest.h>

namespace
{

// The clips named by the letters of `names`, the same clip for the same letter.
QList<ClipItem> clips(QHash<QChar, ClipItem>& made, const QString& names)
{
    QList<ClipItem> list;
    for (const QChar name : names) {
        if (!made.contains(name))
            made.insert(name, NotchFixture::clip(ClipKind::text, QString(name)));
        list.append(made.value(name));
    }
    return list;
}

// What a view sees of the model: its rows as the signals told it, read back through
// data() at each signal, and how often it had to start over.
struct ViewMirror {
    explicit ViewMirror(ClipListModel& model)
    {
        const auto text = [&model](int row) { return model.data(model.index(row)).toString(); };
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this, &model, text] {
            ++resets;
            rows.clear();
            for (int row = 0; row < model.rowCount(); ++row)
                rows.append(text(row));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
            [this](
                const QModelIndex&, int first, int last) { rows.remove(first, last - first + 1); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
            [this, text](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row)
                    rows.insert(row, text(row));
            });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
            [this, text](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    rows[row] = text(row);
            });
    }
    QString joined() const { return rows.join(QString()); }

    QStringList rows;
    int resets = 0;
};

TEST(ClipListModelTest, ANarrowedOrWidenedListEditsItsRowsAndAnyOtherStartsThemOver)
{
    struct Case {
        const char* before;
        const char* after;
        bool edited;
    };
    const Case cases[] = {
        {"abcdefgh", "bdh", true}, // narrowed
        {"bdh", "abcdefgh", true}, // widened
        {"abcd", "xaybzcd", true}, // new clips in between
        {"abcd", "bcde", true}, // the oldest out, a new one at the end
        {"abcd", "ebcd", true}, // one out and one in at the same place
        {"abc", "", true},
        {"", "abc", true},
        {"abcd", "dabc", false}, // a clip moved to the top
        {"abcd", "acbd", false},
    };
    for (const Case& c : cases) {
        QHash<QChar, ClipItem> made;
        ClipListModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setItems(clips(made, c.before));
        ViewMirror view(model);
        view.rows = QString(c.before).split(QString(), Qt::SkipEmptyParts);
        model.setItems(clips(made, c.after));
        EXPECT_EQ(view.joined(), QString(c.after)) << c.before << " -> " << c.after;
        EXPECT_EQ(view.resets, c.edited ? 0 : 1) << c.before << " -> " << c.after;
        QString held;
        for (const ClipItem& item : model.items())
            held += *item.text;
        EXPECT_EQ(held, QString(c.after)) << c.before << " -> " << c.after;
    }
}

TEST(ClipListModelTest, AKeptClipThatChangedIsRefreshedWhileRowsComeAndGo)
{
    QHash<QChar, ClipItem> made;
    ClipListModel model;
    model.setItems(clips(made, "abcd"));
    ViewMirror view(model);
    view.rows = {"a", "b", "c", "d"};
    QList<ClipItem> after = clips(made, "bxd");
    after[2].text = QStringLiteral("d2");
    model.setItems(after);
    EXPECT_EQ(view.rows, QStringList({"b", "x", "d2"}));
    EXPECT_EQ(view.resets, 0);
}

} // namespace
