// Qt's own texts and the locale that formats dates follow the interface language.
#include "core/QtTexts.h"

#include "core/AppLanguage.h"
#include "core/TextLookup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTranslator>
#include <gtest/gtest.h>

namespace
{

QString qtText(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

} // namespace

TEST(QtTexts, DialogsAndButtonsReadInTheInterfaceLanguage)
{
    struct Case {
        AppLanguage language;
        const char* context;
        const char* source;
    };
    const Case cases[] = {
        {AppLanguage::de, "QPlatformTheme", "Cancel"},
        {AppLanguage::de, "QFileDialog", "Save As"},
        {AppLanguage::de, "QFileDialog", "Look in:"},
        {AppLanguage::ja, "QPlatformTheme", "Cancel"},
        {AppLanguage::ja, "QFileDialog", "Save As"},
        {AppLanguage::zhHans, "QFileDialog", "Look in:"},
        {AppLanguage::ptBR, "QPlatformTheme", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.rawValue().toStdString() + " " + c.source);
        QTranslator* translator = installQtTexts(c.language, nullptr);
        ASSERT_NE(translator, nullptr);
        const QString shown = qtText(c.context, c.source);
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_NE(shown, QString::fromUtf8(c.source));
        if (c.language == AppLanguage::de && QByteArray(c.source) == "Cancel") {
            EXPECT_EQ(shown, QStringLiteral("Abbrechen"));
        }
        if (c.language == AppLanguage::ja && QByteArray(c.source) == "Cancel") {
            EXPECT_EQ(shown, QStringLiteral("キャンセル"));
        }
        QCoreApplication::removeTranslator(translator);
        delete translator;
        EXPECT_EQ(qtText(c.context, c.source), QString::fromUtf8(c.source));
    }
    // Qt has no Vietnamese catalogue: its texts stay as they are, nothing is installed.
    EXPECT_EQ(installQtTexts(AppLanguage::vi, nullptr), nullptr);
}

TEST(QtTexts, DatesFollowTheInterfaceLanguagesLocale)
{
    const QDateTime when(QDate(2026, 12, 16), QTime(4, 10));
    struct Case {
        AppLanguage language;
        QLocale::Language expected;
        const char* month; // December as the language abbreviates or writes it
    };
    const Case cases[] = {
        {AppLanguage::de, QLocale::German, "Dez"},
        {AppLanguage::ja, QLocale::Japanese, "12月"},
        {AppLanguage::fr, QLocale::French, "déc"},
        {AppLanguage::vi, QLocale::Vietnamese, "12"},
        {AppLanguage::zhHant, QLocale::Chinese, "12月"},
        {AppLanguage::ptBR, QLocale::Portuguese, "dez"},
    };
    for (const Case& c : cases) {
        const QLocale locale = c.language.locale();
        EXPECT_EQ(locale.language(), c.expected) << c.language.rawValue().toStdString();
        const QString text = locale.toString(when, QStringLiteral("d MMM HH:mm"));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.month))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Dec"))) << text.toStdString();
    }
    EXPECT_EQ(
        AppLanguage(AppLanguage::zhHant).locale().script(), QLocale::TraditionalChineseScript);
    EXPECT_EQ(AppLanguage(AppLanguage::ptBR).locale().territory(), QLocale::Brazil);
}

TEST(QtTexts, FileDialogTextsComeFromTheProgramsTablesWhereQtHasNone)
{
    struct Case {
        AppLanguage language;
        const char* context;
        const char* source;
        const char* shown;
    };
    const Case cases[] = {
        // No Qt catalogue at all: the program's own words.
        {AppLanguage::vi, "QFileDialog", "Look in:", "Tìm trong:"},
        {AppLanguage::vi, "QFileDialog", "File &name:", "Tên tệp:"},
        {AppLanguage::vi, "QFileSystemModel", "Date Modified", "Ngày sửa đổi"},
        {AppLanguage::vi, "QPlatformTheme", "Cancel", "Huỷ"},
        {AppLanguage::vi, "QFileSystemModel", "Computer", "Máy tính"},
        {AppLanguage::vi, "QFileDialog", "Save As", "Lưu thành"},
        {AppLanguage::vi, "QFileDialog", "Create New Folder", "Tạo thư mục mới"},
        {AppLanguage::vi, "QFileDialog", "Show &hidden files", "Hiện tệp ẩn"},
        {AppLanguage::vi, "QFileDialog", "New Folder", "Thư mục mới"},
        {AppLanguage::vi, "QFileDialog", "&Delete", "Xoá"},
        {AppLanguage::th, "QFileDialog", "Save As", "บันทึกเป็น"},
        // What screen readers call the list of files and the places beside it.
        {AppLanguage::vi, "QFileDialog", "Files", "Tệp"},
        {AppLanguage::vi, "QFileDialog", "Sidebar", "Thanh bên"},
        {AppLanguage::th, "QFileDialog", "Files", "ไฟล์"},
        {AppLanguage::th, "QFileDialog", "Sidebar", "แถบด้านข้าง"},
        {AppLanguage::id, "QFileDialog", "Files", "File"},
        {AppLanguage::id, "QFileDialog", "Sidebar", "Bilah sisi"},
        // A folder's type, which Qt's catalogues leave in English.
        {AppLanguage::vi, "QAbstractFileIconProvider", "Folder", "Thư mục"},
        {AppLanguage::fr, "QAbstractFileIconProvider", "Folder", "Dossier"},
        {AppLanguage::ru, "QAbstractFileIconProvider", "Folder", "Папка"},
        {AppLanguage::ja, "QAbstractFileIconProvider", "Folder", "フォルダ"},
        // Qt's own catalogue answers first where it has the text.
        {AppLanguage::de, "QPlatformTheme", "Cancel", "Abbrechen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.rawValue().toStdString() + " " + c.source);
        QObject owner;
        const TextTables tables(c.language);
        installInterfaceQtTexts(tables, &owner);
        EXPECT_EQ(qtText(c.context, c.source), QString::fromUtf8(c.shown));
        // Texts of other parts of Qt, and others of the dialog, are left to Qt.
        EXPECT_EQ(qtText("QLineEdit", "Folder"), QStringLiteral("Folder"));
    }
    EXPECT_EQ(qtText("QAbstractFileIconProvider", "Folder"), QStringLiteral("Folder"));
}
