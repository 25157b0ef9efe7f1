#include "meeting/ui/SetupOptionsCard.h"

#include "core/TextLookup.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/ui/SetupWidgets.h"
#include "ui/PaintedButton.h"
#include "ui/RoundedBox.h"
#include "ui/Spring.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace
{
// The Advanced row: its title on the left, a chevron on the right that turns down while
// the block is open; the whole row takes the click.
class AdvancedToggle : public PaintedButton
{
public:
    explicit AdvancedToggle(QWidget* parent)
        : PaintedButton(parent)
    {
        setFixedHeight(40);
        setText(L("Nâng cao"));
    }
    qreal angle = 0;

protected:
    void paintButton(QPainter& painter) override
    {
        painter.setFont(Theme::font(13));
        painter.setPen(Theme::text());
        painter.drawText(
            QRectF(rect()).adjusted(14, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        const QRectF box(width() - 14 - 12, (height() - 12) / 2.0, 12, 12);
        painter.save();
        painter.translate(box.center());
        painter.rotate(angle);
        painter.translate(-box.center());
        Symbols::draw(painter, box, QStringLiteral("chevron.right"), 10, Theme::textFaint());
        painter.restore();
    }
};

} // namespace

using SetupWidgets::plainLabel;

namespace
{
QLabel* wrappedLabel(const QString& text, const QFont& font, const QColor& color)
{
    QLabel* label = plainLabel(QString(), font, color, nullptr);
    TextLayout::setWrappedText(label, text);
    return label;
}
} // namespace

SetupOptionsCard::SetupOptionsCard(
    MeetingPrefs& prefs, const QString& targetLanguageName, QWidget* parent)
    : QWidget(parent)
    , prefs_(prefs)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* translate = optionRow(L("Dịch song song sang %@", targetLanguageName), QString(),
        translateSwitch_, &translateTitle_);
    translate->layout()->setContentsMargins(14, 0, 14, 0);
    column->addWidget(translate);
    connect(translateSwitch_, &QAbstractButton::toggled, &prefs_, &MeetingPrefs::setTranslateLive);
    column->addWidget(SetupWidgets::divider(14, this));

    auto* toggle = new AdvancedToggle(this);
    advancedToggle_ = toggle;
    connect(toggle, &QAbstractButton::clicked, this, [this] { setShowMore(!showMore_); });
    column->addWidget(toggle);

    advanced_ = new QWidget(this);
    auto* more = new QVBoxLayout(advanced_);
    more->setContentsMargins(14, 0, 14, 14);
    more->setSpacing(12);
    more->addWidget(optionRow(L("Đang dùng loa ngoài (không tai nghe)"),
        L("Lọc tiếng người khác lọt vào micro."), echoSwitch_));
    connect(echoSwitch_, &QAbstractButton::toggled, &prefs_, &MeetingPrefs::setEchoCancel);

    auto* vocabulary = new QVBoxLayout;
    vocabulary->setSpacing(6);
    vocabulary->addWidget(wrappedLabel(L("Tên riêng, thuật ngữ"), Theme::font(13), Theme::text()));
    // The vocabulary field's dark rounded box.
    auto* box = new RoundedBox(Theme::black(0.35), 7, advanced_);
    box->setFixedHeight(30);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(10, 0, 10, 0);
    vocabulary_ = new QLineEdit(box);
    vocabulary_->setFrame(false);
    vocabulary_->setFont(Theme::font(13));
    vocabulary_->setPlaceholderText(L("Velmoratix, Kubernetes, chị Hằng, OKR…"));
    vocabulary_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                   .arg(Theme::cssColor(Theme::text())));
    boxLayout->addWidget(vocabulary_);
    // Every keystroke is stored; finishing the edit adds nothing.
    connect(vocabulary_, &QLineEdit::textEdited, &prefs_, &MeetingPrefs::setVocabulary);
    vocabulary->addWidget(box);
    vocabulary->addWidget(wrappedLabel(
        L("Giúp nghe đúng các từ hay bị sai."), Theme::font(11.5), Theme::textFaint()));
    more->addLayout(vocabulary);
    advanced_->setGraphicsEffect(new QGraphicsOpacityEffect(advanced_));
    advanced_->hide();
    column->addWidget(advanced_);

    connect(&prefs_, &MeetingPrefs::translateLiveChanged, this, &SetupOptionsCard::refresh);
    connect(&prefs_, &MeetingPrefs::echoCancelChanged, this, &SetupOptionsCard::refresh);
    connect(&prefs_, &MeetingPrefs::vocabularyChanged, this, &SetupOptionsCard::refresh);
    refresh();
}

