#include "meeting/ui/MeetingSetupView.h"

#include "core/AppSettings.h"
#include "core/DisplayTexts.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/MeetingListRow.h"
#include "meeting/ui/SetupOptionsCard.h"
#include "meeting/ui/SetupSourcesCard.h"
#include "meeting/ui/SetupWidgets.h"
#include "platform/AudioCapture.h"
#include "platform/RunningPrograms.h"
#include "platform/Workspace.h"
#include "ui/PaintedButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// A card of the setup screen: its rows on a faint rounded box.
class Card : public QWidget
{
public:
    explicit Card(QWidget* content, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::Meeting::card());
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// The wide start button: red while a recording can start, grey while it cannot.
class StartButton : public PaintedButton
{
public:
    explicit StartButton(QWidget* parent)
        : PaintedButton(parent)
    {
        setText(L("Bắt đầu ghi"));
        setFixedHeight(42);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QString hotKey() const { return hotKey_; }
    void setHotKey(const QString& hotKey)
    {
        hotKey_ = hotKey;
        update();
    }

protected:
    void paintButton(QPainter& painter) override
    {
        fillRounded(painter, 10, isEnabled() ? Theme::Meeting::red() : Theme::white(0.1));
        const QFont title = Theme::font(14, QFont::DemiBold);
        const QFont keys = Theme::font(12, QFont::Normal, true);
        const qreal titleWidth = QFontMetricsF(title).horizontalAdvance(text());
        const qreal keysWidth
            = hotKey_.isEmpty() ? 0 : QFontMetricsF(keys).horizontalAdvance(hotKey_);
        const qreal total = 9 + 10 + titleWidth + (hotKey_.isEmpty() ? 0 : 10 + keysWidth);
        qreal x = (width() - total) / 2;
        const qreal mid = height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, mid - 4.5, 9, 9));
        x += 9 + 10;
        painter.setPen(Qt::white);
        painter.setFont(title);
        painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter, text());
        if (hotKey_.isEmpty())
            return;
        x += titleWidth + 10;
        painter.setFont(keys);
        painter.setPen(Theme::white(0.6));
        painter.drawText(QRectF(x, 0, keysWidth + 1, height()), Qt::AlignVCenter, hotKey_);
    }

private:
    QString hotKey_;
};
} // namespace

using SetupWidgets::plainLabel;

