#include "notch/ClipCard.h"

#include "core/CountText.h"
#include "core/DisplayTexts.h"
#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "notch/TextLines.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace
{

constexpr qreal kPad = 10;
constexpr qreal kTopPad = 14;
constexpr qreal kImageHeight = 132;
constexpr qreal kLinkBadge = 22;
constexpr qreal kFileIcon = 40;
constexpr qreal kFooterPad = 9;
constexpr qreal kFooterIcon = 14;
constexpr qreal kFooterSpacing = 5;
constexpr qreal kBadgePad = 6;
constexpr qreal kActionWidth = 22;
constexpr qreal kActionHeight = 20;
constexpr qreal kActionSpacing = 2;
constexpr qreal kActionBarPad = 3;
constexpr qreal kActionBarMargin = 5;
constexpr qreal kHoverScale = 0.02;

QFont font(qreal size, QFont::Weight weight = QFont::Normal)
{
    return Theme::font(size, weight);
}

QFont monospaced(qreal size)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Bold);
    return f;
}

QIcon fileIcon(const QString& path)
{
    // Icons are looked up by type through the icon theme: worth keeping per file.
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(path); it != cache.cend())
        return *it;
    static QFileIconProvider provider;
    const QIcon icon = provider.icon(QFileInfo(path));
    cache.insert(path, icon);
    return icon;
}

void paintText(QPainter& painter, const QRectF& area, const ClipCard::Content& c)
{
    const QRectF column = area.adjusted(kPad, kPad, -kPad, -kPad);
    qreal y = column.top();
    if (!c.title.isEmpty()) {
        const QFont titleFont = font(11.5, QFont::Bold);
        y += TextLines::draw(painter, QRectF(column.left(), y, column.width(), 0),
                 {{titleFont, Qt::white}},
                 TextLines::wrapped(c.title, titleFont, column.width(), 1), 0)
            + 4;
    }
    const QFont bodyFont = font(12);
    TextLines::draw(painter, QRectF(column.left(), y, column.width(), 0),
        {{bodyFont, Theme::white(0.9)}},
        TextLines::wrapped(c.body, bodyFont, column.width(), c.bodyLines), 0);
}

void paintLink(QPainter& painter, const QRectF& area, const ClipCard::Content& c)
{
    const QRectF column = area.adjusted(kPad, kPad, -kPad, -kPad);
    const QRectF badge(column.left(), column.top(), kLinkBadge, kLinkBadge);
    QColor blue = Theme::accent();
    blue.setAlphaF(0.35f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawEllipse(badge);
    Symbols::draw(painter, badge, QStringLiteral("link"), 11, Qt::white);
    const QFont hostFont = font(12, QFont::Bold);
    const QRectF host(
        badge.right() + 6, badge.top(), column.right() - badge.right() - 6, kLinkBadge);
    painter.setFont(hostFont);
    painter.setPen(Qt::white);
    painter.drawText(host, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(hostFont).elidedText(c.header, Qt::ElideRight, host.width()));
    const QFont bodyFont = font(11);
    TextLines::draw(painter, QRectF(column.left(), badge.bottom() + 6, column.width(), 0),
        {{bodyFont, Theme::white(0.6)}},
        TextLines::wrapped(c.body, bodyFont, column.width(), c.bodyLines), 0);
}

void paintColor(QPainter& painter, const QRectF& area, const ClipCard::Content& c)
{
    painter.fillRect(area, c.swatch);
    const QFont textFont = monospaced(13);
    const QRectF text = area.adjusted(kPad, kPad, -kPad, -kPad);
    painter.setFont(textFont);
    painter.setPen(c.darkText ? Qt::black : Qt::white);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
        TextLines::elidedLine(c.body, textFont, text.width()));
}

void paintImage(QPainter& painter, const QRectF& area, const ClipCard::Content& c)
{
    if (c.picture.isNull()) {
        Symbols::draw(painter, area, QStringLiteral("photo"), 28, Theme::white(0.4));
        return;
    }
    // Scaled to fill the frame, the overflow cut away.
    const QRectF frame(area.left(), area.top(), area.width(), kImageHeight);
    const QSizeF size = QSizeF(c.picture.size()) / c.picture.devicePixelRatio();
    const QSizeF filled = size.scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(frame.center().x() - filled.width() / 2,
        frame.center().y() - filled.height() / 2, filled.width(), filled.height());
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, c.picture);
    painter.restore();
}

