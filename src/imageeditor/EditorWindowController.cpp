#include "imageeditor/EditorWindowController.h"

#include "clipboard/OCR.h"
#include "core/HeapTrimmer.h"
#include "imageeditor/EditorView.h"
#include "imageeditor/EditorWindow.h"
#include "translate/TextResultView.h"
#include "ui/FileDialogs.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

EditorWindowController::EditorWindowController(
    MainQueue& queue, Pasteboard& pasteboard, QSettings& settings, QObject* parent)
    : QObject(parent)
    , queue_(queue)
    , pasteboard_(pasteboard)
    , settings_(settings)
{
}

EditorWindowController::~EditorWindowController()
{
    // The windows go with the program; nothing is saved on the way.
    for (const QPointer<EditorWindow>& window : std::as_const(open_))
        delete window.data();
}

EditorWindow* EditorWindowController::open(const QImage& image, QuickAction mode, double scale)
{
    auto owner = std::make_shared<QPointer<QWidget>>();
    auto* doc = new EditorDoc(image, scale, queue_, pasteboard_, documentServices(owner));
    auto* window = new EditorWindow(doc, tipsHidden(), pinImage_);
    *owner = window;
    connect(this, &EditorWindowController::tipsHiddenChanged, window,
        [window](bool hidden) { window->view().setTipsHidden(hidden); });
    connect(
        &window->view(), &EditorView::tipsHideRequested, this, &EditorWindowController::hideTips);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size = EditorWindow::contentSize(image.size(), scale, available.size()).toSize();
    window->resize(size);
    window->move(available.center() - QPoint(size.width() / 2, size.height() / 2));

    QPointer<EditorWindow> entry(window);
    open_.append(entry);
    connect(window, &EditorWindow::closed, this, [this, window] {
        open_.removeIf([window](const QPointer<EditorWindow>& w) { return !w || w == window; });
    });
    // The picture's work runs on worker threads, in heaps of their own that keep what they
    // freed: once the window and its document are gone, the editor has that given back, off
    // this thread and once the closes stop coming.
    connect(window, &QObject::destroyed, this, [] { HeapTrimmer::shared().request(); });
    window->show();
    window->raise();
    window->activateWindow();
    window->apply(mode);
    return window;
}

void EditorWindowController::setDocumentServices(std::function<EditorDoc::Services()> make)
{
    makeServices_ = std::move(make);
}

void EditorWindowController::setPinImage(std::function<void(const QImage&, double scale)> pin)
{
    pinImage_ = std::move(pin);
}

EditorDoc::Services EditorWindowController::documentServices(
    std::shared_ptr<QPointer<QWidget>> window) const
{
    EditorDoc::Services services = makeServices_ ? makeServices_() : EditorDoc::Services{};
    if (!services.chooseSavePath)
        services.chooseSavePath = [window](const QString& proposedName) {
            return FileDialogs::saveFile(window->data(), QString(),
                QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                    .filePath(proposedName),
                QStringLiteral("PNG (*.png);;JPEG (*.jpg *.jpeg);;"
                               "HEIC (*.heic);;TIFF (*.tif *.tiff)"));
        };
    if (!services.recognizeText)
        services.recognizeText = [](const QString& file, OcrHelperProcess::Done done) {
            OCR::shared().recognizeOutcome(file, std::move(done));
        };
    if (!services.showText)
        services.showText = [&pasteboard = pasteboard_](
                                const QString& text) { showTextResult(text, pasteboard); };
    return services;
}

std::function<void(const QImage&, QuickAction, double)> EditorWindowController::opener()
{
    QPointer<EditorWindowController> self(this);
    return [self](const QImage& image, QuickAction mode, double scale) {
        if (self)
            self->open(image, mode, scale);
    };
}

QList<EditorWindow*> EditorWindowController::openEditors() const
{
    QList<EditorWindow*> windows;
    for (const QPointer<EditorWindow>& window : open_)
        if (window)
            windows.append(window.data());
    return windows;
}

EditorWindow* EditorWindowController::frontEditor() const
{
    const QList<EditorWindow*> windows = openEditors();
    return windows.isEmpty() ? nullptr : windows.back();
}

bool EditorWindowController::tipsHidden() const
{
    return settings_.value(QLatin1String(kTipsHiddenKey), false).toBool();
}

void EditorWindowController::hideTips()
{
    if (tipsHidden())
        return;
    settings_.setValue(QLatin1String(kTipsHiddenKey), true);
    emit tipsHiddenChanged(true);
}
