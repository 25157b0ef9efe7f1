#include "imageeditor/ToolPalette.h"

#include "core/CaseMapping.h"
#include "core/KeyGlyphs.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "ui/PaintedButton.h"
#include "ui/Symbols.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

namespace
{

constexpr int kRowHeight = 28;
constexpr qreal kRowRadius = 7;
constexpr qreal kSymbolSlot = 18;

QColor paletteBackground()
{
    return QColor::fromRgbF(0.15f, 0.15f, 0.15f);
}

// One tool: symbol, short name, and the key letter at the far end.
class ToolRow : public PaintedButton
{
public:
    ToolRow(AnnotTool tool, QWidget* parent)
        : PaintedButton(parent)
        , tool_(tool)
        , name_(label(tool))
    {
        // The name is painted, not the button's text, which would turn an '&' into a
        // mnemonic.
        setAccessibleName(name_);
        setToolTip(keyGlyphsToNames(title(tool)));
        setFixedHeight(kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    bool active = false;

    // The symbol, the name at its bolder weight, the key letter and the gaps between.
    QSize sizeHint() const override
    {
        const qreal name = QFontMetricsF(nameFont(true)).horizontalAdvance(name_);
        const qreal key = QFontMetricsF(keyFont()).horizontalAdvance(keyText());
        return {qCeil(8 + kSymbolSlot + 8 + name + 2 + key + 8), kRowHeight};
    }
    QSize minimumSizeHint() const override { return {0, kRowHeight}; }

protected:
    void paintButton(QPainter& painter) override
    {
        if (active)
            fillRounded(painter, kRowRadius, Theme::accent());
        const QColor foreground = active ? QColor(Qt::white) : Theme::white(0.82);
        qreal x = 8;
        Symbols::draw(
            painter, QRectF(x, 0, kSymbolSlot, height()), symbol(tool_), 12.5, foreground);
        x += kSymbolSlot + 8;

        const QString key = keyText();
        const qreal keyWidth = QFontMetricsF(keyFont()).horizontalAdvance(key);
        const qreal keyX = width() - 8 - keyWidth;
        painter.setFont(keyFont());
        painter.setPen(Theme::white(active ? 0.8 : 0.35));
        painter.drawText(QRectF(keyX, 0, keyWidth, height()), Qt::AlignVCenter, key);

        painter.setFont(nameFont(active));
        painter.setPen(foreground);
        const QRectF nameRect(x, 0, keyX - 2 - x, height());
        const QString name
            = QFontMetricsF(painter.font()).elidedText(name_, Qt::ElideRight, nameRect.width());
        painter.drawText(nameRect, Qt::AlignVCenter | Qt::TextSingleLine, name);
    }

private:
    AnnotTool tool_;
    QString name_;

    static QFont nameFont(bool active)
    {
        return Theme::font(12, active ? QFont::DemiBold : QFont::Normal);
    }
    static QFont keyFont() { return Theme::font(10, QFont::DemiBold); }
    QString keyText() const { return letter(tool_).toUpper(); }
};

// Drawn over an edge of the tool list while more tools lie beyond it: the list fades out
// there under a chevron pointing the way. It takes no clicks: the row under it still does.
class MoreTools : public QWidget
{
public:
    static constexpr int kHeight = 26;

    MoreTools(bool below, QWidget* parent)
        : QWidget(parent)
        , below_(below)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The list's own background, which the rows scroll over.
        const QColor solid = parentWidget()->palette().color(QPalette::Window);
        QColor clear = solid;
        clear.setAlpha(0);
        QLinearGradient fade(0, below_ ? 0 : height(), 0, below_ ? height() : 0);
        fade.setColorAt(0, clear);
        fade.setColorAt(0.6, solid);
        painter.fillRect(rect(), fade);
        const QRectF mark
            = below_ ? QRectF(0, height() - 16, width(), 16) : QRectF(0, 0, width(), 16);
        Symbols::draw(painter, mark,
            below_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"), 13,
            Theme::white(0.7));
    }

private:
    bool below_;
};

QString glyphText(const QString& name)
{
    const auto glyph = Symbols::glyph(name);
    if (!glyph)
        return {};
    const char32_t code = glyph->codePoint;
    return QString::fromUcs4(&code, 1);
}

} // namespace

const std::vector<ToolPalette::Group>& ToolPalette::groups()
{
    using T = AnnotTool;
    static const std::vector<Group> all = {
        {"Chú thích",
            {T::arrow, T::rect, T::ellipse, T::line, T::text, T::counter, T::pen, T::highlighter}},
        {"Che & làm nổi", {T::blur, T::spotlight, T::magnifier}},
        {"Chỉnh ảnh", {T::select, T::crop, T::erase, T::picker}},
    };
    return all;
}

ToolPalette::ToolPalette(EditorDoc& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A short window cannot show every tool: a thin bar shows that the list goes on.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Theme::useThinScrollBar(scroll->verticalScrollBar());
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(2);
    for (const Group& group : groups()) {
        auto* header = new QLabel(list);
        QFont font = Theme::font(9.5, QFont::Black);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        header->setFont(font);
        // The palette keeps its width: a longer title takes a second line.
        TextLayout::setWrappedText(header, interfaceUpperCased(L(group.title)));
        header->setStyleSheet(QStringLiteral("color: %1; padding: 10px 0 2px 8px;")
                                  .arg(Theme::cssColor(Theme::white(0.4))));
        column->addWidget(header);
        for (AnnotTool tool : group.tools) {
            auto* row = new ToolRow(tool, list);
            connect(row, &QAbstractButton::clicked, this, [this, tool] { choose(tool); });
            column->addWidget(row);
            rows_[tool] = row;
        }
    }
    column->addStretch(1);
    scroll->setWidget(list);
    // The palette widens where a language's tool names and key letters need more room,
    // keeping room for the scroll bar of a short window.
    int widest = 0;
    for (const auto& [tool, row] : rows_)
        widest = qMax(widest, row->sizeHint().width());
    const QMargins margins = column->contentsMargins();
    setFixedWidth(qMax(kWidth,
        widest + margins.left() + margins.right()
            + scroll->verticalScrollBar()->sizeHint().width()));
    outer->addWidget(scroll, 1);
    // A window too short for every tool shows that the list goes on, and which way.
    scroll_ = scroll;
    moreAbove_ = new MoreTools(false, scroll);
    moreBelow_ = new MoreTools(true, scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ToolPalette::placeMoreHints);
    connect(bar, &QScrollBar::rangeChanged, this, &ToolPalette::placeMoreHints);
    scroll->viewport()->installEventFilter(this);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(Theme::cssColor(Theme::white(0.4 * 0.25))));
    outer->addWidget(divider);

