#include "imageeditor/OptionsBar.h"

#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/EditorSession.h"
#include "ui/PaintedButton.h"
#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedWidget>

namespace
{

QColor toColor(const RGBA& c)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

class ColorSwatch : public PaintedButton
{
public:
    ColorSwatch(const RGBA& color, QWidget* parent)
        : PaintedButton(parent)
        , color_(color)
    {
        setFixedSize(18, 18);
    }
    bool current = false;

protected:
    void paintButton(QPainter& painter) override
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(color_));
        painter.drawEllipse(QRectF(rect()));
        const qreal border = current ? 2.5 : 0.5;
        painter.setPen(QPen(Qt::white, border));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(
            QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2));
    }

private:
    RGBA color_;
};

class WidthSwatch : public PaintedButton
{
public:
    WidthSwatch(int points, QWidget* parent)
        : PaintedButton(parent)
        , points_(points)
    {
        setFixedSize(30, 24);
        setToolTip(L("Độ dày %@", QString::number(points)));
    }
    bool current = false;

protected:
    void paintButton(QPainter& painter) override
    {
        if (current)
            fillRounded(painter, 6, Theme::white(0.18));
        const qreal h = std::max(points_, 2);
        const QRectF bar((width() - 18) / 2.0, (height() - h) / 2, 18, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(
            bar, std::min<qreal>(points_, h / 2), std::min<qreal>(points_, h / 2));
    }

private:
    int points_;
};

// The current picked colour as a dot.
class ColourDot : public QWidget
{
public:
    ColourDot(EditorDoc& doc, QWidget* parent)
        : QWidget(parent)
        , doc_(doc)
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(doc_.color()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    EditorDoc& doc_;
};

class SymbolView : public QWidget
{
public:
    SymbolView(const QString& name, QWidget* parent)
        : QWidget(parent)
        , name_(name)
    {
        setFixedSize(16, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Symbols::draw(painter, QRectF(rect()), name_, 12, Theme::secondary());
    }

private:
    QString name_;
};

// The percentage between the zoom buttons; a click goes back to 100 %.
class PercentButton : public PaintedButton
{
public:
    explicit PercentButton(QWidget* parent)
        : PaintedButton(parent)
    {
        setFixedSize(42, 30);
        setFont(Theme::font(11, QFont::DemiBold));
    }

protected:
    void paintButton(QPainter& painter) override
    {
        painter.setPen(Qt::white);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 16);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::cssColor(Theme::white(0.2))));
    return line;
}

QLabel* secondaryText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(11));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::cssColor(Theme::secondary())));
    return label;
}

