#pragma once

#include <QWidget>
#include <vector>

class QAbstractButton;

class EditorSession;

// The coloured row of one-click starting points under the options bar, with a button that
// hides it for good in every editor.
class TipsStrip : public QWidget
{
    Q_OBJECT

public:
    explicit TipsStrip(EditorSession& session, QWidget* parent = nullptr);

    const std::vector<QAbstractButton*>& chips() const { return chips_; }
    QAbstractButton* hideButton() const { return hide_; }

signals:
    void hideRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QAbstractButton*> chips_;
    QAbstractButton* hide_ = nullptr;
};
