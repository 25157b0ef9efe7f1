#include "notch/NotchTextBox.h"

#include "ui/Theme.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QVBoxLayout>

namespace
{
constexpr qreal kCornerRadius = 10;
constexpr int kPadding = 6;
constexpr qreal kFontSize = 13;
constexpr qreal kPlaceholderOpacity = 0.35;

// Marks a paragraph that goes on the line of the one before: a piece of a long line.
// A property of the paragraph's format, so that undo and redo bring it back with the
// paragraph.
constexpr int kContinuesLine = QTextFormat::UserProperty + 0x4e54;
// The characters that ended the line before a paragraph, where they are not a line feed:
// "\r\n", "\r" or a paragraph separator (U+2029) are given back as they came.
constexpr int kEndBefore = QTextFormat::UserProperty + 0x4e55;

// How a paragraph follows the one before: as a piece of the same line, or after the
// characters that ended that line.
struct LineStart {
    bool continues = false;
    QString endBefore = QStringLiteral("\n");
};

LineStart lineStart(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    if (format.boolProperty(kContinuesLine))
        return {true, QString()};
    return format.hasProperty(kEndBefore) ? LineStart{false, format.stringProperty(kEndBefore)}
                                          : LineStart{};
}

bool continuesLine(const QTextBlock& block)
{
    return lineStart(block).continues;
}

QTextBlockFormat lineFormat(QTextBlockFormat format, const LineStart& start)
{
    if (start.continues)
        format.setProperty(kContinuesLine, true);
    else
        format.clearProperty(kContinuesLine);
    if (start.continues || start.endBefore == u"\n")
        format.clearProperty(kEndBefore);
    else
        format.setProperty(kEndBefore, start.endBefore);
    return format;
}

QTextBlockFormat lineFormat(const QTextBlockFormat& format, bool continues)
{
    return lineFormat(format, continues ? LineStart{true, QString()} : LineStart{});
}

// How many characters end a paragraph at `at` when plain text is put in, as the document
// takes them: "\r\n" is one end, and so is a lone "\r".
qsizetype paragraphEndAt(QStringView text, qsizetype at)
{
    const char16_t u = text[at].unicode();
    if (u == u'\r')
        return at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
    return u == u'\n' || u == QChar::ParagraphSeparator || u == 0xfdd0 || u == 0xfdd1 ? 1 : 0;
}

// The pieces one line is held in: at most kPieceChars each, ending after a blank near
// the limit where there is one; never between the two halves of a character.
QList<QStringView> piecesOf(QStringView line)
{
    constexpr qsizetype limit = NotchTextBox::kPieceChars;
    QList<QStringView> pieces;
    while (line.size() > limit) {
        qsizetype end = limit;
        for (qsizetype i = limit; i > limit * 3 / 4; --i) {
            if (line[i - 1].isSpace()) {
                end = i;
                break;
            }
        }
        if (end == limit && line[end - 1].isHighSurrogate())
            --end;
        pieces.append(line.first(end));
        line = line.sliced(end);
    }
    pieces.append(line);
    return pieces;
}

// Calls `piece(text, start)` for each piece of `text` in order, `start` saying how it
// follows the piece before (the first one's says what ended the line before it, a line
// feed when nothing did).
template <typename Piece> void forEachPiece(QStringView text, Piece piece)
{
    qsizetype start = 0;
    LineStart next;
    for (qsizetype i = 0; i <= text.size();) {
        const qsizetype endLength = i < text.size() ? paragraphEndAt(text, i) : 1;
        if (endLength == 0) {
            ++i;
            continue;
        }
        for (QStringView p : piecesOf(text.sliced(start, i - start))) {
            piece(p, next);
            next = LineStart{true, QString()};
        }
        if (i < text.size())
            next = LineStart{false, text.sliced(i, endLength).toString()};
        i += endLength;
        start = i;
    }
}

// The text from `from` to `to` as it was set, typed and pasted: the pieces of a long line
// joined, each line ended by the characters that ended it, and every character the user
// put in kept (no-break spaces and line separators too, which toPlainText() changes).
QString textBetween(const QTextDocument& document, int from, int to)
{
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from)
            text += lineStart(block).endBefore;
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        if (end > start)
            text += QStringView(block.text()).sliced(start, end - start);
    }
    return text;
}

// Keeps the way a paragraph goes on (on a line of its own after the characters that
// ended the line before, or as a piece of that line) over an edit that takes text out: the one
// where the text began is left, and it goes on as before. The document would give it the way of the
// paragraph the text ended in when the text begins at a paragraph's start, which joins a line to
// the one before, or breaks a long line, or makes the first paragraph a piece of nothing.
class KeptLine
{
public:
    // Before an edit that takes out the selection of `cursor`, or text next to it.
    explicit KeptLine(const QTextCursor& cursor)
        : at_(cursor.document())
    {
        at_.setPosition(cursor.selectionStart());
        // Text put in where the selection was goes after this point; text taken out before
        // it brings the point back to where that began.
        at_.setKeepPositionOnInsert(true);
        const QTextBlock block = at_.block();
        number_ = block.blockNumber();
        start_ = lineStart(block);
        beforeStart_ = lineStart(block.previous());
    }

