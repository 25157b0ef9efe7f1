#include "videoeditor/sidepanel/AudioPage.h"

#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "ui/Slider.h"
#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"
#include "videoeditor/GroupCard.h"
#include "videoeditor/HintText.h"
#include "videoeditor/sidepanel/PageBuilders.h"
#include "videoeditor/sidepanel/PanelValues.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

MiniWave::MiniWave(const QColor& color, int height, QWidget* parent)
    : QWidget(parent)
    , color_(color)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MiniWave::setPeaks(std::vector<float> peaks)
{
    if (peaks == peaks_)
        return;
    peaks_ = std::move(peaks);
    update();
}

void MiniWave::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

std::vector<QRectF> MiniWave::bars(const std::vector<float>& peaks, qreal width, qreal height)
{
    if (peaks.empty())
        return {QRectF(0, height / 2 - 0.5, width, 1)};
    std::vector<QRectF> out;
    const size_t n = peaks.size();
    for (qreal x = 0; x < width; x += 3) {
        const size_t i = std::min(n - 1, size_t(std::trunc(x / width * qreal(n))));
        const qreal barHeight = std::max(qreal(peaks[i]) * height, 1.5);
        out.emplace_back(x, (height - barHeight) / 2, 2, barHeight);
    }
    return out;
}

void MiniWave::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(plate, QColor::fromRgbF(0, 0, 0, 0.25f));

    const QRectF surface = QRectF(rect()).adjusted(8, 4, -8, -4);
    painter.translate(surface.topLeft());
    const std::vector<QRectF> shapes = bars(peaks_, surface.width(), surface.height());
    if (peaks_.empty()) {
        painter.fillRect(shapes.front(), Theme::withOpacity(color_, 0.4));
        return;
    }
    QPainterPath path;
    for (const QRectF& bar : shapes)
        path.addRoundedRect(bar, 1, 1);
    painter.fillPath(path, color_);
}

namespace
{
// The room either side of the texts, and the text flags they are laid out and painted with.
constexpr int kZoneMargin = 12;
constexpr int kZoneTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

QFont zoneTitleFont()
{
    return Theme::font(12, QFont::DemiBold);
}

QFont zoneNoteFont()
{
    return Theme::font(10.5);
}
} // namespace

MusicDropZone::MusicDropZone(std::function<void(const QString& path)> take, QWidget* parent)
    : PaintedButton(parent)
    , take_(std::move(take))
{
    setAcceptDrops(true);
    // A language's longer note takes a second line instead of running past the edges.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

MusicDropZone::Texts MusicDropZone::texts()
{
    return {TextCharacters::keepWordsWhole(L("Thêm nhạc…")),
        TextCharacters::keepWordsWhole(L("Kéo thả hoặc chọn MP3, M4A, WAV"))};
}

MusicDropZone::Layout MusicDropZone::layoutAt(int width)
{
    const Texts shown = texts();
    const int room = std::max(1, width - 2 * kZoneMargin);
    Layout layout;
    int y = 18 + 20 + 8;
    const QRect title = QFontMetrics(zoneTitleFont())
                            .boundingRect(QRect(0, 0, room, 10000), kZoneTextFlags, shown.title);
    layout.title = QRect(kZoneMargin, y, room, title.height());
    y += title.height() + 8;
    const QRect note = QFontMetrics(zoneNoteFont())
                           .boundingRect(QRect(0, 0, room, 10000), kZoneTextFlags, shown.note);
    layout.note = QRect(kZoneMargin, y, room, note.height());
    layout.height = y + note.height() + 18;
    return layout;
}

int MusicDropZone::heightForWidth(int width) const
{
    return layoutAt(width).height;
}

QSize MusicDropZone::sizeHint() const
{
    return {200, heightForWidth(200)};
}

void MusicDropZone::paintButton(QPainter& painter)
{
    const QRectF area(rect());
    QPainterPath shape;
    shape.addRoundedRect(area.adjusted(0.6, 0.6, -0.6, -0.6), 8.4, 8.4);
    painter.fillPath(
        shape, dropping_ ? Theme::withOpacity(Theme::Editor::pink(), 0.12) : Theme::Editor::fill());
    QPen dashes(dropping_ ? Theme::Editor::pink() : Theme::withOpacity(Qt::white, 0.15), 1.2);
    dashes.setDashPattern({5 / 1.2, 4 / 1.2});
    dashes.setCapStyle(Qt::FlatCap);
    dashes.setJoinStyle(Qt::MiterJoin);
    painter.setPen(dashes);
    painter.drawPath(shape);

    Symbols::draw(painter, QRectF(0, 18, width(), 20), QStringLiteral("music.note.list"), 20,
        Theme::Editor::pink());
    const Layout layout = layoutAt(width());
    const Texts shown = texts();
    painter.setFont(zoneTitleFont());
    painter.setPen(Theme::text());
    painter.drawText(layout.title, kZoneTextFlags, shown.title);
    painter.setFont(zoneNoteFont());
    painter.setPen(Theme::textFaint());
    painter.drawText(layout.note, kZoneTextFlags, shown.note);
}

void MusicDropZone::setDropping(bool dropping)
{
    if (dropping_ == dropping)
        return;
    dropping_ = dropping;
    update();
}

void MusicDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    setDropping(true);
    event->acceptProposedAction();
}

void MusicDropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropping(false);
}

void MusicDropZone::dropEvent(QDropEvent* event)
{
    setDropping(false);
    const std::optional<QString> path = PanelValues::firstAudioFile(event->mimeData()->urls());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    take_(*path);
}

AudioPage::AudioPage(VideoDoc& doc, std::function<void()> pickMusic, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , pickMusic_(std::move(pickMusic))
{
    QVBoxLayout* page = PageBuilders::column(this, 12);
    page->addWidget(new PanelHeader(
        QStringLiteral("waveform"), Theme::Editor::green(), L("Âm thanh & nhạc"), this));
    connect(&doc_, &VideoDoc::changed, this, &AudioPage::follow);
    follow();
}

QString AudioPage::musicName() const
{
    return musicName_ ? musicName_->text() : QString();
}

QString AudioPage::musicLength() const
{
    return musicLength_ ? musicLength_->text() : QString();
}

void AudioPage::rebuild()
{
    // The body may hold the control whose action got here (the remove button, the drop
    // zone): it goes once that event is over.
    if (body_) {
        body_->hide();
        layout()->removeWidget(body_);
        body_->deleteLater();
    }
    soundSwitch_ = nullptr;
    soundWave_ = nullptr;
    volume_ = musicVolume_ = fadeIn_ = fadeOut_ = nullptr;
    dropZone_ = nullptr;
    remove_ = nullptr;
    musicName_ = musicLength_ = nullptr;
    musicWave_ = nullptr;
    change_ = nullptr;

    body_ = new QWidget(this);
    QVBoxLayout* column = PageBuilders::column(body_, 12);
    column->addWidget(soundCard(body_));
    column->addWidget(musicCard(body_));
    layout()->addWidget(body_);
}

QWidget* AudioPage::soundCard(QWidget* parent)
{
    QWidget* content = PageBuilders::cardContent();
    if (!doc_.hasAudio()) {
        // Nothing is known of the sound while the movie opens.
        if (doc_.opened())
            content->layout()->addWidget(new HintText(L("Bản quay này không có tiếng."), content));
        return new GroupCard(L("Tiếng của video"), content, nullptr, parent);
    }
    soundSwitch_ = new Switch(PageBuilders::switchLook(), L("Bật / tắt tiếng video"));
    connect(soundSwitch_, &QAbstractButton::toggled, this, [this](bool on) { doc_.setMuted(!on); });
    soundWave_ = new MiniWave(Theme::Editor::green(), 34, content);
    content->layout()->addWidget(soundWave_);
    volume_ = new Slider(L("Âm lượng"), QString(), doc_.volume(), 0, 1, Slider::editor(), content);
    connect(volume_, &Slider::valueChanged, this, [this](double v) { doc_.setVolume(v); });
    content->layout()->addWidget(volume_);
    return new GroupCard(L("Tiếng của video"), content, soundSwitch_, parent);
}

QWidget* AudioPage::musicCard(QWidget* parent)
{
    QWidget* content = PageBuilders::cardContent();
    if (!doc_.musicPath()) {
        dropZone_
            = new MusicDropZone([this](const QString& path) { doc_.setMusic(path); }, content);
        connect(dropZone_, &QAbstractButton::clicked, this, [this] {
            if (pickMusic_)
                pickMusic_();
        });
        content->layout()->addWidget(dropZone_);
        content->layout()->addWidget(
            new HintText(L("Nhạc tự lặp cho đủ độ dài video, có fade vào và fade ra."), content));
        return new GroupCard(L("Nhạc nền"), content, nullptr, parent);
    }

    remove_ = new SymbolButton(
        QStringLiteral("xmark"), L("Bỏ nhạc"), SymbolButton::editor(22, Theme::systemRed()));
    connect(remove_, &QAbstractButton::clicked, this, [this] { doc_.removeMusic(); });

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(
        new IconTile(QStringLiteral("music.note"), Theme::Editor::pink(), 28, 12, content));
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    musicName_ = new QLabel(content);
    musicName_->setTextFormat(Qt::PlainText);
    musicName_->setFont(Theme::font(12, QFont::DemiBold));
    musicLength_ = PageBuilders::caption(QString(), content);
    musicLength_->setFont(Theme::font(10.5));
    QPalette faint = musicLength_->palette();
    faint.setColor(QPalette::WindowText, Theme::textFaint());
    musicLength_->setPalette(faint);
    names->addWidget(musicName_);
    names->addWidget(musicLength_);
    row->addLayout(names, 1);
    static_cast<QVBoxLayout*>(content->layout())->addLayout(row);

    musicWave_ = new MiniWave(Theme::withOpacity(Theme::Editor::pink(), 0.85), 30, content);
    content->layout()->addWidget(musicWave_);
    musicVolume_ = new Slider(
        L("Âm lượng nhạc"), QString(), doc_.musicVolume(), 0, 1, Slider::editor(), content);
    connect(
        musicVolume_, &Slider::valueChanged, this, [this](double v) { doc_.setMusicVolume(v); });
    fadeIn_ = new Slider(
        L("Fade in"), QString(), doc_.fadeIn(), 0, kFadeMax, Slider::editor(), content);
    connect(fadeIn_, &Slider::valueChanged, this,
        [this](double v) { doc_.setFades(v, doc_.fadeOut()); });
    fadeOut_ = new Slider(
        L("Fade out"), QString(), doc_.fadeOut(), 0, kFadeMax, Slider::editor(), content);
    connect(fadeOut_, &Slider::valueChanged, this,
        [this](double v) { doc_.setFades(doc_.fadeIn(), v); });
    change_ = new TextButton(L("Đổi nhạc…"), QStringLiteral("arrow.triangle.2.circlepath"),
        TextButton::editor(TextButton::Role::plain, true), content);
    connect(change_, &QAbstractButton::clicked, this, [this] {
        if (pickMusic_)
            pickMusic_();
    });
    for (QWidget* w : {static_cast<QWidget*>(musicVolume_), static_cast<QWidget*>(fadeIn_),
             static_cast<QWidget*>(fadeOut_), static_cast<QWidget*>(change_)})
        content->layout()->addWidget(w);
    return new GroupCard(L("Nhạc nền"), content, remove_, parent);
}

void AudioPage::follow()
{
    const std::tuple<bool, bool, bool> shape{
        doc_.hasAudio(), doc_.musicPath().has_value(), doc_.opened()};
    if (shownShape_ != shape) {
        shownShape_ = shape;
        rebuild();
    }
    if (soundSwitch_) {
        const bool muted = doc_.muted();
        soundSwitch_->follow(!muted);
        soundWave_->setPeaks(doc_.wave());
        soundWave_->setColor(Theme::withOpacity(Theme::Editor::green(), muted ? 0.25 : 0.9));
        volume_->setValue(doc_.volume());
        volume_->setValueText(muted ? L("Tắt") : PanelValues::percent(doc_.volume()));
        volume_->setEnabled(!muted);
    }
    if (doc_.musicPath()) {
        musicName_->setText(QFileInfo(*doc_.musicPath()).completeBaseName());
        musicLength_->setText(L("Dài %@ · tự lặp", formatTime(doc_.musicDuration())));
        musicWave_->setPeaks(doc_.musicWave());
        musicVolume_->setValue(doc_.musicVolume());
        musicVolume_->setValueText(PanelValues::percent(doc_.musicVolume()));
        fadeIn_->setValue(doc_.fadeIn());
        fadeIn_->setValueText(PanelValues::seconds(doc_.fadeIn()));
        fadeOut_->setValue(doc_.fadeOut());
        fadeOut_->setValueText(PanelValues::seconds(doc_.fadeOut()));
    }
}
