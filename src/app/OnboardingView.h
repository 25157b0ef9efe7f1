#pragma once

#include <QWidget>

class Accessibility;
class QLabel;
class QPushButton;
class SymbolLabel;

// The first-run window: a greeting, the three main gestures, and the accessibility step,
// which follows the permission live (every 0.7 s). One button ends the flow, whether or
// not the permission was granted. Main thread only.
class OnboardingView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 560;

    // Without a parent the view is a window of its own, closable, with no title text.
    explicit OnboardingView(Accessibility& accessibility, QWidget* parent = nullptr);

    bool trusted() const { return trusted_; }
    // Re-reads the permission; each change of the switch calls it.
    void refresh();

signals:
    // The finish button, whatever the permission.
    void finished();

protected:
    // The window moves by dragging anywhere on its background.
    void mousePressEvent(QMouseEvent* event) override;

private:
    Accessibility& accessibility_;
    bool trusted_ = false;
    SymbolLabel* stepMark_ = nullptr;
    QLabel* stepTitle_ = nullptr;
    QLabel* stepLine_ = nullptr;
    QPushButton* openSettings_ = nullptr;
    QPushButton* finish_ = nullptr;
};
