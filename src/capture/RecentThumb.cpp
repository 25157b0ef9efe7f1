#include "capture/RecentThumb.h"

#include "core/DisplayTexts.h"
#include "core/TextLookup.h"
#include "media/ThumbnailExtractor.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <malloc.h>

namespace
{

// Thumbnails are read one at a time, at a low priority: every video decoder holds
// full-size frames while it works, and a strip of twenty recordings read at once held
// hundreds of megabytes and every core. Made once and kept for the life of the process.
QThreadPool* thumbnailPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return pool;
}

} // namespace

RecentThumb::RecentThumb(const QString& path, Actions actions, QWidget* parent)
    : PaintedButton(parent)
    , path_(path)
    , actions_(std::move(actions))
{
    setFixedSize(kWidth, kHeight);
    setToolTip(QFileInfo(path).fileName());
    setAccessibleName(displayName(path));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (actions_.open)
            actions_.open(path_);
    });
}

RecentThumb::~RecentThumb()
{
    job_.cancel();
}

bool RecentThumb::isVideo(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mp4") || suffix == QLatin1String("mov");
}

QString RecentThumb::displayName(const QString& path)
{
    const QString name = QFileInfo(path).completeBaseName();
    // The current language's prefixes first, then the Vietnamese ones of older files.
    const QString prefixes[] = {L("Ảnh chụp "), L("Quay màn hình "), QString::fromUtf8("Ảnh chụp "),
        QString::fromUtf8("Quay màn hình ")};
    for (const QString& prefix : prefixes) {
        if (!prefix.isEmpty() && name.startsWith(prefix))
            return name.mid(prefix.size());
    }
    return name;
}

QImage RecentThumb::loadPicture(const QString& path)
{
    if (isVideo(path))
        return firstFrame(path.toStdString(), kVideoFrame);
    return thumbnail(path, kImagePoints);
}

QImage RecentThumb::fillThumbnail(const QImage& picture, qreal ratio)
{
    if (picture.isNull())
        return {};
    const QSize target(qRound(kWidth * ratio), qRound(kHeight * ratio));
    QImage filled
        = picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    filled = filled.copy(QRect(
        QPoint((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2),
        target));
    filled.setDevicePixelRatio(ratio);
    return filled;
}

QMimeData* RecentThumb::fileData(const QString& path)
{
    auto* data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    // What GNOME-style file managers paste from.
    data->setData(
        QStringLiteral("x-special/gnome-copied-files"), QByteArray("copy\n") + url.toEncoded());
    return data;
}

QMenu* RecentThumb::buildMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    const QString path = path_;
    const Actions a = actions_;
    auto add = [menu, path](const QString& title, const std::function<void(const QString&)>& run) {
        QAction* action = menu->addAction(title);
        QObject::connect(action, &QAction::triggered, menu, [run, path] {
            if (run)
                run(path);
        });
    };
    const bool video = isVideo(path);
    add(video ? L("Cắt / sửa video") : L("Mở trong trình chỉnh ảnh"), a.open);
    if (video)
        add(L("Phát video"), a.play);
    add(L("Hiện trong trình quản lý tệp"), a.reveal);
    add(L("Sao chép tệp"), a.copy);
    return menu;
}

void RecentThumb::showEvent(QShowEvent* event)
{
    PaintedButton::showEvent(event);
    // Once: a thumbnail that stays in the strip is not read again.
    if (job_.isValid())
        return;
    // Scaled on the worker to the pixels it is painted at: painting then only copies it,
    // and the strip keeps no more than it shows.
    const QString path = path_;
    const qreal ratio = devicePixelRatioF();
    job_ = BackgroundJob<QImage>::run(
        this,
        [path, ratio](JobControl&) {
            QImage filled = fillThumbnail(loadPicture(path), ratio);
            // A movie's decoder held several full-size frames; the allocator keeps what
            // they leave in this thread's heap unless asked to give it back, and a strip
            // of recordings would leave the process tens of megabytes larger.
            if (isVideo(path))
                malloc_trim(0);
            return filled;
        },
        [this](QImage image) {
            picture_ = std::move(image);
            update();
            emit pictureLoaded();
        },
        {}, thumbnailPool());
}

void RecentThumb::paintButton(QPainter& painter)
{
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 9, 9);
    painter.setClipPath(shape);
    if (picture_.isNull()) {
        painter.fillRect(bounds, QColor(255, 255, 255, 20));
    } else {
        // Scaled to fill, the overflow cut off.
        QSizeF size = picture_.deviceIndependentSize();
        size.scale(bounds.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(), size);
        target.moveCenter(bounds.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture_);
    }
    if (isVideo(path_))
        Symbols::draw(painter, bounds, QStringLiteral("play.circle.fill"), 22, Qt::white);

    QFont labelFont = Theme::font(9, QFont::DemiBold);
    const QFontMetricsF metrics(labelFont);
    const QString label
        = metrics.elidedText(displayName(path_), Qt::ElideRight, bounds.width() - 12);
    const QRectF labelBox(0, bounds.height() - metrics.height() - 6,
        metrics.horizontalAdvance(label) + 12, metrics.height() + 6);
    painter.fillRect(labelBox, QColor(0, 0, 0, 153));
    painter.setFont(labelFont);
    painter.setPen(Qt::white);
    painter.drawText(labelBox, Qt::AlignCenter, label);

    painter.setClipping(false);
    QPainterPath border;
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
    painter.setPen(QPen(QColor(255, 255, 255, hovered() ? 128 : 20), 1));
    painter.drawPath(border);
}

void RecentThumb::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void RecentThumb::mousePressEvent(QMouseEvent* event)
{
    pressAt_ = event->position().toPoint();
    PaintedButton::mousePressEvent(event);
}

void RecentThumb::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - pressAt_).manhattanLength()
            < QApplication::startDragDistance())
        return PaintedButton::mouseMoveEvent(event);
    // A drag, not a click: the button lets go before the file leaves.
    setDown(false);
    auto* drag = new QDrag(this);
    drag->setMimeData(fileData(path_));
    if (!picture_.isNull())
        drag->setPixmap(QPixmap::fromImage(
            picture_.scaled(kWidth, kHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction);
}
