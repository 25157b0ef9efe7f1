#include "app/StatusItem.h"

#include "app/SymbolLabel.h"
#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/BackgroundJob.h"
#include "core/MeetingStatus.h"
#include "core/RecordingStatus.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "platform/Accessibility.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <cstring>

namespace
{

// Trays are drawn light or dark, and a glyph of one colour vanishes on one of them. The
// program's coloured badge with a white symbol and a thin dark rim reads on both.
QPixmap statusPixmap(int side)
{
    QPixmap image(side, side);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(0.5, 0.5, side - 1, side - 1);
    QPainterPath outline;
    outline.addRoundedRect(badge, side * 0.24, side * 0.24);
    painter.fillPath(outline, Theme::markGradient(badge.topLeft(), badge.bottomRight()));
    painter.setPen(QPen(Theme::black(0.45), 1));
    painter.drawPath(outline);
    const int inset = qMax(2, qRound(side * 0.17));
    painter.drawPixmap(QRect(inset, inset, side - 2 * inset, side - 2 * inset),
        SymbolLabel::pixmap(QStringLiteral("character.bubble.fill"), side - 2 * inset, Qt::white));
    return image;
}

constexpr int kIconSides[] = {16, 22, 24, 32, 48, 64};

// The pictures stay right for as long as the program that drew them: a new build may
// draw them differently.
QString iconKey()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return QStringLiteral("%1 %2 %3")
        .arg(program.size())
        .arg(program.lastModified().toMSecsSinceEpoch())
        .arg(QStringLiteral(QT_VERSION_STR));
}

QIcon statusIcon()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Velmoratix/status-icon");
    const QList<QImage> pictures = StatusItem::cachedPictures(cache, iconKey(), [] {
        QList<QImage> drawn;
        for (int side : kIconSides)
            drawn.append(statusPixmap(side).toImage());
        return drawn;
    });
    QIcon icon;
    for (const QImage& picture : pictures)
        icon.addPixmap(QPixmap::fromImage(picture));
    return icon;
}

} // namespace

StatusItem::StatusItem(Services services, Actions actions, QObject* parent)
    : QObject(parent)
    , s_(services)
    , actions_(std::move(actions))
    , menu_(std::make_unique<QMenu>())
{
    menu_->setToolTipsVisible(true);
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { buildStatusMenu(menu_.get()); });
    // Qt runs an item's shortcut only when the menu hangs off a window that has the
    // keyboard; a tray menu hangs off none, so the open menu looks its keys up itself.
    menu_->installEventFilter(this);
}

StatusItem::~StatusItem() = default;

std::unique_ptr<QSystemTrayIcon> StatusItem::showIcon()
{
    auto icon = std::make_unique<QSystemTrayIcon>(statusIcon());
    icon->setToolTip(QStringLiteral("Velmoratix"));
    icon->show();
    return icon;
}

void StatusItem::setupStatusItem(std::unique_ptr<QSystemTrayIcon> shown)
{
    if (tray_)
        return;
    tray_ = shown ? std::move(shown) : showIcon();
    tray_->setContextMenu(menu_.get());
    // A click opens the menu as well, as a menu-bar icon does; the context-menu click
    // already opens it by itself.
    connect(tray_.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && !menu_->isVisible())
                menu_->popup(QCursor::pos());
        });
}

bool StatusItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != menu_.get() || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* item : menu_->actions()) {
        if (item->isEnabled() && !item->shortcut().isEmpty()
            && item->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
            // Closed first: the action may open a window, or end the program.
            menu_->hide();
            item->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QList<QImage> StatusItem::cachedPictures(
    const QString& cacheFile, const QString& key, const std::function<QList<QImage>()>& render)
{
    // Raw pixels: reading an encoded picture would look through the image format plugins
    // and load them with their libraries, which is what the file is there to avoid.
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
    QFile file(cacheFile);
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream in(&file);
        QString storedKey;
        qint32 count = 0;
        in >> storedKey >> count;
        QList<QImage> stored;
        while (in.status() == QDataStream::Ok && storedKey == key && stored.size() < count
            && count <= 16) {
            qint32 width = 0;
            qint32 height = 0;
            QByteArray pixels;
            in >> width >> height >> pixels;
            if (width <= 0 || height <= 0 || width > 1024 || height > 1024
                || pixels.size() != qsizetype(width) * height * 4)
                break;
            QImage image(width, height, kFormat);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), pixels.constData() + qsizetype(y) * width * 4,
                    size_t(width) * 4);
            stored.append(image);
        }
        if (in.status() == QDataStream::Ok && count > 0 && stored.size() == count)
            return stored;
    }
    QList<QImage> drawn = render();
    // Written on a worker: the flush to disk may take longer than a frame.
    BackgroundJob<bool>::run(
        QCoreApplication::instance(),
        [cacheFile, key, drawn](JobControl&) {
            QDir().mkpath(QFileInfo(cacheFile).path());
            return AtomicFile::write(cacheFile, [&](QIODevice& out) {
                QDataStream stream(&out);
                stream << key << qint32(drawn.size());
                for (const QImage& picture : drawn) {
                    const QImage image = picture.convertToFormat(kFormat);
                    QByteArray pixels;
                    pixels.reserve(qsizetype(image.width()) * image.height() * 4);
                    for (int y = 0; y < image.height(); ++y)
                        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)),
                            qsizetype(image.width()) * 4);
                    stream << qint32(image.width()) << qint32(image.height()) << pixels;
                }
                return stream.status() == QDataStream::Ok;
            });
        },
        [](bool) {});
    return drawn;
}

