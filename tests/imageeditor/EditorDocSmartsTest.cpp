// The smart actions of the editor document: the translation overlay, covering faces and
// personal data, removing the background. Fake analyses and translator answer on the
// next turn of the event loop; a few runs go through the real engines.
#include "ReportedText.h"
#include "clipboard/OCR.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "imagedoc/EditorDoc.h"
#include "imagedoc/ImageAnalysis.h"
#include "imageeditor/EditorSmarts.h"
#include "platform/FaceDetector.h"
#include "platform/ForegroundSegmenter.h"
#include "platform/TextRecognizer.h"
#include "support/TestSupport.h"
#include "support/fake/FakeMainQueue.h"
#include "translate/Translator.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using Line = ImageSmarts::Line;

namespace
{

const QColor kPaper(250, 240, 200);
const QColor kInk(20, 30, 120);

// Two "lines" of text: ink bars on paper inside their boxes.
QImage page()
{
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(kPaper);
    QPainter painter(&image);
    painter.fillRect(QRect(22, 14, 150, 14), kInk);
    painter.fillRect(QRect(22, 64, 100, 14), kInk);
    return image;
}

const QList<Line> kLines = {
    {QStringLiteral("hello world"), QRectF(20, 10, 160, 22)},
    {QStringLiteral("good day"), QRectF(20, 60, 110, 22)},
};

// Answers later on the GUI thread, like the real sources; `receiver` gone, no answer.
template <typename T> void later(QObject* receiver, std::function<void(T)> done, T value)
{
    QTimer::singleShot(0, receiver, [done, value] { done(value); });
}

std::optional<EditorDoc::Smarts::Translation> answer(
    const QString& translated, const QString& source = "fr")
{
    EditorDoc::Smarts::Translation r;
    r.translated = translated;
    r.sourceLang = source;
    return r;
}

struct Request {
    QString text, from, to;
};

struct SmartDoc {
    FakeMainQueue queue;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    EditorDoc doc{page(), 1, queue, pasteboard, services()};
    ReportedText said{doc};
    QList<Line> lines = kLines;
    QList<QRectF> faces, data;
    QImage cutOut;
    std::optional<EditorDoc::Smarts::Translation> joinedAnswer;
    std::function<std::optional<EditorDoc::Smarts::Translation>(const Request&)> lineAnswer;
    QList<Request> requests;

    // Analyses and translations that answer from this fixture's fields.
    EditorDoc::Services services()
    {
        EditorDoc::Services services;
        EditorDoc::Smarts& s = services.smarts;
        s.lines = [this](const QImage&, QObject* r, auto done) { later(r, done, lines); };
        s.faceRects = [this](const QImage&, QObject* r, auto done) { later(r, done, faces); };
        s.sensitiveRects = [this](const QImage&, QObject* r, auto done) { later(r, done, data); };
        s.removeBackground
            = [this](const QImage&, QObject* r, auto done) { later(r, done, cutOut); };
        s.translateWithAlternate = [this](const QString& text, const QString& to,
                                       const QString& alternate, QObject* r, auto done) {
            requests.append({text, QStringLiteral("auto"), to + "|" + alternate});
            later(r, std::function<void(std::optional<EditorDoc::Smarts::Translation>)>(done),
                joinedAnswer);
        };
        s.translate = [this](const QString& text, const QString& from, const QString& to,
                          QObject* r, auto done) {
            requests.append({text, from, to});
            later(r, std::function<void(std::optional<EditorDoc::Smarts::Translation>)>(done),
                lineAnswer({text, from, to}));
        };
        s.targetLang = [] { return QStringLiteral("vi"); };
        s.secondaryLang = [] { return QStringLiteral("en"); };
        return services;
    }

    // Runs an action until the document is no longer busy.
    void run(void (EditorDoc::*action)())
    {
        (doc.*action)();
        ASSERT_TRUE(waitUntil([&] { return !doc.busy().has_value(); }));
    }

