#pragma once

#include "capture/QuickAction.h"

#include <QImage>
#include <QWidget>
#include <functional>

class EditorDoc;
class EditorSession;
class EditorView;
class WindowEventWatch;

// One open image editor: a window of its own with the document and its view. Tool
// letters, Delete and Esc act on the document unless a text field has the keyboard or a
// Ctrl or Alt key is held. Closing it saves nothing.
class EditorWindow : public QWidget
{
    Q_OBJECT

public:
    // Made by the window controller; `doc` is owned by the window from here on.
    EditorWindow(EditorDoc* doc, bool tipsHidden, std::function<void(const QImage&, double)> pin,
        QWidget* parent = nullptr);
    ~EditorWindow() override;

    EditorDoc& doc() const { return *doc_; }
    // What this window shows of the document: zoom, open panels.
    EditorSession& session() const { return *session_; }
    EditorView& view() const { return *view_; }

    // The window for a picture of `pixels` at `scale` pixels per point on a screen whose
    // free area is `available`: at least 1180 × 560, at most 94 % × 90 % of that area.
    static QSizeF contentSize(const QSize& pixels, double scale, const QSizeF& available);

    // What the follow-up code asks of a new editor; codes outside the list do nothing.
    void apply(QuickAction action);

    // The window's key handling: true when the key was used.
    bool handleKey(QKeyEvent* event);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    EditorDoc* doc_;
    EditorSession* session_;
    EditorView* view_;
    WindowEventWatch* keys_;
};
