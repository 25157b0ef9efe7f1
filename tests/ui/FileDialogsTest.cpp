// Qt's own file dialog, as the program readies it, reads in the interface language: its
// sizes, dates, folder types and places, wide enough to show them.
#include "ui/FileDialogs.h"

#include "core/AppLanguage.h"
#include "core/LocaleFormats.h"
#include "core/QtTexts.h"
#include "core/TextLookup.h"
#include "support/SaveDialogUser.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

TEST(FileDialogs, QtsDialogWritesSizesDatesTypesAndPlacesInTheInterfaceLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Ảnh")));
    QFile file(dir.filePath(QStringLiteral("ghi-chu.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1536, 'x'));
    file.close();

    // As the program starts in Vietnamese, whatever the session's own locale.
    const TextTables tables(AppLanguage::vi);
    QLocale::setDefault(AppLanguage(AppLanguage::vi).locale());
    const LocaleFormats before = LocaleFormats::shared();
    LocaleFormats::setShared(LocaleFormats(AppLanguage::vi, [](const char*) { return QString(); }));
    QObject owner;
    installInterfaceQtTexts(tables, &owner);

    QFileDialog dialog(nullptr, QStringLiteral("Mở"), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    FileDialogs::prepare(dialog);
    dialog.resize(640, 420);
    dialog.show();
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(tree);
    QAbstractItemModel* model = tree->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) == 2; }, 10000));

    // Each entry is found by its name, so a listing that misses one of them, or shows
    // the folder as a file, fails here.
    const QLocale locale;
    const auto rowNamed = [&](const QString& name) {
        for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
            if (model->index(row, 0, tree->rootIndex()).data().toString() == name)
                return row;
        }
        return -1;
    };
    const int folderRow = rowNamed(QStringLiteral("Ảnh"));
    const int fileRow = rowNamed(QStringLiteral("ghi-chu.txt"));
    ASSERT_GE(folderRow, 0);
    ASSERT_GE(fileRow, 0);
    const auto cell = [&](int row, int column) {
        return model->index(row, column, tree->rootIndex()).data().toString();
    };
    EXPECT_EQ(cell(folderRow, 2), QStringLiteral("Thư mục"));
    EXPECT_EQ(cell(fileRow, 1), locale.formattedDataSize(1536)) << cell(fileRow, 1).toStdString();
    EXPECT_TRUE(cell(fileRow, 1).contains(u',')) << cell(fileRow, 1).toStdString();
    for (const int row : {folderRow, fileRow}) {
        const QFileInfo info(dir.filePath(cell(row, 0)));
        EXPECT_EQ(cell(row, 3), locale.toString(info.lastModified(), QLocale::ShortFormat));
    }
    // The column headers and the places are the program's words.
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Ngày sửa đổi"));
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_TRUE(places);
    ASSERT_GT(places->model()->rowCount(), 0);
    EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0));
    // Screen readers name the places and the list of files in the interface language too.
    QStringList names;
    for (const QWidget* widget : dialog.findChildren<QWidget*>())
        names << widget->accessibleName();
    EXPECT_TRUE(names.contains(QStringLiteral("Thanh bên"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Tệp"))) << names.join(u',').toStdString();
    EXPECT_FALSE(
        names.contains(QStringLiteral("Sidebar")) || names.contains(QStringLiteral("Files")));
    LocaleFormats::setShared(before);
}

TEST(FileDialogs, EnglishInAnEnglishSpeakingRegionWritesItsDatesDayFirst)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // Dated once the byte is written: a time set while it still sits in the buffer
    // becomes now when the file is closed.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(
        QDateTime(QDate(2026, 12, 17), QTime(18, 39)), QFileDevice::FileModificationTime));
    file.close();

    const QLocale before;
    const LocaleFormats formatsBefore = LocaleFormats::shared();
    // A region of LANG, or of LC_TIME alone.
    for (const auto& [region, timeRegion] :
        {std::pair{"en_GB", ""}, std::pair{"en_AU", ""}, std::pair{"en_US", "en_GB.UTF-8"}}) {
        SCOPED_TRACE(std::string(region) + " " + timeRegion);
        // As the program starts in English for a user of that region.
        QLocale::setDefault(
            AppLanguage(AppLanguage::en).formatLocale(QLocale(QString::fromLatin1(region))));
        LocaleFormats::setShared(LocaleFormats(AppLanguage::en, [&](const char* name) {
            if (qstrcmp(name, "LANG") == 0)
                return QString::fromLatin1(region);
            return qstrcmp(name, "LC_TIME") == 0 ? QString::fromLatin1(timeRegion) : QString();
        }));
        QFileDialog dialog(nullptr, QStringLiteral("Open"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        FileDialogs::prepare(dialog);
        dialog.show();
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(tree);
        QAbstractItemModel* model = tree->model();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) == 1; }, 10000));
        const QString date = model->index(0, 3, tree->rootIndex()).data().toString();
        EXPECT_TRUE(date.startsWith(QStringLiteral("17/12/"))) << date.toStdString();
    }
    QLocale::setDefault(before);
    LocaleFormats::setShared(formatsBefore);
}

