#include "platform/linux/TesseractTextRecognizer.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{

// The process's threads, Qt's pool threads aside (the engine's loading may start those).
qsizetype threadCount()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    qsizetype count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && !name.readAll().startsWith("Thread (pooled)"))
            ++count;
    }
    return count;
}

} // namespace

// The engine's OpenMP threads spin while they wait, against whatever else the machine runs:
// a reading inside the program keeps to the thread that asked for it.
TEST(OpenMpLimit, TextRecognitionStartsNoThreadsOfItsOwn)
{
    QImage image(480, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Hello world 2026"));
    }
    TesseractTextRecognizer recognizer;
    const qsizetype before = threadCount();
    const std::optional<QString> text = recognizer.recognize(image, RecognitionLevel::fast);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains(QStringLiteral("Hello"))) << text->toStdString();
    EXPECT_EQ(threadCount(), before);
}