    // Once the text is out, inside the edit's step to undo, or joining the step it made
    // with `joinLastStep`. Later calls do nothing, as text put in since may have moved the
    // point into a paragraph of its own.
    void restore(bool joinLastStep = false)
    {
        if (at_.isNull())
            return;
        const QTextBlock block = at_.block();
        const int number = block.blockNumber();
        if (number == number_ || number == number_ - 1) {
            const LineStart& start = number == number_ ? start_ : beforeStart_;
            const LineStart now = lineStart(block);
            if (now.continues != start.continues || now.endBefore != start.endBefore) {
                if (joinLastStep)
                    at_.joinPreviousEditBlock();
                at_.setBlockFormat(lineFormat(block.blockFormat(), start));
                if (joinLastStep)
                    at_.endEditBlock();
            }
        }
        at_ = QTextCursor();
    }

private:
    QTextCursor at_;
    int number_ = 0;
    LineStart start_;
    LineStart beforeStart_;
};

// Takes out the selected text in one step to undo, the paragraph left going on as the one
// where the selection began did.
void removeSelection(QTextCursor& cursor)
{
    if (!cursor.hasSelection())
        return;
    KeptLine kept(cursor);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    kept.restore();
    cursor.endEditBlock();
}

// Deletes the character next to the cursor towards `towards` (NextCharacter or
// PreviousCharacter) as deleteChar() and deletePreviousChar() do; a break between
// paragraphs goes as removeSelection() takes it out.
void deleteNextTo(QTextCursor& cursor, QTextCursor::MoveOperation towards)
{
    const bool forward = towards == QTextCursor::NextCharacter;
    if (forward ? !cursor.atBlockEnd() : !cursor.atBlockStart()) {
        forward ? cursor.deleteChar() : cursor.deletePreviousChar();
        return;
    }
    if (cursor.movePosition(towards, QTextCursor::KeepAnchor))
        removeSelection(cursor);
}

// Whether the editor takes `event` for text typed in.
bool typesText(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    // Control with letters gives shortcuts, never text.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return c.isPrint() || c == u'\t' || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

// The box's editor: keys, copies and pastes see through the breaks between the pieces
// of a long line.
class PiecedTextEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (isReadOnly()) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        QTextCursor cursor = textCursor();
        if (event == QKeySequence::InsertParagraphSeparator) {
            // A new line: the paragraph after the cursor is no piece of this one.
            cursor.beginEditBlock();
            removeSelection(cursor);
            cursor.insertBlock(lineFormat(cursor.blockFormat(), false));
            cursor.endEditBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
        // Backspace at the start of a piece and Delete at the end of the one before take
        // the character beyond the break, as they would in one line.
        const bool plain = (event->modifiers() & ~Qt::ShiftModifier) == 0;
        if (!cursor.hasSelection() && event->key() == Qt::Key_Backspace && plain
            && cursor.atBlockStart() && cursor.block().previous().isValid()) {
            cursor.beginEditBlock();
            while (cursor.atBlockStart() && continuesLine(cursor.block())
                && cursor.block().previous().isValid())
                deleteNextTo(cursor, QTextCursor::PreviousCharacter);
            deleteNextTo(cursor, QTextCursor::PreviousCharacter);
            cursor.endEditBlock();
            setTextCursor(cursor);
            return;
        }
        if (!cursor.hasSelection() && event == QKeySequence::Delete && cursor.atBlockEnd()
            && cursor.block().next().isValid()) {
            cursor.beginEditBlock();
            while (cursor.atBlockEnd() && continuesLine(cursor.block().next()))
                deleteNextTo(cursor, QTextCursor::NextCharacter);
            deleteNextTo(cursor, QTextCursor::NextCharacter);
            cursor.endEditBlock();
            setTextCursor(cursor);
            return;
        }
        if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        const bool deletes = event == QKeySequence::DeleteStartOfWord
            || event == QKeySequence::DeleteEndOfWord || event == QKeySequence::DeleteEndOfLine
            || event == QKeySequence::DeleteCompleteLine;
        if (!cursor.hasSelection() && !deletes) {
            // Typing goes straight in, so that a run of typed characters is one step to
            // undo.
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        keepingLine([&] {
            // Typed text goes in after the selection is out, so that the characters typed
            // next join it in one step to undo.
            if (typesText(*event)) {
                QTextCursor typing = textCursor();
                removeSelection(typing);
                setTextCursor(typing);
            }
            QPlainTextEdit::keyPressEvent(event);
        });
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (textCursor().hasSelection())
            keepingLine([&] { QPlainTextEdit::inputMethodEvent(event); });
        else
            QPlainTextEdit::inputMethodEvent(event);
    }

    // A move within the box takes the selection out before the text goes in.
    void dropEvent(QDropEvent* event) override
    {
        if (textCursor().hasSelection())
            keepingLine([&] { QPlainTextEdit::dropEvent(event); });
        else
            QPlainTextEdit::dropEvent(event);
    }

    // A drag of the selection to another program that moves it takes it out here, once
    // the drop is done. The drag runs events of its own, so the step to undo stays the
    // editor's, and the mark joins it.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !textCursor().hasSelection() || isReadOnly()) {
            QPlainTextEdit::mouseMoveEvent(event);
            return;
        }
        KeptLine kept(textCursor());
        QPlainTextEdit::mouseMoveEvent(event);
        kept.restore(true);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu* menu = createStandardContextMenu(event->pos());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Cut and Delete take the selection out as the keys do.
        if (auto* cutAction = menu->findChild<QAction*>(QStringLiteral("edit-cut"))) {
            disconnect(cutAction, &QAction::triggered, nullptr, nullptr);
            connect(
                cutAction, &QAction::triggered, this, [this] { keepingLine([this] { cut(); }); });
        }
        if (auto* deleteAction = menu->findChild<QAction*>(QStringLiteral("edit-delete"))) {
            disconnect(deleteAction, &QAction::triggered, nullptr, nullptr);
            connect(deleteAction, &QAction::triggered, this, [this] {
                QTextCursor cursor = textCursor();
                removeSelection(cursor);
                setTextCursor(cursor);
            });
        }
        menu->popup(event->globalPos());
    }

    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        auto* data = new QMimeData;
        data->setText(textBetween(*document(), cursor.selectionStart(), cursor.selectionEnd()));
        return data;
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        // A drop has taken its selection out by now; a paste takes it out below.
        if (kept_)
            kept_->restore();
        if (!source || !source->hasText() || isReadOnly()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        removeSelection(cursor);
        NotchTextBox::insertText(cursor, source->text());
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
    }