MeetingSetupView::MeetingSetupView(Services services, QWidget* parent)
    : QWidget(parent)
    , s_(std::move(services))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 44, 20, 16);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(
        plainLabel(L("Ghi cuộc họp"), Theme::font(26, QFont::Bold), Theme::text(), content));
    auto* subtitle = plainLabel(QString(), Theme::font(13), Theme::textDim(), content);
    TextLayout::setWrappedText(
        subtitle, L("Chữ hiện ngay khi mọi người nói, tách theo từng người."));
    header->addWidget(subtitle);
    column->addLayout(header);
    column->addSpacing(22);

    sources_ = new SetupSourcesCard(s_.prefs, state_, s_.openSoundSettings, s_.appIcon);
    column->addWidget(new Card(sources_, content));
    column->addSpacing(12);
    options_ = new SetupOptionsCard(
        s_.prefs, s_.targetLanguageName ? s_.targetLanguageName() : QString());
    column->addWidget(new Card(options_, content));

    problems_ = new QVBoxLayout;
    problems_->setSpacing(0);
    column->addLayout(problems_);

    auto* recentBox = new QWidget(content);
    auto* recentColumn = new QVBoxLayout(recentBox);
    recentColumn->setContentsMargins(0, 0, 0, 0);
    recentColumn->setSpacing(0);
    // The room around the heading is the layout's, so that the heading keeps its distance
    // from the problem lines above it whatever their number of lines.
    recentColumn->addSpacing(28);
    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(10, 0, 0, 0);
    headingRow->addWidget(
        plainLabel(L("Gần đây"), Theme::font(12, QFont::DemiBold), Theme::textFaint(), recentBox));
    recentColumn->addLayout(headingRow);
    recentColumn->addSpacing(4);
    recent_ = new QVBoxLayout;
    recent_->setSpacing(0);
    recentColumn->addLayout(recent_);
    recentHeading_ = recentBox;
    column->addWidget(recentBox);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* startArea = new QVBoxLayout;
    startArea->setContentsMargins(20, 10, 20, 14);
    startArea->setSpacing(8);
    start_ = new StartButton(this);
    connect(start_, &QAbstractButton::clicked, this, [this] {
        if (s_.start)
            s_.start();
    });
    startArea->addWidget(start_);
    startArea->addWidget(plainLabel(L("Hãy báo cho mọi người biết bạn đang ghi."), Theme::font(11),
                             Theme::textFaint(), this),
        0, Qt::AlignHCenter);
    outer->addLayout(startArea);

    // Ctrl+Return starts, only while the button could be pressed.
    for (const QKeySequence& keys :
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (start_->isEnabled())
                start_->click();
        });
    }

    timer_ = new QTimer(this);
    timer_->setInterval(refreshIntervalMs);
    connect(timer_, &QTimer::timeout, this, &MeetingSetupView::refreshState);

    connect(&s_.prefs, &MeetingPrefs::useMicChanged, this, &MeetingSetupView::updateStart);
    connect(&s_.prefs, &MeetingPrefs::useSystemChanged, this, &MeetingSetupView::updateStart);
    connect(&s_.prefs, &MeetingPrefs::meLangChanged, this, [this] { checkEngine(Person::me); });
    connect(&s_.prefs, &MeetingPrefs::themLangChanged, this, [this] { checkEngine(Person::them); });
    connect(
        &s_.recorder, &MeetingRecorder::problemsChanged, this, &MeetingSetupView::updateProblems);
    connect(&s_.store, &MeetingStore::meetingsChanged, this, &MeetingSetupView::updateRecent);

    if (s_.watchTexts)
        s_.watchTexts(this, [this] { updateTexts(); });

    updateProblems();
    updateRecent();
    updateStart();
    updateTexts();
}

MeetingSetupView::Services MeetingSetupView::systemServices(std::function<bool()> sourceExists,
    std::function<void(const QUuid&)> openMeeting, std::function<void()> start)
{
    MeetingSetupChecks checks;
    checks.runningMeetingApps = [] {
        QStringList ids;
        for (const MeetingApp& app : MeetingApp::running(runningProgramNames()))
            ids.append(app.id());
        return ids;
    };
    checks.sourceExists = std::move(sourceExists);
    checks.monitorExists = [] { return SystemAudioCapture::outputAvailable(); };
    checks.engine = [](const QString& locale) { return detectSpeechEngine(locale); };
    // A sound server that does not answer holds its thread for good.
    checks.background = Offloads::ownThread();
    return Services{MeetingPrefs::shared(), MeetingRecorder::shared(), MeetingStore::shared(),
        checks, std::move(start), std::move(openMeeting),
        // Started from its desktop entry with an argument list, never through a shell.
        [] { return Workspace::shared().launchApplication(QStringLiteral("pavucontrol")); },
        [](const QString& id) { return appIcon(id); },
        [] { return Language::nameFor(AppSettings::shared().targetLang()); },
        [] {
            const auto combo = Shortcuts::shared().combo(ShortcutAction::meeting);
            return combo ? combo->display() : QString();
        },
        [](QObject* context, std::function<void()> changed) {
            QObject::connect(&AppSettings::shared(), &AppSettings::targetLangChanged, context,
                [changed] { changed(); });
            QObject::connect(&Shortcuts::shared(), &Shortcuts::shortcutsChanged, context,
                [changed] { changed(); });
        }};
}

QString MeetingSetupView::startHotKey() const
{
    return static_cast<StartButton*>(start_)->hotKey();
}

void MeetingSetupView::updateTexts()
{
    if (s_.targetLanguageName)
        options_->setTargetLanguageName(s_.targetLanguageName());
    static_cast<StartButton*>(start_)->setHotKey(s_.hotKeyText ? s_.hotKeyText() : QString());
}