    std::vector<Annot> ofTool(AnnotTool tool) const
    {
        std::vector<Annot> found;
        for (const Annot& a : doc.annots())
            if (a.tool == tool)
                found.push_back(a);
        return found;
    }
};

struct Smart : testing::Test, SmartDoc {
};

bool near(const RGBA& c, const QColor& q)
{
    return std::abs(c.r - q.redF()) < 0.02 && std::abs(c.g - q.greenF()) < 0.02
        && std::abs(c.b - q.blueF()) < 0.02 && c.a == 1;
}

} // namespace

TEST_F(Smart, OneJoinedRequestOverlaysEachLineInThePicturesColours)
{
    joinedAnswer = answer(QStringLiteral("  xin chào thế giới\t\nchúc ngày tốt"));
    doc.setWidth(5);
    run(&EditorDoc::translateImage);

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].text, QStringLiteral("hello world\ngood day"));
    EXPECT_EQ(requests[0].to, QStringLiteral("vi|en"));
    const auto overlays = ofTool(AnnotTool::translation);
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0].text, QStringLiteral("xin chào thế giới"));
    EXPECT_EQ(overlays[0].points, (std::vector<QPointF>{{20, 10}, {180, 32}}));
    EXPECT_TRUE(near(*overlays[0].fill, kPaper));
    EXPECT_TRUE(near(overlays[0].color, kInk));
    EXPECT_EQ(overlays[0].width, 5);
    EXPECT_EQ(doc.undoStack().size(), 1u);
    EXPECT_EQ(said(), QStringLiteral("Translated 2 lines · click again to see the original"));

    // Pressed again: back to the picture, then translated anew.
    doc.translateImage();
    EXPECT_FALSE(doc.hasTranslation());
    EXPECT_EQ(said(), QStringLiteral("Back to the original"));
    EXPECT_EQ(doc.undoStack().size(), 2u);
    run(&EditorDoc::translateImage);
    EXPECT_EQ(ofTool(AnnotTool::translation).size(), 2u);
    doc.undo();
    EXPECT_FALSE(doc.hasTranslation());
}

TEST_F(Smart, AnswerOfAnotherLineCountGoesLineByLine)
{
    lines.append({QStringLiteral("third"), QRectF(200, 60, 60, 22)});
    joinedAnswer = answer(QStringLiteral("only one piece"));
    lineAnswer = [](const Request& r) -> std::optional<EditorDoc::Smarts::Translation> {
        if (r.text == u"good day")
            return std::nullopt; // this line's request fails
        if (r.text == u"third" && r.from == u"auto")
            return answer(QStringLiteral("thứ ba"), QStringLiteral("vi-VN"));
        if (r.text == u"third")
            return answer(QStringLiteral("third, in English"));
        return answer(QStringLiteral("xin chào"));
    };
    run(&EditorDoc::translateImage);

    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[1].text, QStringLiteral("hello world"));
    EXPECT_EQ(requests[1].from, QStringLiteral("auto"));
    EXPECT_EQ(requests[2].text, QStringLiteral("good day"));
    // Already in the target language: once more, from the detected language.
    EXPECT_EQ(requests[4].from, QStringLiteral("vi-vn"));
    EXPECT_EQ(requests[4].to, QStringLiteral("en"));
    const auto overlays = ofTool(AnnotTool::translation);
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0].text, QStringLiteral("xin chào"));
    EXPECT_EQ(overlays[1].text, QStringLiteral("third, in English"));
    EXPECT_EQ(said(), QStringLiteral("Translated 2 lines · click again to see the original"));
}