// One line of hint that ends in "…" where the bar is too narrow for it; the whole text
// stays in the tooltip.
class ElidedHint : public QLabel
{
public:
    ElidedHint(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setToolTip(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

QFont monospaced(qreal size, QFont::Weight weight)
{
    QFont font = Theme::font(size, weight);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

const std::array<RGBA, 9>& OptionsBar::palette()
{
    static const std::array<RGBA, 9> colours = {{
        {0.93, 0.22, 0.26, 1},
        {1, 0.58, 0.1, 1},
        {1, 0.84, 0.1, 1},
        {0.2, 0.78, 0.35, 1},
        {0.16, 0.5, 1, 1},
        {0.6, 0.3, 0.95, 1},
        {0.95, 0.2, 0.65, 1},
        {1, 1, 1, 1},
        {0.1, 0.1, 0.1, 1},
    }};
    return colours;
}

const std::array<int, 4>& OptionsBar::widths()
{
    static const std::array<int, 4> all = {2, 3, 5, 8};
    return all;
}

double OptionsBar::zoomedOut(double zoom)
{
    return std::max(zoom / 1.25, 0.1);
}

double OptionsBar::zoomedIn(double zoom)
{
    return std::min(zoom * 1.25, 8.0);
}

QString OptionsBar::percentText(double zoom)
{
    return QString::number(int(zoom * 100)) + u'%';
}

OptionsBar::OptionsBar(EditorSession& session, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
{
    setFixedHeight(38);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);

    leading_ = new QStackedWidget(this);
    leading_->addWidget(makeCropBar());
    leading_->addWidget(makeHintBar("eraser",
        "Kéo một khung quanh tin nhắn, thông báo hay con trỏ thừa: nó biến mất, nền vẫn liền.",
        false));
    leading_->addWidget(makeHintBar("eyedropper",
        "Bấm vào một điểm ảnh để lấy màu: mã HEX được sao chép, màu dùng luôn cho nét vẽ.", true));
    leading_->addWidget(makeDrawingBar());
    // The bar's own controls take what they need; a hint takes all the room up to the
    // zoom controls.
    row->addWidget(leading_, 1);

    delete_ = new SymbolButton(QStringLiteral("trash"),
        keyGlyphsToNames(L("Xoá mục đang chọn (⌫)")), SymbolButton::toolbar(), this);
    connect(delete_, &QAbstractButton::clicked, this, [this] { doc_.deleteSelected(); });
    row->addWidget(delete_);
    revert_ = new SymbolButton(
        QStringLiteral("arrow.counterclockwise"), L("Về ảnh gốc"), SymbolButton::toolbar(), this);
    connect(revert_, &QAbstractButton::clicked, this, [this] { doc_.revertToOriginal(); });
    row->addWidget(revert_);
    size_ = new QLabel(this);
    size_->setFont(monospaced(10.5, QFont::Normal));
    size_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::cssColor(Theme::secondary())));
    row->addWidget(size_);

    auto* zoom = new QWidget(this);
    zoom->setObjectName(QStringLiteral("zoomControls"));
    zoom->setAttribute(Qt::WA_StyledBackground);
    zoom->setStyleSheet(QStringLiteral("#zoomControls { background: %1; border-radius: 8px; }")
                            .arg(Theme::cssColor(Theme::white(0.06))));
    auto* zoomRow = new QHBoxLayout(zoom);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->setSpacing(0);
    zoomOut_ = new SymbolButton(QStringLiteral("minus"), keyGlyphsToNames(L("Thu nhỏ (⌘-)")),
        SymbolButton::toolbar(24), zoom);
    connect(zoomOut_, &QAbstractButton::clicked, this,
        [this] { session_.setZoom(zoomedOut(session_.zoom())); });
    zoomReset_ = new PercentButton(zoom);
    connect(zoomReset_, &QAbstractButton::clicked, this, [this] { session_.setZoom(1); });
    zoomIn_ = new SymbolButton(QStringLiteral("plus"), keyGlyphsToNames(L("Phóng to (⌘+)")),
        SymbolButton::toolbar(24), zoom);
    connect(zoomIn_, &QAbstractButton::clicked, this,
        [this] { session_.setZoom(zoomedIn(session_.zoom())); });
    zoomRow->addWidget(zoomOut_);
    zoomRow->addWidget(zoomReset_);
    zoomRow->addWidget(zoomIn_);
    row->addWidget(zoom);

    // Ctrl+- and Ctrl+=, the key that carries the plus sign; Ctrl++ too, for keypads.
    const auto onKey = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    onKey(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomOut_->click(); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomIn_->click(); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomIn_->click(); });

    connect(&doc_, &EditorDoc::changed, this, &OptionsBar::follow);
    connect(&session_, &EditorSession::changed, this, &OptionsBar::follow);
    follow();
}

QWidget* OptionsBar::makeCropBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(secondaryText(L("Kéo để chọn vùng cắt"), bar));
    apply_ = new TextButton(L("Áp dụng"), TextButton::dark(true), bar);
    apply_->setToolTip(keyGlyphsToNames(L("Cắt ảnh (↩)")));
    connect(apply_, &QAbstractButton::clicked, this, [this] { doc_.applyCrop(); });
    row->addWidget(apply_);
    cancel_ = new TextButton(L("Huỷ"), TextButton::dark(false), bar);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { doc_.setCropRect(std::nullopt); });
    row->addWidget(cancel_);
    row->addStretch(1);
    // Return applies the frame. The keys are taken only while there is a frame to apply
    // and no text is being typed, so that Return reaches text fields otherwise.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, apply_, &QAbstractButton::click);
        applyKeys_.push_back(shortcut);
    }
    return bar;
}

QWidget* OptionsBar::makeHintBar(const char* symbol, const char* text, bool withColour)
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QString::fromLatin1(symbol), bar));
    QLabel* hint = new ElidedHint(L(text), bar);
    hint->setFont(Theme::font(11));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::cssColor(Theme::secondary())));
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hint->setMinimumWidth(120);
    row->addWidget(hint, 1);
    if (withColour) {
        pickedSwatch_ = new ColourDot(doc_, bar);
        row->addWidget(pickedSwatch_);
        pickedHex_ = new QLabel(bar);
        pickedHex_->setFont(monospaced(11, QFont::DemiBold));
        row->addWidget(pickedHex_);
    }
    return bar;
}

