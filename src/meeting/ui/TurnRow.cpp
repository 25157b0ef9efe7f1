#include "meeting/ui/TurnRow.h"

#include "core/TextLookup.h"
#include "ui/HoverCursor.h"
#include "ui/PaintedButton.h"
#include "ui/PopupMenu.h"
#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace
{
constexpr qreal leadingPad = 6;
constexpr qreal trailingPad = 10;
constexpr qreal barWidth = 2.5;
constexpr qreal barGap = 10;
constexpr qreal bottomPad = 4;
constexpr qreal columnSpacing = 5;
constexpr qreal textLineSpacing = 4.5;
constexpr qreal translationLineSpacing = 3;
constexpr float speakingLevel = 0.12f;
// The unfinished text is drawn fainter than what is settled.
constexpr qreal volatileOpacity = 0.42;
constexpr int editorMaxLines = 30;

qreal topPad(bool header)
{
    return header ? 14 : 4;
}

QFont textFont()
{
    return Theme::font(15);
}

QFont translationFont()
{
    return Theme::font(13);
}

QFont speakerFont()
{
    return Theme::font(12.5, QFont::DemiBold);
}

QFont timeFont()
{
    return Theme::font(11, QFont::Normal, true);
}

qreal headerHeight()
{
    static const qreal height
        = std::max(QFontMetricsF(speakerFont()).height(), QFontMetricsF(timeFont()).height());
    return height;
}

// A paragraph as a text layout takes it: a line break the user typed ends a line there,
// which a plain '\n' does not. Each character keeps its place, so cursors and selections
// count alike in both.
QString laidOut(QString text)
{
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// The turn's text with the unfinished text after it, and where the unfinished part begins.
QString shownText(const MeetingTurn& turn, const QString& volatileText, int* settledLength)
{
    if (settledLength)
        *settledLength = int(turn.text.size());
    if (volatileText.isEmpty())
        return turn.text;
    return turn.text.isEmpty() ? volatileText : turn.text + QLatin1Char(' ') + volatileText;
}

qreal paragraphHeight(QTextLayout& layout, qreal width, qreal lineSpacing)
{
    layout.setTextOption(TextLayout::wrapOption());
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height() + lineSpacing;
        ++lines;
    }
    layout.endLayout();
    return lines ? y - lineSpacing : 0;
}

qreal paragraphHeight(const QString& text, const QFont& font, qreal width, qreal lineSpacing)
{
    QTextLayout layout(laidOut(text), font);
    return paragraphHeight(layout, width, lineSpacing);
}

bool hasTranslation(const MeetingTurn& turn)
{
    return turn.translation && !turn.translation->isEmpty();
}

// A symbol of the action bar: the whole 24 × 22 frame takes the click; the symbol keeps
// its tint whatever the mouse does.
SymbolButton::Look actionLook(const QColor& tint)
{
    return {QSize(24, 22), 10.5, 0, tint, std::nullopt, Qt::transparent, tint, std::nullopt, tint};
}

// The rounded grey box the action bar's buttons sit on.
class ActionBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Theme::line(), 1));
        p.setBrush(QColor::fromRgbF(0.16, 0.16, 0.16));
        p.drawRoundedRect(r, 7, 7);
    }
};
} // namespace

TurnRow::TurnRow(const TurnActions& actions, QWidget* parent)
    : QWidget(parent)
    , actions_(actions)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);

    speakerName_ = new QLabel;
    speakerName_->setTextFormat(Qt::PlainText);
    speakerName_->setFont(speakerFont());
    auto* speaker = new PopupMenu([this] { return menuItems(); }, speakerName_, this);
    speakerButton_ = speaker;

    auto* time
        = new TextButton(QString(), TextButton::plainText(timeFont(), Theme::textFaint()), this);
    connect(time, &QAbstractButton::clicked, this, [this] {
        if (actions_.onSeek)
            actions_.onSeek(turn_.start);
    });
    timeButton_ = time;

    actionBar_ = new ActionBar(this);
    auto* barLayout = new QHBoxLayout(actionBar_);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(0);
    actionBar_->hide();
}