private:
    // Runs the editor's own handling of an event that may take text out (the selection, or
    // for a key text next to the cursor), in one step to undo with keeping the way of the
    // paragraph where that began.
    template <typename Handle> void keepingLine(Handle handle)
    {
        const QTextCursor cursor = textCursor();
        if (isReadOnly() || kept_) {
            handle();
            return;
        }
        KeptLine kept(cursor);
        QTextCursor step(document());
        step.beginEditBlock();
        kept_ = &kept;
        handle();
        kept_ = nullptr;
        kept.restore();
        step.endEditBlock();
    }

    KeptLine* kept_ = nullptr;
};
} // namespace

NotchTextBox::NotchTextBox(qreal fillOpacity, QWidget* parent)
    : QWidget(parent)
    , fillOpacity_(fillOpacity)
    , editor_(new PiecedTextEdit(this))
{
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setFont(Theme::font(kFontSize));
    editor_->setTabChangesFocus(false);
    // The field behind is ours; the editor draws only its text and caret.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    QPalette p = editor_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::PlaceholderText, Theme::white(kPlaceholderOpacity));
    p.setColor(QPalette::Highlight, Theme::accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    editor_->setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->addWidget(editor_);
    setFocusProxy(editor_);
}

QString NotchTextBox::text() const
{
    const QTextDocument& document = *editor_->document();
    return textBetween(document, 0, document.characterCount() - 1);
}

void NotchTextBox::setText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    // The paragraphs that do not follow a line feed: pieces of the line before them, and
    // lines after other line ends, by number.
    QList<std::pair<int, LineStart>> marked;
    int paragraph = -1;
    forEachPiece(text, [&](QStringView piece, const LineStart& start) {
        if (++paragraph > 0)
            shown += u'\n';
        if (start.continues || start.endBefore != u"\n")
            marked.append({paragraph, start});
        shown += piece;
    });
    if (marked.isEmpty()) {
        editor_->setPlainText(text);
        return;
    }
    {
        // Heard of once the pieces are marked, when the text reads whole.
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(shown);
        // The marks are part of the text as it was set, not a step to undo.
        QTextDocument& document = *editor_->document();
        document.setUndoRedoEnabled(false);
        for (const auto& [number, start] : std::as_const(marked)) {
            QTextCursor cursor(document.findBlockByNumber(number));
            cursor.setBlockFormat(lineFormat(cursor.blockFormat(), start));
        }
        document.setUndoRedoEnabled(true);
    }
    emit editor_->textChanged();
}

void NotchTextBox::insertText(QTextCursor& cursor, const QString& text)
{
    cursor.beginEditBlock();
    bool first = true;
    forEachPiece(text, [&](QStringView piece, const LineStart& start) {
        // The paragraph after the new one keeps to its line: the rest of the line the
        // text went into follows the text's last piece.
        if (!first)
            cursor.insertBlock(lineFormat(cursor.blockFormat(), start));
        first = false;
        cursor.insertText(piece.toString());
    });
    cursor.endEditBlock();
}

void NotchTextBox::setPlaceholder(const QString& text)
{
    editor_->setPlaceholderText(text);
}

void NotchTextBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath field;
    field.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(field, Theme::white(fillOpacity_));
}
