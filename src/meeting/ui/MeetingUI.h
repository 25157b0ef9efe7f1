#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

class MeetingControl;
class MeetingPanel;
class PanelWindowHints;
class QSettings;
class QWidget;

// The meeting window's state and the ways into it: the shell's hot key, tray item and
// debug commands call startMeeting(), toggleMeeting(), stopMeeting() and show(); every
// one returns at once. One lives in the program, made by the shell; find() looks it up.
class MeetingUI : public QObject
{
    Q_OBJECT

public:
    // What the window shows.
    struct Mode {
        enum class Kind { review, setup, live };
        Kind kind = Kind::setup;
        QUuid meeting; // the reviewed meeting; null for the other kinds

        static Mode review(const QUuid& id) { return {Kind::review, id}; }
        static Mode setup() { return {Kind::setup, {}}; }
        static Mode live() { return {Kind::live, {}}; }
        bool operator==(const Mode&) const = default;
    };

    // `settings` keeps the window's place; `hints` puts it on every desktop.
    MeetingUI(MeetingControl& control, QSettings& settings, PanelWindowHints& hints,
        QObject* parent = nullptr);
    ~MeetingUI() override;

    static MeetingUI* find();

    // What fills the setup, review and live pages, made when first shown (the review anew
    // for each meeting); set by the shell before the first show(). Without them the pages
    // stay empty.
    struct Pages {
        std::function<QWidget*()> setup;
        std::function<QWidget*(const QUuid& meeting)> review;
        // Whether a meeting is the one being recorded. Only the recorder edits that one:
        // asked for its review while a recording is under way, the window shows it live.
        std::function<bool(const QUuid& meeting)> recording;
        // The view of the meeting being recorded, made when first shown and kept.
        std::function<QWidget*()> live;
    };
    void setPages(Pages pages) { pages_ = std::move(pages); }
    const Pages& pages() const { return pages_; }

    Mode mode() const { return mode_; }
    void setMode(const Mode& mode);

    // The window; nothing before the first show().
    MeetingPanel* panel() const;

    // Brings the window to the front as the active window, showing `mode`; without one,
    // the live view while a meeting is under way, else the setup unless a review is open. The first
    // call makes the window and from then on finished meetings open their review.
    void show(std::optional<Mode> mode = std::nullopt);
    // A meeting has just finished: its review, in front, when the window exists.
    void openReview(const QUuid& meeting);

    // Shows the live view and starts recording; back to the setup when the start fails.
    void startMeeting();
    // Starts when nothing records, otherwise stops.
    void toggleMeeting();
    void stopMeeting();

signals:
    void modeChanged(const MeetingUI::Mode& mode);

private:
    void startMeetingRecording();
    void followStart();

    MeetingControl& control_;
    QSettings& settings_;
    PanelWindowHints& hints_;
    Mode mode_;
    Pages pages_;
    QPointer<MeetingPanel> panel_;
    bool hookInstalled_ = false;
    // A start is under way; its end decides whether the window falls back to the setup.
    bool awaitingStart_ = false;
};
