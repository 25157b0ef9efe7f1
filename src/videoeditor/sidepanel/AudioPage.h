#pragma once

#include "ui/PaintedButton.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

class QLabel;
class Switch;

class SymbolButton;
class Slider;
class TextButton;

class VideoDoc;

// A small waveform on a dark plate: bars 2 wide every 3, one path filled once.
class MiniWave : public QWidget
{
    Q_OBJECT

public:
    MiniWave(const QColor& color, int height, QWidget* parent = nullptr);

    void setPeaks(std::vector<float> peaks);
    void setColor(const QColor& color);
    QColor color() const { return color_; }

    // The bars for `peaks` across a surface of `width` × `height`; with no peaks, the
    // one thin middle line.
    static std::vector<QRectF> bars(const std::vector<float>& peaks, qreal width, qreal height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<float> peaks_;
    QColor color_;
};

// Where a music file is dropped or, with a click, chosen. Only sound files are taken.
class MusicDropZone : public PaintedButton
{
    Q_OBJECT

public:
    explicit MusicDropZone(
        std::function<void(const QString& path)> take, QWidget* parent = nullptr);

    // A drag with files is over the zone.
    bool dropping() const { return dropping_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintButton(QPainter& painter) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The title and the note as painted, each wrapped between words to the zone's width.
    struct Texts {
        QString title;
        QString note;
    };
    static Texts texts();
    // Where the title and the note stand in a zone `width` wide.
    struct Layout {
        QRect title;
        QRect note;
        int height = 0;
    };
    static Layout layoutAt(int width);
    void setDropping(bool dropping);

    std::function<void(const QString& path)> take_;
    bool dropping_ = false;
};

// The sound page: the recording's own sound (on or off, volume) and the background
// music (add by dropping or choosing, volume, fades, change, remove).
class AudioPage : public QWidget
{
    Q_OBJECT

public:
    AudioPage(VideoDoc& doc, std::function<void()> pickMusic, QWidget* parent = nullptr);

    // Absent without sound.
    Switch* soundSwitch() const { return soundSwitch_; }
    MiniWave* soundWave() const { return soundWave_; }
    Slider* volumeSlider() const { return volume_; }
    // Present while no music is set.
    MusicDropZone* dropZone() const { return dropZone_; }
    // Present while music is set.
    SymbolButton* removeButton() const { return remove_; }
    QString musicName() const;
    QString musicLength() const;
    Slider* musicVolumeSlider() const { return musicVolume_; }
    Slider* fadeInSlider() const { return fadeIn_; }
    Slider* fadeOutSlider() const { return fadeOut_; }
    TextButton* changeButton() const { return change_; }

    static constexpr double kFadeMax = 5;

private:
    void follow();
    void rebuild();
    QWidget* soundCard(QWidget* parent);
    QWidget* musicCard(QWidget* parent);

    VideoDoc& doc_;
    std::function<void()> pickMusic_;
    QWidget* body_ = nullptr;
    std::optional<std::tuple<bool, bool, bool>> shownShape_;
    Switch* soundSwitch_ = nullptr;
    MiniWave* soundWave_ = nullptr;
    Slider* volume_ = nullptr;
    MusicDropZone* dropZone_ = nullptr;
    SymbolButton* remove_ = nullptr;
    QLabel* musicName_ = nullptr;
    QLabel* musicLength_ = nullptr;
    MiniWave* musicWave_ = nullptr;
    Slider* musicVolume_ = nullptr;
    Slider* fadeIn_ = nullptr;
    Slider* fadeOut_ = nullptr;
    TextButton* change_ = nullptr;
};
