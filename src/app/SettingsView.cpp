#include "app/SettingsView.h"

#include "app/ExcludedAppsSection.h"
#include "app/FormLabels.h"
#include "app/ShortcutsSection.h"
#include "app/SymbolLabel.h"
#include "clipboard/ClipboardStore.h"
#include "core/AppSettings.h"
#include "core/BackgroundJob.h"
#include "core/CountText.h"
#include "core/KeyGlyphs.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "platform/Accessibility.h"
#include "platform/Autostart.h"
#include "platform/DesktopEntries.h"
#include "platform/GlobalHotKeys.h"
#include "ui/Theme.h"
#include "ui/WheelFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QGroupBox* section(const QString& header = {})
{
    // "&" would mark a keyboard accelerator ("Clipboard & Top Panel").
    auto* box = new QGroupBox(QString(header).replace(u'&', QStringLiteral("&&")));
    new QVBoxLayout(box);
    return box;
}

} // namespace

SettingsView::SettingsView(Services services, QWidget* parent)
    : QWidget(parent)
    , s_(std::move(services))
    , uiLanguage_(s_.runningLanguage)
{
    if (!parent) {
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        setWindowTitle(L("Cài đặt Velmoratix"));
        setMinimumSize(kWidth, kMinHeight);
    }
    trusted_ = s_.accessibility.isTrusted();
    canCapture_ = s_.canCapture && s_.canCapture();
    launchAtLogin_ = s_.autostart.isEnabled();

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("form"));
    auto* sections = new QVBoxLayout(form);
    sections->addWidget(languageSection());
    sections->addWidget(permissionSection(accessibilityRow_,
        L("Velmoratix đọc chữ bôi đen qua Trợ năng của máy (AT-SPI). Chương trình đã mở "
          "từ trước khi bật cần mở lại."),
        L("Bật Trợ năng (AT-SPI)"), [this] { openAccessibilitySettings(s_.accessibility); }));
    sections->addWidget(permissionSection(captureRow_,
        L("Cần để chụp ảnh, chép chữ và quay màn hình."), L("Cấp quyền…"),
        // Nothing to ask on X11; look again at once.
        [this] { refreshPermissions(); }));
    sections->addWidget(translationSection());
    sections->addWidget(clipboardSection());
    sections->addWidget(new ExcludedAppsSection(s_.settings, s_.applications));
    sections->addWidget(new ShortcutsSection(s_.shortcuts, s_.hotKeys));
    sections->addWidget(launchSection());
    sections->addStretch();
    refreshPermissions();
    // Long entries ("Show a translate button next to…") must not widen the form past the
    // window: a picker takes the row's width, and when an entry is still cut short there,
    // its tooltip holds the whole text.
    for (QComboBox* picker : form->findChildren<QComboBox*>()) {
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(14);
        picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (int i = 0; i < picker->count(); ++i)
            picker->setItemData(i, picker->itemText(i), Qt::ToolTipRole);
        const auto showWhole = [picker] { picker->setToolTip(picker->currentText()); };
        connect(picker, &QComboBox::currentIndexChanged, picker, showWhole);
        showWhole();
    }
    // Scrolling the page over a drop-down must not change it.
    WheelFocus::guard(form);

    auto* scroll = new QScrollArea;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The first control has the keyboard when the window opens.
    interfaceLanguage_->setFocus();

    if (!parent) {
        // Opens as tall as the form, as far as the screen allows, so that the last rows
        // (Quit among them) are a short scroll away at most; the user can resize it.
        const int formHeight = form->sizeHint().height();
        const int room = screen() ? screen()->availableGeometry().height() * 9 / 10 : kHeight;
        resize(kWidth, std::max(kMinHeight, std::min(std::max(kHeight, formHeight), room)));
    }

    // The accessibility switch announces its changes; on X11 the capture permission has
    // nothing to change.
    connect(
        &s_.accessibility, &Accessibility::trustChanged, this, &SettingsView::refreshPermissions);
}

void SettingsView::openAccessibilitySettings(Accessibility& accessibility)
{
    // The rows follow through their own polling; the answer changes nothing here.
    accessibility.enable();
}

// ---- Section 1: interface language ----

