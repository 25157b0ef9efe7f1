#pragma once

#include "meeting/library/Meeting.h"
#include "ui/PaintedButton.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// The small recording dot of the live view: red and pulsing while the meeting records,
// faint and still while it is paused. It pulses only while it is on screen.
class RecDot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPulseMs = 900;
    static constexpr qreal kDimOpacity = 0.35;

    explicit RecDot(QWidget* parent = nullptr);

    void setPaused(bool paused);
    bool paused() const { return paused_; }
    QColor color() const;
    qreal opacity() const;
    bool pulsing() const { return pulse_.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followState();

    bool paused_ = false;
    QVariantAnimation pulse_;
};

// The switch of one channel's recording: the channel's symbol and name in its colour, red
// with a crossed-out symbol while the channel is muted.
class ChannelButton : public PaintedButton
{
    Q_OBJECT

public:
    // The narrowest button; a longer channel name widens it ("Собеседники").
    static constexpr int kWidth = 54;

    explicit ChannelButton(MeetingChannel channel, QWidget* parent = nullptr);

    MeetingChannel channel() const { return channel_; }
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // `engine` is what the channel's transcriber reports; empty when it has said nothing.
    void setEngine(const QString& engine);

    QString symbol() const;
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    void updateToolTip();

    MeetingChannel channel_;
    bool muted_ = false;
    QString engine_;
};

// The live view's End (or Cancel) button: its text on a faint rounded rectangle.
class EndButton : public PaintedButton
{
    Q_OBJECT

public:
    explicit EndButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
};

// The round button that brings a transcript back to its newest text; it grows and fades
// in when shown and shrinks and fades out before it hides.
class JumpButton : public PaintedButton
{
    Q_OBJECT

public:
    static constexpr int kSize = 32;

    explicit JumpButton(QWidget* parent = nullptr);

    // Shows or hides the button with its transition; wanted() is the state it ends in.
    void appear(bool shown);
    bool wanted() const { return wanted_; }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintButton(QPainter& painter) override;

private:
    bool wanted_ = false;
    qreal progress_ = 0; // 0 gone, 1 fully shown
    QVariantAnimation transition_;
};
