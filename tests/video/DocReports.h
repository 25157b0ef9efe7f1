#pragma once

#include "video/VideoDoc.h"

#include <QObject>
#include <optional>

// What a video document last told its user, and the side panel page it last brought
// forward: what its window would show.
class DocReports
{
public:
    explicit DocReports(VideoDoc& doc)
    {
        QObject::connect(&doc, &VideoDoc::reported, &receiver_,
            [this](const QString& message) { said_ = message; });
        QObject::connect(&doc, &VideoDoc::panelWanted, &receiver_,
            [this](VideoDoc::SidePanel panel) { panel_ = panel; });
    }

    const std::optional<QString>& said() const { return said_; }
    const std::optional<VideoDoc::SidePanel>& panel() const { return panel_; }
    void forget()
    {
        said_.reset();
        panel_.reset();
    }

private:
    QObject receiver_;
    std::optional<QString> said_;
    std::optional<VideoDoc::SidePanel> panel_;
};