QGroupBox* SettingsView::languageSection()
{
    QGroupBox* box = section();
    auto* rows = static_cast<QVBoxLayout*>(box->layout());
    auto* form = new QFormLayout;
    interfaceLanguage_ = new QComboBox;
    interfaceLanguage_->setObjectName(QStringLiteral("interfaceLanguage"));
    for (AppLanguage language : AppLanguage::allCases())
        interfaceLanguage_->addItem(
            language.flag() + QStringLiteral("  ") + language.nativeName(), language.rawValue());
    interfaceLanguage_->setCurrentIndex(interfaceLanguage_->findData(uiLanguage_.rawValue()));
    connect(interfaceLanguage_, &QComboBox::currentIndexChanged, this,
        &SettingsView::chooseInterfaceLanguage);
    form->addRow(L("Ngôn ngữ giao diện"), interfaceLanguage_);
    rows->addLayout(form);

    relaunchRow_ = new QWidget;
    relaunchRow_->setObjectName(QStringLiteral("relaunchRow"));
    auto* row = new QHBoxLayout(relaunchRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(FormLabels::caption(L("Cần mở lại Velmoratix để đổi ngôn ngữ.")), 1);
    auto* relaunch = new QPushButton(L("Mở lại ngay"));
    relaunch->setObjectName(QStringLiteral("relaunch"));
    relaunch->setDefault(true);
    connect(relaunch, &QPushButton::clicked, this, [this] {
        if (s_.relaunch)
            s_.relaunch();
    });
    row->addWidget(relaunch);
    relaunchRow_->setVisible(false);
    rows->addWidget(relaunchRow_);
    // From the picker the restart is one Tab away.
    QWidget::setTabOrder(interfaceLanguage_, relaunch);
    return box;
}

void SettingsView::chooseInterfaceLanguage(int index)
{
    const auto chosen = AppLanguage::fromRawValue(interfaceLanguage_->itemData(index).toString());
    if (!chosen)
        return;
    uiLanguage_ = *chosen;
    QSettings& database = s_.settings.database();
    database.setValue(QStringLiteral("appLanguage"), chosen->rawValue());
    database.sync();
    relaunchRow_->setVisible(uiLanguage_ != s_.runningLanguage);
}

// ---- Sections 2 and 3: permissions ----

QGroupBox* SettingsView::permissionSection(PermissionRow& row, const QString& explanation,
    const QString& grantLabel, std::function<void()> grant)
{
    QGroupBox* box = section();
    auto* line = new QHBoxLayout;
    row.mark
        = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 18, Theme::orange());
    line->addWidget(row.mark);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    row.title = FormLabels::title();
    texts->addWidget(row.title);
    texts->addWidget(FormLabels::caption(explanation));
    line->addLayout(texts, 1);
    row.grant = new QPushButton(grantLabel);
    connect(row.grant, &QPushButton::clicked, this, std::move(grant));
    line->addWidget(row.grant);
    static_cast<QVBoxLayout*>(box->layout())->addLayout(line);
    return box;
}

void SettingsView::refreshPermissions()
{
    trusted_ = s_.accessibility.isTrusted();
    canCapture_ = s_.canCapture && s_.canCapture();
    showPermission(accessibilityRow_, trusted_, "Đã cấp quyền Trợ năng", "Chưa cấp quyền Trợ năng");
    showPermission(
        captureRow_, canCapture_, "Đã cấp quyền Ghi màn hình", "Chưa cấp quyền Ghi màn hình");
}

void SettingsView::showPermission(
    PermissionRow& row, bool granted, const char* grantedTitle, const char* missingTitle)
{
    row.mark->setSymbol(granted ? QStringLiteral("checkmark.seal.fill")
                                : QStringLiteral("exclamationmark.triangle.fill"),
        granted ? Theme::green() : Theme::orange());
    row.title->setText(L(granted ? grantedTitle : missingTitle));
    row.grant->setVisible(!granted);
}

// ---- Sections 4 and 5: preferences ----

QCheckBox* SettingsView::toggle(
    QVBoxLayout* rows, const QString& label, bool value, std::function<void(bool)> write)
{
    auto* box = new QCheckBox(label);
    box->setChecked(value);
    connect(box, &QCheckBox::toggled, this, std::move(write));
    rows->addWidget(box);
    return box;
}

QComboBox* SettingsView::languagePicker(
    const QString& current, std::function<void(const QString&)> write)
{
    auto* picker = new QComboBox;
    for (const Language& language : Language::all())
        picker->addItem(language.flag + QStringLiteral("  ") + language.name, language.code);
    // A code outside the list leaves the picker without a choice.
    picker->setCurrentIndex(picker->findData(current));
    connect(picker, &QComboBox::activated, this, [picker, write = std::move(write)](int index) {
        write(picker->itemData(index).toString());
    });
    return picker;
}

