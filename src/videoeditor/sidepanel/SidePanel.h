#pragma once

#include "video/VideoDoc.h"
#include "videoeditor/sidepanel/SidePanelActions.h"

#include <QWidget>
#include <array>

class QAbstractButton;
class QScrollArea;
class VideoEditorSession;

// The column at the right of the stage: a rail of round tabs, one per page, beside a
// scrolling column with the page the window's session names. 339 wide whatever the page.
class SidePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRailWidth = 46;
    static constexpr int kColumnWidth = 292;
    static constexpr int kWidth = kRailWidth + 1 + kColumnWidth;
    static constexpr std::array<VideoDoc::SidePanel, 5> kPages{VideoDoc::SidePanel::item,
        VideoDoc::SidePanel::backdrop, VideoDoc::SidePanel::audio, VideoDoc::SidePanel::speed,
        VideoDoc::SidePanel::exportChoices};

    SidePanel(VideoEditorSession& session, SidePanelActions actions, QWidget* parent = nullptr);

    // A page's name, in the interface language, and its symbol.
    static QString title(VideoDoc::SidePanel page);
    static QString symbol(VideoDoc::SidePanel page);

    // One tab per page, in rail order.
    const std::array<QAbstractButton*, 5>& tabs() const { return tabs_; }
    // The page shown now, and which one it is.
    QWidget* page() const { return page_; }
    VideoDoc::SidePanel shownPanel() const { return shown_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QWidget* makePage(VideoDoc::SidePanel panel);

    VideoEditorSession& session_;
    VideoDoc& doc_;
    SidePanelActions actions_;
    std::array<QAbstractButton*, 5> tabs_{};
    QScrollArea* scroll_ = nullptr;
    // Under the scrolling page: what must stay in reach (the export page's saving
    // buttons), empty for the other pages.
    QWidget* column_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* page_ = nullptr;
    VideoDoc::SidePanel shown_ = VideoDoc::SidePanel::item;
};