void TurnRow::setTurn(const MeetingTurn& turn, const QList<MeetingSpeaker>& speakers, bool live,
    const TranscriptRow& row)
{
    const bool sameLook = turn == turn_ && live == live_ && row == row_ && speakers == speakers_;
    // A selection belongs to the words it was made in.
    if (turn.text != turn_.text || turn.translation != turn_.translation
        || row.volatileText != row_.volatileText)
        clearSelection();
    turn_ = turn;
    speakers_ = speakers;
    live_ = live;
    row_ = row;
    if (sameLook)
        return;
    updateBar();
    updateHeader();
    if (hover_ && !editing_)
        rebuildActionBar();
    placeChildren();
    update();
}

QString TurnRow::displayText(const MeetingTurn& turn, const QString& volatileText)
{
    return shownText(turn, volatileText, nullptr);
}

qreal TurnRow::bodyHeight(const MeetingTurn& turn, const QString& volatileText, int width)
{
    const qreal column = width - (leadingPad + barWidth + barGap) - trailingPad;
    qreal h = paragraphHeight(
        shownText(turn, volatileText, nullptr), textFont(), column, textLineSpacing);
    if (hasTranslation(turn))
        h += columnSpacing
            + paragraphHeight(*turn.translation, translationFont(), column, translationLineSpacing);
    return h;
}

qreal TurnRow::frameHeight(bool showHeader)
{
    qreal h = topPad(showHeader) + bottomPad;
    if (showHeader)
        h += headerHeight() + columnSpacing;
    return h;
}

int TurnRow::measure(const MeetingTurn& turn, const TranscriptRow& row, int width)
{
    return int(std::ceil(frameHeight(row.showHeader) + bodyHeight(turn, row.volatileText, width)));
}

int TurnRow::heightForWidth(int width) const
{
    if (!editing_)
        return measure(turn_, row_, width);
    qreal h = topPad(row_.showHeader);
    if (row_.showHeader)
        h += headerHeight() + columnSpacing;
    return int(std::ceil(h + editorHeight() + bottomPad));
}

QSize TurnRow::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

QColor TurnRow::speakerColor() const
{
    for (const MeetingSpeaker& s : speakers_)
        if (s.id == turn_.speakerID)
            return ::speakerColor(s.colorIndex);
    return QColor(Qt::gray);
}

bool TurnRow::speaking() const
{
    return row_.isOpen && (row_.level > speakingLevel || !row_.volatileText.isEmpty());
}

qreal TurnRow::barOpacity() const
{
    if (speaking())
        return 1.0;
    return row_.playing ? 0.8 : 0.0;
}

QString TurnRow::speakerLabel() const
{
    for (const MeetingSpeaker& s : speakers_)
        if (s.id == turn_.speakerID)
            return s.name;
    return QStringLiteral("?");
}

QList<PopupItem> TurnRow::menuItems() const
{
    const QUuid turnId = turn_.id;
    QList<PopupItem> items;
    items.append(PopupItem{L("Ai nói lượt này?"), false, false, true, [] {}});
    std::optional<MeetingSpeaker> current;
    for (const MeetingSpeaker& s : speakers_) {
        if (s.id == turn_.speakerID && !current)
            current = s;
        const QUuid speakerId = s.id;
        items.append(PopupItem{s.name, s.id == turn_.speakerID, false, false,
            [this, turnId, speakerId] { actions_.onAssign(turnId, speakerId); }});
    }
    items.append(PopupItem{QString(), false, true, false, [] {}});
    items.append(PopupItem{
        L("Người mới…"), false, false, false, [this, turnId] { actions_.onAddSpeaker(turnId); }});
    if (current) {
        const QUuid speakerId = current->id;
        items.append(PopupItem{L("Đổi tên “%@”…", current->name), false, false, false,
            [this, speakerId] { actions_.onRename(speakerId); }});
    }
    return items;
}

