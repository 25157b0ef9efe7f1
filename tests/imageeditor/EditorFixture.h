#pragma once

// A document on a plain picture and a window's session on it, for the editor's widget tests.
#include "clipboard/Pasteboard.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/EditorSession.h"
#include "imageeditor/EditorWindow.h"
#include "imageeditor/EditorWindowController.h"
#include "support/fake/FakeMainQueue.h"

#include <QGuiApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

inline QImage plainPicture(int width = 200, int height = 150, QColor color = Qt::white)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

struct EditorFixture {
    explicit EditorFixture(const QImage& image = plainPicture(), double scale = 1)
        : doc(image, scale, queue, pasteboard)
    {
    }
    FakeMainQueue queue;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    EditorDoc doc;
    // What a window would show of it.
    EditorSession session{doc};
};

// Editor windows opened through their controller with settings of their own; those still
// open are closed at the end.
struct OpenedEditors {
    ~OpenedEditors()
    {
        for (EditorWindow* window : editors.openEditors())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    FakeMainQueue queue;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    EditorWindowController editors{queue, pasteboard, settings};
};