QWidget* SetupOptionsCard::optionRow(
    const QString& title, const QString& subtitle, Switch*& toggle, QLabel** titleLabel)
{
    auto* row = new QWidget(this);
    row->setMinimumHeight(40);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Titles wrap between words rather than widen the card past the window.
    QLabel* label = wrappedLabel(title, Theme::font(13), Theme::text());
    texts->addWidget(label);
    if (titleLabel)
        *titleLabel = label;
    if (!subtitle.isEmpty())
        texts->addWidget(wrappedLabel(subtitle, Theme::font(11.5), Theme::textFaint()));
    layout->addLayout(texts, 1);
    toggle = new Switch(QString(), row);
    layout->addWidget(toggle);
    return row;
}

void SetupOptionsCard::refresh()
{
    const QSignalBlocker a(translateSwitch_);
    const QSignalBlocker b(echoSwitch_);
    translateSwitch_->setChecked(prefs_.translateLive());
    echoSwitch_->setChecked(prefs_.echoCancel());
    // Our own keystrokes come back here; rewriting the field would move the cursor.
    if (vocabulary_->text() != prefs_.vocabulary())
        vocabulary_->setText(prefs_.vocabulary());
}

qreal SetupOptionsCard::chevronAngle() const
{
    return static_cast<AdvancedToggle*>(advancedToggle_)->angle;
}

void SetupOptionsCard::setShowMore(bool show)
{
    if (showMore_ == show)
        return;
    showMore_ = show;
    // The chevron turns and the block fades on one spring, from wherever a turn still
    // running has got to.
    static constexpr Spring kSpring(0.2, 0.85);
    QEasingCurve springCurve(QEasingCurve::Custom);
    springCurve.setCustomType([](qreal progress) { return kSpring.eased(progress); });
    const int springMs = int(kSpring.settleSeconds() * 1000);
    auto* toggle = static_cast<AdvancedToggle*>(advancedToggle_);
    const QString turnName = QStringLiteral("chevronTurn");
    delete findChild<QVariantAnimation*>(turnName, Qt::FindDirectChildrenOnly);
    auto* turn = new QVariantAnimation(this);
    turn->setObjectName(turnName);
    turn->setDuration(springMs);
    turn->setEasingCurve(springCurve);
    turn->setStartValue(toggle->angle);
    turn->setEndValue(qreal(show ? 90 : 0));
    connect(turn, &QVariantAnimation::valueChanged, toggle, [toggle](const QVariant& value) {
        toggle->angle = value.toReal();
        toggle->update();
    });
    connect(turn, &QAbstractAnimation::finished, toggle, [toggle, show] {
        toggle->angle = show ? 90 : 0;
        toggle->update();
    });
    turn->start(QAbstractAnimation::DeleteWhenStopped);
    auto* effect = static_cast<QGraphicsOpacityEffect*>(advanced_->graphicsEffect());
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(springMs);
    fade->setEasingCurve(springCurve);
    fade->setStartValue(show ? 0.0 : 1.0);
    fade->setEndValue(show ? 1.0 : 0.0);
    if (show) {
        advanced_->show();
    } else {
        connect(fade, &QPropertyAnimation::finished, advanced_, [this] {
            if (!showMore_)
                advanced_->hide();
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SetupOptionsCard::setTargetLanguageName(const QString& name)
{
    TextLayout::setWrappedText(translateTitle_, L("Dịch song song sang %@", name));
}
