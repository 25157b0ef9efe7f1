// Text typed on a picture keeps its face, width and place when it is committed: the field
// it is typed in shows it as the canvas and the saved picture draw it.
#include "CanvasInput.h"
#include "EditorFixture.h"
#include "imageeditor/AnnotCanvas.h"
#include "imageeditor/EditorView.h"
#include "imageeditor/EditorWindow.h"
#include "imageeditor/EditorWindowController.h"
#include "imageeditor/InlineTextEdit.h"

#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace
{

// The box of the dark pixels (black text on a white picture) inside `within`; the field's
// blue border and the picture are not dark.
QRect inkBox(const QImage& image, const QRect& within)
{
    QRect box;
    const QRect area = within.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) < 128)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

QString boxText(const QRect& r)
{
    return QStringLiteral("x %1..%2 y %3..%4 (width %5)")
        .arg(r.left())
        .arg(r.right())
        .arg(r.top())
        .arg(r.bottom())
        .arg(r.width());
}

// Every letter as a key press of its own carrying the letter, as a keyboard layout or an
// input method hands it over; QTest::keyClicks knows Latin-1 only.
void typeInto(QWidget* field, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

struct TypedText : testing::Test, OpenedEditors {
};

} // namespace

TEST_F(TypedText, KeepsItsWidthAndPlaceWhenCommitted)
{
    struct Row {
        const char* name;
        QString text;
        double zoom;
        int style = 0;
    } rows[] = {
        {"Latin", QStringLiteral("Hello World Text WWWW 12345"), 1},
        {"accents", QStringLiteral("Crème brûlée à l'Œuf, Ångström"), 1},
        {"Vietnamese", QStringLiteral("Tiếng Việt: Nguyễn Thị Hường"), 1},
        // The same words with their marks typed after their letters.
        {"Vietnamese marks", QStringLiteral("Tie\u0302\u0301ng Vie\u0323\u0302t"), 1},
        {"CJK", QStringLiteral("日本語の文字と中文字"), 1},
        {"Latin at zoom 1.5", QStringLiteral("Hello World Text"), 1.5},
        {"Latin at zoom 0.5", QStringLiteral("Hello World Text"), 0.5},
        // Written right to left, alone and among Latin letters and digits.
        {"Hebrew", QStringLiteral("שלום עולם"), 1},
        {"Arabic", QStringLiteral("مرحبا بالعالم"), 1},
        {"mixed directions", QStringLiteral("Hello שלום 123"), 1},
        {"bubble at zoom 2", QStringLiteral("Hello Bubble"), 2, 1},
        // Black letters on a white bubble, padded around.
        {"bubble", QStringLiteral("Hello Bubble 日本"), 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditorWindow* window = editors.open(plainPicture(560, 160), QuickAction::none, 1);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->session().setZoom(row.zoom);
        EditorDoc& doc = window->doc();
        AnnotCanvas* canvas = window->view().canvas();
        doc.setTool(AnnotTool::text);
        doc.setColor(row.style == 1 ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 1});
        doc.setStyle(row.style);
        doc.setWidth(4); // 24 pixels
        const QPointF anchor(20, 50);
        drag(canvas, {anchor * row.zoom});
        InlineTextEdit* field = canvas->textField();
        ASSERT_NE(field, nullptr);
        typeInto(field, row.text);
        ASSERT_EQ(doc.annots().size(), 1u);
        ASSERT_EQ(doc.annots()[0].text, row.text);

        // The field as it shows, without its blinking cursor.
        field->clearFocus();
        const QImage typed = canvas->grab().toImage();
        const QRect inField = field->geometry().adjusted(2, 2, -2, -2);
        const QRect typedInk = inkBox(typed, inField);

        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_FALSE(doc.editingTextID());
        const QRect drawnInk = inkBox(canvas->grab().toImage(), canvas->rect());
        const std::optional<QImage> saved = doc.exportImage();
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->size(), QSize(560, 160));
        const QRect savedPixels = inkBox(*saved, saved->rect());
        const QRect savedInk = QRectF(QPointF(savedPixels.topLeft()) * row.zoom,
            QPointF(savedPixels.bottomRight() + QPoint(1, 1)) * row.zoom)
                                   .toRect();

        std::cout << row.name << ": typed " << boxText(typedInk).toStdString() << "; drawn "
                  << boxText(drawnInk).toStdString() << "; saved at zoom "
                  << boxText(savedInk).toStdString() << "\n";
        ASSERT_FALSE(typedInk.isEmpty());
        // Within a pixel and a half on every side: the field sits on whole points. Below
        // zoom 1 a point is less than a pixel of the screen, which the ink is measured in.
        const double near = 1.5 * std::max(1.0, row.zoom);
        for (const QRect& kept : {drawnInk, savedInk}) {
            EXPECT_NEAR(typedInk.left(), kept.left(), near);
            EXPECT_NEAR(typedInk.right(), kept.right(), near);
            EXPECT_NEAR(typedInk.top(), kept.top(), near);
            EXPECT_NEAR(typedInk.bottom(), kept.bottom(), near);
        }
        window->close();
    }
}
