#include "videoeditor/sidepanel/SidePanel.h"

#include "core/TextLookup.h"
#include "ui/PaintedButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/sidepanel/AudioPage.h"
#include "videoeditor/sidepanel/BackdropPage.h"
#include "videoeditor/sidepanel/ExportPage.h"
#include "videoeditor/sidepanel/ItemPanel.h"
#include "videoeditor/sidepanel/SpeedPage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace
{

class RailTab : public PaintedButton
{
public:
    RailTab(const QString& symbol, QWidget* parent)
        : PaintedButton(parent)
        , symbol_(symbol)
    {
        setFixedSize(32, 32);
    }

    bool current = false;

protected:
    void paintButton(QPainter& painter) override
    {
        if (current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::Editor::accent());
            painter.drawEllipse(QRectF(rect()));
        }
        Symbols::draw(
            painter, QRectF(rect()), symbol_, 13, current ? QColor(Qt::white) : Theme::textDim());
    }

    bool hitButton(const QPoint& pos) const override
    {
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return d.x() * d.x() + d.y() * d.y() <= 16.0 * 16.0;
    }

private:
    QString symbol_;
};

} // namespace

QString SidePanel::title(VideoDoc::SidePanel page)
{
    switch (page) {
    case VideoDoc::SidePanel::item:
        return L("Hiệu ứng");
    case VideoDoc::SidePanel::backdrop:
        return L("Nền");
    case VideoDoc::SidePanel::audio:
        return L("Âm thanh & nhạc");
    case VideoDoc::SidePanel::speed:
        return L("Tốc độ");
    case VideoDoc::SidePanel::exportChoices:
        return L("Xuất video");
    }
    return {};
}

QString SidePanel::symbol(VideoDoc::SidePanel page)
{
    switch (page) {
    case VideoDoc::SidePanel::item:
        return QStringLiteral("slider.horizontal.3");
    case VideoDoc::SidePanel::backdrop:
        return QStringLiteral("rectangle.inset.filled");
    case VideoDoc::SidePanel::audio:
        return QStringLiteral("waveform");
    case VideoDoc::SidePanel::speed:
        return QStringLiteral("gauge.with.dots.needle.67percent");
    case VideoDoc::SidePanel::exportChoices:
        return QStringLiteral("square.and.arrow.up");
    }
    return {};
}

SidePanel::SidePanel(VideoEditorSession& session, SidePanelActions actions, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , doc_(session.doc())
    , actions_(std::move(actions))
{
    setFixedWidth(kWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* rail = new QWidget(this);
    rail->setFixedWidth(kRailWidth);
    auto* tabs = new QVBoxLayout(rail);
    tabs->setContentsMargins(0, 12, 0, 12);
    tabs->setSpacing(6);
    for (size_t i = 0; i < kPages.size(); ++i) {
        const VideoDoc::SidePanel page = kPages[i];
        auto* tab = new RailTab(symbol(page), rail);
        tab->setToolTip(title(page));
        connect(tab, &QAbstractButton::clicked, this, [this, page] { session_.setPanel(page); });
        tabs->addWidget(tab, 0, Qt::AlignHCenter);
        tabs_[i] = tab;
    }
    tabs->addStretch(1);
    row->addWidget(rail);
    // The divider between the rail and the column is painted.
    row->addSpacing(1);

    column_ = new QWidget(this);
    column_->setFixedWidth(kColumnWidth);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_ = new QScrollArea(column_);
    scroll_->setFixedWidth(kColumnWidth);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    Theme::useThinScrollBar(scroll_->verticalScrollBar());
    column->addWidget(scroll_, 1);
    row->addWidget(column_);

    connect(&session_, &VideoEditorSession::changed, this, &SidePanel::follow);
    shown_ = session_.panel();
    page_ = makePage(shown_);
    follow();
}

QWidget* SidePanel::makePage(VideoDoc::SidePanel panel)
{
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    QWidget* page = nullptr;
    switch (panel) {
    case VideoDoc::SidePanel::item:
        page = new ItemPanel(doc_, holder);
        break;
    case VideoDoc::SidePanel::backdrop:
        page = new BackdropPage(doc_, holder);
        break;
    case VideoDoc::SidePanel::audio:
        page = new AudioPage(doc_, actions_.pickMusic, holder);
        break;
    case VideoDoc::SidePanel::speed:
        page = new SpeedPage(doc_, holder);
        break;
    case VideoDoc::SidePanel::exportChoices:
        page = new ExportPage(doc_, actions_, holder);
        break;
    }
    if (footer_) {
        footer_->hide();
        footer_->deleteLater();
        footer_ = nullptr;
    }
    if (auto* exportPage = qobject_cast<ExportPage*>(page)) {
        // The page is taller than a 1080-line screen leaves it; saving stays in view.
        footer_ = new QWidget(column_);
        auto* box = new QVBoxLayout(footer_);
        box->setContentsMargins(14, 10, 14 + scroll_->verticalScrollBar()->sizeHint().width(), 14);
        box->addWidget(exportPage->takeButtons());
        column_->layout()->addWidget(footer_);
    }
    column->addWidget(page);
    column->addStretch(1);
    // The old page, which may hold the control whose click changed the page, is deleted
    // by the scroll area once control returns to the event loop.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    scroll_->setWidget(holder);
    return page;
}

void SidePanel::follow()
{
    if (session_.panel() != shown_) {
        shown_ = session_.panel();
        page_ = makePage(shown_);
    }
    for (size_t i = 0; i < kPages.size(); ++i) {
        auto* tab = static_cast<RailTab*>(tabs_[i]);
        const bool current = kPages[i] == shown_;
        if (tab->current != current) {
            tab->current = current;
            tab->update();
        }
    }
}

void SidePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::Editor::card());
    painter.fillRect(QRect(0, 0, 1, height()), Theme::line());
    painter.fillRect(QRect(kRailWidth, 0, 1, height()), Theme::line());
}
