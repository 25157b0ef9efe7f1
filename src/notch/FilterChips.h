#pragma once

#include "clipboard/ClipKind.h"

#include <QList>
#include <QWidget>

class NotchModel;

// The row of square buttons beside the clipboard search field. Each restricts the list
// to one kind of clip by writing its "@" word ("@link") at the front of the search; a
// lit chip switches its word off again. Only the search text changes: what the words
// keep is the model's filter.
class FilterChips : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChipSize = 26;
    static constexpr int kSpacing = 3;

    FilterChips(NotchModel& model, QList<ClipKind> kinds, QWidget* parent = nullptr);

    // "@" and the kind's raw text.
    static QString filterWord(ClipKind kind);
    // A chip is lit while the search holds its word anywhere, as typed (case counts).
    static bool isActive(const QString& query, ClipKind kind);
    // The search after a click on `kind`'s chip: every chip word is taken out; the
    // clicked kind's word, unless it was lit, goes in front, followed by a space.
    static QString toggled(const QString& query, ClipKind kind, const QList<ClipKind>& kinds);

    const QList<ClipKind>& kinds() const { return kinds_; }
    // Where the chip of the kind at `index` sits.
    QRect chipRect(qsizetype index) const;
    // Clicks the chip of `kind`.
    void click(ClipKind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qsizetype chipAt(QPoint pos) const;

    NotchModel& model_;
    QList<ClipKind> kinds_;
};
