// The one-click actions on the picture: translating its text in place, covering faces and
// personal data, removing the background. The analyses run off the GUI thread; their
// answers come back to it and reach only a document that is still open.
#include "core/CountText.h"
#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"

#include <QPointer>

void EditorDoc::translateImage()
{
    if (hasTranslation()) {
        pushUndo();
        std::erase_if(annots_, [](const Annot& a) { return a.tool == AnnotTool::translation; });
        emit changed();
        emit reported(L("Đã về ảnh gốc"));
        return;
    }
    if (!services_.smarts.lines)
        return;
    setBusy(L("Đang nhận dạng chữ…"));
    QPointer<EditorDoc> self(this);
    services_.smarts.lines(base_, this, [self](QList<ImageSmarts::Line> lines) {
        if (self)
            self->translateLines(lines);
    });
}

void EditorDoc::translateLines(const QList<ImageSmarts::Line>& lines)
{
    if (lines.isEmpty()) {
        emit reported(L("Không tìm thấy chữ trong ảnh"));
        setBusy(std::nullopt);
        return;
    }
    setBusy(countedText("Đang dịch %@ dòng…", lines.size(), lines.size()));
    QStringList texts;
    for (const ImageSmarts::Line& line : lines)
        texts.append(line.text);
    QPointer<EditorDoc> self(this);
    services_.smarts.translateWithAlternate(texts.join(u'\n'), services_.smarts.targetLang(),
        services_.smarts.secondaryLang(), this,
        [self, lines](std::optional<Smarts::Translation> answer) {
            if (!self)
                return;
            if (!answer) {
                emit self->failed(L("Không dịch được. Kiểm tra kết nối mạng rồi thử lại."));
                self->setBusy(std::nullopt);
                return;
            }
            const QStringList pieces = answer->translated.split(u'\n');
            if (pieces.size() == lines.size())
                self->placeTranslations(lines, pieces);
            else
                self->translateEachLine(lines, {});
        });
}

// One request at a time, in order; a line whose request fails keeps its own text and so
// gets no overlay.
void EditorDoc::translateEachLine(const QList<ImageSmarts::Line>& lines, QStringList translations)
{
    if (translations.size() == lines.size()) {
        placeTranslations(lines, translations);
        return;
    }
    const QString text = lines[translations.size()].text;
    const QString target = services_.smarts.targetLang();
    QPointer<EditorDoc> self(this);
    auto next = [self, lines, translations](const QString& translation) mutable {
        if (!self)
            return;
        translations.append(translation);
        self->translateEachLine(lines, translations);
    };
    services_.smarts.translate(text, QStringLiteral("auto"), target, this,
        [self, text, target, next](std::optional<Smarts::Translation> answer) mutable {
            if (!self)
                return;
            if (!answer) {
                next(text);
                return;
            }
            const QString secondary = self->services_.smarts.secondaryLang();
            const QString detected = answer->sourceLang.toLower();
            if (secondary != target && detected.startsWith(target.toLower().left(2))) {
                self->services_.smarts.translate(text, detected, secondary, self,
                    [text, next](std::optional<Smarts::Translation> again) mutable {
                        next(again ? again->translated : text);
                    });
                return;
            }
            next(answer->translated);
        });
}

void EditorDoc::placeTranslations(
    const QList<ImageSmarts::Line>& lines, const QStringList& translations)
{
    const PixelBuffer* pixels = pixelBuffer();
    if (!pixels) {
        setBusy(std::nullopt);
        return;
    }
    pushUndo();
    int placed = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString translation = EditorDoc::trimmedOfBlanks(translations.value(i));
        if (translation.isEmpty() || translation == lines[i].text)
            continue;
        const QRectF& rect = lines[i].rect;
        const RGBA fill = pixels->borderColor(rect.adjusted(-2, -2, 2, 2));
        Annot overlay;
        overlay.tool = AnnotTool::translation;
        overlay.points = {rect.topLeft(), rect.bottomRight()};
        overlay.color = pixels->textColor(rect, fill);
        overlay.width = width_;
        overlay.text = translation;
        overlay.fill = fill;
        annots_.push_back(overlay);
        ++placed;
    }
    emit changed();
    emit reported(placed > 0
            ? countedText("Đã dịch %@ dòng · bấm lại để xem ảnh gốc", placed, placed)
            : L("Chữ trong ảnh đã ở sẵn ngôn ngữ đích"));
    setBusy(std::nullopt);
}

void EditorDoc::coverRects(
    const QList<QRectF>& rects, const QString& emptyMessage, const QString& doneKey)
{
    if (rects.isEmpty()) {
        emit reported(emptyMessage);
        return;
    }
    pushUndo();
    const QRectF picture(QPointF(0, 0), imageSize());
    const auto style = styles_.find(AnnotTool::blur);
    for (const QRectF& rect : rects) {
        const QRectF clipped = rect.intersected(picture);
        if (clipped.isEmpty())
            continue;
        Annot cover;
        cover.tool = AnnotTool::blur;
        cover.points = {clipped.topLeft(), clipped.bottomRight()};
        cover.color = color_;
        cover.width = width_;
        cover.style = style == styles_.end() ? 0 : style->second;
        annots_.push_back(cover);
    }
    emit changed();
    emit reported(countedText(doneKey, rects.size(), rects.size()));
}

void EditorDoc::runFinder(const QString& busyText,
    const std::function<void(const QImage&, QObject*, Smarts::Deliver<QList<QRectF>>)>& finder,
    const QString& emptyMessage, const QString& doneKey)
{
    if (!finder)
        return;
    setBusy(busyText);
    QPointer<EditorDoc> self(this);
    finder(base_, this, [self, emptyMessage, doneKey](QList<QRectF> rects) {
        if (!self)
            return;
        self->coverRects(rects, emptyMessage, doneKey);
        self->setBusy(std::nullopt);
    });
}

void EditorDoc::redactFaces()
{
    runFinder(L("Đang tìm khuôn mặt…"), services_.smarts.faceRects, L("Không thấy khuôn mặt nào"),
        QStringLiteral("Đã che %@ khuôn mặt"));
}

void EditorDoc::redactSensitiveInfo()
{
    runFinder(L("Đang tìm thông tin nhạy cảm…"), services_.smarts.sensitiveRects,
        L("Không thấy email, số điện thoại hay mã số nào"),
        QStringLiteral("Đã che %@ chỗ có thông tin cá nhân"));
}

void EditorDoc::removeBackground()
{
    if (!services_.smarts.removeBackground)
        return;
    setBusy(L("Đang tách nền…"));
    QPointer<EditorDoc> self(this);
    services_.smarts.removeBackground(base_, this, [self](QImage cutOut) {
        if (!self)
            return;
        if (cutOut.isNull()) {
            emit self->reported(L("Không tìm thấy chủ thể để giữ lại"));
        } else {
            EditorDoc* doc = self;
            const auto land = [doc, cutOut] {
                doc->pushUndo();
                doc->setBase(cutOut);
                emit doc->reported(L("Đã xoá nền · lưu PNG để giữ nền trong suốt"));
            };
            // One step of its own, after the erases asked for before it.
            if (!doc->afterErases(land))
                land();
        }
        self->setBusy(std::nullopt);
    });
}