TEST_F(Smart, TranslationOutcomesThatAddNothing)
{
    struct Case {
        const char* name;
        QList<Line> lines;
        std::optional<EditorDoc::Smarts::Translation> joined;
        const char* toast;
        size_t steps;
    };
    const std::vector<Case> cases = {
        {"no text", {}, std::nullopt, "No text found in image", 0},
        {"service unreachable", kLines, std::nullopt,
            "Couldn't translate. Check your internet connection and try again.", 0},
        {"already in the target language", kLines, answer("hello world\n \t"),
            "The text is already in your target language", 1},
    };
    for (const Case& c : cases) {
        SmartDoc f;
        f.lines = c.lines;
        f.joinedAnswer = c.joined;
        f.run(&EditorDoc::translateImage);
        EXPECT_TRUE(f.doc.annots().empty()) << c.name;
        EXPECT_EQ(f.said(), QString::fromUtf8(c.toast)) << c.name;
        EXPECT_EQ(f.doc.undoStack().size(), c.steps) << c.name;
    }
}

TEST_F(Smart, FacesAreCoveredClippedInTheRememberedBlurStyle)
{
    faces = {QRectF(-20, -10, 60, 50), QRectF(100, 40, 30, 30), QRectF(400, 400, 10, 10)};
    doc.setTool(AnnotTool::blur);
    doc.setStyle(2);
    doc.setColor({0, 1, 0, 1});
    run(&EditorDoc::redactFaces);

    const auto covers = ofTool(AnnotTool::blur);
    ASSERT_EQ(covers.size(), 2u);
    EXPECT_EQ(covers[0].points, (std::vector<QPointF>{{0, 0}, {40, 40}}));
    EXPECT_EQ(covers[0].style, 2);
    EXPECT_EQ(covers[0].color, (RGBA{0, 1, 0, 1}));
    // The toast counts every face found, also the one outside the picture.
    EXPECT_EQ(said(), QStringLiteral("Hid 3 faces"));
    EXPECT_EQ(doc.undoStack().size(), 1u);

    // A second run covers again, on top.
    run(&EditorDoc::redactFaces);
    EXPECT_EQ(ofTool(AnnotTool::blur).size(), 4u);
    EXPECT_EQ(doc.undoStack().size(), 2u);
    doc.undo();
    EXPECT_EQ(ofTool(AnnotTool::blur).size(), 2u);
}

TEST_F(Smart, FindersThatFindNothingLeaveNoStep)
{
    run(&EditorDoc::redactFaces);
    EXPECT_EQ(said(), QStringLiteral("No faces found"));
    run(&EditorDoc::redactSensitiveInfo);
    EXPECT_EQ(said(), QStringLiteral("No emails, phone numbers or codes found"));
    EXPECT_TRUE(doc.undoStack().empty());

    data = {QRectF(10, 10, 50, 10)};
    run(&EditorDoc::redactSensitiveInfo);
    EXPECT_EQ(said(), QStringLiteral("Hid 1 piece of personal info"));
    EXPECT_EQ(ofTool(AnnotTool::blur).front().style, 0);
}

TEST_F(Smart, BackgroundRemovalReplacesThePictureInOneStep)
{
    Annot mark;
    mark.tool = AnnotTool::rect;
    mark.points = {{5, 5}, {40, 40}};
    doc.setAnnots({mark});

    run(&EditorDoc::removeBackground);
    EXPECT_EQ(said(), QStringLiteral("Couldn't find a subject to keep"));
    EXPECT_TRUE(doc.undoStack().empty());

    cutOut = QImage(300, 120, QImage::Format_ARGB32_Premultiplied);
    cutOut.fill(Qt::transparent);
    run(&EditorDoc::removeBackground);
    EXPECT_EQ(doc.base().cacheKey(), cutOut.cacheKey());
    EXPECT_EQ(doc.annots().size(), 1u);
    EXPECT_EQ(said(), QStringLiteral("Background removed · save as PNG to keep transparency"));
    doc.undo();
    EXPECT_EQ(doc.base().pixelColor(5, 5), kPaper);
}

