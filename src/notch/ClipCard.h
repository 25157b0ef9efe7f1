#pragma once

#include "clipboard/ClipItem.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <optional>

class QMimeData;
class QPainter;

// The tile of one clip in the strip of the clipboard tabs: a preview by kind (text, a
// link with its host, a colour swatch, an image, files), a footer with the source
// program, the age and the size, a pin mark and the Ctrl+1–9 badge of the first nine,
// and, under the mouse, buttons to translate, pin or delete. The strip draws cards and
// asks them what lies where; the card itself keeps nothing.
class ClipCard
{
public:
    static constexpr QSizeF kSize{168, 170};
    static constexpr qreal kFooterHeight = 30;
    static constexpr qreal kRadius = 13;
    // Previews are decoded at most this large.
    static constexpr int kThumbnailPixels = 300;

    enum class Action { translate, pin, remove };

    // What the card shows of its clip.
    struct Content {
        ClipKind kind = ClipKind::text;
        // text: the clip's title, if it has one.
        QString title;
        // link: the address's host, or the word for a link when there is none.
        QString header;
        // The main text: the text of text, link and colour clips, the names of files.
        QString body;
        int bodyLines = 0;
        // colour: the swatch (grey for a text that is no colour) and whether its text
        // is black.
        QColor swatch;
        bool darkText = false;
        // image: the preview once it has been decoded, else null, which shows a
        // placeholder; and the file it comes from, empty when there is none.
        QImage picture;
        QString picturePath;
        // file: whose icon shows, and the number of files from two on.
        QString iconPath;
        QString countLine;
        // Footer: the source program's id (its icon), else the kind's symbol.
        QString appId;
        QString symbol;
        QString time;
        QString size;
        bool pinned = false;
        std::optional<QString> badge;
        QList<Action> actions;
    };

    // Reads no file: an image's preview comes from the thumbnails already decoded
    // (thumbnail(picturePath, kThumbnailPixels) decodes it, off the GUI thread).
    static Content content(const ClipItem& item, int index, const QString& imagesDirectory);

    // The symbol that stands for a kind of clip.
    static QString kindSymbol(ClipKind kind);
    // "Ctrl+1" to "Ctrl+9" for the first nine cards, the keys that paste them.
    static std::optional<QString> badgeText(int index);
    // A link clip's address, when its text reads as one.
    static std::optional<QUrl> linkUrl(const ClipItem& item);
    // Perceived brightness of a colour, 0 to 1, in sRGB.
    static qreal luminance(const QColor& color);
    // Brighter than 0.6, the swatches that carry black text; exact at the limit.
    static bool isLight(const QColor& color);
    // The buttons the card offers under the mouse, in order.
    static QList<Action> actions(const ClipItem& item);
    static QString actionSymbol(Action action, bool pinned);
    static QString actionTooltip(Action action, bool pinned);
    // The card's own tooltip: a click pastes, Ctrl+click only copies.
    static QString tooltip();

    // Where a card drawn in `card` has the button of the action at `position` of `count`.
    static QRectF actionRect(qsizetype position, qsizetype count, const QRectF& card);
    // The button under `point`, while the card is under the mouse.
    static std::optional<Action> actionAt(const ClipItem& item, const QRectF& card, QPointF point);

    // Where a stored image clip's file is; empty for a name that would leave the folder.
    static QString imagePath(const ClipItem& item, const QString& imagesDirectory);

    // What dragging the card out carries: a file's address, a stored image as its file
    // and its PNG, or the clip's text. Empty when the file is gone. The caller owns it.
    static QMimeData* dragData(const ClipItem& item, const QString& imagesDirectory);

    // Draws a card into `rect`; `hover` from 0 to 1 is how far the hover look has come.
    static void paint(
        QPainter& painter, const QRectF& rect, const Content& content, bool selected, qreal hover);
};
