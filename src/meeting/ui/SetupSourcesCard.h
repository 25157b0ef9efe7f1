#pragma once

#include "meeting/ui/MeetingSetupState.h"
#include "ui/PopupMenu.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class MeetingPrefs;
class Switch;
class QLabel;

// The two sources of a meeting: the user's microphone and the other people's sound, each
// with its switch, the language its person speaks and, for the other side, the meeting
// application to listen to; under a source that is on, a note when it cannot be recorded
// or its language cannot be transcribed. Every choice goes straight into the settings.
class SetupSourcesCard : public QWidget
{
    Q_OBJECT

public:
    enum class Person { me, them };

    using AppIcon = std::function<QPixmap(const QString& appId)>;

    // `openSoundSettings` starts the desktop's sound settings, false when it has none;
    // `appIcon` finds an installed application's icon.
    SetupSourcesCard(MeetingPrefs& prefs, const MeetingSetupState& state,
        std::function<bool()> openSoundSettings, AppIcon appIcon, QWidget* parent = nullptr);

    // Shows the settings and the state as they are now.
    void refresh();

    QList<PopupItem> languageItems(Person person) const;
    QString languageLabel(Person person) const;
    QList<PopupItem> sourceAppItems() const;
    // The chosen application while it is one of the known ones, running or not.
    std::optional<MeetingApp> selectedSourceApp() const;
    QString sourceAppLabel() const;

    // The note under a person's row and its colour; nothing when there is none.
    struct Note {
        QString text;
        QColor color;
        // The note is about a source that cannot be recorded, and carries the button.
        bool withButton = false;

        bool operator==(const Note&) const = default;
    };
    std::optional<Note> note(Person person) const;
    // The engine note alone, for a kind or none.
    static std::optional<Note> engineNote(std::optional<SpeechEngineKind> kind);

    // The parts tests look at.
    Switch* sourceSwitch(Person person) const;
    QWidget* noteLine(Person person) const;
    QLabel* noteLabel(Person person) const;
    QAbstractButton* noteButton(Person person) const;
    QWidget* languagePicker(Person person) const;
    QWidget* sourceAppPicker() const { return appPicker_; }
    // The icon beside the chosen application's name; null without one.
    QPixmap sourceAppIcon() const;

private:
    struct Row {
        QWidget* symbol = nullptr;
        QLabel* title = nullptr;
        PopupMenu* language = nullptr;
        QLabel* languageTitle = nullptr;
        Switch* toggle = nullptr;
        QWidget* noteLine = nullptr;
        QLabel* noteText = nullptr;
        QAbstractButton* noteButton = nullptr;
    };
    QWidget* buildRow(Person person);
    void openSettings();
    const Row& row(Person person) const { return person == Person::me ? me_ : them_; }

    MeetingPrefs& prefs_;
    const MeetingSetupState& state_;
    std::function<bool()> openSoundSettings_;
    AppIcon appIcon_;
    Row me_;
    Row them_;
    PopupMenu* appPicker_ = nullptr;
    QLabel* appIconLabel_ = nullptr;
    QLabel* appTitle_ = nullptr;
    // Shown when the desktop has no sound settings to open.
    bool settingsMissing_ = false;
};
