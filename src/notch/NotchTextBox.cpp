#include "notch/NotchTextBox.h"

#include "ui/Theme.h"

#include <QKeyEvent>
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

bool continuesLine(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(kContinuesLine);
}

QTextBlockFormat lineFormat(QTextBlockFormat format, bool continues)
{
    if (continues)
        format.setProperty(kContinuesLine, true);
    else
        format.clearProperty(kContinuesLine);
    return format;
}

// What the document takes for the end of a paragraph when plain text is put in.
bool endsParagraph(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xfdd0 || u == 0xfdd1;
}

// The pieces one line is shown in: at most kPieceChars each, ending after a blank near
// the limit where there is one, so that the break looks like the line's own wrapping;
// never between the two halves of a character.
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

// Calls `piece(text, continues)` for each piece of `text` in order, and `paragraphEnd(c)`
// for each character ending a paragraph between them.
template <typename Piece, typename End>
void forEachPiece(QStringView text, Piece piece, End paragraphEnd)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsParagraph(text[i]))
            continue;
        bool continues = false;
        for (QStringView p : piecesOf(text.sliced(start, i - start))) {
            piece(p, continues);
            continues = true;
        }
        if (i < text.size())
            paragraphEnd(text[i]);
        start = i + 1;
    }
}

// The text from `from` to `to` as the user reads it: the pieces of a long line joined,
// and the characters the document keeps for itself made plain as toPlainText() does.
QString textBetween(const QTextDocument& document, int from, int to)
{
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && !continuesLine(block))
            text += u'\n';
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        if (end > start)
            text += QStringView(block.text()).sliced(start, end - start);
    }
    for (QChar& c : text) {
        if (c == QChar::Nbsp)
            c = u' ';
        else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
    }
    return text;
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
        QTextCursor cursor = textCursor();
        if (event == QKeySequence::InsertParagraphSeparator && continuesLine(cursor.block())) {
            // A new line: the paragraph after the cursor is no piece of this one.
            cursor.beginEditBlock();
            cursor.removeSelectedText();
            cursor.insertBlock(lineFormat(cursor.blockFormat(), false));
            cursor.endEditBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
        // Backspace at the start of a piece and Delete at the end of the one before take
        // the character beyond the break, as they would in one line.
        const auto nextContinues
            = [&cursor] { return cursor.atBlockEnd() && continuesLine(cursor.block().next()); };
        if (!cursor.hasSelection() && event->key() == Qt::Key_Backspace
            && (event->modifiers() & ~Qt::ShiftModifier) == 0 && cursor.atBlockStart()
            && continuesLine(cursor.block())) {
            cursor.beginEditBlock();
            while (cursor.atBlockStart() && continuesLine(cursor.block()))
                cursor.deletePreviousChar();
            cursor.deletePreviousChar();
            cursor.endEditBlock();
            setTextCursor(cursor);
            return;
        }
        if (!cursor.hasSelection() && event == QKeySequence::Delete && nextContinues()) {
            cursor.beginEditBlock();
            while (nextContinues())
                cursor.deleteChar();
            cursor.deleteChar();
            cursor.endEditBlock();
            setTextCursor(cursor);
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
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
        if (!source || !source->hasText() || isReadOnly()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        NotchTextBox::insertText(cursor, source->text());
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
    }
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
    // The numbers of the paragraphs that go on the line before them.
    QList<int> pieces;
    int paragraph = 0;
    forEachPiece(
        text,
        [&](QStringView piece, bool continues) {
            if (continues) {
                shown += u'\n';
                pieces.append(++paragraph);
            }
            shown += piece;
        },
        [&](QChar end) {
            shown += end;
            ++paragraph;
        });
    if (pieces.isEmpty()) {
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
        for (int number : std::as_const(pieces)) {
            QTextCursor cursor(document.findBlockByNumber(number));
            cursor.setBlockFormat(lineFormat(cursor.blockFormat(), true));
        }
        document.setUndoRedoEnabled(true);
    }
    emit editor_->textChanged();
}

void NotchTextBox::insertText(QTextCursor& cursor, const QString& text)
{
    cursor.beginEditBlock();
    bool first = true;
    forEachPiece(
        text,
        [&](QStringView piece, bool continues) {
            // The paragraph after the new one keeps to its line: the rest of the line
            // the text went into follows the text's last piece.
            if (!first)
                cursor.insertBlock(lineFormat(cursor.blockFormat(), continues));
            first = false;
            cursor.insertText(piece.toString());
        },
        [](QChar) {});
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
