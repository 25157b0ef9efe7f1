#include "meeting/ui/SetupSourcesCard.h"

#include "core/TextLookup.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/SpeechLanguages.h"
#include "meeting/ui/SetupWidgets.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// A symbol of the interface in a fixed box, drawn in a colour that can change.
class SymbolView : public QWidget
{
public:
    SymbolView(const QString& symbol, qreal size, QWidget* parent = nullptr)
        : QWidget(parent)
        , symbol_(symbol)
        , size_(size)
    {
    }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(p, QRectF(rect()), symbol_, size_, color_);
    }

private:
    QString symbol_;
    qreal size_;
    QColor color_ = Theme::text();
};

// The look of both pickers: an optional icon, the title and an up-down chevron on a
// faint rounded box.
class PickerLabel : public QWidget
{
public:
    explicit PickerLabel(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(5);
        icon = new QLabel(this);
        icon->setFixedSize(13, 13);
        icon->setScaledContents(true);
        icon->hide();
        title = SetupWidgets::plainLabel(QString(), Theme::font(12), Theme::textDim(), this);
        auto* chevron = new SymbolView(QStringLiteral("chevron.up.chevron.down"), 8, this);
        QColor faint = Theme::textDim();
        faint.setAlphaF(faint.alphaF() * 0.5f);
        chevron->setColor(faint);
        chevron->setFixedSize(9, 12);
        row->addWidget(icon);
        row->addWidget(title);
        row->addWidget(chevron);
        setFixedHeight(24);
    }

    QLabel* icon;
    QLabel* title;

