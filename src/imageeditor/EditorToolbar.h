#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QToolButton;
class TextButton;

class SymbolButton;

class EditorDoc;
class EditorSession;

// The editor's top row: undo and redo, the picture-wide actions, then copy, save and done,
// with their Ctrl shortcuts. Disabled as a whole while a long operation runs.
class EditorToolbar : public QWidget
{
    Q_OBJECT

public:
    // `pin` floats the exported picture above every window; without it the pin button is
    // left out.
    EditorToolbar(EditorSession& session, std::function<void(const QImage&, double scale)> pin,
        QWidget* parent = nullptr);

    SymbolButton* undoButton() const { return undo_; }
    SymbolButton* redoButton() const { return redo_; }
    TextButton* backdropButton() const { return backdrop_; }
    TextButton* translateButton() const { return translate_; }
    QToolButton* redactMenu() const { return redact_; }
    QToolButton* copyMenu() const { return copy_; }
    TextButton* saveButton() const { return save_; }
    TextButton* doneButton() const { return done_; }

    // Flips the backdrop panel; opening it switches the backdrop on, as an undo step.
    void toggleBackdropPanel();
    void pinImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    EditorDoc& doc_;
    EditorSession& session_;
    std::function<void(const QImage&, double)> pin_;
    SymbolButton* undo_ = nullptr;
    SymbolButton* redo_ = nullptr;
    TextButton* backdrop_ = nullptr;
    TextButton* translate_ = nullptr;
    QToolButton* redact_ = nullptr;
    QToolButton* copy_ = nullptr;
    TextButton* save_ = nullptr;
    TextButton* done_ = nullptr;
};
