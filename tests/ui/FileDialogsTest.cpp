// Qt's own file dialog, as the program readies it, reads in the interface language: its
// sizes, dates, folder types and places, wide enough to show them.
#include "ui/FileDialogs.h"

#include "core/AppLanguage.h"
#include "core/LocaleFormats.h"
#include "core/QtTexts.h"
#include "core/TextLookup.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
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
