#include "meeting/ui/SpeakerNamePrompt.h"

#include "core/TextLookup.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SpeakerNamePrompt::SpeakerNamePrompt(const QString& title, const QString& initial, QWidget* parent)
    : QDialog(parent)
    , field_(new QLineEdit(initial, this))
    , save_(new QPushButton(L("Lưu"), this))
    , cancel_(new QPushButton(L("Huỷ"), this))
{
    setWindowTitle(title);
    setModal(true);
    // Above the meeting panel, which itself stays on top.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Theme::applyDarkLook(this);

    auto* message = new QLabel(this);
    message->setTextFormat(Qt::PlainText);
    TextLayout::setWrappedText(message, title);
    message->setFont(Theme::font(13, QFont::DemiBold));

    field_->setFixedSize(240, 24);
    field_->setPlaceholderText(L("Ví dụ: Anh Nam, Chị Lan, Khách hàng…"));

    save_->setDefault(true);
    save_->setAutoDefault(true);
    cancel_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Save, the default, comes first.
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(field_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    field_->setFocus();
    field_->selectAll();
}

std::optional<QString> SpeakerNamePrompt::name() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const QString trimmed = field_->text().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> promptSpeakerName(
    const QString& title, const QString& initial, QWidget* parent)
{
    SpeakerNamePrompt prompt(title, initial, parent);
    prompt.show();
    // The program has no window of its own in front: bring the prompt there so that
    // typing goes straight into the field.
    prompt.raise();
    prompt.activateWindow();
    prompt.exec();
    return prompt.name();
}