QGroupBox* SettingsView::translationSection()
{
    AppSettings& settings = s_.settings;
    QGroupBox* box = section(L("Dịch khi bôi đen"));
    box->setObjectName(QStringLiteral("translation"));
    auto* rows = static_cast<QVBoxLayout*>(box->layout());
    QCheckBox* enabled
        = toggle(rows, L("Bật dịch khi bôi đen"), settings.selectionTranslateEnabled(),
            [&settings](bool on) { settings.setSelectionTranslateEnabled(on); });
    QCheckBox* shiftTap = toggle(rows, displayText(L("Bôi đen rồi bấm phím ⇧ Shift để dịch ngay")),
        settings.shiftTapTranslate(), [&settings](bool on) { settings.setShiftTapTranslate(on); });

    // Each label above its picker, which then has the whole row for its entries; beside a
    // label as long as the last one, a picker had too little room for any of them.
    auto* pickers = new QFormLayout;
    pickers->setRowWrapPolicy(QFormLayout::WrapAllRows);
    auto* mode = new QComboBox;
    mode->setObjectName(QStringLiteral("triggerMode"));
    for (TriggerMode m : TriggerModes::allCases())
        mode->addItem(TriggerModes::title(m), TriggerModes::rawValue(m));
    mode->setCurrentIndex(mode->findData(TriggerModes::rawValue(settings.triggerMode())));
    connect(mode, &QComboBox::activated, this, [&settings, mode](int index) {
        if (const auto chosen = TriggerModes::fromRawValue(mode->itemData(index).toString()))
            settings.setTriggerMode(*chosen);
    });
    pickers->addRow(L("Cách hiển thị"), mode);
    QComboBox* target = languagePicker(
        settings.targetLang(), [&settings](const QString& code) { settings.setTargetLang(code); });
    target->setObjectName(QStringLiteral("targetLang"));
    pickers->addRow(L("Dịch sang"), target);
    QComboBox* secondary = languagePicker(settings.secondaryLang(),
        [&settings](const QString& code) { settings.setSecondaryLang(code); });
    secondary->setObjectName(QStringLiteral("secondaryLang"));
    pickers->addRow(L("Nếu chữ đã là ngôn ngữ trên, dịch sang"), secondary);
    rows->addLayout(pickers);
    QCheckBox* speak = toggle(rows, L("Tự đọc phát âm khi dịch một từ"), settings.autoSpeak(),
        [&settings](bool on) { settings.setAutoSpeak(on); });

    // The tray menu changes some of these too; the form shows what is stored.
    connect(&settings, &AppSettings::changed, box, [=, &settings] {
        const QSignalBlocker b1(enabled), b2(shiftTap), b3(mode), b4(target), b5(secondary),
            b6(speak);
        enabled->setChecked(settings.selectionTranslateEnabled());
        shiftTap->setChecked(settings.shiftTapTranslate());
        mode->setCurrentIndex(mode->findData(TriggerModes::rawValue(settings.triggerMode())));
        target->setCurrentIndex(target->findData(settings.targetLang()));
        secondary->setCurrentIndex(secondary->findData(settings.secondaryLang()));
        speak->setChecked(settings.autoSpeak());
    });
    return box;
}

