#include "videoeditor/VideoToolbar.h"

#include "core/CaseMapping.h"
#include "core/CountText.h"
#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"
#include "video/VideoDoc.h"
#include "videoeditor/SegmentLook.h"
#include "videoeditor/VideoEditorSession.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace
{
constexpr int kTrailingInset = 12;
constexpr int kFileNameWidth = 200;

QString shown(const char* key)
{
    return keyGlyphsToNames(L(key));
}

// A thin upright rule between groups of buttons.
QWidget* divider(int height, int padding, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setFixedSize(1 + 2 * padding, height);
    auto* rule = new QWidget(holder);
    rule->setGeometry(padding, 0, 1, height);
    rule->setAutoFillBackground(true);
    QPalette p = rule->palette();
    p.setColor(QPalette::Window, Theme::line());
    rule->setPalette(p);
    return holder;
}

QChar kindLetter(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return u'Z';
    case SegmentKind::speed:
        return u'S';
    case SegmentKind::cut:
        return u'C';
    case SegmentKind::blur:
        return u'B';
    case SegmentKind::title:
        return u'T';
    }
    return u'?';
}

// The tool cluster's faint rounded tray.
class ClusterTray : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.04f));
        painter.setPen(QPen(Theme::line(), 1));
        painter.drawPath(shape);
    }
};
} // namespace

QString VideoToolbar::addHelp(SegmentKind kind)
{
    return L("Thêm %@ tại vị trí đang xem (%@)", interfaceLowerCased(displayName(kind)),
        QString(kindLetter(kind)));
}