void paintFile(QPainter& painter, const QRectF& area, const ClipCard::Content& c)
{
    const QRectF column = area.adjusted(kPad, kPad, -kPad, -kPad);
    qreal y = column.top();
    if (!c.iconPath.isEmpty()) {
        const QRectF icon(column.left(), y, kFileIcon, kFileIcon);
        fileIcon(c.iconPath).paint(&painter, icon.toRect());
        y = icon.bottom() + 6;
    }
    const QFont nameFont = font(11.5, QFont::Medium);
    y += TextLines::draw(painter, QRectF(column.left(), y, column.width(), 0),
        {{nameFont, Qt::white}}, TextLines::wrapped(c.body, nameFont, column.width(), c.bodyLines),
        0);
    if (!c.countLine.isEmpty()) {
        const QFont countFont = font(10);
        TextLines::draw(painter, QRectF(column.left(), y + 6, column.width(), 0),
            {{countFont, Theme::white(0.5)}}, {c.countLine}, 0);
    }
}

void paintFooter(QPainter& painter, const QRectF& footer, const ClipCard::Content& c)
{
    if (c.kind == ClipKind::color || c.kind == ClipKind::image)
        painter.fillRect(footer, Theme::black(0.55));
    const QRectF row = footer.adjusted(kFooterPad, 0, -kFooterPad, 0);
    const QColor color = Theme::white(0.5);
    const QRectF icon(row.left(), row.center().y() - kFooterIcon / 2, kFooterIcon, kFooterIcon);
    const QPixmap app = c.appId.isEmpty() ? QPixmap() : appIcon(c.appId);
    if (!app.isNull())
        painter.drawPixmap(icon, app, QRectF(app.rect()));
    else
        Symbols::draw(painter, icon, c.symbol, 9, color);

    const QFont footerFont = font(9.5, QFont::Medium);
    const QFontMetricsF metrics(footerFont);
    painter.setFont(footerFont);
    painter.setPen(color);
    const qreal sizeWidth = qMin(metrics.horizontalAdvance(c.size), row.width() / 2);
    const QRectF size(row.right() - sizeWidth, row.top(), sizeWidth, row.height());
    painter.drawText(size, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(c.size, Qt::ElideRight, size.width()));
    const qreal timeLeft = icon.right() + kFooterSpacing;
    const QRectF time(timeLeft, row.top(), size.left() - 2 - timeLeft, row.height());
    painter.drawText(time, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(c.time, Qt::ElideRight, time.width()));
}

void paintBadges(QPainter& painter, const QRectF& card, const ClipCard::Content& c, qreal opacity)
{
    if (opacity <= 0 || (!c.pinned && !c.badge))
        return;
    painter.save();
    painter.setOpacity(opacity);
    qreal right = card.right() - kBadgePad;
    const qreal top = card.top() + kBadgePad;
    const QFont badgeFont = font(9, QFont::Bold);
    const QFontMetricsF metrics(badgeFont);
    const qreal badgeHeight = metrics.height() + 4;
    const qreal pinSize = 8.5 * 1.25 + 8;
    const qreal rowHeight = qMax(badgeHeight, pinSize);
    if (c.badge) {
        const QRectF badge(right - metrics.horizontalAdvance(*c.badge) - 10,
            top + (rowHeight - badgeHeight) / 2, metrics.horizontalAdvance(*c.badge) + 10,
            badgeHeight);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.fillPath(capsule, Theme::black(0.55));
        painter.setFont(badgeFont);
        painter.setPen(Theme::white(0.75));
        painter.drawText(badge, Qt::AlignCenter, *c.badge);
        right = badge.left() - 4;
    }
    if (c.pinned) {
        const QRectF pin(right - pinSize, top + (rowHeight - pinSize) / 2, pinSize, pinSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::orange());
        painter.drawEllipse(pin);
        Symbols::draw(painter, pin, QStringLiteral("pin.fill"), 8.5, Qt::white);
    }
    painter.restore();
}