QString TurnRow::draft() const
{
    return editor_ ? editor_->toPlainText() : draft_;
}

void TurnRow::setDraft(const QString& text)
{
    draft_ = text;
    if (editor_)
        editor_->setPlainText(text);
}

void TurnRow::beginEdit()
{
    draft_ = turn_.text;
    editing_ = true;
    openEditor();
}

void TurnRow::commitEdit()
{
    if (!editing_)
        return;
    const QString text = draft().trimmed();
    closeEditor();
    // Compared with the stored text as it is: spaces around it are worth a save too.
    if (text != turn_.text && actions_.onEdit)
        actions_.onEdit(turn_.id, text);
}

void TurnRow::cancelEdit()
{
    if (!editing_)
        return;
    draft_ = draft();
    closeEditor();
}

void TurnRow::copyText()
{
    // Only the plain text goes on the clipboard, replacing whatever was there.
    QGuiApplication::clipboard()->setText(turn_.text);
}

QAbstractButton* TurnRow::actionButton(const QString& symbol) const
{
    for (QAbstractButton* b : actionButtons_)
        if (b->objectName() == symbol)
            return b;
    return nullptr;
}

qreal TurnRow::contentLeft() const
{
    return leadingPad + barWidth + barGap;
}

qreal TurnRow::contentWidth(int width) const
{
    return width - contentLeft() - trailingPad;
}

QRectF TurnRow::textRect() const
{
    qreal y = topPad(row_.showHeader);
    if (row_.showHeader)
        y += headerHeight() + columnSpacing;
    const qreal h = paragraphHeight(shownText(turn_, row_.volatileText, nullptr), textFont(),
        contentWidth(width()), textLineSpacing);
    return QRectF(contentLeft(), y, contentWidth(width()), h);
}

void TurnRow::updateBar()
{
    const qreal target = barOpacity();
    const bool speakingNow = speaking();
    // Only talking starting or stopping fades; playback moving on switches at once.
    if (speakingNow == wasSpeaking_ || !isVisible()) {
        if (barFade_)
            barFade_->stop();
        barShown_ = target;
        wasSpeaking_ = speakingNow;
        return;
    }
    wasSpeaking_ = speakingNow;
    if (!barFade_) {
        barFade_ = new QVariantAnimation(this);
        barFade_->setDuration(250);
        barFade_->setEasingCurve(QEasingCurve::OutCubic);
        connect(barFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            barShown_ = v.toReal();
            update();
        });
    }
    barFade_->stop();
    barFade_->setStartValue(barShown_);
    barFade_->setEndValue(target);
    barFade_->start();
}

void TurnRow::updateHeader()
{
    speakerButton_->setVisible(row_.showHeader);
    timeButton_->setVisible(row_.showHeader);
    if (!row_.showHeader)
        return;
    speakerName_->setText(speakerLabel());
    // The name keeps its speaker's colour whatever palette the window hands down.
    speakerName_->setStyleSheet(QStringLiteral("color: %1").arg(Theme::cssColor(speakerColor())));
    speakerButton_->updateGeometry();
    auto* time = static_cast<TextButton*>(timeButton_);
    time->setText(formatDuration(turn_.start));
    time->setInk(row_.playing ? Theme::text() : Theme::textFaint());
    time->setEnabled(bool(actions_.onSeek));
    time->setToolTip(actions_.onSeek ? L("Nghe lại từ đây") : QString());
}