TEST_F(Smart, AnswersForAClosedDocumentAreDropped)
{
    // A source that answers whoever asked, without looking at the receiver: the document's
    // own guard is all that stands between the answer and a freed document.
    int translations = 0;
    EditorDoc::Services services = doc.services();
    services.smarts.lines = [](const QImage&, QObject*, auto done) {
        QTimer::singleShot(0, qApp, [done] { done(kLines); });
    };
    services.smarts.faceRects = [](const QImage&, QObject*, auto done) {
        QTimer::singleShot(0, qApp, [done] { done(QList<QRectF>{QRectF(1, 1, 9, 9)}); });
    };
    services.smarts.translateWithAlternate = [&](auto&&...) { ++translations; };
    auto* closing = new EditorDoc(page(), 1, queue, pasteboard, services);
    closing->translateImage();
    closing->redactFaces();
    delete closing;
    bool drained = false;
    QTimer::singleShot(50, qApp, [&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    EXPECT_EQ(translations, 0);
}

// The same actions through the analyses with the real engines.
class SmartOnRealEngines : public testing::Test
{
protected:
    SmartOnRealEngines()
        : settings(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat)
        , ocr(settings, QString(), QStringLiteral("test system"))
        , appSettings(std::make_unique<QSettings>(
                          dir.filePath(QStringLiteral("app.conf")), QSettings::IniFormat),
              {})
        , analysis(ocr,
              {TextRecognizer::create(), FaceDetector::create(), ForegroundSegmenter::create()})
    {
    }

    EditorDoc& open(const QImage& image)
    {
        EditorDoc::Services services;
        services.smarts = systemSmarts(analysis, translator, appSettings);
        doc = std::make_unique<EditorDoc>(image, 1, queue, pasteboard, services);
        said = std::make_unique<ReportedText>(*doc);
        return *doc;
    }

    void runUntilIdle(void (EditorDoc::*action)())
    {
        ((*doc).*action)();
        ASSERT_TRUE(waitUntil([&] { return !doc->busy().has_value(); }, 120'000));
    }

    QTemporaryDir dir;
    QSettings settings;
    OCR ocr;
    AppSettings appSettings;
    ImageAnalysis analysis;
    // Never asked: these runs do not translate.
    Translator translator{QUrl(QStringLiteral("http://127.0.0.1:9")), AppLanguage::en};
    FakeMainQueue queue;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    std::unique_ptr<EditorDoc> doc;
    std::unique_ptr<ReportedText> said;
};

TEST_F(SmartOnRealEngines, PersonalDataInTextIsCovered)
{
    QImage image(700, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(20, 70), QStringLiteral("Write to jane.doe@example.com"));
    }
    EditorDoc& d = open(image);
    runUntilIdle(&EditorDoc::redactSensitiveInfo);
    ASSERT_EQ(d.annots().size(), 1u) << (*said)().value_or("").toStdString();
    // The address, not the words before it.
    EXPECT_GT(d.annots().front().rect().left(),
        20 + QFontMetrics(font).horizontalAdvance(QStringLiteral("Write to")));
    EXPECT_EQ((*said)(), QStringLiteral("Hid 1 piece of personal info"));
}

TEST_F(SmartOnRealEngines, FacesInAPhoto)
{
    if (!QFile::exists(QStringLiteral(VX_FACE_PHOTO)))
        GTEST_SKIP() << "no face photo at " VX_FACE_PHOTO;
    EditorDoc& d = open(QImage(QStringLiteral(VX_FACE_PHOTO)));
    runUntilIdle(&EditorDoc::redactFaces);
    ASSERT_EQ(d.annots().size(), 1u);
    EXPECT_TRUE(d.annots().front().rect().contains(QRectF(230, 100, 30, 28)));
}

TEST_F(SmartOnRealEngines, BackgroundOfADrawnShape)
{
    QImage image(360, 240, QImage::Format_RGB32);
    image.fill(QColor(210, 215, 220));
    QPainter(&image).fillRect(QRect(130, 80, 100, 80), QColor(200, 40, 40));
    EditorDoc& d = open(image);
    runUntilIdle(&EditorDoc::removeBackground);
    EXPECT_EQ(d.base().size(), QSize(360, 240));
    EXPECT_EQ(d.base().pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(d.base().pixelColor(180, 120).alpha(), 255);
    EXPECT_EQ(d.undoStack().size(), 1u);
}
