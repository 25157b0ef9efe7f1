#pragma once

#include "ui/FlashButton.h"

class MainQueue;
class Pasteboard;

// One alternative translation of a dictionary entry, as a capsule that copies it when
// clicked and then reads "Copied" for a moment.
class TermChip : public FlashButton
{
    Q_OBJECT

public:
    static constexpr int kCopiedMs = 900;

    TermChip(
        const QString& term, Pasteboard& pasteboard, MainQueue& queue, QWidget* parent = nullptr);

    QString term() const { return term_; }
    bool copied() const { return flashing(); }
    // The capsule's fill right now.
    QColor fillColor() const;
    // What the chip reads right now.
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
    void flashChanged() override;

private:
    void copy();

    QString term_;
    // The term as the chip shows it: a long one cut to a chip's greatest width.
    QString label_;
    Pasteboard& pasteboard_;
    MainQueue& queue_;
};