void TurnRow::rebuildActionBar()
{
    qDeleteAll(actionButtons_);
    actionButtons_.clear();
    auto add = [this](const QString& symbol, const QColor& tint, const QString& help,
                   std::function<void()> action) {
        auto* b = new SymbolButton(symbol, help, actionLook(tint), actionBar_);
        b->setObjectName(symbol);
        connect(b, &QAbstractButton::clicked, this, action);
        actionBar_->layout()->addWidget(b);
        actionButtons_.append(b);
    };
    const QUuid id = turn_.id;
    add(turn_.starred ? QStringLiteral("star.fill") : QStringLiteral("star"),
        turn_.starred ? Theme::Meeting::amber() : Theme::textDim(), L("Đánh dấu quan trọng"),
        [this, id] { actions_.onStar(id); });
    if (!live_ && actions_.onEdit)
        add(QStringLiteral("pencil"), Theme::textDim(), L("Sửa chữ"), [this] { beginEdit(); });
    if (!turn_.text.isEmpty())
        add(QStringLiteral("doc.on.doc"), Theme::textDim(), L("Sao chép"), [this] { copyText(); });
    actionBar_->adjustSize();
}

void TurnRow::placeChildren()
{
    const qreal top = topPad(row_.showHeader);
    if (row_.showHeader) {
        const QSize t = timeButton_->sizeHint();
        // A long name gives way to the time stamp: it is cut to the room the stamp leaves,
        // whole in the tooltip.
        const QString name = speakerLabel();
        speakerName_->setText(name);
        QSize s = speakerButton_->sizeHint();
        const int room = std::max(0, int(contentWidth(width())) - 8 - t.width());
        const QString help = L("Bấm để chọn ai đang nói");
        speakerButton_->setToolTip(help);
        if (s.width() > room) {
            const int chrome = s.width() - speakerName_->sizeHint().width();
            speakerName_->setText(speakerName_->fontMetrics().elidedText(
                name, Qt::ElideRight, std::max(0, room - chrome)));
            speakerButton_->setToolTip(name + u'\n' + help);
            s = speakerButton_->sizeHint();
            s.setWidth(std::min(s.width(), room));
        }
        const int hh = int(std::ceil(headerHeight()));
        speakerButton_->setGeometry(
            int(contentLeft()), int(top) + (hh - s.height()) / 2, s.width(), s.height());
        timeButton_->setGeometry(speakerButton_->geometry().right() + 1 + 8,
            int(top) + (hh - t.height()) / 2, t.width(), t.height());
    }
    if (actionBar_->isVisible()) {
        const QSize s = actionBar_->sizeHint();
        actionBar_->setGeometry(
            width() - 6 - s.width(), row_.showHeader ? 12 : 2, s.width(), s.height());
        actionBar_->raise();
    }
    if (editBox_) {
        qreal y = top;
        if (row_.showHeader)
            y += headerHeight() + columnSpacing;
        editBox_->setGeometry(
            int(contentLeft()), int(y), int(contentWidth(width())), editorHeight());
    }
}

int TurnRow::editorHeight() const
{
    const QFontMetricsF fm(textFont());
    int lines = 1;
    if (editor_) {
        lines = int(editor_->document()->documentLayout()->documentSize().height());
        lines = std::clamp(lines, 1, editorMaxLines);
    }
    const qreal field = lines * (fm.height() + 4) + 16 + (editor_ ? 2 * editor_->frameWidth() : 0);
    const qreal buttons = QFontMetricsF(Theme::font(12, QFont::DemiBold)).height();
    return int(std::ceil(field + 6 + buttons));
}

void TurnRow::openEditor()
{
    if (!editBox_) {
        editBox_ = new QWidget(this);
        auto* column = new QVBoxLayout(editBox_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        editor_ = new QPlainTextEdit(editBox_);
        editor_->setFrameShape(QFrame::NoFrame);
        editor_->setFont(textFont());
        editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor_->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: %1; color: %2;"
                           " border-radius: 7px; padding: 8px; }")
                .arg(Theme::cssColor(Theme::black(0.35)), Theme::cssColor(Theme::text())));
        editor_->installEventFilter(this);
        connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
            placeChildren();
            emit heightChanged();
        });
        column->addWidget(editor_);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addStretch();
        auto* cancel = new TextButton(L("Huỷ"),
            TextButton::plainText(Theme::font(12, QFont::DemiBold), Theme::textDim()), editBox_);
        cancel->setObjectName(QStringLiteral("cancel"));
        connect(cancel, &QAbstractButton::clicked, this, [this] { cancelEdit(); });
        auto* save = new TextButton(L("Lưu"),
            TextButton::plainText(Theme::font(12, QFont::DemiBold), Theme::text()), editBox_);
        save->setObjectName(QStringLiteral("save"));
        connect(save, &QAbstractButton::clicked, this, [this] { commitEdit(); });
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        column->addLayout(buttons);
    }
    {
        const QSignalBlocker block(editor_);
        editor_->setPlainText(draft_);
    }
    editor_->moveCursor(QTextCursor::End);
    actionBar_->hide();
    editBox_->show();
    placeChildren();
    editor_->setFocus();
    update();
    emit heightChanged();
}