bool MeetingSetupView::canStart(bool useMic, SourceStatus mic, bool useSystem, SourceStatus system)
{
    return (useMic && mic != SourceStatus::missing)
        || (useSystem && system != SourceStatus::missing);
}

bool MeetingSetupView::canStart() const
{
    return canStart(s_.prefs.useMic(), state_.mic, s_.prefs.useSystem(), state_.system);
}

QList<QLabel*> MeetingSetupView::problemLines() const
{
    QList<QLabel*> lines;
    for (int i = 0; i < problems_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(problems_->itemAt(i)->widget()))
            lines.append(label);
    return lines;
}

QList<QAbstractButton*> MeetingSetupView::recentRows() const
{
    QList<QAbstractButton*> rows;
    for (int i = 0; i < recent_->count(); ++i)
        if (auto* row = qobject_cast<QAbstractButton*>(recent_->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

void MeetingSetupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Each return to the setup starts with the Advanced block closed and fresh checks.
    options_->setShowMore(false);
    refreshState();
    checkEngine(Person::me);
    checkEngine(Person::them);
    timer_->start();
}

void MeetingSetupView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    timer_->stop();
    // Answers still on their way are dropped.
    ++meCheck_;
    ++themCheck_;
    ++stateRead_;
    reading_ = false;
}

void MeetingSetupView::refreshState()
{
    // One read at a time: a slow sound server must not pile up reads.
    if (reading_ || !s_.checks.background)
        return;
    reading_ = true;
    const int read = ++stateRead_;
    const MeetingSetupChecks checks = s_.checks;
    checks.background(this, [this, checks, read]() -> std::function<void()> {
        const QStringList running
            = checks.runningMeetingApps ? checks.runningMeetingApps() : QStringList();
        const bool source = checks.sourceExists && checks.sourceExists();
        const bool monitor = checks.monitorExists && checks.monitorExists();
        return [this, read, running, source, monitor] {
            if (read != stateRead_)
                return;
            reading_ = false;
            state_.mic = source ? SourceStatus::available : SourceStatus::missing;
            state_.system = monitor ? SourceStatus::available : SourceStatus::missing;
            state_.running.clear();
            for (const QString& id : running)
                if (const auto app = MeetingApp::withId(id))
                    state_.running.append(*app);
            sources_->refresh();
            updateStart();
        };
    });
}

void MeetingSetupView::checkEngine(Person person)
{
    if (!s_.checks.engine || !s_.checks.background)
        return;
    const bool me = person == Person::me;
    const int check = me ? ++meCheck_ : ++themCheck_;
    const QString locale = me ? s_.prefs.meLang() : s_.prefs.themLang();
    const auto engine = s_.checks.engine;
    s_.checks.background(this, [this, engine, locale, check, me]() -> std::function<void()> {
        const SpeechEngineKind kind = engine(locale);
        return [this, kind, check, me] {
            if (check != (me ? meCheck_ : themCheck_))
                return;
            (me ? state_.meKind : state_.themKind) = kind;
            sources_->refresh();
        };
    });
}

void MeetingSetupView::updateProblems()
{
    while (QLayoutItem* item = problems_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& problem : s_.recorder.problems()) {
        QLabel* line = plainLabel(QString(), Theme::font(12), Theme::Meeting::amber(), this);
        TextLayout::setWrappedText(line, problem);
        line->setContentsMargins(0, 10, 0, 0);
        problems_->addWidget(line);
    }
}

void MeetingSetupView::updateRecent()
{
    while (QLayoutItem* item = recent_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Meeting>& meetings = s_.store.meetings();
    recentHeading_->setVisible(!meetings.isEmpty());
    for (int i = 0; i < std::min<qsizetype>(recentCount, meetings.size()); ++i) {
        const QUuid id = meetings.at(i).id;
        auto* row = new MeetingListRow(meetings.at(i), recentHeading_);
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (s_.openMeeting)
                s_.openMeeting(id);
        });
        recent_->addWidget(row);
    }
}

void MeetingSetupView::updateStart()
{
    start_->setEnabled(canStart());
    start_->update();
}
