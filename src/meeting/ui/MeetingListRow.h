#pragma once

#include "core/LocaleFormats.h"
#include "meeting/library/Meeting.h"
#include "ui/PaintedButton.h"

#include <QLocale>

class QLabel;

// One stored meeting in a list: its title and first words on the left, its start and
// its length on the right. The whole row is one button; the caller decides what a click
// opens.
class MeetingListRow : public PaintedButton
{
    Q_OBJECT

public:
    explicit MeetingListRow(const Meeting& meeting, QWidget* parent = nullptr);

    // The first words spoken, or a note that nobody spoke.
    static QString previewLine(const Meeting& meeting);
    // Day, abbreviated month, hour and minute in the order and with the clock of `locale`.
    static QString dateText(
        const QDateTime& created, const QLocale& locale = LocaleFormats::shared().dates());

    QLabel* titleLabel() const { return title_; }
    QLabel* previewLabel() const { return preview_; }
    QLabel* dateLabel() const { return date_; }
    QLabel* lengthLabel() const { return length_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elide();

    QString fullTitle_;
    QString fullPreview_;
    QLabel* title_;
    QLabel* preview_;
    QLabel* date_;
    QLabel* length_;
};