VideoToolbar::VideoToolbar(VideoEditorSession& session, Actions actions, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
    , actions_(std::move(actions))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Left: the undo history and the file's name.
    left_ = new QWidget(this);
    auto* leftRow = new QHBoxLayout(left_);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(2);
    undo_ = new SymbolButton(
        "arrow.uturn.backward", shown("Hoàn tác (⌘Z)"), SymbolButton::editor(), left_);
    redo_ = new SymbolButton(
        "arrow.uturn.forward", shown("Làm lại (⇧⌘Z)"), SymbolButton::editor(), left_);
    connect(undo_, &QAbstractButton::clicked, this, [this] { doc_.undo(); });
    connect(redo_, &QAbstractButton::clicked, this, [this] { doc_.redo(); });
    leftRow->addWidget(undo_);
    leftRow->addWidget(redo_);
    leftRow->addWidget(divider(18, 8, left_));
    auto* film = new QLabel(left_);
    film->setFixedSize(14, 30);
    film->setObjectName("film");
    leftRow->addWidget(film);
    fileName_ = new QLabel(left_);
    fileName_->setTextFormat(Qt::PlainText);
    fileName_->setFont(Theme::font(12, QFont::Medium));
    fileName_->setFixedWidth(kFileNameWidth);
    {
        QPalette p = fileName_->palette();
        p.setColor(QPalette::WindowText, Theme::textDim());
        fileName_->setPalette(p);
        const QString base = QFileInfo(doc_.path()).completeBaseName();
        fileName_->setText(
            QFontMetrics(fileName_->font()).elidedText(base, Qt::ElideMiddle, kFileNameWidth));
        fileName_->setToolTip(base);
    }
    leftRow->addWidget(fileName_);

    // Centre: selection, the add buttons, the helpers, delete.
    centre_ = new ClusterTray(this);
    auto* centreRow = new QHBoxLayout(centre_);
    centreRow->setContentsMargins(3, 3, 3, 3);
    centreRow->setSpacing(2);
    select_ = new SymbolButton("cursorarrow", shown("Chọn (Esc)"), SymbolButton::editor(), centre_);
    connect(select_, &QAbstractButton::clicked, this, [this] { doc_.setSelectedID(std::nullopt); });
    centreRow->addWidget(select_);
    centreRow->addWidget(divider(16, 3, centre_));
    for (SegmentKind kind : {SegmentKind::cut, SegmentKind::zoom, SegmentKind::speed,
             SegmentKind::blur, SegmentKind::title}) {
        auto* button = new SymbolButton(SegmentLook::kindSymbol(kind), addHelp(kind),
            SymbolButton::editor(30, SegmentLook::kindColor(kind)), centre_);
        connect(button, &QAbstractButton::clicked, this,
            [this, kind] { doc_.addSegment(kind, doc_.current()); });
        add_[kind] = button;
        centreRow->addWidget(button);
    }
    centreRow->addWidget(divider(16, 3, centre_));
    autoZoom_ = new SymbolButton(
        "wand.and.stars", QString(), SymbolButton::editor(30, Theme::systemPurple()), centre_);
    connect(autoZoom_, &QAbstractButton::clicked, this, [this] { doc_.autoZoomFromClicks(false); });
    music_ = new SymbolButton(
        "music.note", L("Thêm nhạc nền"), SymbolButton::editor(30, Theme::Editor::pink()), centre_);
    connect(music_, &QAbstractButton::clicked, this, &VideoToolbar::onMusic);
    backdrop_ = new SymbolButton("rectangle.inset.filled", L("Nền, lề, bo góc và bóng cho video"),
        SymbolButton::editor(30, Theme::Editor::accent()), centre_);
    connect(backdrop_, &QAbstractButton::clicked, this, &VideoToolbar::onBackdrop);
    centreRow->addWidget(autoZoom_);
    centreRow->addWidget(music_);
    centreRow->addWidget(backdrop_);
    centreRow->addWidget(divider(16, 3, centre_));
    delete_ = new SymbolButton("trash", shown("Xoá đoạn đang chọn (⌫)"),
        SymbolButton::editor(30, Theme::systemRed()), centre_);
    connect(delete_, &QAbstractButton::clicked, this, [this] { doc_.deleteSelected(); });
    centreRow->addWidget(delete_);

    // Right: the file actions and the inspector switch.
    right_ = new QWidget(this);
    auto* rightRow = new QHBoxLayout(right_);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->setSpacing(6);
    revert_ = new SymbolButton("arrow.counterclockwise", L("Bỏ mọi chỉnh sửa, về video gốc"),
        SymbolButton::editor(), right_);
    connect(revert_, &QAbstractButton::clicked, this, [this] { doc_.revertAll(); });
    reveal_ = new SymbolButton(
        "folder", L("Hiện video gốc trong trình quản lý tệp"), SymbolButton::editor(), right_);
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        if (actions_.reveal)
            actions_.reveal();
    });
    using Role = TextButton::Role;
    copy_ = new TextButton(
        L("Copy"), QStringLiteral("doc.on.doc"), TextButton::editor(Role::plain), right_);
    copy_->setToolTip(shown("Lưu (nếu đã sửa) rồi sao chép tệp video (⌘C)"));
    export_ = new TextButton(L("Xuất"), QStringLiteral("square.and.arrow.up"),
        TextButton::editor(Role::primary), right_);
    export_->setToolTip(
        shown("Lưu bản đã sửa thành tệp mới, giữ video gốc (⌘S) · ⇧⌘S để chọn chỗ lưu"));
    done_ = new TextButton(L("Xong"), TextButton::editor(Role::plain), right_);
    done_->setToolTip(shown("Lưu bản đã sửa rồi đóng (⌘↩)"));
    inspector_ = new SymbolButton(
        "sidebar.right", L("Ẩn / hiện bảng thuộc tính"), SymbolButton::editor(), right_);
    connect(inspector_, &QAbstractButton::clicked, this,
        [this] { session_.setShowInspector(!session_.showInspector()); });
    const auto run = [this](std::function<void()> VideoToolbar::Actions::*which) {
        return [this, which] {
            if (actions_.*which)
                (actions_.*which)();
        };
    };
    connect(copy_, &QAbstractButton::clicked, this, run(&Actions::copy));
    connect(export_, &QAbstractButton::clicked, this, run(&Actions::save));
    connect(done_, &QAbstractButton::clicked, this, run(&Actions::done));
    rightRow->addWidget(revert_);
    rightRow->addWidget(reveal_);
    rightRow->addWidget(copy_);
    rightRow->addWidget(export_);
    // The save-as shortcut has no button of its own: an empty spacer keeps the gap
    // between "Export" and "Done" as wide as if one stood there.
    rightRow->addSpacing(6);
    rightRow->addWidget(done_);
    rightRow->addWidget(inspector_);

    // The saving shortcuts act while the editor window is active and the bar enabled;
    // a focused text field still copies its own selection with Ctrl+C.
    const auto shortcut = [this](QKeySequence keys, std::function<void()> Actions::*which) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, which] {
            if (isEnabled() && actions_.*which)
                (actions_.*which)();
        });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_C), &Actions::copy);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &Actions::save);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &Actions::saveAs);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &Actions::done);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), &Actions::done);

    connect(&doc_, &VideoDoc::changed, this, &VideoToolbar::refresh);
    connect(&session_, &VideoEditorSession::changed, this, &VideoToolbar::refresh);
    refresh();
}

