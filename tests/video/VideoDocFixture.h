#pragma once

#include "DocReports.h"
#include "FakeMediaPlayer.h"
#include "support/SessionRegion.h"
#include "support/fake/FakeMainQueue.h"
#include "video/VideoDoc.h"

#include <gtest/gtest.h>
#include <memory>

// A document on a loaded ten-second recording with sound, its history started. Its texts
// write numbers as en_US does, whatever the region the tests run in.
class VideoDocTest : public testing::Test
{
protected:
    VideoDocTest()
    {
        auto owned = std::make_unique<FakeMediaPlayer>();
        player = owned.get();
        doc = std::make_unique<VideoDoc>("/videos/rec.mp4", std::move(owned), queue);
        reports = std::make_unique<DocReports>(*doc);
        load(10);
    }

    void load(double duration)
    {
        doc->setDuration(duration);
        doc->assignEnd(duration);
        doc->setHasAudio(true);
        doc->startHistory();
    }

    Segment add(SegmentKind kind, double start, double end, double rate = 2.0)
    {
        Segment s = Segment::make(kind, start, end);
        s.rate = rate;
        auto list = doc->segments();
        list.push_back(s);
        doc->assignSegments(list);
        return s;
    }

    QString toast() const { return reports->said().value_or(QString()); }

    const test::NumberForms numbers;
    FakeMainQueue queue;
    FakeMediaPlayer* player = nullptr;
    std::unique_ptr<VideoDoc> doc;
    std::unique_ptr<DocReports> reports;
};
