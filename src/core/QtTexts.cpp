#include "core/QtTexts.h"

#include "core/TextLookup.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* installQtTexts(AppLanguage language, QObject* parent)
{
    // Vietnamese, Thai and Indonesian have no catalogue; English has one for Qt's plurals.
    auto* translator = new QTranslator(parent);
    // "qt" is the catalogue that gathers every module's texts (qtbase, qtmultimedia…).
    if (!translator->load(language.locale(), QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

namespace
{

// The texts of Qt's file dialogs, by the English Qt writes, and the key of each in the
// program's tables. Mnemonic marks are left out: these labels have none of ours.
const QHash<QString, QString>& dialogTexts()
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Look in:"), QStringLiteral("Tìm trong:")},
        {QStringLiteral("File name:"), QStringLiteral("Tên tệp:")},
        {QStringLiteral("Files of type:"), QStringLiteral("Loại tệp:")},
        {QStringLiteral("Open"), QStringLiteral("Mở")},
        {QStringLiteral("Save"), QStringLiteral("Lưu")},
        {QStringLiteral("Cancel"), QStringLiteral("Huỷ")},
        {QStringLiteral("OK"), QStringLiteral("Đồng ý")},
        {QStringLiteral("Name"), QStringLiteral("Tên")},
        {QStringLiteral("Size"), QStringLiteral("Kích thước")},
        {QStringLiteral("Type"), QStringLiteral("Loại")},
        {QStringLiteral("Kind"), QStringLiteral("Loại")},
        {QStringLiteral("Date Modified"), QStringLiteral("Ngày sửa đổi")},
        {QStringLiteral("Folder"), QStringLiteral("Thư mục")},
        {QStringLiteral("Computer"), QStringLiteral("Máy tính")},
        {QStringLiteral("My Computer"), QStringLiteral("Máy tính")},
        {QStringLiteral("Save As"), QStringLiteral("Lưu thành")},
        {QStringLiteral("Create New Folder"), QStringLiteral("Tạo thư mục mới")},
        {QStringLiteral("Show hidden files"), QStringLiteral("Hiện tệp ẩn")},
        {QStringLiteral("New Folder"), QStringLiteral("Thư mục mới")},
        {QStringLiteral("Back"), QStringLiteral("Quay lại")},
        {QStringLiteral("Forward"), QStringLiteral("Đi tiếp")},
        {QStringLiteral("Parent Directory"), QStringLiteral("Thư mục cha")},
        {QStringLiteral("List View"), QStringLiteral("Xem dạng danh sách")},
        {QStringLiteral("Detail View"), QStringLiteral("Xem chi tiết")},
        {QStringLiteral("Rename"), QStringLiteral("Đổi tên")},
        {QStringLiteral("Delete"), QStringLiteral("Xoá")},
        {QStringLiteral("Directory:"), QStringLiteral("Thư mục:")},
        // The names screen readers give the list of files and the places beside it.
        {QStringLiteral("Files"), QStringLiteral("Tệp")},
        {QStringLiteral("Sidebar"), QStringLiteral("Thanh bên")},
    };
    return texts;
}

// The parts of Qt whose texts those are.
bool isDialogContext(const char* context)
{
    static const QList<QByteArray> contexts = {"QFileDialog", "QFileSystemModel",
        "QAbstractFileIconProvider", "QFileIconProvider", "QPlatformTheme", "QDialogButtonBox"};
    return context && contexts.contains(QByteArray(context));
}

} // namespace

OwnQtTexts::OwnQtTexts(const TextTables& tables, QObject* parent)
    : QTranslator(parent)
    , tables_(tables)
{
}

QString OwnQtTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!isDialogContext(context) || !sourceText)
        return {};
    const QString source = QString::fromUtf8(sourceText).remove(u'&');
    const auto key = dialogTexts().constFind(source);
    if (key == dialogTexts().cend())
        return {};
    return tables_.lookup(*key);
}

void installInterfaceQtTexts(const TextTables& tables, QObject* parent)
{
    // English is what Qt writes; the last translator installed is asked first.
    if (tables.language() != AppLanguage::en)
        QCoreApplication::installTranslator(new OwnQtTexts(tables, parent));
    installQtTexts(tables.language(), parent);
}
