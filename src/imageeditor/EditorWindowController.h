#pragma once

#include "capture/QuickAction.h"
#include "imagedoc/EditorDoc.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class MainQueue;
class Pasteboard;
class QSettings;

class EditorWindow;

// Opens the image editors and keeps the list of open ones, the last being the front one.
// Opening the same picture twice gives two independent editors.
class EditorWindowController : public QObject
{
    Q_OBJECT

public:
    // The key in the settings file that hides the tips strip in every editor.
    static constexpr const char* kTipsHiddenKey = "editorTipsHidden";

    EditorWindowController(
        MainQueue& queue, Pasteboard& pasteboard, QSettings& settings, QObject* parent = nullptr);
    ~EditorWindowController() override;

    // What each new document works with: the analyses, the translator, the clipboard
    // history. The save dialog, text recognition and the recognised-text window are
    // filled in here where `make` leaves them empty. Set by the program at start.
    void setDocumentServices(std::function<EditorDoc::Services()> make);
    // What floats a picture above every window; without it the pin button is left out.
    void setPinImage(std::function<void(const QImage&, double scale)> pin);

    // A new editor for `image` (`scale` pixels per point), sized to the primary screen, in
    // front; then `mode` is applied.
    EditorWindow* open(const QImage& image, QuickAction mode, double scale);
    // open() as a plain function, for code that must not know this class.
    std::function<void(const QImage&, QuickAction, double)> opener();

    // The services a new document gets: those set by the program, the rest from the
    // desktop.
    // `window` holds the editor window once it is made: the save dialog opens over it.
    EditorDoc::Services documentServices(std::shared_ptr<QPointer<QWidget>> window) const;

    QList<EditorWindow*> openEditors() const;
    // The last editor opened that is still open.
    EditorWindow* frontEditor() const;

    bool tipsHidden() const;
    // For good, in every open editor and every later one.
    void hideTips();

signals:
    void tipsHiddenChanged(bool hidden);

private:
    MainQueue& queue_;
    Pasteboard& pasteboard_;
    QSettings& settings_;
    std::function<EditorDoc::Services()> makeServices_;
    std::function<void(const QImage&, double scale)> pinImage_;
    QList<QPointer<EditorWindow>> open_;
};
