#include "app/ShortcutRecorder.h"

#include "core/KeyGlyphs.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeySymbols.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace
{

QString faint(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return Theme::cssColor(color);
}

quint32 comboModifiers(Qt::KeyboardModifiers modifiers)
{
    quint32 bits = 0;
    if (modifiers & Qt::ControlModifier)
        bits |= KeyModifier::control;
    if (modifiers & Qt::AltModifier)
        bits |= KeyModifier::alt;
    if (modifiers & Qt::ShiftModifier)
        bits |= KeyModifier::shift;
    if (modifiers & Qt::MetaModifier) // Super on X11
        bits |= KeyModifier::super;
    return bits;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(ShortcutAction action, QWidget* parent)
    : ShortcutRecorder(action, Shortcuts::shared(), GlobalHotKeys::shared(), parent)
{
}

ShortcutRecorder::ShortcutRecorder(
    ShortcutAction action, Shortcuts& store, GlobalHotKeys& hotKeys, QWidget* parent)
    : QWidget(parent)
    , action_(action)
    , store_(store)
    , hotKeys_(hotKeys)
{
    title_ = new QLabel;
    // A long title wraps between words; the key cap beside it keeps its whole combo.
    TextLayout::setWrappedText(title_, ShortcutActions::title(action_));
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("note"));
    note_->setTextFormat(Qt::PlainText);
    QFont caption = note_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    note_->setFont(caption);
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::orange().name()));
    note_->hide();
    // Pressing a combo another program holds never reaches us, so the row says so.
    heldElsewhere_ = new QLabel;
    heldElsewhere_->setObjectName(QStringLiteral("heldElsewhere"));
    heldElsewhere_->setFont(caption);
    heldElsewhere_->setStyleSheet(note_->styleSheet());
    heldElsewhere_->hide();

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(note_);
    texts->addWidget(heldElsewhere_);

    keyCap_ = new QPushButton;
    keyCap_->setObjectName(QStringLiteral("keyCap"));
    keyCap_->setFlat(true);
    keyCap_->setCursor(Qt::PointingHandCursor);
    keyCap_->setToolTip(displayText(L("Bấm rồi nhấn tổ hợp phím mới · Esc để huỷ · ⌫ để tắt")));
    connect(keyCap_, &QPushButton::clicked, this, [this] {
        if (recording_)
            stopRecording();
        else
            startRecording();
    });

    reset_ = new QToolButton;
    reset_->setObjectName(QStringLiteral("reset"));
    reset_->setAutoRaise(true);
    reset_->setText(QStringLiteral("↶"));
    reset_->setToolTip(L("Về mặc định (%@)", ShortcutActions::defaultCombo(action_).display()));
    connect(reset_, &QToolButton::clicked, this, &ShortcutRecorder::resetToDefault);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(texts, 1);
    row->addWidget(keyCap_, 0, Qt::AlignVCenter);
    row->addWidget(reset_, 0, Qt::AlignVCenter);

    connect(&store_, &Shortcuts::revisionChanged, this, &ShortcutRecorder::refresh);
    connect(&store_, &Shortcuts::heldElsewhereChanged, this, &ShortcutRecorder::refresh);
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    stopRecording();
}

void ShortcutRecorder::startRecording()
{
    if (recording_)
        return;
    setNote({});
    recording_ = true;
    store_.postSuspend();
    // Every key press of the application comes here first and goes no further. This one
    // filter is application-wide: the shortcut override that lets a menu or window
    // shortcut fire is sent straight to the focused widget, never through its window, so
    // only a filter on the application can claim it before the shortcut runs.
    qApp->installEventFilter(this);
    // A combination another program grabs goes to that program, never to the focused
    // window, unless the keyboard is held here meanwhile.
    keyCap_->grabKeyboard();
    // The grab holds the keyboard only while the user types here: once the focus goes to
    // another program, what is typed there is that program's, never a combination for us.
    // Losing the focus ends listening as Esc does.
    connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                stopRecording();
        });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (!focused)
            stopRecording();
    });
    refresh();
}

