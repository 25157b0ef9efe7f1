#include "imageeditor/EditorDebug.h"

#include "core/AtomicFile.h"
#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/EditorSession.h"
#include "imageeditor/EditorWindow.h"
#include "imageeditor/EditorWindowController.h"

#include <QPointer>
#include <cmath>

namespace
{

EditorDoc* frontDoc(EditorWindowController& editors)
{
    EditorWindow* window = editors.frontEditor();
    return window ? &window->doc() : nullptr;
}

void writePng(EditorDoc& doc, const QString& path)
{
    const std::optional<QByteArray> png = doc.encoded(EditorDoc::ImageType::png, 0.9);
    if (!png)
        return;
    QString error;
    if (!AtomicFile::write(path, *png, AtomicFile::Access::Private, &error))
        debugLog(QStringLiteral("annotate: could not write %1: %2").arg(path, error));
}

// `session` shows what the steps open; the window may close meanwhile.
void runStep(
    QPointer<EditorDoc> doc, QPointer<EditorSession> session, QStringList names, QString path)
{
    if (!doc)
        return;
    if (names.isEmpty()) {
        if (!path.isEmpty())
            writePng(*doc, path);
        return;
    }
    const QString name = names.takeFirst();
    const auto next = [doc, session, name, names, path] {
        if (!doc || !session)
            return;
        debugLog(QStringLiteral("annotsmart %1 -> %2 annots, toast=%3")
                     .arg(name)
                     .arg(doc->annots().size())
                     .arg(session->toast().value_or(QStringLiteral("-"))));
        runStep(doc, session, names, path);
    };
    const QSizeF size = doc->imageSize();
    if (name == QLatin1String("translate")) {
        doc->translateImage();
    } else if (name == QLatin1String("faces")) {
        doc->redactFaces();
    } else if (name == QLatin1String("sensitive")) {
        doc->redactSensitiveInfo();
    } else if (name == QLatin1String("bg")) {
        doc->removeBackground();
    } else if (name == QLatin1String("backdrop")) {
        Backdrop backdrop = doc->backdrop();
        backdrop.enabled = true;
        doc->setBackdrop(backdrop);
        if (session)
            session->setShowBackdropPanel(true);
    } else if (name == QLatin1String("erase")) {
        doc->erase(QRectF(
            0.6 * size.width(), 0.59 * size.height(), 0.35 * size.width(), 0.2 * size.height()));
    }
    doc->afterBusy(next);
}

Annot sample(AnnotTool tool, std::vector<QPointF> points, RGBA color, int style, double width)
{
    Annot a;
    a.tool = tool;
    a.points = std::move(points);
    a.color = color;
    a.style = style;
    a.width = width;
    return a;
}

} // namespace

void EditorDebug::runDemoAnnotations(EditorWindowController& editors, const QString& path)
{
    EditorDoc* doc = frontDoc(editors);
    if (!doc)
        return;
    const double w = doc->imageSize().width();
    const double h = doc->imageSize().height();
    const double W = doc->width();
    const RGBA red{0.93, 0.22, 0.26, 1}, green{0.2, 0.78, 0.35, 1}, blue{0.16, 0.5, 1, 1},
        pink{0.95, 0.2, 0.65, 1};
    const auto at = [w, h](double x, double y) { return QPointF(x * w, y * h); };

    doc->pushUndo();
    std::vector<Annot> annots = doc->annots();
    annots.push_back(sample(AnnotTool::rect, {at(0.66, 0.10), at(0.86, 0.17)}, red, 0, W));
    annots.push_back(sample(AnnotTool::arrow, {at(0.45, 0.32), at(0.66, 0.15)}, green, 1, W));
    Annot text = sample(AnnotTool::text, {at(0.3, 0.34)}, blue, 1, W);
    text.text = L("Điểm ATS ở đây");
    annots.push_back(text);
    Annot first = sample(AnnotTool::counter, {at(0.08, 0.29), at(0.16, 0.38)}, pink, 0, W);
    first.number = 1;
    annots.push_back(first);
    Annot second = sample(AnnotTool::counter, {at(0.32, 0.29)}, pink, 0, W);
    second.number = 2;
    annots.push_back(second);
    annots.push_back(sample(AnnotTool::blur, {at(0.02, 0.47), at(0.09, 0.64)}, red, 0, W));
    annots.push_back(sample(AnnotTool::blur, {at(0.6, 0.33), at(0.96, 0.47)}, red, 1, W));
    annots.push_back(sample(
        AnnotTool::highlighter, demoLinePoints(0.03, 0.27, 0.01, w, h), {1, 0.84, 0.1, 1}, 0, W));
    annots.push_back(sample(AnnotTool::ellipse, {at(0.61, 0.6), at(0.8, 0.68)}, green, 1, W));
    annots.push_back(sample(AnnotTool::magnifier, {at(0.82, 0.82), at(0.92, 0.82)}, blue, 0, W));
    annots.push_back(sample(AnnotTool::spotlight, {at(0.02, 0.02), at(0.98, 0.45)}, blue, 0, W));
    std::vector<QPointF> stroke;
    for (int j = 0; j < 30; ++j)
        stroke.push_back(at(0.3 + 0.006 * j, 0.85 + 0.02 * std::sin(j / 3.0)));
    annots.push_back(sample(AnnotTool::pen, stroke, {0.6, 0.3, 0.95, 1}, 0, W));
    doc->setAnnots(std::move(annots));

    Backdrop backdrop = doc->backdrop();
    backdrop.enabled = true;
    doc->setBackdrop(backdrop);
    writePng(*doc, path);
}

void EditorDebug::applyActions(EditorWindowController& editors, const QString& argument)
{
    EditorWindow* window = editors.frontEditor();
    if (!window)
        return;
    EditorDoc* doc = &window->doc();
    // At the first comma; an empty part is dropped, so the names come first either way.
    const int comma = argument.indexOf(u',');
    QStringList parts{argument.left(comma < 0 ? argument.size() : comma)};
    if (comma >= 0)
        parts << argument.mid(comma + 1);
    parts.removeAll(QString());
    const QString names = parts.value(0);
    const QString path = parts.value(1);
    // Started from the event loop, like the work it waits on.
    QMetaObject::invokeMethod(
        doc,
        [doc = QPointer<EditorDoc>(doc), session = QPointer<EditorSession>(&window->session()),
            list = names.split(u'+', Qt::SkipEmptyParts),
            path] { runStep(doc, session, list, path); },
        Qt::QueuedConnection);
}

void EditorDebug::addCommands(DebugInterpreter& commands, EditorWindowController& editors)
{
    commands.add(QStringLiteral("annotate"),
        [&editors](const QString& path) { runDemoAnnotations(editors, path); });
    commands.add(QStringLiteral("annotsmart"),
        [&editors](const QString& argument) { applyActions(editors, argument); });
}
