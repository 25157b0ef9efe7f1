#include "imageeditor/EditorToolbar.h"

#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/EditorSession.h"
#include "ui/HoverCursor.h"
#include "ui/PopupMenu.h"
#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>

namespace
{

// A menu button that looks like the labelled buttons beside it.
QToolButton* menuButton(const QString& title, const QString& help, int height, int radius,
    QToolButton::ToolButtonPopupMode mode, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(help);
    button->setPopupMode(mode);
    button->setFont(Theme::font(12, QFont::DemiBold));
    button->setFixedHeight(height);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1;"
                                         " border: none; border-radius: %2px; padding: 0 10px; }"
                                         "QToolButton:hover { background: %3; }"
                                         "QToolButton::menu-button { border: none;"
                                         " background: transparent; width: 14px; }"
                                         "QToolButton::menu-indicator { image: none; }")
                              .arg(Theme::cssColor(Theme::white(0.07)))
                              .arg(radius)
                              .arg(Theme::cssColor(Theme::white(0.14))));
    pointingHandOnHover(button);
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace

EditorToolbar::EditorToolbar(
    EditorSession& session, std::function<void(const QImage&, double)> pin, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
    , pin_(std::move(pin))
{
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(4);

    undo_ = new SymbolButton(QStringLiteral("arrow.uturn.backward"),
        keyGlyphsToNames(L("Hoàn tác (⌘Z)")), SymbolButton::toolbar(), this);
    connect(undo_, &QAbstractButton::clicked, this, [this] { doc_.undo(); });
    redo_ = new SymbolButton(QStringLiteral("arrow.uturn.forward"),
        keyGlyphsToNames(L("Làm lại (⇧⌘Z)")), SymbolButton::toolbar(), this);
    connect(redo_, &QAbstractButton::clicked, this, [this] { doc_.redo(); });
    row->addWidget(undo_);
    row->addWidget(redo_);
    row->addStretch(1);
    row->addSpacing(8);

    backdrop_ = new TextButton(
        L("Thay nền"), QStringLiteral("rectangle.inset.filled"), TextButton::labeled(), this);
    backdrop_->setToolTip(L("Nền, lề, bo góc và bóng cho ảnh"));
    connect(backdrop_, &QAbstractButton::clicked, this, &EditorToolbar::toggleBackdropPanel);
    row->addWidget(backdrop_);
    translate_ = new TextButton(
        L("Dịch ảnh"), QStringLiteral("character.bubble"), TextButton::labeled(), this);
    connect(translate_, &QAbstractButton::clicked, this, [this] { doc_.translateImage(); });
    row->addWidget(translate_);

    redact_ = menuButton(L("Che tự động"), L("Tự tìm và che khuôn mặt hoặc thông tin cá nhân"), 30,
        8, QToolButton::InstantPopup, this);
    QPixmap eye(16, 16);
    eye.fill(Qt::transparent);
    {
        QPainter painter(&eye);
        Symbols::draw(painter, QRectF(eye.rect()), QStringLiteral("eye.slash"), 12, Qt::white);
    }
    redact_->setIcon(QIcon(eye));
    PopupMenu::fill(*redact_->menu(),
        {PopupItem{L("Che email, số điện thoại, mã số"), false, false, false,
             [this] { doc_.redactSensitiveInfo(); }},
            PopupItem{L("Che khuôn mặt"), false, false, false, [this] { doc_.redactFaces(); }}});
    row->addWidget(redact_);

    auto* removeBg = new TextButton(
        L("Xoá nền"), QStringLiteral("person.crop.rectangle"), TextButton::labeled(), this);
    removeBg->setToolTip(L("Xoá nền, giữ lại chủ thể"));
    connect(removeBg, &QAbstractButton::clicked, this, [this] { doc_.removeBackground(); });
    row->addWidget(removeBg);
    auto* grab = new TextButton(
        L("Lấy chữ"), QStringLiteral("text.viewfinder"), TextButton::labeled(), this);
    grab->setToolTip(L("Nhận dạng chữ trong ảnh để xem, sửa và sao chép"));
    connect(grab, &QAbstractButton::clicked, this, [this] { doc_.copyTextViaOCR(); });
    row->addWidget(grab);
    if (pin_) {
        auto* pinButton
            = new TextButton(L("Ghim"), QStringLiteral("pin"), TextButton::labeled(), this);
        pinButton->setToolTip(L("Ghim ảnh nổi trên mọi cửa sổ"));
        connect(pinButton, &QAbstractButton::clicked, this, &EditorToolbar::pinImage);
        row->addWidget(pinButton);
    }
    row->addStretch(1);
    row->addSpacing(8);

    copy_ = menuButton(L("Copy"),
        keyGlyphsToNames(L("Sao chép ảnh (⌘C) · mũi tên để nén hoặc lưu định dạng khác")), 28, 7,
        QToolButton::MenuButtonPopup, this);
    connect(copy_, &QToolButton::clicked, this, [this] { doc_.copyImage(); });
    PopupMenu::fill(*copy_->menu(),
        {PopupItem{keyGlyphsToNames(L("Sao chép ảnh (⌘C)")), false, false, false,
             [this] { doc_.copyImage(); }},
            PopupItem{L("Nén thành JPG rồi sao chép"), false, false, false,
                [this] { doc_.compressAndCopy(); }},
            PopupItem{L("Lưu thành… (PNG, JPEG, HEIC, TIFF)"), false, false, false,
                [this] { doc_.saveAs(); }}});
    row->addWidget(copy_);
    save_ = new TextButton(L("Lưu"), TextButton::dark(true), this);
    save_->setToolTip(
        keyGlyphsToNames(L("Lưu vào thư mục Ảnh/Velmoratix (⌘S) · ⇧⌘S để chọn chỗ lưu")));
    connect(save_, &QAbstractButton::clicked, this, [this] { doc_.saveToFolder(); });
    row->addWidget(save_);
    done_ = new TextButton(L("Xong"), TextButton::dark(false), this);
    done_->setToolTip(keyGlyphsToNames(L("Sao chép + lưu rồi đóng (⌘↩)")));
    connect(done_, &QAbstractButton::clicked, this, [this] { doc_.copySaveAndClose(); });
    row->addWidget(done_);

    // The shortcuts act only while the toolbar does: not while a long operation runs.
    const auto onKey = [this](QKeySequence keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (isEnabled())
                action();
        });
    };
    onKey(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
        if (undo_->isEnabled())
            doc_.undo();
    });
    onKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] {
        if (redo_->isEnabled())
            doc_.redo();
    });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_C), [this] { doc_.copyImage(); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { doc_.saveToFolder(); });
    onKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { doc_.saveAs(); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { doc_.copySaveAndClose(); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { doc_.copySaveAndClose(); });

    connect(&doc_, &EditorDoc::changed, this, &EditorToolbar::follow);
    connect(&session_, &EditorSession::changed, this, &EditorToolbar::follow);
    follow();
}

void EditorToolbar::toggleBackdropPanel()
{
    const bool show = !session_.showBackdropPanel();
    if (show) {
        session_.openBackdropPanel();
    } else {
        session_.setShowBackdropPanel(false);
    }
}

void EditorToolbar::pinImage()
{
    if (!pin_)
        return;
    QPointer<EditorToolbar> self(this);
    doc_.exportImageLater([self](const QImage& image) {
        if (!self)
            return;
        self->pin_(image, self->doc_.scale());
        self->session_.showToast(L("Đã ghim ảnh lên màn hình"));
    });
}

void EditorToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.17f, 0.17f, 0.17f));
}

void EditorToolbar::follow()
{
    setEnabled(!doc_.busy());
    undo_->setEnabled(doc_.canUndo());
    redo_->setEnabled(doc_.canRedo());
    backdrop_->setActive(session_.showBackdropPanel());
    const bool translated = doc_.hasTranslation();
    translate_->setActive(translated);
    translate_->setTitle(translated ? L("Ảnh gốc") : L("Dịch ảnh"));
    translate_->setToolTip(
        translated ? L("Xem ảnh gốc") : L("Dịch chữ trong ảnh, phủ ngay lên ảnh"));
}
