#pragma once

#include "notch/NotchShape.h"

#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class ClipboardStore;
class NotchModel;
class PanelWindowHints;
class ToastContent;

// The notch panel's content: the black silhouette hanging from the top centre, with a
// drop shadow, and on it what the state shows: a recording or meeting pill while
// collapsed, the toast, or the expanded panel. A change of state moves size, corners,
// shadow and content together with one spring; other changes apply at once.
class NotchRootView : public QWidget
{
    Q_OBJECT

public:
    // How the silhouette is drawn: its size, its corners and the shadow's opacity.
    struct Appearance {
        QSizeF size;
        qreal topRadius = 0;
        qreal bottomRadius = 0;
        qreal shadowOpacity = 0;

        bool operator==(const Appearance&) const = default;
        static Appearance interpolated(const Appearance& from, const Appearance& to, qreal t);
    };

    // The spring of a state change: response 0.38 s, damping fraction 0.78.
    static qreal springEasing(qreal progress);
    static int springDurationMs();
    // The side margins of the content on the silhouette.
    static constexpr qreal kContentPadding = 12;

    NotchRootView(NotchModel& model, ClipboardStore& store, PanelWindowHints& hints,
        QWidget* parent = nullptr);

    // The silhouette's size for the model's state; the panel is sized from the same.
    static QSizeF frameSize(const NotchModel& model);
    // Where the model's state puts the silhouette when at rest.
    static Appearance appearance(const NotchModel& model);

    // As drawn right now, part way through an animation or at rest.
    const Appearance& currentAppearance() const { return current_; }
    QRectF silhouetteRect() const;
    QPainterPath silhouette() const;
    bool animating() const { return animation_.state() == QAbstractAnimation::Running; }

    // The views other parts of the program show on the notch; the root view owns them.
    void setRecordingPill(QWidget* pill);
    void setMeetingPill(QWidget* pill);
    void setExpandedContent(QWidget* content);
    ToastContent* toastContent() const { return toast_; }
    // The one view the model's state shows, or nothing (a bare collapsed notch).
    QWidget* shownContent() const;

signals:
    // The silhouette moved or changed shape; the panel cuts its window to it.
    void silhouetteChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stateChanged();
    void settle();
    void setCurrent(const Appearance& appearance);
    void placeContent();
    void adopt(QPointer<QWidget>& slot, QWidget* view);
    void paintShadow(QPainter& painter, const QPainterPath& path) const;

    NotchModel& model_;
    PanelWindowHints& hints_;
    ToastContent* toast_;
    QPointer<QWidget> recordingPill_;
    QPointer<QWidget> meetingPill_;
    QPointer<QWidget> expanded_;
    QPointer<QWidget> shown_;
    QVariantAnimation animation_;
    Appearance from_;
    Appearance current_;
};
