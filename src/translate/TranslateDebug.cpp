#include "translate/TranslateDebug.h"

#include "clipboard/OCR.h"
#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "core/TextCharacters.h"
#include "translate/SelectionReader.h"
#include "translate/TranslateController.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QScreen>

namespace TranslateDebug
{

void addCommands(DebugInterpreter& commands, Services services)
{
    SelectionReader& reader = services.reader;
    commands.add(QStringLiteral("strategy"), [&reader](const QString& method) {
        reader.setForcedCopyMethod(
            method.isEmpty() ? std::nullopt : std::optional<QString>(method));
    });
    const auto popup = services.popup;
    const QPointer<QObject> context(services.context);
    commands.add(QStringLiteral("copyonly"), [&reader, popup, context](const QString&) {
        reader.copyAndReadSelection([popup, context](const std::optional<QString>& text) {
            debugLog(QStringLiteral("copyonly -> '%1'")
                         .arg(text ? TextCharacters::first(*text, 40) : QStringLiteral("<nil>")));
            // A developer's read: the popup leaves the keyboard where it is.
            if (!context || !text)
                return;
            if (TranslateController* translate = popup())
                translate->show(*text, QCursor::pos());
        });
    });
    commands.add(QStringLiteral("hint"), [popup](const QString&) {
        if (TranslateController* translate = popup())
            translate->showPermissionHint(QCursor::pos());
    });
    commands.add(QStringLiteral("popup"), [popup, screenOf = services.screen](const QString& text) {
        TranslateController* translate = popup();
        QScreen* screen = screenOf();
        if (!translate || !screen)
            return;
        const QPoint centre = QRectF(screen->geometry()).center().toPoint();
        translate->show(text, centre - QPoint(150, 200));
    });
    // What it finds goes on the clipboard and into the text window, from where it can
    // continue in the notch.
    commands.add(QStringLiteral("ocr"),
        [&ocr = services.ocr, show = services.showRecognisedText, context](const QString& path) {
            QElapsedTimer clock;
            clock.start();
            ocr.recognize(path, [show, context, clock](const std::optional<QString>& text) {
                debugLog(QStringLiteral("ocr -> %1 in %2s")
                             .arg(text ? TextCharacters::count(*text) : -1)
                             .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2));
                if (context && text && !text->isEmpty())
                    show(*text);
            });
        });
}

} // namespace TranslateDebug
