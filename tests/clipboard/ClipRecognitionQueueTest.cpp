#include "clipboard/ClipRecognitionQueue.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// A recogniser that only notes what it was asked; the test answers by hand.
struct Recogniser {
    struct Run {
        QString path;
        ClipRecognitionQueue::Done done;
    };
    QList<Run> runs;
    ClipRecognitionQueue::Recognize function()
    {
        return [this](const QString& path, ClipRecognitionQueue::Done done) {
            runs.append({path, std::move(done)});
        };
    }
};

TEST(ClipRecognitionQueue, ReadsOneImageAtATimeNewestFirst)
{
    Recogniser recogniser;
    ClipRecognitionQueue queue(recogniser.function());
    QStringList answered;
    const auto answerTo = [&](const QString& tag) {
        return [&answered, tag](const std::optional<QString>& text) {
            answered.append(tag + u'=' + text.value_or("none"));
        };
    };
    // A burst: the first starts at once, the rest wait.
    for (const QString name : {"a", "b", "c", "d"})
        queue.recognize(name + ".png", answerTo(name));
    ASSERT_EQ(recogniser.runs.size(), 1);
    EXPECT_EQ(queue.waiting(), 3);
    // "b" copied again: it becomes the newest and is read once for both.
    queue.recognize("b.png", answerTo("b2"));
    EXPECT_EQ(queue.waiting(), 3);

    recogniser.runs[0].done(QString("A"));
    ASSERT_EQ(recogniser.runs.size(), 2);
    EXPECT_EQ(recogniser.runs[1].path, "b.png");
    recogniser.runs[1].done(QString("B"));
    ASSERT_EQ(recogniser.runs.size(), 3);
    EXPECT_EQ(recogniser.runs[2].path, "d.png");
    // A failure moves on all the same.
    recogniser.runs[2].done(std::nullopt);
    ASSERT_EQ(recogniser.runs.size(), 4);
    EXPECT_EQ(recogniser.runs[3].path, "c.png");
    recogniser.runs[3].done(QString("C"));

    EXPECT_EQ(answered, (QStringList{"a=A", "b=B", "b2=B", "d=none", "c=C"}));
    EXPECT_FALSE(queue.isReading());
    EXPECT_EQ(queue.waiting(), 0);

    // Idle again: the next request starts at once.
    queue.recognize("e.png", answerTo("e"));
    EXPECT_EQ(recogniser.runs.size(), 5);
}

TEST(ClipRecognitionQueue, AnAnswerAfterTheQueueIsGoneStillReachesItsCaller)
{
    Recogniser recogniser;
    std::optional<QString> got;
    {
        ClipRecognitionQueue queue(recogniser.function());
        queue.recognize("a.png", [&](const std::optional<QString>& text) { got = text; });
        queue.recognize("b.png", [](const std::optional<QString>&) {});
    }
    recogniser.runs[0].done(QString("late"));
    EXPECT_EQ(got, "late");
    EXPECT_EQ(recogniser.runs.size(), 1);
}

} // namespace
