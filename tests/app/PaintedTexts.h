// The texts a window paints by hand, as a person sees them: each line where it is drawn
// and the part of the window its widget may paint in, read by drawing the window once on
// a device that keeps only its texts.
#pragma once

#include "TextFitChecks.h"
#include "core/AppLanguage.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"

#include <QFontMetricsF>
#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QWidget>
#include <algorithm>
#include <memory>

struct PaintedLine {
    QString text;
    QRectF rect; // in the window
    QRect room; // where it may paint: its widget, narrowed by its painter's clip
    QRect widget; // the widget that drew it, in the window
};

namespace painted_detail
{

class TextEngine : public QPaintEngine
{
public:
    struct Run {
        QString text;
        QRectF rect;
        QRect room;
        QRect widget;
        qreal baseline;
    };
    QList<Run> runs;

    TextEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { }
    void drawPath(const QPainterPath&) override { }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override { }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        QString text = item.text();
        text.remove(QChar(TextCharacters::wordJoiner));
        // Symbols drawn from the symbol font are pictures, not texts; a plus between two
        // words ("截图 + 翻译", drawn apart from them in another font) is text.
        if (std::none_of(text.cbegin(), text.cend(), [](QChar c) {
                return c.isLetterOrNumber() || c.isPunct() || c.category() == QChar::Symbol_Math;
            }))
            return;
        const QRectF local(
            at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // Where the widget may paint, narrowed by a clip its painter sets (a text drawn
        // into a rectangle is cut at that rectangle's edges).
        const QRect widget = systemClip().isEmpty()
            ? QRect(0, 0, paintDevice()->width(), paintDevice()->height())
            : systemClip().boundingRect();
        QRect room = widget;
        if (painter() && painter()->hasClipping())
            room &= transform_.mapRect(painter()->clipBoundingRect()).toAlignedRect();
        runs.append({text, transform_.mapRect(local), room, widget, transform_.map(at).y()});
    }

private:
    QTransform transform_;
};

class TextDevice : public QPaintDevice
{
public:
    TextDevice(QSize size, int dpi)
        : size_(size)
        , dpi_(dpi)
    {
    }
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / (10 * dpi_);
        case PdmHeightMM:
            return size_.height() * 254 / (10 * dpi_);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi_;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize size_;
    int dpi_;
};

} // namespace painted_detail

// The lines of text `window` paints: the pieces Qt draws one by one (a change of font
// starts a new one) put back together where they stand side by side on one baseline.
inline QList<PaintedLine> paintedLines(QWidget& window)
{
    painted_detail::TextDevice device(window.size(), window.logicalDpiY());
    window.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    QList<painted_detail::TextEngine::Run> runs = device.engine.runs;
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
        if (std::abs(a.baseline - b.baseline) > 0.5)
            return a.baseline < b.baseline;
        return a.rect.left() < b.rect.left();
    });
    QList<PaintedLine> lines;
    for (const auto& run : runs) {
        if (!lines.isEmpty()) {
            PaintedLine& last = lines.last();
            const bool sameLine = last.widget == run.widget
                && std::abs(last.rect.bottom() - run.rect.bottom()) < run.rect.height() / 2
                && run.rect.left() >= last.rect.right() - 1
                && run.rect.left() - last.rect.right() < run.rect.height() / 2;
            if (sameLine) {
                last.text += run.text;
                last.rect = last.rect.united(run.rect);
                last.room = last.room.united(run.room);
                continue;
            }
        }
        lines.append({run.text, run.rect, run.room, run.widget});
    }
    return lines;
}