void VideoToolbar::refresh()
{
    undo_->setDimmed(!doc_.canUndo());
    redo_->setDimmed(!doc_.canRedo());
    const std::optional<Segment> selected = doc_.selectedSegment();
    select_->setActive(!doc_.selectedID());
    for (auto& [kind, button] : add_)
        button->setActive(selected && selected->kind == kind);
    const auto clicks = doc_.clicks().size();
    autoZoom_->setDimmed(clicks == 0);
    autoZoom_->setToolTip(clicks > 0
            ? countedText("Tự zoom theo %@ cú click đã ghi", clicks, clicks)
            : L("Tự zoom: bản quay này không ghi lại cú click nào"));
    backdrop_->setActive(doc_.backdrop().enabled);
    delete_->setDimmed(!selected);
    revert_->setDimmed(!doc_.hasEdits());
    inspector_->setActive(session_.showInspector());
}

void VideoToolbar::onMusic()
{
    if (!doc_.musicPath()) {
        if (!actions_.chooseMusic)
            return;
        if (const std::optional<QString> path = actions_.chooseMusic())
            doc_.setMusic(*path);
        return;
    }
    session_.setPanel(VideoDoc::SidePanel::audio);
    session_.setShowInspector(true);
}

void VideoToolbar::onBackdrop()
{
    session_.setPanel(VideoDoc::SidePanel::backdrop);
    session_.setShowInspector(true);
    // This button only ever turns the backdrop on; the panel turns it off.
    if (!doc_.backdrop().enabled) {
        Backdrop backdrop = doc_.backdrop();
        backdrop.enabled = true;
        doc_.setBackdrop(backdrop);
    }
}

void VideoToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeGroups();
}

void VideoToolbar::placeGroups()
{
    const QSize l = left_->sizeHint();
    const QSize c = centre_->sizeHint();
    const QSize r = right_->sizeHint();
    left_->setGeometry(kLeadingInset, (height() - l.height()) / 2, l.width(), l.height());
    const int rightX = width() - kTrailingInset - r.width();
    right_->setGeometry(rightX, (height() - r.height()) / 2, r.width(), r.height());
    // The cluster sits in the middle unless the right group's longer texts reach it; then
    // it moves left, as far as the left group allows.
    const int centred = (width() - c.width()) / 2;
    const int centreX = qMax(
        kLeadingInset + l.width() + kGroupGap, qMin(centred, rightX - kGroupGap - c.width()));
    centre_->setGeometry(centreX, (height() - c.height()) / 2, c.width(), c.height());
}

void VideoToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::Editor::panel());
    painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::line());
    const QWidget* film = left_->findChild<QWidget*>("film");
    if (film) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect box = film->geometry().translated(left_->pos());
        Symbols::draw(painter, QRectF(box), QStringLiteral("film"), 12, Theme::textFaint());
    }
}
