// The editor's debug commands on the front editor.
#include "imageeditor/EditorDebug.h"

#include "EditorFixture.h"
#include "core/DebugLog.h"
#include "imageeditor/EditorWindow.h"
#include "imageeditor/EditorWindowController.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>

namespace
{

struct EditorDebugCommands : testing::Test, OpenedEditors {
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList smartLines() const { return debugLogLines().filter(QStringLiteral("annotsmart ")); }
};

} // namespace

TEST_F(EditorDebugCommands, WithoutAnEditorNothingHappens)
{
    EditorDebug::runDemoAnnotations(editors, file("demo.png"));
    EditorDebug::applyActions(editors, QStringLiteral("backdrop,") + file("smart.png"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(file("demo.png")));
    EXPECT_FALSE(QFileInfo::exists(file("smart.png")));
}

TEST_F(EditorDebugCommands, DemoAddsTwelveAnnotationsInOneStepAndWritesThePicture)
{
    EditorWindow* window = editors.open(plainPicture(400, 300), QuickAction::none, 1);
    EditorDebug::runDemoAnnotations(editors, file("demo.png"));
    EditorDoc& doc = window->doc();
    ASSERT_EQ(doc.annots().size(), 12u);
    EXPECT_EQ(doc.undoStack().size(), 1u);
    EXPECT_EQ(doc.annots()[7].points.size(), 25u); // the highlighter's line, 0.03 to 0.27
    EXPECT_EQ(doc.annots()[11].points.size(), 30u);
    EXPECT_TRUE(doc.backdrop().enabled);
    QImageReader png(file("demo.png"));
    EXPECT_EQ(png.size(), doc.backdrop().layout(QSize(400, 300)).canvas);
}

TEST_F(EditorDebugCommands, ActionsRunInTurnLogEachAndWriteWhenAsked)
{
    EditorWindow* window = editors.open(plainPicture(400, 300), QuickAction::none, 1);
    const int before = smartLines().size();
    EditorDebug::applyActions(editors, QStringLiteral("backdrop+nonsense+erase,") + file("a.png"));
    EXPECT_EQ(smartLines().size(), before); // started later, from the event loop
    QCoreApplication::processEvents();
    finishBackgroundJobs(); // the erase's fill
    const QStringList lines = smartLines().mid(before);
    EXPECT_EQ(lines.join(u'\n').toStdString(),
        "annotsmart backdrop -> 0 annots, toast=-\n"
        "annotsmart nonsense -> 0 annots, toast=-\n"
        "annotsmart erase -> 0 annots, toast=Erased");
    EXPECT_TRUE(window->session().showBackdropPanel());
    EXPECT_EQ(window->doc().undoStack().size(), 1u); // the erase
    EXPECT_TRUE(QFileInfo::exists(file("a.png")));

    EditorDebug::applyActions(editors, QStringLiteral("backdrop"));
    QCoreApplication::processEvents();
    EXPECT_EQ(smartLines().size(), before + 4);
}
