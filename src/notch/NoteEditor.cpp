#include "notch/NoteEditor.h"

#include "clipboard/NotesStore.h"
#include "core/DisplayTexts.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "notch/NotchModel.h"
#include "notch/NotchTextActions.h"
#include "notch/NotchTextBox.h"
#include "ui/PillButton.h"
#include "ui/UiStyle.h"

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
    , copy_(new PillButton(L("Sao chép"), QStringLiteral("doc.on.doc"), this))
    , translate_(new PillButton(L("Dịch"), QStringLiteral("character.bubble"), this))
    , paste_(new PillButton(L("Dán từ clipboard"), QStringLiteral("doc.on.clipboard"), this))
{
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(UiStyle::systemFont(kStatusSize));
    QPalette p = status_->palette();
    p.setColor(QPalette::WindowText, UiStyle::white(kStatusOpacity));
    status_->setPalette(p);
    // The buttons keep their size; the status line gives way.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kSpacing);
    buttons->addWidget(status_, 1);
    buttons->addWidget(copy_);
    buttons->addWidget(translate_);
    buttons->addWidget(paste_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(box_, 1);
    column->addLayout(buttons);
    setFocusProxy(box_);

    textEdit()->setPlainText(note_.body);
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
    return textEdit()->toPlainText();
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
    statusText_ = L("Sửa lúc %@ · %@ ký tự", relativeTimeText(note_.updated).toLower(),
        TextCharacters::count(text()));
    fitStatus();
}

void NoteEditor::fitStatus()
{
    status_->setText(
        status_->fontMetrics().elidedText(statusText_, Qt::ElideRight, status_->width()));
}

void NoteEditor::copyText()
{
    NotchTextActions::copyPlainText(pasteboard_, text());
    model_.flash(L("Đã sao chép ghi chú"));
}

void NoteEditor::pasteFromClipboard()
{
    const auto pasted = NotchTextActions::pasteboardText(pasteboard_);
    if (!pasted)
        return;
    // Inserted at the end rather than set as a whole, so that one undo takes it back.
    const QString current = text();
    QTextCursor cursor(textEdit()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(NotchTextActions::appendedOnNewLine(current, *pasted).mid(current.size()));
    textEdit()->setTextCursor(cursor);
}