void paintActionBar(
    QPainter& painter, const QRectF& card, const ClipCard::Content& c, qreal opacity)
{
    const qsizetype n = c.actions.size();
    if (opacity <= 0 || n == 0)
        return;
    painter.save();
    painter.setOpacity(opacity);
    const QRectF first = ClipCard::actionRect(0, n, card);
    const QRectF last = ClipCard::actionRect(n - 1, n, card);
    const QRectF bar
        = first.united(last).adjusted(-kActionBarPad, -kActionBarPad, kActionBarPad, kActionBarPad);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.fillPath(capsule, Theme::black(0.7));
    for (qsizetype i = 0; i < n; ++i) {
        Symbols::draw(painter, ClipCard::actionRect(i, n, card),
            ClipCard::actionSymbol(c.actions[i], c.pinned), 9.5, Qt::white);
    }
    painter.restore();
}

} // namespace

ClipCard::Content ClipCard::content(const ClipItem& item, int index, const QString& imagesDirectory)
{
    Content c;
    c.kind = item.kind;
    c.symbol = kindSymbol(item.kind);
    c.appId = item.sourceBundleID.value_or(QString());
    c.time = relativeTimeText(item.date);
    c.size = item.subtitle();
    c.pinned = item.pinned;
    c.badge = badgeText(index);
    c.actions = actions(item);
    // A card shows a few lines: only the start of a long text is kept for them.
    const QString text = TextLines::preview(item.text.value_or(QString()));
    switch (item.kind) {
    case ClipKind::text:
        c.title = TextLines::preview(item.title.value_or(QString()));
        c.body = text;
        c.bodyLines = item.title ? 6 : 7;
        break;
    case ClipKind::link: {
        const auto url = linkUrl(item);
        c.header = url && !url->host().isEmpty() ? url->host() : L("Liên kết");
        c.body = item.title ? TextLines::preview(*item.title) : text;
        c.bodyLines = 4;
        break;
    }
    case ClipKind::color: {
        const auto color = item.text ? colorFromHex(*item.text) : std::nullopt;
        c.body = text;
        c.swatch = color.value_or(QColor(Qt::gray));
        c.darkText = color && isLight(*color);
        break;
    }
    case ClipKind::image: {
        c.picturePath = imagePath(item, imagesDirectory);
        if (!c.picturePath.isEmpty())
            c.picture = cachedThumbnail(c.picturePath);
        break;
    }
    case ClipKind::file: {
        const QStringList paths = item.filePaths.value_or(QStringList());
        if (!paths.isEmpty())
            c.iconPath = paths.first();
        c.body = TextLines::preview(item.displayText(TextLines::kPreviewChars));
        c.bodyLines = 3;
        if (paths.size() >= 2)
            c.countLine = countText("%@ tệp", paths.size());
        break;
    }
    }
    return c;
}

QString ClipCard::kindSymbol(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text.alignleft");
    case ClipKind::link:
        return QStringLiteral("link");
    case ClipKind::color:
        return QStringLiteral("paintpalette");
    case ClipKind::image:
        return QStringLiteral("photo");
    case ClipKind::file:
        return QStringLiteral("doc");
    }
    return {};
}

std::optional<QString> ClipCard::badgeText(int index)
{
    if (index < 0 || index > 8)
        return std::nullopt;
    // The glyph form names the key Ctrl, as the panel's own keys do.
    return keyGlyphsToNames(QStringLiteral("⌘%1").arg(index + 1));
}

std::optional<QUrl> ClipCard::linkUrl(const ClipItem& item)
{
    const QString text = item.text.value_or(QString());
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

qreal ClipCard::luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return 0.5;
    return 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
}

bool ClipCard::isLight(const QColor& color)
{
    // In whole numbers: a grey of exactly 0.6 must not tip over by a rounding error.
    const QRgba64 rgb = color.toRgb().rgba64();
    const quint64 weighted = 299ULL * rgb.red() + 587ULL * rgb.green() + 114ULL * rgb.blue();
    return weighted > 600ULL * 65535ULL;
}

QList<ClipCard::Action> ClipCard::actions(const ClipItem& item)
{
    const bool translatable = item.kind == ClipKind::text || item.kind == ClipKind::link
        || (item.kind == ClipKind::image && item.ocrText && !item.ocrText->isEmpty());
    QList<Action> list;
    if (translatable)
        list.append(Action::translate);
    list.append(Action::pin);
    list.append(Action::remove);
    return list;
}

