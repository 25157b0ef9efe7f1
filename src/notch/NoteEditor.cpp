#include "notch/NoteEditor.h"

#include "clipboard/NotesStore.h"
#include "core/CaseMapping.h"
#include "core/CountText.h"
#include "core/DisplayTexts.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "notch/NotchModel.h"
#include "notch/NotchTextActions.h"
#include "notch/NotchTextBox.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace
{
constexpr int kSpacing = 6;
constexpr qreal kFieldOpacity = 0.06;
constexpr qreal kStatusSize = 10;
constexpr qreal kStatusOpacity = 0.4;
} // namespace

NoteEditor::NoteEditor(
    const Note& note, NotchModel& model, NotesStore& store, Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent)
    , note_(note)
    , model_(model)
    , store_(store)
    , pasteboard_(pasteboard)
    , box_(new NotchTextBox(kFieldOpacity, this))
    , status_(new QLabel(this))
    , copy_(new TextButton(L("Sao chép"), QStringLiteral("doc.on.doc"), TextButton::pill(), this))
    , translate_(
          new TextButton(L("Dịch"), QStringLiteral("character.bubble"), TextButton::pill(), this))
    , paste_(new TextButton(
          L("Dán từ clipboard"), QStringLiteral("doc.on.clipboard"), TextButton::pill(), this))
{
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(Theme::font(kStatusSize));
    QPalette p = status_->palette();
    p.setColor(QPalette::WindowText, Theme::white(kStatusOpacity));
    status_->setPalette(p);
    // The buttons keep their size; the status line gives way.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->installEventFilter(this);

    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(kSpacing);
    buttons_->addWidget(status_, 1);
    buttons_->addWidget(copy_);
    buttons_->addWidget(translate_);
    buttons_->addWidget(paste_);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kSpacing);
    column_->addWidget(box_, 1);
    column_->addLayout(buttons_);
    setFocusProxy(box_);

    box_->setText(note_.body);
    connect(textEdit(), &QPlainTextEdit::textChanged, this, &NoteEditor::textChanged);
    connect(copy_, &QAbstractButton::clicked, this, &NoteEditor::copyText);
    connect(translate_, &QAbstractButton::clicked, this,
        [this] { NotchTextActions::openInTranslateTab(model_, text()); });
    connect(paste_, &QAbstractButton::clicked, this, &NoteEditor::pasteFromClipboard);
    updateStatus();
}

void NoteEditor::setNote(const Note& note)
{
    note_ = note;
    updateStatus();
}

QString NoteEditor::text() const
{
    return box_->text();
}

QPlainTextEdit* NoteEditor::textEdit() const
{
    return box_->editor();
}

void NoteEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // An empty note, a new one above all, can be typed into at once.
    if (text().isEmpty())
        textEdit()->setFocus(Qt::OtherFocusReason);
}

bool NoteEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == status_ && event->type() == QEvent::Resize)
        fitStatus();
    return QWidget::eventFilter(watched, event);
}

void NoteEditor::textChanged()
{
    // The store ignores a text equal to the note's body and dates a real change now; the
    // status line's time follows when the store reports back through setNote().
    store_.update(note_.id, text());
    updateStatus();
}

void NoteEditor::updateStatus()
{
    const qint64 characters = TextCharacters::count(text());
    // The time stands inside a sentence: only its opening capital gives way ("Just now"
    // reads "just now"); the rest stays as the table writes it ("vor 32 Min.").
    const QString time = withLowerFirstCharacter(relativeTimeText(note_.updated));
    statusText_ = countedText("Sửa lúc %@ · %@ ký tự", characters, time, characters);
    fitStatus();
}

void NoteEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitStatus();
}

void NoteEditor::fitStatus()
{
    const QFontMetrics metrics = status_->fontMetrics();
    int buttons = 0;
    for (const TextButton* button : {copy_, translate_, paste_})
        buttons += button->sizeHint().width() + kSpacing;
    const bool ownLine = metrics.horizontalAdvance(statusText_) > width() - buttons;
    if (ownLine != statusOnOwnLine_) {
        statusOnOwnLine_ = ownLine;
        if (ownLine) {
            buttons_->removeWidget(status_);
            buttons_->insertStretch(0, 1);
            column_->insertWidget(1, status_);
        } else {
            column_->removeWidget(status_);
            delete buttons_->takeAt(0);
            buttons_->insertWidget(0, status_, 1);
        }
    }
    const int room = ownLine ? width() : status_->width();
    const QString shown = metrics.elidedText(statusText_, Qt::ElideRight, room);
    status_->setText(shown);
    status_->setToolTip(shown == statusText_ ? QString() : statusText_);
}

void NoteEditor::copyText()
{
    NotchTextActions::copyPlainText(pasteboard_, text());
    model_.flash(L("Đã sao chép ghi chú"));
}

void NoteEditor::pasteFromClipboard()
{
    NotchTextActions::readPasteboardText(
        pasteboard_, this, [this](const std::optional<QString>& pasted) {
            if (!pasted)
                return;
            // Inserted at the end rather than set as a whole, so that one undo takes it
            // back.
            const QString current = text();
            QTextCursor cursor(textEdit()->document());
            cursor.movePosition(QTextCursor::End);
            NotchTextBox::insertText(
                cursor, NotchTextActions::appendedOnNewLine(current, *pasted).mid(current.size()));
            textEdit()->setTextCursor(cursor);
        });
}
