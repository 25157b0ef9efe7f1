#pragma once

#include <QWidget>

class MeetingPrefs;
class Switch;
class QAbstractButton;
class QLabel;
class QLineEdit;

// The options of the next recording: live translation of the transcript and, behind an
// Advanced row, the echo filter for loudspeakers and the vocabulary of names and terms.
// Each control writes its setting at once.
class SetupOptionsCard : public QWidget
{
    Q_OBJECT

public:
    // `targetLanguageName` is the name of the language translations are made into.
    SetupOptionsCard(
        MeetingPrefs& prefs, const QString& targetLanguageName, QWidget* parent = nullptr);

    bool showMore() const { return showMore_; }
    // Opens or closes the Advanced block.
    void setShowMore(bool show);

    QLabel* translateTitle() const { return translateTitle_; }
    // Names the language of the live translations in the switch's title.
    void setTargetLanguageName(const QString& name);
    Switch* translateSwitch() const { return translateSwitch_; }
    Switch* echoSwitch() const { return echoSwitch_; }
    QAbstractButton* advancedToggle() const { return advancedToggle_; }
    QWidget* advancedOptions() const { return advanced_; }
    QLineEdit* vocabularyField() const { return vocabulary_; }
    // The chevron's turn in degrees: 90 (pointing down) while open.
    qreal chevronAngle() const;

private:
    QWidget* optionRow(const QString& title, const QString& subtitle, Switch*& toggle,
        QLabel** titleLabel = nullptr);
    void refresh();

    MeetingPrefs& prefs_;
    bool showMore_ = false;
    QLabel* translateTitle_ = nullptr;
    Switch* translateSwitch_ = nullptr;
    Switch* echoSwitch_ = nullptr;
    QAbstractButton* advancedToggle_ = nullptr;
    QWidget* advanced_ = nullptr;
    QLineEdit* vocabulary_ = nullptr;
};