// Every painted line lies inside the part of the window its widget may paint in: a text
// run past its widget's edge is cut off there. Answers how many lines it looked at.
inline int expectPaintedLinesInsideTheirWidgets(QWidget& window)
{
    const QList<PaintedLine> lines = paintedLines(window);
    for (const PaintedLine& line : lines) {
        const QRectF room = QRectF(line.room).adjusted(-0.5, -1, 0.5, 1);
        // Across whole; a line's own height may reach into the margins above and below.
        const bool inside = line.rect.left() >= room.left() && line.rect.right() <= room.right()
            && line.rect.center().y() >= room.top() && line.rect.center().y() <= room.bottom();
        EXPECT_TRUE(inside) << where(&window, line.text) << " drawn " << line.rect.left() << ".."
                            << line.rect.right() << " in " << line.room.left() << ".."
                            << line.room.right() + 1 << " (rows " << line.rect.top() << ".."
                            << line.rect.bottom() << " in " << line.room.top() << ".."
                            << line.room.bottom() + 1 << ")";
    }
    return int(lines.size());
}

inline QString withoutSpaces(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar(TextCharacters::wordJoiner))
            out += c;
    }
    return out;
}

// Each of `texts` is painted whole in `window`, on one line or on lines one under the
// other in the same widget, never cut short with "…"; a Japanese text breaks its lines
// between words only. Answers how many texts it looked at.
inline int expectPaintedWhole(QWidget& window, const QStringList& texts)
{
    // The lines of each widget, top to bottom.
    QList<QList<PaintedLine>> widgets;
    for (const PaintedLine& line : paintedLines(window)) {
        auto same = std::find_if(widgets.begin(), widgets.end(),
            [&](const QList<PaintedLine>& group) { return group.first().widget == line.widget; });
        if (same == widgets.end())
            widgets.append({line});
        else
            same->append(line);
    }
    int looked = 0;
    for (const QString& text : texts) {
        const QString wanted = withoutSpaces(text);
        if (wanted.isEmpty())
            continue;
        ++looked;
        bool found = false;
        for (const QList<PaintedLine>& lines : widgets) {
            for (qsizetype first = 0; first < lines.size() && !found; ++first) {
                QString joined;
                QList<qsizetype> breaks;
                for (qsizetype i = first; i < lines.size(); ++i) {
                    if (i > first)
                        breaks.append(joined.size());
                    joined += withoutSpaces(lines[i].text);
                    if (!wanted.startsWith(joined))
                        break;
                    if (joined != wanted)
                        continue;
                    found = true;
                    // The breaks in the text as written, spaces included.
                    QString plain = text;
                    plain.remove(QChar(TextCharacters::wordJoiner));
                    const QList<qsizetype> boundaries = TextCharacters::wordBoundaries(plain);
                    for (const qsizetype at : breaks) {
                        qsizetype seen = 0;
                        qsizetype in = 0;
                        for (; in < plain.size() && seen < at; ++in) {
                            if (!plain.at(in).isSpace())
                                ++seen;
                        }
                        while (in < plain.size() && plain.at(in).isSpace())
                            ++in;
                        expectLineStartAllowed(&window, plain, in, boundaries);
                    }
                    break;
                }
            }
        }
        EXPECT_TRUE(found) << where(&window, text) << " is not painted whole";
    }
    return looked;
}

// The text a key shows in `language`.
inline QString translationIn(AppLanguage language, const QString& key)
{
    static QMap<QString, std::shared_ptr<TextTables>> tables;
    std::shared_ptr<TextTables>& table = tables[language.rawValue()];
    if (!table)
        table = std::make_shared<TextTables>(language);
    return table->lookup(key);
}

// The key under which the interface language's table holds `shown`; `shown` itself when
// no table holds it (Vietnamese shows its keys).
inline QString keyOf(const QString& shown)
{
    const AppLanguage language = TextTables::shared().language();
    for (const QString& piece : TextTables::pieceNames(language)) {
        const TextTable table = TextTables::builtInPiece(piece);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it.value() == shown && !it.key().contains(u'#'))
                return it.key();
        }
    }
    return shown;
}

// Of the interface languages, the text that `key` takes widest in `font`.
inline QString widestTranslation(const QString& key, const QFont& font)
{
    const QFontMetricsF metrics(font);
    QString widest;
    for (const AppLanguage language : AppLanguage::allCases()) {
        const QString text = translationIn(language, key);
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
            widest = text;
    }
    return widest;
}