void TurnRow::closeEditor()
{
    editing_ = false;
    // The keyboard stays with the turn: hiding the field that has it would hand it on to
    // the window's next field (the meeting's title), whose text the next keys replace.
    if (editor_ && editor_->hasFocus())
        setFocus(Qt::OtherFocusReason);
    if (editBox_)
        editBox_->hide();
    if (hover_) {
        rebuildActionBar();
        actionBar_->show();
    }
    placeChildren();
    update();
    emit heightChanged();
}

bool TurnRow::eventFilter(QObject* watched, QEvent* event)
{
    // Return saves, as submitting the field does; Shift+Return starts a new line.
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier)) {
            commitEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TurnRow::setHover(bool hover)
{
    if (hover_ == hover)
        return;
    hover_ = hover;
    if (hover_ && !editing_) {
        rebuildActionBar();
        actionBar_->show();
    } else {
        actionBar_->hide();
    }
    placeChildren();
    update();
}

void TurnRow::enterEvent(QEnterEvent* event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void TurnRow::leaveEvent(QEvent* event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void TurnRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the review edits: live text is still being written by the transcriber.
    if (!live_ && actions_.onEdit && !editing_ && textRect().contains(event->position()))
        beginEdit();
    else
        QWidget::mouseDoubleClickEvent(event);
}

QString TurnRow::paragraphText(Paragraph paragraph) const
{
    switch (paragraph) {
    case Paragraph::text:
        return shownText(turn_, row_.volatileText, nullptr);
    case Paragraph::translation:
        return hasTranslation(turn_) ? *turn_.translation : QString();
    case Paragraph::none:
        break;
    }
    return {};
}

QPointF TurnRow::paragraphOrigin(Paragraph paragraph) const
{
    const QRectF text = textRect();
    if (paragraph == Paragraph::translation)
        return {text.left(), text.bottom() + columnSpacing};
    return text.topLeft();
}

int TurnRow::cursorIn(Paragraph paragraph, const QPointF& point) const
{
    const bool translation = paragraph == Paragraph::translation;
    QTextLayout layout(
        laidOut(paragraphText(paragraph)), translation ? translationFont() : textFont());
    paragraphHeight(
        layout, contentWidth(width()), translation ? translationLineSpacing : textLineSpacing);
    const QPointF at = point - paragraphOrigin(paragraph);
    if (layout.lineCount() == 0)
        return 0;
    if (at.y() < 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(at.x());
    }
    return int(layout.text().size());
}

std::pair<TurnRow::Paragraph, int> TurnRow::hitText(const QPointF& point) const
{
    const QRectF text = textRect();
    if (text.contains(point))
        return {Paragraph::text, cursorIn(Paragraph::text, point)};
    if (hasTranslation(turn_)) {
        const QPointF origin = paragraphOrigin(Paragraph::translation);
        const qreal h = paragraphHeight(
            *turn_.translation, translationFont(), contentWidth(width()), translationLineSpacing);
        if (QRectF(origin, QSizeF(text.width(), h)).contains(point))
            return {Paragraph::translation, cursorIn(Paragraph::translation, point)};
    }
    return {Paragraph::none, 0};
}

QString TurnRow::selectedText() const
{
    if (selecting_ == Paragraph::none || selectionAnchor_ == selectionCursor_)
        return {};
    const QString text = paragraphText(selecting_);
    const int from = std::min(selectionAnchor_, selectionCursor_);
    const int to = std::max(selectionAnchor_, selectionCursor_);
    return text.mid(from, to - from);
}

void TurnRow::clearSelection()
{
    if (selecting_ == Paragraph::none)
        return;
    selecting_ = Paragraph::none;
    selectionAnchor_ = selectionCursor_ = 0;
    update();
}

void TurnRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || editing_) {
        QWidget::mousePressEvent(event);
        return;
    }
    const auto [paragraph, cursor] = hitText(event->position());
    selecting_ = paragraph;
    selectionAnchor_ = selectionCursor_ = cursor;
    if (paragraph != Paragraph::none)
        setFocus(Qt::MouseFocusReason);
    update();
}

