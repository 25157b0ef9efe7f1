// The image analysis module: OpenCV and libphonenumber stay out of the process until a
// picture or a text is analysed, and are then reached through the module.
#include "platform/FaceDetector.h"
#include "platform/PhoneNumbers.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace
{

bool mapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

TEST(VisionModule, OpensOnFirstUseAndAnswersThroughTheModule)
{
    const std::unique_ptr<FaceDetector> detector = FaceDetector::create();
    EXPECT_FALSE(mapped("libopencv_core"));
    EXPECT_FALSE(mapped("libphonenumber"));
    EXPECT_FALSE(mapped("libvelmoratix-vision"));

    const QString text = QStringLiteral("Gọi +84 28 3822 4567 trước 5 giờ");
    const auto found = findPhoneNumbers(text, QStringLiteral("VN"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(text.mid(found[0].first, found[0].second), QStringLiteral("+84 28 3822 4567"));
    EXPECT_TRUE(mapped("libvelmoratix-vision"));
    EXPECT_TRUE(mapped("libphonenumber"));

    QImage blank(64, 64, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto faces = detector->detect(blank);
    ASSERT_TRUE(faces.has_value());
    EXPECT_TRUE(faces->isEmpty());
    EXPECT_TRUE(mapped("libopencv_objdetect"));
}

} // namespace
