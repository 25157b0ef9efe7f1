#include "imageeditor/TipsStrip.h"

#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/EditorSession.h"
#include "ui/FlowLayout.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

TipsStrip::TipsStrip(EditorSession& session, QWidget* parent)
    : QWidget(parent)
{
    // The chips wrap onto more lines where the editor is too narrow for them all; the
    // other parts stay beside the first line.
    constexpr int kLineHeight = 34;
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    std::vector<QWidget*> firstLine;
    const auto onFirstLine = [row, &firstLine](QWidget* widget) {
        firstLine.push_back(widget);
        row->addWidget(widget, 0, Qt::AlignTop);
    };

    auto* sparkles = new QLabel(this);
    sparkles->setFont(Symbols::font(12));
    if (const auto glyph = Symbols::glyph(QStringLiteral("sparkles"))) {
        const char32_t code = glyph->codePoint;
        sparkles->setText(QString::fromUcs4(&code, 1));
    }
    sparkles->setStyleSheet(QStringLiteral("color: rgb(255, 214, 10);"));
    onFirstLine(sparkles);
    auto* lead = new QLabel(L("Thử ngay:"), this);
    lead->setFont(Theme::font(11.5, QFont::Bold));
    onFirstLine(lead);

    EditorDoc* d = &session.doc();
    EditorSession* s = &session;
    const auto toTool = [d](AnnotTool tool) { return [d, tool] { d->chooseTool(tool); }; };
    const struct {
        const char* title;
        const char* symbol;
        std::function<void()> action;
    } tips[] = {
        {"Đặt ảnh lên nền đẹp", "rectangle.inset.filled", [s] { s->openBackdropPanel(); }},
        {"Dịch chữ trên ảnh", "character.bubble", [d] { d->translateImage(); }},
        {"Che email, SĐT", "eye.slash", [d] { d->redactSensitiveInfo(); }},
        {"Tẩy thứ thừa", "eraser", toTool(AnnotTool::erase)},
        {"Đánh số từng bước", "1.circle", toTool(AnnotTool::counter)},
        {"Làm nổi một vùng", "flashlight.on.fill", toTool(AnnotTool::spotlight)},
    };
    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(8, chips);
    for (const auto& tip : tips) {
        auto* chip = new TextButton(
            L(tip.title), QString::fromLatin1(tip.symbol), TextButton::pill(), chips);
        connect(chip, &QAbstractButton::clicked, this, tip.action);
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
    QSizePolicy flowPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    flowPolicy.setHeightForWidth(true);
    chips->setSizePolicy(flowPolicy);
    row->addWidget(chips, 1);
    row->addSpacing(4);

    auto* hide = new QPushButton(L("Ẩn gợi ý"), this);
    hide->setFlat(true);
    hide->setCursor(Qt::PointingHandCursor);
    hide->setFont(Theme::font(11));
    hide->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                            .arg(Theme::cssColor(Theme::secondary())));
    connect(hide, &QAbstractButton::clicked, this, &TipsStrip::hideRequested);
    onFirstLine(hide);
    hide_ = hide;
    const int chipHeight = chips_.front()->sizeHint().height();
    const int gap = (kLineHeight - chipHeight) / 2;
    row->setContentsMargins(14, gap, 14, kLineHeight - chipHeight - gap);
    for (QWidget* widget : firstLine)
        widget->setFixedHeight(chipHeight);

    // Nothing here starts while a long operation runs.
    const auto follow = [this, d] { setEnabled(!d->busy()); };
    connect(d, &EditorDoc::changed, this, follow);
    follow();
}

void TipsStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient fill(0, 0, width(), 0);
    QColor purple(175, 82, 222), blue(10, 132, 255);
    purple.setAlphaF(0.22f);
    blue.setAlphaF(0.14f);
    fill.setColorAt(0, purple);
    fill.setColorAt(1, blue);
    painter.fillRect(rect(), fill);
}
