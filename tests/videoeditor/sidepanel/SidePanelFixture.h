#pragma once

#include "video/VideoDocFixture.h"
#include "videoeditor/ChipChoice.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

// A loaded ten-second document and the clicks the pages are driven with.
class SidePanelTest : public VideoDocTest
{
protected:
    // Lays a page out at the inspector column's inner width and shows it offscreen.
    static void place(QWidget& page, int height = 1400)
    {
        page.resize(264, height);
        page.show();
        QCoreApplication::processEvents();
    }

    // Controls made while the page is shown appear on the next turn of the event loop.
    static void click(QAbstractButton* button)
    {
        QCoreApplication::processEvents();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisibleTo(button->window()));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    static void pick(ChipChoice* chips, int index)
    {
        QCoreApplication::processEvents();
        ASSERT_NE(chips, nullptr);
        ASSERT_TRUE(chips->isVisibleTo(chips->window()));
        QTest::mouseClick(chips, Qt::LeftButton, {}, chips->chipRect(index).center().toPoint());
    }

    // The chips shown as chosen.
    static std::vector<int> chosen(const ChipChoice* chips)
    {
        std::vector<int> out;
        for (int i = 0; i < chips->options().size(); ++i)
            if (chips->isSelected(i))
                out.push_back(i);
        return out;
    }

    Segment select(SegmentKind kind, double start, double end)
    {
        const Segment s = add(kind, start, end);
        doc->setSelectedID(s.id);
        return s;
    }

    Segment stored() const { return *doc->selectedSegment(); }
};
