#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

class PanelWindowHints;

// The round button offered beside a fresh selection: a pink-to-orange circle with the
// translate symbol, which grows a little under the mouse. A click anywhere in its
// square's circle opens the translation.
class TranslateBubbleIcon : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr qreal kSide = 34;
    static constexpr qreal kCircle = 26;
    static constexpr qreal kHoverScale = 1.12;

    explicit TranslateBubbleIcon(PanelWindowHints& hints, QWidget* parent = nullptr);

    bool hovered() const { return hover_; }
    // The circle's scale right now, part way through the spring or at rest.
    qreal scale() const { return scale_; }
    // The painted circle's diameter right now.
    qreal circleDiameter() const { return kCircle * scale_; }

    QSize sizeHint() const override;

signals:
    // The mouse entered (true) or left (false).
    void hoverChanged(bool hovering);
    // The painted circle changed size.
    void circleChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setHover(bool hover);

    PanelWindowHints& hints_;
    bool hover_ = false;
    qreal scale_ = 1.0;
    QVariantAnimation grow_;
};