    auto* info = new QWidget(this);
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(12, 12, 12, 12);
    infoColumn->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    infoSymbol_ = new QLabel(info);
    infoSymbol_->setFont(Symbols::font(11.5));
    infoTitle_ = new QLabel(info);
    infoTitle_->setFont(Theme::font(11.5, QFont::Bold));
    titleRow->addWidget(infoSymbol_);
    titleRow->addWidget(infoTitle_, 1);
    infoColumn->addLayout(titleRow);
    infoHint_ = new QLabel(info);
    infoHint_->setFont(Theme::font(10.5));
    infoHint_->setTextFormat(Qt::PlainText);
    infoHint_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::cssColor(Theme::secondary())));
    infoColumn->addWidget(infoHint_);
    outer->addWidget(info);

    connect(&doc_, &EditorDoc::changed, this, &ToolPalette::follow);
    follow();
}

void ToolPalette::choose(AnnotTool tool)
{
    if (doc_.tool() == AnnotTool::crop && tool != AnnotTool::crop)
        doc_.setCropRect(std::nullopt);
    doc_.chooseTool(tool);
    doc_.setEditingTextID(std::nullopt);
}

QAbstractButton* ToolPalette::row(AnnotTool tool) const
{
    const auto it = rows_.find(tool);
    return it == rows_.end() ? nullptr : it->second;
}

bool ToolPalette::rowActive(AnnotTool tool) const
{
    const auto it = rows_.find(tool);
    return it != rows_.end() && static_cast<ToolRow*>(it->second)->active;
}

QString ToolPalette::infoTitle() const
{
    return infoTitle_->text();
}

QString ToolPalette::infoHint() const
{
    return QString(infoHint_->text()).remove(QChar(TextCharacters::wordJoiner));
}

bool ToolPalette::moreAbove() const
{
    return moreAbove_->isVisibleTo(this);
}

bool ToolPalette::moreBelow() const
{
    return moreBelow_->isVisibleTo(this);
}

bool ToolPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        placeMoreHints();
    return QWidget::eventFilter(watched, event);
}

void ToolPalette::placeMoreHints()
{
    const QScrollBar* bar = scroll_->verticalScrollBar();
    const QRect view = scroll_->viewport()->geometry();
    const int h = MoreTools::kHeight;
    moreAbove_->setGeometry(view.left(), view.top(), view.width(), h);
    moreBelow_->setGeometry(view.left(), view.bottom() + 1 - h, view.width(), h);
    moreAbove_->setVisible(bar->value() > bar->minimum());
    moreBelow_->setVisible(bar->value() < bar->maximum());
    moreAbove_->raise();
    moreBelow_->raise();
}

void ToolPalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), paletteBackground());
}

void ToolPalette::follow()
{
    const AnnotTool tool = doc_.tool();
    if (shown_ == tool)
        return;
    shown_ = tool;
    for (auto& [rowTool, button] : rows_) {
        auto* row = static_cast<ToolRow*>(button);
        if (row->active != (rowTool == tool)) {
            row->active = rowTool == tool;
            row->update();
        }
    }
    infoSymbol_->setText(glyphText(symbol(tool)));
    infoTitle_->setText(label(tool));
    TextLayout::setWrappedText(infoHint_, keyGlyphsToNames(hint(tool)));
}