void TurnRow::mouseMoveEvent(QMouseEvent* event)
{
    const bool overText = !editing_ && hitText(event->position()).first != Paragraph::none;
    setCursor(overText ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (!(event->buttons() & Qt::LeftButton) || selecting_ == Paragraph::none) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int length = int(paragraphText(selecting_).size());
    selectionCursor_ = std::clamp(cursorIn(selecting_, event->position()), 0, length);
    update();
}

void TurnRow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

void TurnRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

QList<QTextLayout::FormatRange> TurnRow::selectionFormats(Paragraph paragraph) const
{
    if (selecting_ != paragraph || selectionAnchor_ == selectionCursor_)
        return {};
    QTextCharFormat chosen;
    chosen.setBackground(palette().color(QPalette::Highlight));
    chosen.setForeground(palette().color(QPalette::HighlightedText));
    const int from = std::min(selectionAnchor_, selectionCursor_);
    return {{from, std::abs(selectionCursor_ - selectionAnchor_), chosen}};
}

void TurnRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The background leaves the header's top gap uncovered.
    QColor fill;
    if (turn_.starred) {
        fill = Theme::Meeting::amber();
        fill.setAlphaF(0.07f);
    } else if (hover_ && !live_) {
        fill = Theme::Meeting::card();
    }
    if (fill.isValid()) {
        const QRectF r = QRectF(rect()).adjusted(0, row_.showHeader ? 8 : 0, 0, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 8, 8);
    }

    const qreal top = topPad(row_.showHeader);
    if (const qreal opacity = barShown_; opacity > 0) {
        QColor c = speakerColor();
        c.setAlphaF(float(opacity));
        const QRectF bar(leadingPad, top + 3, barWidth, height() - top - bottomPad - 6);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    }

    if (editing_)
        return;

    qreal y = top;
    if (row_.showHeader)
        y += headerHeight() + columnSpacing;
    const qreal column = contentWidth(width());

    int settled = 0;
    QTextLayout text(laidOut(shownText(turn_, row_.volatileText, &settled)), textFont());
    QTextCharFormat settledFormat;
    settledFormat.setForeground(Theme::text());
    QTextCharFormat volatileFormat;
    volatileFormat.setForeground(Theme::white(volatileOpacity));
    text.setFormats({{0, settled, settledFormat},
        {settled, int(text.text().size()) - settled, volatileFormat}});
    const qreal textHeight = paragraphHeight(text, column, textLineSpacing);
    text.draw(&p, QPointF(contentLeft(), y), selectionFormats(Paragraph::text));
    y += textHeight;

    if (hasTranslation(turn_)) {
        y += columnSpacing;
        QTextLayout translation(laidOut(*turn_.translation), translationFont());
        QTextCharFormat dim;
        dim.setForeground(Theme::textDim());
        translation.setFormats({{0, int(turn_.translation->size()), dim}});
        paragraphHeight(translation, column, translationLineSpacing);
        translation.draw(&p, QPointF(contentLeft(), y), selectionFormats(Paragraph::translation));
    }
}
