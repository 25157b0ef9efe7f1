#pragma once

#include <QObject>
#include <QWheelEvent>
#include <memory>

class QAbstractScrollArea;

// Lets an ordinary mouse wheel scroll a horizontal strip: a wheel turn that is mostly
// vertical over the strip becomes a horizontal scroll of the same size. Mostly
// horizontal movements (and diagonal ones) pass unchanged, and nothing outside the
// strip is touched. Watches the strip's viewport and lives as long as the strip.
class VerticalToHorizontalScroll : public QObject
{
    Q_OBJECT

public:
    // Watches `area`'s viewport; the area owns the adapter.
    static VerticalToHorizontalScroll* install(QAbstractScrollArea* area);

    // The event that `event` becomes: its vertical movement turned horizontal. Nothing
    // when it is not mostly vertical.
    static std::unique_ptr<QWheelEvent> converted(const QWheelEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit VerticalToHorizontalScroll(QAbstractScrollArea* area);

    QAbstractScrollArea* area_;
};
