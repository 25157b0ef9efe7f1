#include "notch/ClipContextMenu.h"

#include "clipboard/ClipboardStore.h"
#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "notch/ClipCard.h"
#include "notch/NotchModel.h"
#include "notch/TextLines.h"
#include "notch/ToastContent.h"
#include "platform/Workspace.h"
#include "translate/TextTransform.h"
#include "translate/TranslateViewModel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace
{

// The search page the web search item names.
const QString kSearchPage = QStringLiteral("https://www.google.com/search");

// Menus read "&" as the mark of a keyboard accelerator; a clip's text means it literally.
QString menuTitle(QString title)
{
    title.replace(u'&', QStringLiteral("&&"));
    title.replace(u'\t', u' ');
    return title;
}

} // namespace

ClipContextMenu::ClipContextMenu(ClipItem item, NotchModel& model, Services services)
    : item_(std::move(item))
    , model_(model)
    , services_(std::move(services))
{
}

std::optional<QString> ClipContextMenu::oneTimeCode(const QString& text)
{
    if (TextCharacters::count(text) > kMaxCodeTextLength)
        return std::nullopt;
    static const QRegularExpression digits(
        QStringLiteral("(?<!\\d)\\d{4,8}(?!\\d)"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression keyword(
        QStringLiteral("(code|mã|otp|verification|xác (nhận|minh))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch code = digits.match(text);
    if (!code.hasMatch() || !keyword.match(text).hasMatch())
        return std::nullopt;
    return code.captured();
}

QUrl ClipContextMenu::webSearchUrl(const QString& text)
{
    // Encoded by hand: a query builder leaves "+" alone, which the search page would
    // read as a space, so "C++" would be searched as "C".
    QUrl url(kSearchPage);
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(text)),
        QUrl::StrictMode);
    return url;
}

QString ClipContextMenu::searchLabel(const QString& text)
{
    return TextCharacters::first(text, kSearchLabelLength).replace(u'\n', u' ');
}

QList<ClipContextMenu::Entry> ClipContextMenu::entries() const
{
    const ClipKind kind = item_.kind;
    const QString source = ToastContent::translationSource(item_);
    const QString text = item_.text.value_or(QString());
    QList<Entry> list;
    list.append({Item::paste, L("Dán")});
    list.append({Item::copy, L("Sao chép")});
    if (kind == ClipKind::text || kind == ClipKind::link)
        list.append({Item::copyPlainText, L("Sao chép dạng văn bản thuần")});
    list.append({Item::separator, {}});
    if (!source.isEmpty())
        list.append({Item::translate, L("Dịch")});
    if (kind == ClipKind::image && item_.ocrText && !item_.ocrText->isEmpty())
        list.append({Item::copyImageText, L("Sao chép chữ trong ảnh")});
    if (kind == ClipKind::text) {
        list.append({Item::convert, L("Chuyển đổi")});
        list.append({Item::webSearch, L("Tìm “%@” trên Google", searchLabel(text))});
    }
    if (kind == ClipKind::link) {
        // Only web and mail addresses open; anything else would do nothing.
        const auto url = ClipCard::linkUrl(item_);
        if (url && Workspace::isOpenableAddress(*url))
            list.append({Item::openLink, L("Mở liên kết: %@", url->host())});
    }
    if (const auto code = oneTimeCode(source))
        list.append({Item::copyCode, L("Sao chép mã: %@", *code)});
    if (kind == ClipKind::file && item_.filePaths && !item_.filePaths->isEmpty())
        list.append({Item::reveal, L("Hiện trong trình quản lý tệp")});
    if (kind == ClipKind::image && item_.imageFile)
        list.append({Item::openImage, L("Mở ảnh")});
    if (item_.sourceBundleID && services_.workspace.hasApplication(*item_.sourceBundleID))
        list.append(
            {Item::goToSource, L("Đi tới nguồn: %@", item_.sourceAppName.value_or(QString()))});
    list.append({Item::separator, {}});
    list.append({Item::pin, item_.pinned ? L("Bỏ ghim") : L("Ghim")});
    list.append({Item::rename, L("Đặt tên…")});
    if (!source.isEmpty())
        list.append({Item::saveToNotes, L("Lưu vào ghi chú")});
    list.append({Item::separator, {}});
    list.append({Item::remove, L("Xoá")});
    list.append({Item::clearUnpinned, L("Xoá tất cả (trừ mục đã ghim)")});
    return list;
}

QMenu* ClipContextMenu::makeMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    for (const Entry& entry : entries()) {
        if (entry.item == Item::separator) {
            menu->addSeparator();
            continue;
        }
        if (entry.item == Item::convert) {
            QMenu* tools = menu->addMenu(menuTitle(entry.title));
            const QList<TextTransform>& transforms = TextTransform::all();
            for (qsizetype i = 0; i < transforms.size(); ++i) {
                tools->addAction(menuTitle(transforms[i].title), menu,
                    [self = *this, i] { self.convert(TextTransform::all().at(i)); });
            }
            continue;
        }
        menu->addAction(menuTitle(entry.title), menu,
            [self = *this, item = entry.item] { self.trigger(item); });
    }
    return menu;
}

void ClipContextMenu::trigger(Item item) const
{
    ClipboardStore& clips = services_.clips;
    switch (item) {
    case Item::paste:
        model_.paste(item_);
        return;
    case Item::copy:
        model_.copyOnly(item_);
        return;
    case Item::copyPlainText:
        clips.copyToPasteboard(item_, true);
        model_.flash(L("Đã sao chép"));
        return;
    case Item::translate:
        model_.setTab(NotchTab::translate);
        model_.translateVM()->setText(ToastContent::translationSource(item_));
        return;
    case Item::copyImageText:
        writeText(item_.ocrText.value_or(QString()));
        model_.flash(L("Đã sao chép chữ trong ảnh"));
        return;
    case Item::webSearch:
        services_.workspace.openAddress(webSearchUrl(item_.text.value_or(QString())));
        return;
    case Item::openLink:
        if (const auto url = ClipCard::linkUrl(item_))
            services_.workspace.openAddress(*url);
        return;
    case Item::copyCode:
        if (const auto code = oneTimeCode(ToastContent::translationSource(item_))) {
            writeText(*code);
            model_.flash(L("Đã sao chép mã %@", *code));
        }
        return;
    case Item::reveal:
        if (item_.filePaths && !item_.filePaths->isEmpty())
            services_.workspace.revealFile(item_.filePaths->first());
        return;
    case Item::openImage:
        if (const QString path = ClipCard::imagePath(item_, services_.clips.imagesDirectory());
            !path.isEmpty())
            services_.workspace.openFile(path);
        return;
    case Item::goToSource:
        if (item_.sourceBundleID)
            services_.workspace.launchApplication(*item_.sourceBundleID);
        return;
    case Item::pin:
        clips.togglePin(item_.id);
        return;
    case Item::rename:
        rename();
        return;
    case Item::saveToNotes:
        saveToNotes();
        return;
    case Item::remove:
        clips.remove(item_);
        return;
    case Item::clearUnpinned:
        clips.clearUnpinned();
        return;
    case Item::convert:
    case Item::separator:
        return;
    }
}

void ClipContextMenu::convert(const TextTransform& transform) const
{
    const auto result = transform.apply(item_.fullText());
    if (!result) {
        model_.flash(L("Không chuyển đổi được"));
        return;
    }
    writeText(*result);
    model_.flash(L("%@ → đã sao chép", transform.title));
}

void ClipContextMenu::writeText(const QString& text) const
{
    auto* data = new QMimeData;
    data->setText(text);
    services_.pasteboard.write(data);
}

void ClipContextMenu::rename() const
{
    if (!services_.askName)
        return;
    const auto answer = services_.askName(item_.title.value_or(QString()));
    if (!answer)
        return;
    const QString name = TextLines::trimmedHorizontally(*answer);
    // Acted on by id: the entry may have moved, or be gone, while the dialog was open.
    services_.clips.update(item_.id,
        ClipboardStore::Edit::title(name.isEmpty() ? std::nullopt : std::optional<QString>(name)));
}

void ClipContextMenu::saveToNotes() const
{
    QList<Note> notes = services_.notes.notes();
    notes.prepend(Note::make(ToastContent::translationSource(item_)));
    services_.notes.setNotes(notes);
    services_.notes.scheduleSave();
    model_.flash(L("Đã lưu vào Ghi chú"));
}

std::optional<QString> ClipContextMenu::askNameInDialog(const QString& current, QWidget* window)
{
    QDialog dialog(window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(L("Đặt tên…"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(L("Đặt tên cho mục này"));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setTextFormat(Qt::PlainText);
    auto* info = new QLabel(L("Bạn có thể tìm lại mục này theo tên."));
    info->setTextFormat(Qt::PlainText);
    auto* field = new QLineEdit(current);
    field->setFixedSize(260, 24);
    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(L("Lưu"), QDialogButtonBox::AcceptRole);
    buttons->addButton(L("Huỷ"), QDialogButtonBox::RejectRole);
    save->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(message);
    layout->addWidget(info);
    layout->addWidget(field);
    layout->addWidget(buttons);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    field->setFocus();
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}