QString ClipCard::actionSymbol(Action action, bool pinned)
{
    switch (action) {
    case Action::translate:
        return QStringLiteral("character.bubble");
    case Action::pin:
        return pinned ? QStringLiteral("pin.slash.fill") : QStringLiteral("pin.fill");
    case Action::remove:
        return QStringLiteral("trash.fill");
    }
    return {};
}

QString ClipCard::actionTooltip(Action action, bool pinned)
{
    switch (action) {
    case Action::translate:
        return L("Dịch");
    case Action::pin:
        return pinned ? L("Bỏ ghim") : L("Ghim");
    case Action::remove:
        return L("Xoá");
    }
    return {};
}

QString ClipCard::tooltip()
{
    return displayText(L("Bấm để dán · ⌘-bấm để chỉ sao chép"));
}

QRectF ClipCard::actionRect(qsizetype position, qsizetype count, const QRectF& card)
{
    const qreal barRight = card.right() - kActionBarMargin - kActionBarPad;
    const qreal left = barRight - qreal(count) * kActionWidth
        - qreal(qMax<qsizetype>(0, count - 1)) * kActionSpacing
        + qreal(position) * (kActionWidth + kActionSpacing);
    return {left, card.top() + kActionBarMargin + kActionBarPad, kActionWidth, kActionHeight};
}

std::optional<ClipCard::Action> ClipCard::actionAt(
    const ClipItem& item, const QRectF& card, QPointF point)
{
    const QList<Action> list = actions(item);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (actionRect(i, list.size(), card).contains(point))
            return list[i];
    }
    return std::nullopt;
}

QString ClipCard::imagePath(const ClipItem& item, const QString& imagesDirectory)
{
    // Names come from clips.json: only a bare file name stays inside the folder.
    const QString name = item.imageFile.value_or(QString());
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return {};
    return imagesDirectory + u'/' + name;
}

QMimeData* ClipCard::dragData(const ClipItem& item, const QString& imagesDirectory)
{
    auto* data = new QMimeData;
    if (item.kind == ClipKind::file && item.filePaths && !item.filePaths->isEmpty()) {
        const QString path = item.filePaths->first();
        if (QFileInfo::exists(path))
            data->setUrls({QUrl::fromLocalFile(path)});
        return data;
    }
    if (item.kind == ClipKind::image && item.imageFile) {
        const QString path = imagePath(item, imagesDirectory);
        QFile file(path);
        // Stored images are PNG files: other programs get the file and its bytes.
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
            data->setUrls({QUrl::fromLocalFile(path)});
            data->setData(QStringLiteral("image/png"), file.readAll());
        }
        return data;
    }
    data->setText(item.fullText());
    return data;
}

void ClipCard::paint(
    QPainter& painter, const QRectF& rect, const Content& c, bool selected, qreal hover)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The hover look grows the card slightly about its centre.
    const qreal scale = 1 + kHoverScale * hover;
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-rect.center());

    QPainterPath shape;
    shape.addRoundedRect(rect, kRadius, kRadius);
    painter.fillPath(shape, Theme::white(0.08 + 0.05 * hover));
    painter.setClipPath(shape, Qt::IntersectClip);

    const QRectF preview(rect.left(), rect.top(), rect.width(), rect.height() - kFooterHeight);
    const bool padded
        = c.kind == ClipKind::text || c.kind == ClipKind::link || c.kind == ClipKind::file;
    const QRectF area = preview.adjusted(0, padded ? kTopPad : 0, 0, 0);
    switch (c.kind) {
    case ClipKind::text:
        paintText(painter, area, c);
        break;
    case ClipKind::link:
        paintLink(painter, area, c);
        break;
    case ClipKind::color:
        paintColor(painter, area, c);
        break;
    case ClipKind::image:
        paintImage(painter, area, c);
        break;
    case ClipKind::file:
        paintFile(painter, area, c);
        break;
    }
    paintFooter(painter, QRectF(rect.left(), preview.bottom(), rect.width(), kFooterHeight), c);

    // The border is drawn inside the edge, over the preview.
    const qreal line = selected ? 2 : 1;
    QPainterPath border;
    border.addRoundedRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2),
        kRadius - line / 2, kRadius - line / 2);
    painter.setPen(QPen(selected ? Theme::accent() : Theme::white(0.06), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);

    paintBadges(painter, rect, c, 1 - hover);
    paintActionBar(painter, rect, c, hover);
    painter.restore();
}