QWidget* OptionsBar::makeDrawingBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const RGBA& colour : palette()) {
        auto* swatch = new ColorSwatch(colour, bar);
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
            doc_.setColor(colour);
            doc_.setSelectedColor(colour);
        });
        row->addWidget(swatch);
        colorSwatches_.push_back(swatch);
    }
    row->addWidget(divider(bar));
    for (int points : widths()) {
        auto* swatch = new WidthSwatch(points, bar);
        connect(swatch, &QAbstractButton::clicked, this, [this, points] {
            const double w = points * doc_.scale();
            doc_.setWidth(w);
            doc_.setSelectedWidth(w);
        });
        row->addWidget(swatch);
        widthSwatches_.push_back(swatch);
    }
    styleDivider_ = divider(bar);
    row->addWidget(styleDivider_);
    styleRow_ = new QHBoxLayout;
    styleRow_->setSpacing(4);
    row->addLayout(styleRow_);
    row->addStretch(1);
    return bar;
}

OptionsBar::Mode OptionsBar::mode() const
{
    return Mode(leading_->currentIndex());
}

bool OptionsBar::colorCurrent(int index) const
{
    return static_cast<ColorSwatch*>(colorSwatches_.at(index))->current;
}

bool OptionsBar::widthCurrent(int index) const
{
    return static_cast<WidthSwatch*>(widthSwatches_.at(index))->current;
}

QString OptionsBar::sizeText() const
{
    return size_->text();
}

QString OptionsBar::zoomText() const
{
    return zoomReset_->text();
}

QString OptionsBar::pickedText() const
{
    return pickedHex_->text();
}

void OptionsBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::white(0.14));
}

void OptionsBar::rebuildStyles(AnnotTool styleTool)
{
    for (SymbolButton* button : styleButtons_)
        delete button;
    styleButtons_.clear();
    const std::vector<ToolStyle> styles = styleOptions(styleTool);
    for (int i = 0; i < int(styles.size()); ++i) {
        auto* button
            = new SymbolButton(styles[i].symbol, styles[i].label, SymbolButton::toolbar(28), this);
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            const AnnotTool target = doc_.styleTool();
            if (doc_.tool() != target && doc_.tool() != AnnotTool::select)
                doc_.setTool(target);
            doc_.setStyle(i);
        });
        styleRow_->addWidget(button);
        styleButtons_.push_back(button);
    }
    styleDivider_->setVisible(!styles.empty());
}

void OptionsBar::follow()
{
    Mode next = Mode::drawing;
    switch (doc_.tool()) {
    case AnnotTool::crop:
        next = Mode::crop;
        break;
    case AnnotTool::erase:
        next = Mode::erase;
        break;
    case AnnotTool::picker:
        next = Mode::picker;
        break;
    default:
        break;
    }
    leading_->setCurrentIndex(int(next));
    apply_->setEnabled(doc_.cropRect().has_value());
    for (QShortcut* key : applyKeys_)
        key->setEnabled(next == Mode::crop && apply_->isEnabled() && !doc_.editingTextID());

    if (next == Mode::drawing) {
        for (size_t i = 0; i < colorSwatches_.size(); ++i) {
            auto* swatch = static_cast<ColorSwatch*>(colorSwatches_[i]);
            const bool current = palette()[i] == doc_.color();
            if (swatch->current != current) {
                swatch->current = current;
                swatch->update();
            }
        }
        for (size_t i = 0; i < widthSwatches_.size(); ++i) {
            auto* swatch = static_cast<WidthSwatch*>(widthSwatches_[i]);
            const bool current = widths()[i] * doc_.scale() == doc_.width();
            if (swatch->current != current) {
                swatch->current = current;
                swatch->update();
            }
        }
        const AnnotTool styleTool = doc_.styleTool();
        if (stylesFor_ != styleTool) {
            stylesFor_ = styleTool;
            rebuildStyles(styleTool);
        }
        const int active = doc_.activeStyle();
        for (int i = 0; i < int(styleButtons_.size()); ++i)
            styleButtons_[i]->setActive(i == active);
    } else if (next == Mode::picker) {
        pickedHex_->setText(hexString(doc_.color()));
        pickedSwatch_->update();
    }

    delete_->setVisible(doc_.selectedID().has_value());
    const QSize canvas = doc_.backdrop().layout(doc_.base().size()).canvas;
    size_->setText(QStringLiteral("%1 × %2").arg(canvas.width()).arg(canvas.height()));
    zoomReset_->setText(percentText(session_.zoom()));
}
