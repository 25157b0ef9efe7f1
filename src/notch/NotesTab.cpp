#include "notch/NotesTab.h"

#include "clipboard/NotesStore.h"
#include "core/TextLookup.h"
#include "notch/NewNoteButton.h"
#include "notch/NotchModel.h"
#include "notch/NotchTextActions.h"
#include "notch/NoteEditor.h"
#include "notch/NoteRow.h"
#include "notch/SymbolHint.h"
#include "notch/VerticalScrollArea.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QMenu>
#include <algorithm>

namespace
{
constexpr int kSpacing = 10;
constexpr int kListSpacing = 6;
constexpr int kRowSpacing = 4;
} // namespace

NotesTab::NotesTab(NotchModel& model, NotesStore& store, Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , store_(store)
    , pasteboard_(pasteboard)
{
    newNote_ = new NewNoteButton(this);
    connect(newNote_, &QAbstractButton::clicked, this, &NotesTab::newNote);

    auto* rowsBox = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(kRowSpacing);
    rowsLayout_->addStretch();
    auto* scroll = new VerticalScrollArea(rowsBox, this);

    auto* list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(kListSpacing);
    list->addWidget(newNote_);
    list->addWidget(scroll, 1);
    auto* listColumn = new QWidget(this);
    listColumn->setFixedWidth(kListWidth);
    listColumn->setLayout(list);

    // The empty state sits in the middle of the editor's place.
    emptyBox_ = new QWidget(this);
    empty_ = new SymbolHint(QStringLiteral("note.text"), QString(), emptyBox_);
    auto* emptyLayout = new QVBoxLayout(emptyBox_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addStretch();
    emptyLayout->addWidget(empty_);
    emptyLayout->addStretch();

    auto* sideBox = new QWidget(this);
    side_ = new QVBoxLayout(sideBox);
    side_->setContentsMargins(0, 0, 0, 0);
    side_->addWidget(emptyBox_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->addWidget(listColumn);
    row->addWidget(sideBox, 1);

    connect(&store_, &NotesStore::notesChanged, this, &NotesTab::refresh);
    connect(&model_, &NotchModel::selectedNoteIDChanged, this, &NotesTab::refresh);
    refresh();
}

QList<Note> NotesTab::listOrder(const QList<Note>& notes)
{
    QList<Note> order = notes;
    std::stable_sort(order.begin(), order.end(),
        [](const Note& a, const Note& b) { return a.isOrderedBefore(b); });
    return order;
}

void NotesTab::newNote()
{
    const Note note = Note::make(QString());
    QList<Note> notes = store_.notes();
    notes.prepend(note);
    store_.setNotes(notes);
    store_.scheduleSave();
    model_.setSelectedNoteID(note.id);
}

std::unique_ptr<QMenu> NotesTab::contextMenu(QUuid id)
{
    auto menu = std::make_unique<QMenu>();
    // Made without a parent, so it takes the notch's look itself.
    Theme::applyDarkLook(menu.get());
    const Note* note = storedNote(id);
    const bool pinned = note && note->pinned;
    menu->addAction(
        pinned ? L("Bỏ ghim") : L("Ghim lên đầu"), this, [this, id] { store_.togglePin(id); });
    menu->addAction(L("Sao chép nội dung"), this, [this, id] { copyNote(id); });
    menu->addAction(L("Dịch"), this, [this, id] { translateNote(id); });
    menu->addSeparator();
    menu->addAction(L("Xoá"), this, [this, id] { deleteNote(id); });
    return menu;
}

QList<NoteRow*> NotesTab::rows() const
{
    QList<NoteRow*> ordered;
    for (int i = 0; i < rowsLayout_->count(); ++i) {
        if (auto* row = qobject_cast<NoteRow*>(rowsLayout_->itemAt(i)->widget()))
            ordered.append(row);
    }
    return ordered;
}

NoteEditor* NotesTab::editor() const
{
    return editor_;
}

void NotesTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A selection that names a note no longer there is left as it is: the editor's
    // place then asks for a choice.
    if (!model_.selectedNoteID())
        selectFirst();
}

void NotesTab::refresh()
{
    const QList<Note> order = listOrder(store_.notes());
    refreshRows(order);
    refreshSide(order);
}

void NotesTab::refreshRows(const QList<Note>& order)
{
    const auto selected = model_.selectedNoteID();
    QHash<QUuid, NoteRow*> kept;
    int index = 0;
    for (const Note& note : order) {
        // Two notes with one id would be one row; the first is the one the store acts on.
        if (kept.contains(note.id))
            continue;
        NoteRow* row = rows_.take(note.id);
        if (row) {
            row->setNote(note);
            row->setSelected(selected == note.id);
        } else {
            row = new NoteRow(note, selected == note.id, rowsLayout_->parentWidget());
            row->show();
            connect(
                row, &NoteRow::clicked, this, [this](QUuid id) { model_.setSelectedNoteID(id); });
            connect(row, &NoteRow::contextMenuRequested, this, &NotesTab::showContextMenu);
        }
        if (rowsLayout_->indexOf(row) != index) {
            rowsLayout_->removeWidget(row);
            rowsLayout_->insertWidget(index, row);
        }
        kept.insert(note.id, row);
        ++index;
    }
    for (NoteRow* gone : std::as_const(rows_)) {
        rowsLayout_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    rows_ = kept;
}

void NotesTab::refreshSide(const QList<Note>& order)
{
    const auto selected = model_.selectedNoteID();
    const auto note = std::find_if(
        order.cbegin(), order.cend(), [&selected](const Note& n) { return n.id == selected; });
    if (note == order.cend()) {
        if (editor_) {
            editor_->hide();
            editor_->deleteLater();
            editor_ = nullptr;
        }
        empty_->setText(store_.notes().isEmpty() ? L("Chưa có ghi chú. Tạo ghi chú đầu tiên!")
                                                 : L("Chọn một ghi chú"));
        emptyBox_->show();
        return;
    }
    emptyBox_->hide();
    // Another note gets a fresh editor; the same note keeps its editor and its text.
    if (editor_ && editor_->noteID() == note->id) {
        editor_->setNote(*note);
        return;
    }
    if (editor_) {
        editor_->hide();
        editor_->deleteLater();
    }
    editor_ = new NoteEditor(*note, model_, store_, pasteboard_, side_->parentWidget());
    side_->addWidget(editor_);
    editor_->show();
}

void NotesTab::selectFirst()
{
    const QList<Note> order = listOrder(store_.notes());
    model_.setSelectedNoteID(order.isEmpty() ? std::nullopt : std::optional(order.first().id));
}

void NotesTab::copyNote(QUuid id)
{
    if (const Note* note = storedNote(id))
        NotchTextActions::copyPlainText(pasteboard_, note->body);
}

void NotesTab::translateNote(QUuid id)
{
    if (const Note* note = storedNote(id))
        NotchTextActions::openInTranslateTab(model_, note->body);
}

void NotesTab::deleteNote(QUuid id)
{
    const bool wasSelected = model_.selectedNoteID() == id;
    store_.deleteNote(id);
    if (wasSelected)
        selectFirst();
}

void NotesTab::showContextMenu(QUuid id, const QPoint& globalPos)
{
    QMenu* menu = contextMenu(id).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

const Note* NotesTab::storedNote(QUuid id) const
{
    const QList<Note>& notes = store_.notes();
    const auto it
        = std::find_if(notes.cbegin(), notes.cend(), [&id](const Note& n) { return n.id == id; });
    return it == notes.cend() ? nullptr : &*it;
}