void ShortcutRecorder::stopRecording()
{
    if (!recording_)
        return;
    recording_ = false;
    keyCap_->releaseKeyboard();
    qApp->removeEventFilter(this);
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    disconnect(qApp, &QGuiApplication::focusWindowChanged, this, nullptr);
    store_.postChanged();
    refresh();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (!recording_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so that no menu or window shortcut fires for the key being recorded.
        event->accept();
        return true;
    case QEvent::KeyPress:
        handleKey(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::WindowDeactivate:
        // The row's window lost the focus: to another program or another window.
        if (watched == window())
            stopRecording();
        return QWidget::eventFilter(watched, event);
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ShortcutRecorder::handleKey(const QKeyEvent* event)
{
    // The key's plain keysym, so that Shift+1 is recorded as 1 whatever Shift+1 types.
    quint32 key = hotKeys_.plainKeysym(event->nativeScanCode()).value_or(0);
    if (key == 0)
        key = Keysym::fromQtKey(event->key());
    // A modifier pressed on its own is the start of a combination, not a key.
    if (key == 0 || Keysym::isModifier(key))
        return;
    const quint32 modifiers = comboModifiers(event->modifiers());
    const bool hasStrongModifier
        = modifiers & (KeyModifier::super | KeyModifier::alt | KeyModifier::control);

    if ((key == Keysym::backspace || key == Keysym::deleteKey) && !hasStrongModifier) {
        store_.switchOff(action_);
        stopRecording();
        return;
    }
    if (key == Keysym::escape) {
        stopRecording();
        return;
    }
    const KeyCombo combo{key, modifiers};
    if (!hasStrongModifier && !KeyCombo::isFunctionKey(key)) {
        setNote(displayText(L("Cần kèm ⌘, ⌥ hoặc ⌃ (hoặc dùng phím F1–F19)"), CommandKey::super));
        return;
    }
    if (std::optional<ShortcutAction> other = store_.action(combo, action_)) {
        setNote(L("%@ đang dùng cho \"%@\"", combo.display(), ShortcutActions::title(*other)));
        return;
    }
    // Refused at once, in the words the row uses for a stored combo in the same state:
    // saved, it would never reach us.
    if (hotKeys_.probe(combo.keyCode, combo.modifiers) == GlobalHotKeys::Grab::refused) {
        setNote(L("Một chương trình khác đang giữ tổ hợp phím này"));
        return;
    }
    store_.save(action_, combo);
    stopRecording();
}

void ShortcutRecorder::setNote(const QString& text)
{
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

void ShortcutRecorder::resetToDefault()
{
    store_.resetToDefault(action_);
    setNote({});
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    stopRecording();
    QWidget::hideEvent(event);
}

void ShortcutRecorder::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void ShortcutRecorder::refresh()
{
    const std::optional<KeyCombo> combo = store_.combo(action_);
    const QPalette& p = palette();
    QColor text = p.color(QPalette::WindowText);
    QString background = faint(p.color(QPalette::WindowText), 0.08);
    if (recording_) {
        keyCap_->setText(L("Nhấn phím…"));
        text = p.color(QPalette::Highlight);
        background = faint(p.color(QPalette::Highlight), 0.15);
    } else if (combo) {
        keyCap_->setText(combo->display());
    } else {
        keyCap_->setText(L("Tắt"));
        text = p.color(QPalette::PlaceholderText);
    }
    keyCap_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                          " border-radius: 5px; padding: 2px 8px; min-width: 80px;"
                                          " font-weight: bold; }")
                               .arg(text.name(), background));
    reset_->setVisible(combo != ShortcutActions::defaultCombo(action_));
    const bool held = combo && store_.heldElsewhere(action_);
    const bool noKey = combo && store_.noKeyTypes(action_);
    TextLayout::setWrappedText(heldElsewhere_,
        noKey && !held ? L("Không phím nào trên bàn phím này gõ được tổ hợp phím này")
                       : L("Một chương trình khác đang giữ tổ hợp phím này"));
    heldElsewhere_->setVisible(!recording_ && (held || noKey));
}