// The name the save dialog checks for an existing file is the name it answers, extension
// included, whatever the user typed: a name without one, one with a dot in it, one with
// the extension of another type. "No" keeps the file and the dialog open.
TEST(FileDialogs, SaveAsksBeforeReplacingTheFileOfTheNameItAnswers)
{
    QTemporaryDir dir;
    for (const char* name : {"shot.png", "shot.jpg", "v1.2.png", "shot.tif"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    const QString types
        = QStringLiteral("PNG (*.png);;JPEG (*.jpg *.jpeg);;HEIC (*.heic);;TIFF (*.tif *.tiff)");
    const struct {
        const char* typed;
        const char* type;
        QMessageBox::StandardButton answer;
        const char* asked; // the file asked about; none: no question
        const char* answered; // none: cancelled
    } cases[] = {
        {"shot", "PNG (*.png)", QMessageBox::No, "shot.png", nullptr},
        {"shot", "JPEG (*.jpg *.jpeg)", QMessageBox::No, "shot.jpg", nullptr},
        {"shot", "TIFF (*.tif *.tiff)", QMessageBox::Yes, "shot.tif", "shot.tif"},
        {"v1.2", "PNG (*.png)", QMessageBox::No, "v1.2.png", nullptr},
        {"shot.jpg", "PNG (*.png)", QMessageBox::No, "shot.jpg", nullptr},
        {"shot.PNG", "JPEG (*.jpg *.jpeg)", QMessageBox::No, nullptr, "shot.PNG"},
        {"v1.2", "HEIC (*.heic)", QMessageBox::No, nullptr, "v1.2.heic"},
        {"fresh.jpeg", "PNG (*.png)", QMessageBox::No, nullptr, "fresh.jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " as " + c.type);
        SaveDialogUser user(QString::fromLatin1(c.typed), QString::fromLatin1(c.type), c.answer);
        const QString answered = FileDialogs::saveFile(
            nullptr, QStringLiteral("Save"), dir.filePath(QStringLiteral("proposed.png")), types);
        ASSERT_TRUE(user.shown());
        if (c.asked) {
            ASSERT_EQ(user.questions().size(), 1);
            EXPECT_TRUE(user.questions()[0].startsWith(QString::fromLatin1(c.asked) + u' '))
                << user.questions()[0].toStdString();
        } else {
            EXPECT_TRUE(user.questions().isEmpty()) << user.questions().join(u'|').toStdString();
        }
        // "No" leaves the dialog open, as a name typed whole does.
        EXPECT_EQ(user.leftOpen(), c.answered == nullptr);
        EXPECT_EQ(answered, c.answered ? dir.filePath(QString::fromLatin1(c.answered)) : QString());
    }
    // Nothing was written over.
    for (const char* name : {"shot.png", "shot.jpg", "v1.2.png", "shot.tif"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(name));
    }
}

TEST(FileDialogs, TheChosenTypesExtensionIsAddedUnlessTheNameEndsInOneOfTheDialogs)
{
    const QStringList known{"png", "jpg", "jpeg"};
    const struct {
        const char* path;
        const char* type;
        const char* expected;
    } cases[] = {
        {"/a/shot", "PNG (*.png)", "/a/shot.png"},
        {"/a/shot", "JPEG (*.jpg *.jpeg)", "/a/shot.jpg"},
        {"/a/shot.JPEG", "PNG (*.png)", "/a/shot.JPEG"},
        {"/a/v1.2", "PNG (*.png)", "/a/v1.2.png"},
        {"/a/shot.", "PNG (*.png)", "/a/shot.png"},
        {"/a.b/shot", "*.md", "/a.b/shot.md"},
        {"/a/shot", "All files (*)", "/a/shot"},
        {"/a/.env", "PNG (*.png)", "/a/.env"},
        {"/a/.env.", "PNG (*.png)", "/a/.env.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogs::withFilterSuffix(
                      QString::fromLatin1(c.path), QString::fromLatin1(c.type), known),
            QString::fromLatin1(c.expected))
            << c.path << " as " << c.type;
}

// A name that begins with a dot (".env", ".bashrc") is a whole name, as Qt's own dialog
// and every file manager take it: saved as typed, not given the type's extension.
TEST(FileDialogs, AHiddenFilesNameIsSavedAsTyped)
{
    QTemporaryDir dir;
    for (const char* typed : {".env", ".bashrc"}) {
        SCOPED_TRACE(typed);
        SaveDialogUser user(
            QString::fromLatin1(typed), QStringLiteral("Text (*.txt)"), QMessageBox::No);
        const QString answered = FileDialogs::saveFile(nullptr, QStringLiteral("Save"),
            dir.filePath(QStringLiteral("notes.txt")),
            QStringLiteral("Text (*.txt);;Markdown (*.md)"));
        ASSERT_TRUE(user.shown());
        EXPECT_EQ(answered.toStdString(), dir.filePath(QString::fromLatin1(typed)).toStdString());
    }
}