    // The button around it takes this size, so it must carry the box's full height.
    QSize sizeHint() const override { return QSize(QWidget::sizeHint().width(), 24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::white(0.06));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// The first line of a source row: symbol and title on the left, the pickers and the
// switch on the right. Where the window is too narrow for all of them on one line, the
// pickers move to a line of their own under the title, so nothing reaches past the
// window and the title and pickers keep their whole texts.
class SourceHeader : public QWidget
{
public:
    static constexpr int kSpacing = 12;
    static constexpr int kLineGap = 8;

    SourceHeader(QWidget* symbol, QLabel* title, QWidget* toggle, QWidget* parent)
        : QWidget(parent)
        , symbol_(symbol)
        , title_(title)
        , toggle_(toggle)
    {
        for (QWidget* child : {symbol, static_cast<QWidget*>(title), toggle})
            child->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void addPicker(QWidget* picker)
    {
        picker->setParent(this);
        pickers_.append(picker);
    }

    QSize sizeHint() const override
    {
        const int pickers = pickersWidth();
        return {leadWidth() + (pickers > 0 ? kSpacing + 6 + pickers : 0) + kSpacing
                + preferred(toggle_).width(),
            lineHeight()};
    }
    QSize minimumSizeHint() const override
    {
        const int pickers = pickersWidth();
        return {std::max(leadWidth() + kSpacing + preferred(toggle_).width(),
                    pickers > 0 ? pickersIndent() + pickers : 0),
            lineHeight()};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return oneLine(width) ? lineHeight() : lineHeight() + kLineGap + pickersHeight();
    }

protected:
    bool event(QEvent* event) override
    {
        // A picker's title changed, or a picker came or went.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    // The size a child is given: its wish within the bounds it was fixed to.
    static QSize preferred(const QWidget* child)
    {
        return child->sizeHint().expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
    }
    QList<QWidget*> shownPickers() const
    {
        QList<QWidget*> shown;
        for (QWidget* picker : pickers_)
            if (!picker->isHidden())
                shown.append(picker);
        return shown;
    }
    int pickersWidth() const
    {
        int width = 0;
        for (QWidget* picker : shownPickers())
            width += (width > 0 ? kSpacing : 0) + preferred(picker).width();
        return width;
    }
    int pickersHeight() const
    {
        int height = 0;
        for (QWidget* picker : shownPickers())
            height = std::max(height, preferred(picker).height());
        return height;
    }
    int pickersIndent() const { return preferred(symbol_).width() + kSpacing; }
    int leadWidth() const { return pickersIndent() + preferred(title_).width(); }
    int lineHeight() const
    {
        return std::max({preferred(symbol_).height(), preferred(title_).height(),
            preferred(toggle_).height(), pickersHeight()});
    }
    bool oneLine(int width) const { return sizeHint().width() <= width; }

    void place()
    {
        const int line = lineHeight();
        const auto centred = [line](QWidget* child, int x, int top) {
            const QSize size = preferred(child);
            child->setGeometry(x, top + (line - size.height()) / 2, size.width(), size.height());
        };
        centred(symbol_, 0, 0);
        centred(title_, pickersIndent(), 0);
        const QSize toggle = preferred(toggle_);
        centred(toggle_, width() - toggle.width(), 0);
        const bool together = oneLine(width());
        int x = together ? width() - toggle.width() - kSpacing - pickersWidth() : pickersIndent();
        const int top = together ? 0 : line + kLineGap;
        for (QWidget* picker : shownPickers()) {
            const QSize size = preferred(picker);
            picker->setGeometry(
                x, top + (together ? (line - size.height()) / 2 : 0), size.width(), size.height());
            x += size.width() + kSpacing;
        }
    }

    QWidget* symbol_;
    QLabel* title_;
    QWidget* toggle_;
    QList<QWidget*> pickers_;
};

} // namespace

using SetupWidgets::setTextColor;

SetupSourcesCard::SetupSourcesCard(MeetingPrefs& prefs, const MeetingSetupState& state,
    std::function<bool()> openSoundSettings, AppIcon appIcon, QWidget* parent)
    : QWidget(parent)
    , prefs_(prefs)
    , state_(state)
    , openSoundSettings_(std::move(openSoundSettings))
    , appIcon_(std::move(appIcon))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildRow(Person::me));
    column->addWidget(SetupWidgets::divider(38, this));
    column->addWidget(buildRow(Person::them));

    connect(&prefs_, &MeetingPrefs::useMicChanged, this, &SetupSourcesCard::refresh);
    connect(&prefs_, &MeetingPrefs::useSystemChanged, this, &SetupSourcesCard::refresh);
    connect(&prefs_, &MeetingPrefs::meLangChanged, this, &SetupSourcesCard::refresh);
    connect(&prefs_, &MeetingPrefs::themLangChanged, this, &SetupSourcesCard::refresh);
    connect(&prefs_, &MeetingPrefs::sourceAppChanged, this, &SetupSourcesCard::refresh);
    refresh();
}

QWidget* SetupSourcesCard::buildRow(Person person)
{
    const bool me = person == Person::me;
    Row& r = me ? me_ : them_;
    auto* rowWidget = new QWidget(this);
    auto* column = new QVBoxLayout(rowWidget);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* symbol = new SymbolView(
        me ? QStringLiteral("mic") : QStringLiteral("speaker.wave.2"), 13, rowWidget);
    symbol->setFixedSize(14, 16);
    r.symbol = symbol;
    r.title = SetupWidgets::plainLabel(
        QString(), Theme::font(13.5, QFont::Medium), Theme::text(), rowWidget);
    r.title->setText(me ? L("Giọng của bạn") : L("Người khác"));
    r.toggle = new Switch(QString(), rowWidget);
    connect(r.toggle, &QAbstractButton::toggled, this, [this, me](bool on) {
        if (me)
            prefs_.setUseMic(on);
        else
            prefs_.setUseSystem(on);
    });
    auto* header = new SourceHeader(symbol, r.title, r.toggle, rowWidget);

    if (!me) {
        auto* label = new PickerLabel;
        appIconLabel_ = label->icon;
        appTitle_ = label->title;
        appPicker_ = new PopupMenu([this] { return sourceAppItems(); }, label, rowWidget);
        appPicker_->setToolTip(L("Chỉ nghe ứng dụng họp để không lẫn tiếng thông báo, nhạc…"));
        header->addPicker(appPicker_);
    }
    auto* languageLabel = new PickerLabel;
    r.languageTitle = languageLabel->title;
    r.language
        = new PopupMenu([this, person] { return languageItems(person); }, languageLabel, rowWidget);
    r.language->setToolTip(L("Ngôn ngữ người này nói — chọn đúng để nhận dạng chính xác nhất"));
    header->addPicker(r.language);
    column->addWidget(header);

    r.noteLine = new QWidget(rowWidget);
    auto* note = new QHBoxLayout(r.noteLine);
    note->setContentsMargins(26, 0, 0, 0);
    note->setSpacing(6);
    r.noteText
        = SetupWidgets::plainLabel(QString(), Theme::font(12), Theme::Meeting::amber(), r.noteLine);
    r.noteText->setWordWrap(true);
    r.noteButton = new TextButton(L("Mở Cài đặt"),
        TextButton::plainText(Theme::font(12, QFont::DemiBold), Theme::text()), r.noteLine);
    connect(r.noteButton, &QAbstractButton::clicked, this, &SetupSourcesCard::openSettings);
    note->addWidget(r.noteText, 1);
    note->addWidget(r.noteButton);
    column->addWidget(r.noteLine);
    return rowWidget;
}

void SetupSourcesCard::openSettings()
{
    // Without a sound settings program the note tells how to get one instead.
    settingsMissing_ = !(openSoundSettings_ && openSoundSettings_());
    refresh();
}

std::optional<SetupSourcesCard::Note> SetupSourcesCard::engineNote(
    std::optional<SpeechEngineKind> kind)
{
    if (kind == SpeechEngineKind::unsupported)
        return Note{speechEngineLabel(*kind), Theme::Meeting::amber(), false};
    return std::nullopt;
}

std::optional<SetupSourcesCard::Note> SetupSourcesCard::note(Person person) const
{
    const bool me = person == Person::me;
    const bool on = me ? prefs_.useMic() : prefs_.useSystem();
    if (!on)
        return std::nullopt;
    if ((me ? state_.mic : state_.system) == SourceStatus::missing) {
        QString text = me
            ? L("Không thấy micro nào trong PulseAudio.")
            : L("Không nghe được âm thanh máy: PulseAudio chưa chạy hoặc không có đầu ra.");
        if (settingsMissing_) {
            const char* install = "Chưa cài pavucontrol: cài nó (apt install pavucontrol) hoặc mở "
                                  "phần Âm thanh trong cài đặt của máy.";
            text += QLatin1Char(' ') + L(install);
        }
        return Note{text, Theme::Meeting::amber(), true};
    }
    return engineNote(me ? state_.meKind : state_.themKind);
}

QList<PopupItem> SetupSourcesCard::languageItems(Person person) const
{
    const bool me = person == Person::me;
    const QString current = me ? prefs_.meLang() : prefs_.themLang();
    QList<PopupItem> items;
    for (const Language& language : speechLanguages()) {
        const QString code = language.code;
        items.append(PopupItem{language.name, code == current, false, false, [this, me, code] {
                                   if (me)
                                       prefs_.setMeLang(code);
                                   else
                                       prefs_.setThemLang(code);
                               }});
    }
    return items;
}

QString SetupSourcesCard::languageLabel(Person person) const
{
    return speechLanguage(person == Person::me ? prefs_.meLang() : prefs_.themLang()).name;
}

QList<PopupItem> SetupSourcesCard::sourceAppItems() const
{
    QList<PopupItem> items;
    items.append(PopupItem{L("Mọi âm thanh của máy"), prefs_.sourceApp().isEmpty(), false, false,
        [this] { prefs_.setSourceApp(QString()); }});
    if (state_.running.isEmpty())
        return items;
    items.append(PopupItem{QString(), false, true, false, [] {}});
    for (const MeetingApp& app : state_.running) {
        const QString id = app.id();
        items.append(PopupItem{app.name, prefs_.sourceApp() == id, false, false,
            [this, id] { prefs_.setSourceApp(id); }});
    }
    return items;
}

std::optional<MeetingApp> SetupSourcesCard::selectedSourceApp() const
{
    const QString chosen = prefs_.sourceApp();
    if (chosen.isEmpty())
        return std::nullopt;
    for (const MeetingApp& app : MeetingApp::all())
        if (app.id() == chosen)
            return app;
    return std::nullopt;
}

QString SetupSourcesCard::sourceAppLabel() const
{
    const auto app = selectedSourceApp();
    return app ? app->name : L("Mọi âm thanh");
}

QPixmap SetupSourcesCard::sourceAppIcon() const
{
    return appIconLabel_->pixmap();
}

Switch* SetupSourcesCard::sourceSwitch(Person person) const
{
    return row(person).toggle;
}

QWidget* SetupSourcesCard::noteLine(Person person) const
{
    return row(person).noteLine;
}

QLabel* SetupSourcesCard::noteLabel(Person person) const
{
    return row(person).noteText;
}

QAbstractButton* SetupSourcesCard::noteButton(Person person) const
{
    return row(person).noteButton;
}

QWidget* SetupSourcesCard::languagePicker(Person person) const
{
    return row(person).language;
}

void SetupSourcesCard::refresh()
{
    for (Person person : {Person::me, Person::them}) {
        const Row& r = row(person);
        const bool on = person == Person::me ? prefs_.useMic() : prefs_.useSystem();
        {
            const QSignalBlocker block(r.toggle);
            r.toggle->setChecked(on);
        }
        static_cast<SymbolView*>(r.symbol)->setColor(on ? Theme::text() : Theme::textFaint());
        setTextColor(r.title, on ? Theme::text() : Theme::textDim());
        r.language->setVisible(on);
        r.languageTitle->setText(languageLabel(person));
        r.language->updateGeometry();

        const auto n = note(person);
        r.noteLine->setVisible(bool(n));
        if (n) {
            TextLayout::setWrappedText(r.noteText, n->text);
            setTextColor(r.noteText, n->color);
            r.noteButton->setVisible(n->withButton);
        }
    }
    appPicker_->setVisible(prefs_.useSystem());
    const auto app = selectedSourceApp();
    appTitle_->setText(sourceAppLabel());
    const QPixmap icon = app && appIcon_ ? appIcon_(app->id()) : QPixmap();
    appIconLabel_->setPixmap(icon);
    appIconLabel_->setVisible(!icon.isNull());
    appPicker_->updateGeometry();
}
