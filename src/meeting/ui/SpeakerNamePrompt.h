#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

// The small modal dialog that asks for a speaker's name: a title, one field and two
// buttons, Save (the default, so Return saves) and Cancel.
class SpeakerNamePrompt : public QDialog
{
    Q_OBJECT

public:
    // `title` is shown exactly as given; `initial` fills the field.
    SpeakerNamePrompt(const QString& title, const QString& initial, QWidget* parent = nullptr);

    // The name once Save was pressed: the field trimmed at both ends, nothing when that
    // leaves it empty or when the dialog was cancelled.
    std::optional<QString> name() const;

    QLineEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLineEdit* field_;
    QPushButton* save_;
    QPushButton* cancel_;
};

// Shows the prompt in front of every other window, waits for it and returns its name.
// Callers do nothing when the result is empty.
std::optional<QString> promptSpeakerName(
    const QString& title, const QString& initial, QWidget* parent = nullptr);
