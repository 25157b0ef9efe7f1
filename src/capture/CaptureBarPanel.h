#pragma once

#include "capture/CaptureItem.h"

#include <QWidget>
#include <functional>

class BarTile;

// The capture bar's window: a dark rounded strip of tile groups (screenshot, recording,
// capture-then, open) and a close button. It takes the keyboard when shown so that Esc
// closes it. Pressing a tile closes the bar first and hands the tile's item to `pressed`.
class CaptureBarPanel : public QWidget
{
    Q_OBJECT

public:
    struct Group {
        QString caption;
        QList<CaptureItem> items;
    };

    CaptureBarPanel(const QList<Group>& groups, std::function<void(const CaptureItem&)> pressed,
        QWidget* parent = nullptr);

    QList<BarTile*> tiles() const;
    BarTile* tile(const QString& id) const;
    QWidget* closeButton() const { return closeButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* closeButton_ = nullptr;
    QPoint dragOffset_;
};
