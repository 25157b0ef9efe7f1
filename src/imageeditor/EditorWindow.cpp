#include "imageeditor/EditorWindow.h"

#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/EditorSession.h"
#include "imageeditor/EditorView.h"
#include "ui/WindowEventWatch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

namespace
{

// The user is typing: into the inline text of an annotation or any other field.
bool typingInto(const QWidget* focus)
{
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus)
        || qobject_cast<const QAbstractSpinBox*>(focus))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    return combo && combo->isEditable();
}

} // namespace

EditorWindow::EditorWindow(EditorDoc* doc, bool tipsHidden,
    std::function<void(const QImage&, double)> pin, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , doc_(doc)
{
    setAttribute(Qt::WA_DeleteOnClose);
    doc_->setParent(this);
    session_ = new EditorSession(*doc_, this);
    setWindowTitle(L("Velmoratix – Chỉnh ảnh"));
    setMinimumSize(1080, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new EditorView(*session_, tipsHidden, std::move(pin), this);
    layout->addWidget(view_);

    connect(doc_, &EditorDoc::closeRequested, this, &QWidget::close);
    // Like a local key monitor: sees the keys of this window before its widgets do.
    keys_ = new WindowEventWatch(this, {QEvent::KeyPress},
        [this](QEvent* event) { return handleKey(static_cast<QKeyEvent*>(event)); });
}

EditorWindow::~EditorWindow() = default;

QSizeF EditorWindow::contentSize(const QSize& pixels, double scale, const QSizeF& available)
{
    const double width
        = std::min(0.94 * available.width(), std::max(1180.0, pixels.width() / scale + 260));
    const double height
        = std::min(0.90 * available.height(), std::max(560.0, pixels.height() / scale + 150));
    return {width, height};
}

void EditorWindow::apply(QuickAction action)
{
    switch (action) {
    case QuickAction::backdrop: {
        Backdrop backdrop = doc_->backdrop();
        backdrop.enabled = true;
        doc_->setBackdrop(backdrop);
        session_->setShowBackdropPanel(true);
        break;
    }
    case QuickAction::translate:
        doc_->translateImage();
        break;
    case QuickAction::redact: {
        QPointer<EditorDoc> doc(doc_);
        doc_->redactSensitiveInfo();
        doc_->afterBusy([doc] {
            if (doc)
                doc->redactFaces();
        });
        break;
    }
    case QuickAction::erase:
        doc_->chooseTool(AnnotTool::erase);
        break;
    case QuickAction::counter:
        doc_->chooseTool(AnnotTool::counter);
        break;
    default:
        break;
    }
}

bool EditorWindow::handleKey(QKeyEvent* event)
{
    if (typingInto(QApplication::focusWidget()))
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        doc_->deleteSelected();
        return true;
    case Qt::Key_Escape:
        doc_->setSelectedID(std::nullopt);
        doc_->setCropRect(std::nullopt);
        return true;
    default:
        break;
    }
    const QString typed = event->text().toLower();
    if (typed.isEmpty())
        return false;
    for (AnnotTool tool : {AnnotTool::select, AnnotTool::crop, AnnotTool::arrow, AnnotTool::rect,
             AnnotTool::ellipse, AnnotTool::line, AnnotTool::pen, AnnotTool::highlighter,
             AnnotTool::text, AnnotTool::counter, AnnotTool::blur, AnnotTool::spotlight,
             AnnotTool::magnifier, AnnotTool::erase, AnnotTool::picker}) {
        if (letter(tool) != typed.left(1))
            continue;
        if (tool != AnnotTool::crop && doc_->tool() == AnnotTool::crop)
            doc_->setCropRect(std::nullopt);
        doc_->chooseTool(tool);
        return true;
    }
    return false;
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    keys_->setEnabled(false);
    emit closed();
    QWidget::closeEvent(event);
}