QString StatusItem::shortcutText(ShortcutAction action) const
{
    // A combo another program holds, or one no key types, does nothing here, so the menu
    // does not promise it.
    const auto combo = s_.shortcuts.combo(action);
    return combo && !s_.shortcuts.heldElsewhere(action) && !s_.shortcuts.noKeyTypes(action)
        ? combo->display()
        : QString();
}

QAction* StatusItem::menuItem(
    QMenu* menu, const QString& title, const std::function<void()>& action, const QString& keyText)
{
    // "&" would mark a keyboard accelerator ("Thanh chụp & quay…").
    auto* item = new QAction(QString(title).replace(u'&', QStringLiteral("&&")), menu);
    if (action)
        connect(item, &QAction::triggered, this, [action] { action(); });
    else
        item->setEnabled(false);
    if (keyText.size() == 1) {
        item->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + keyText));
    } else if (!keyText.isEmpty()) {
        item->setToolTip(keyText);
        item->setText(item->text() + QStringLiteral("    ") + keyText);
    }
    menu->addAction(item);
    return item;
}

void StatusItem::buildStatusMenu(QMenu* menu)
{
    // Submenus of the last opening are children of the menu, which clear() leaves alone.
    const QList<QMenu*> submenus = menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menu->clear();
    qDeleteAll(submenus);

    QAction* header = menu->addAction(QStringLiteral("Velmoratix"));
    header->setEnabled(false);
    menu->addSeparator();

    const Actions& a = actions_;
    menuItem(menu, L("Dịch đoạn đang bôi đen"), a.translateSelection,
        shortcutText(ShortcutAction::translateSelection));
    menuItem(
        menu, L("Lịch sử clipboard"), a.openClipboard, shortcutText(ShortcutAction::clipboard));
    menuItem(
        menu, L("Dịch nhanh…"), a.openTranslateTab, shortcutText(ShortcutAction::quickTranslate));
    menuItem(menu, L("Ghi chú"), a.openNotes);
    menu->addSeparator();

    menuItem(
        menu, L("Thanh chụp & quay…"), a.showCaptureBar, shortcutText(ShortcutAction::captureBar));
    menuItem(menu, L("Chụp vùng màn hình"), a.capArea, shortcutText(ShortcutAction::captureArea));
    menuItem(menu, L("Chụp toàn màn hình"), a.capFull, shortcutText(ShortcutAction::captureFull));
    menuItem(
        menu, L("Lấy chữ trên màn hình"), a.capText, shortcutText(ShortcutAction::captureText));
    if (s_.recordingStatus.isRecording()) {
        menuItem(
            menu, L("⏹ Dừng quay màn hình"), a.recArea, shortcutText(ShortcutAction::record));
    } else {
        menuItem(menu, L("Quay vùng màn hình"), a.recArea, shortcutText(ShortcutAction::record));
        menuItem(menu, L("Quay toàn màn hình"), a.recFull);
    }
    menuItem(menu, L("Mở ảnh để chỉnh sửa…"), a.openImageForEditing);
    menu->addSeparator();

    if (s_.meetingStatus.phase() != MeetingStatus::Phase::idle) {
        menuItem(menu, L("⏹ Kết thúc ghi cuộc họp"), a.meetingStartStop,
            shortcutText(ShortcutAction::meeting));
        menuItem(menu, L("Hiện biên bản đang ghi"), a.meetingPanel);
    } else {
        menuItem(menu, L("Ghi biên bản cuộc họp"), a.meetingStartStop,
            shortcutText(ShortcutAction::meeting));
        menuItem(menu, L("Cuộc họp đã ghi…"), a.meetingPanel);
    }
    menu->addSeparator();

    AppSettings& settings = s_.settings;
    QAction* selection = menuItem(menu, L("Dịch khi bôi đen"), [&settings] {
        settings.setSelectionTranslateEnabled(!settings.selectionTranslateEnabled());
    });
    selection->setCheckable(true);
    selection->setChecked(settings.selectionTranslateEnabled());
    addTriggerModeMenu(menu);
    addTargetLanguageMenu(menu);
    menu->addSeparator();

    if (!s_.accessibility.isTrusted())
        menuItem(menu, L("⚠️ Cấp quyền Trợ năng…"), a.showOnboarding);
    menuItem(menu, L("Cài đặt…"), a.showSettings, QStringLiteral(","));
    menu->addSeparator();
    menuItem(menu, L("Thoát Velmoratix"), a.quit, QStringLiteral("q"));
}

void StatusItem::addTriggerModeMenu(QMenu* menu)
{
    QMenu* modes = menu->addMenu(L("Cách hiển thị"));
    AppSettings& settings = s_.settings;
    for (TriggerMode mode : TriggerModes::allCases()) {
        const QString raw = TriggerModes::rawValue(mode);
        QAction* item = menuItem(modes, TriggerModes::title(mode), [&settings, raw] {
            if (const auto chosen = TriggerModes::fromRawValue(raw))
                settings.setTriggerMode(*chosen);
        });
        item->setData(raw);
        item->setCheckable(true);
        item->setChecked(mode == settings.triggerMode());
    }
}

void StatusItem::addTargetLanguageMenu(QMenu* menu)
{
    AppSettings& settings = s_.settings;
    QMenu* targets = menu->addMenu(L("Dịch sang: %@", Language::nameFor(settings.targetLang())));
    for (const Language& language : Language::all()) {
        const QString code = language.code;
        QAction* item = menuItem(targets, language.flag + QStringLiteral("  ") + language.name,
            [&settings, code] { settings.setTargetLang(code); });
        item->setData(code);
        item->setCheckable(true);
        item->setChecked(code == settings.targetLang());
    }
}