QGroupBox* SettingsView::clipboardSection()
{
    AppSettings& settings = s_.settings;
    QGroupBox* box = section(L("Clipboard & bảng đầu màn hình"));
    box->setObjectName(QStringLiteral("clipboard"));
    auto* rows = static_cast<QVBoxLayout*>(box->layout());
    QCheckBox* hover = toggle(rows, L("Rê chuột vào bảng đầu màn hình để mở"),
        settings.hoverToOpenNotch(), [&settings](bool on) { settings.setHoverToOpenNotch(on); });
    QCheckBox* toast = toggle(rows, L("Hiện thông báo “Đã sao chép” trên bảng đầu màn hình"),
        settings.showCopyToast(), [&settings](bool on) { settings.setShowCopyToast(on); });
    QCheckBox* concealed
        = toggle(rows, L("Bỏ qua nội dung nhạy cảm (mật khẩu từ trình quản lý mật khẩu)"),
            settings.ignoreConcealed(), [&settings](bool on) { settings.setIgnoreConcealed(on); });
    QCheckBox* ocr = toggle(rows, L("Nhận dạng chữ trong ảnh (tìm kiếm được chữ trong ảnh chụp)"),
        settings.ocrImages(), [&settings](bool on) { settings.setOcrImages(on); });

    // A stepper: the limit in the label, changed only in whole steps.
    auto* stepper = new QHBoxLayout;
    historyLabel_ = FormLabels::text({});
    historyLabel_->setObjectName(QStringLiteral("historyLimit"));
    stepper->addWidget(historyLabel_, 1);
    historyDown_ = new QToolButton;
    historyDown_->setObjectName(QStringLiteral("historyDown"));
    historyDown_->setText(QStringLiteral("−"));
    historyUp_ = new QToolButton;
    historyUp_->setObjectName(QStringLiteral("historyUp"));
    historyUp_->setText(QStringLiteral("+"));
    connect(historyDown_, &QToolButton::clicked, this, [this] { stepHistoryLimit(-kHistoryStep); });
    connect(historyUp_, &QToolButton::clicked, this, [this] { stepHistoryLimit(kHistoryStep); });
    stepper->addWidget(historyDown_);
    stepper->addWidget(historyUp_);
    rows->addLayout(stepper);
    showHistoryLimit(settings.historyLimit());

    auto* clear = new QPushButton(L("Xoá lịch sử (giữ mục đã ghim)"));
    clear->setObjectName(QStringLiteral("clearHistory"));
    // Destructive: drawn in red, and it acts at once.
    QPalette red = clear->palette();
    red.setColor(QPalette::ButtonText, QColor(0xff, 0x3b, 0x30));
    clear->setPalette(red);
    connect(clear, &QPushButton::clicked, this, [this] { s_.clips.clearUnpinned(); });
    rows->addWidget(clear, 0, Qt::AlignLeft);

    connect(&settings, &AppSettings::changed, box, [=, this, &settings] {
        const QSignalBlocker b1(hover), b2(toast), b3(concealed), b4(ocr);
        hover->setChecked(settings.hoverToOpenNotch());
        toast->setChecked(settings.showCopyToast());
        concealed->setChecked(settings.ignoreConcealed());
        ocr->setChecked(settings.ocrImages());
        showHistoryLimit(settings.historyLimit());
    });
    return box;
}

void SettingsView::stepHistoryLimit(int delta)
{
    const int limit = std::clamp(s_.settings.historyLimit() + delta, kHistoryMin, kHistoryMax);
    if (limit != s_.settings.historyLimit())
        s_.settings.setHistoryLimit(limit);
    showHistoryLimit(limit);
}

void SettingsView::showHistoryLimit(int limit)
{
    // Plain digits: "2000", never "2,000".
    historyLabel_->setText(countedText("Giữ tối đa %@ mục (không tính mục đã ghim)", limit, limit));
    historyDown_->setEnabled(limit > kHistoryMin);
    historyUp_->setEnabled(limit < kHistoryMax);
}

// ---- Section 8: launch at login ----

QGroupBox* SettingsView::launchSection()
{
    QGroupBox* box = section();
    auto* rows = static_cast<QVBoxLayout*>(box->layout());
    launchToggle_ = toggle(rows, L("Mở Velmoratix khi đăng nhập"), launchAtLogin_,
        [this](bool on) { applyLaunchAtLogin(on); });
    launchToggle_->setObjectName(QStringLiteral("launchAtLogin"));
    // Some desktops show no tray icon, and so no menu to quit from.
    auto* quit = new QPushButton(L("Thoát Velmoratix"));
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QPushButton::clicked, this, [this] {
        if (s_.quit)
            s_.quit();
    });
    rows->addWidget(quit, 0, Qt::AlignLeft);
    return box;
}

void SettingsView::applyLaunchAtLogin(bool on)
{
    launchAtLogin_ = on;
    if (autostartChanging_)
        autostartWanted_ = on;
    else
        changeAutostart(on);
}

void SettingsView::changeAutostart(bool on)
{
    struct Outcome {
        bool ok = false;
        bool registered = false;
    };
    autostartChanging_ = true;
    // The entry is flushed to disk, which may take longer than a frame.
    Autostart& autostart = s_.autostart;
    BackgroundJob<Outcome>::run(
        this,
        [&autostart, on](JobControl&) {
            const bool ok = autostart.setEnabled(on);
            return Outcome{ok, ok ? on : autostart.isEnabled()};
        },
        [this](Outcome outcome) {
            autostartChanging_ = false;
            if (autostartWanted_) {
                const bool next = *autostartWanted_;
                autostartWanted_.reset();
                if (next != outcome.registered) {
                    changeAutostart(next);
                    return;
                }
            }
            if (outcome.ok && outcome.registered == launchAtLogin_)
                return;
            // The switch snaps back to what is really registered.
            launchAtLogin_ = outcome.registered;
            const QSignalBlocker blocker(launchToggle_);
            launchToggle_->setChecked(launchAtLogin_);
        });
}
