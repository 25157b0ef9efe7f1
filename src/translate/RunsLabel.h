#pragma once

#include "translate/TranslateViewKit.h"

#include <QList>
#include <QWidget>
#include <memory>

class QTextLayout;

// Plain text in runs of their own style (italic, tone), wrapped over as many lines as
// its width needs, like one paragraph.
class RunsLabel : public QWidget
{
    Q_OBJECT

public:
    struct Run {
        QString text;
        bool italic = false;
        TranslateViewKit::Tone tone = TranslateViewKit::Tone::primary;
    };

    RunsLabel(const QList<Run>& runs, qreal size, QWidget* parent = nullptr);
    ~RunsLabel() override;

    const QList<Run>& runs() const { return runs_; }
    QString text() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QTextLayout> makeLayout() const;

    QList<Run> runs_;
};
