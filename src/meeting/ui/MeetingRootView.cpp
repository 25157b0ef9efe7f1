#include "meeting/ui/MeetingRootView.h"

#include "meeting/ui/MeetingControl.h"
#include "ui/Theme.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace
{
QWidget* emptyPage(const char* name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// Puts `content` in `page` in place of what it held. The old content may be running the
// click that led here, so it goes once that is over. Pages are made after the window
// took its dark look, so their scroll bars are given it here.
void fill(QWidget* page, QWidget* content)
{
    QLayout* layout = page->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (!content)
        return;
    layout->addWidget(content);
    const QList<QScrollBar*> bars = content->findChildren<QScrollBar*>();
    for (QScrollBar* bar : bars)
        Theme::useThinScrollBar(bar);
}
} // namespace

MeetingRootView::MeetingRootView(MeetingUI& ui, MeetingControl& control, QWidget* parent)
    : QStackedWidget(parent)
    , ui_(ui)
    , setup_(emptyPage("meetingSetupPage", this))
    , live_(emptyPage("meetingLivePage", this))
    , review_(emptyPage("meetingReviewPage", this))
{
    addWidget(setup_);
    addWidget(live_);
    addWidget(review_);
    showMode(ui.mode());
    connect(&ui, &MeetingUI::modeChanged, this, &MeetingRootView::showMode);
    // Only changes count, not the phase the recorder is in when the window first shows.
    connect(&control, &MeetingControl::phaseChanged, this, [&ui](MeetingControl::Phase phase) {
        if (phase == MeetingControl::Phase::starting || phase == MeetingControl::Phase::recording)
            ui.setMode(MeetingUI::Mode::live());
    });
}

QWidget* MeetingRootView::page(MeetingUI::Mode::Kind kind) const
{
    switch (kind) {
    case MeetingUI::Mode::Kind::review:
        return review_;
    case MeetingUI::Mode::Kind::live:
        return live_;
    case MeetingUI::Mode::Kind::setup:
        break;
    }
    return setup_;
}

void MeetingRootView::showMode(const MeetingUI::Mode& mode)
{
    const QUuid reviewed = mode.kind == MeetingUI::Mode::Kind::review ? mode.meeting : QUuid();
    if (reviewed != reviewed_) {
        reviewed_ = reviewed;
        if (ui_.pages().review)
            fill(review_, reviewed_.isNull() ? nullptr : ui_.pages().review(reviewed_));
        emit reviewChanged(reviewed_);
    }
    if (mode.kind == MeetingUI::Mode::Kind::setup && !setupMade_ && ui_.pages().setup) {
        setupMade_ = true;
        fill(setup_, ui_.pages().setup());
    }
    if (mode.kind == MeetingUI::Mode::Kind::live && !liveMade_ && ui_.pages().live) {
        liveMade_ = true;
        fill(live_, ui_.pages().live());
    }
    setCurrentWidget(page(mode.kind));
}
