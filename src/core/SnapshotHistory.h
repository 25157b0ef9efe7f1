#pragma once

#include <QtGlobal>
#include <concepts>
#include <deque>
#include <optional>
#include <utility>

// The undo history of a document that is saved whole: each step is a copy of the state
// before it. Two ways of recording share one history:
//   - before a change, record(before): the document knows when a step starts;
//   - after changes, changed(at) and later settle(now): the history compares the state
//     now with the one it last settled on, and changes that follow each other within
//     the pause, or within a held gesture, make one step.
// Undo and redo hand back the state to restore and keep the one being left. Comparing
// needs states that compare with ==; recording before a change does not. Plain code, no
// clock of its own: the document passes the times.
template <typename T> class SnapshotHistory
{
public:
    // At most `limit` steps back; the oldest fall off. `pauseMs`: changes closer together
    // than that join one step.
    explicit SnapshotHistory(int limit, int pauseMs = 0)
        : limit_(limit > 0 ? limit : 1)
        , pauseMs_(pauseMs)
    {
    }

    int limit() const { return limit_; }
    int pauseMs() const { return pauseMs_; }
    // Steps already closed; an open step counts once settled.
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    int undoCount() const { return int(undo_.size()); }
    int redoCount() const { return int(redo_.size()); }

    // Forgets every step; `state` is where comparing starts. Before the first start only
    // record() keeps steps.
    void start(T state) requires std::equality_comparable<T>
    {
        undo_.clear();
        redo_.clear();
        settled_ = std::move(state);
        pending_ = false;
        held_ = false;
        lastChange_.reset();
    }
    bool isStarted() const { return settled_.has_value(); }

    // One step back to `before`, the state just before a change the document is about to
    // make. Within a held gesture only the first call counts.
    void record(T before)
    {
        if (held_ && heldRecorded_)
            return;
        if (held_)
            heldRecorded_ = true;
        push(std::move(before));
        redo_.clear();
    }

    // Something changed at `atMs`. The step it belongs to is closed later by settle().
    void changed(qint64 atMs)
    {
        if (!settled_)
            return;
        pending_ = true;
        lastChange_ = atMs;
    }
    // Whether the pause after the last change has passed at `nowMs`, so the step may be
    // settled; never while a gesture is held.
    bool isDue(qint64 nowMs) const
    {
        return pending_ && !held_ && lastChange_ && nowMs - *lastChange_ >= pauseMs_;
    }
    // Closes the open step at the state `now`: a step when it differs from the settled
    // state, none when the changes came back to it. Answers whether a step was made.
    bool settle(const T& now) requires std::equality_comparable<T>
    {
        if (!settled_ || held_)
            return false;
        pending_ = false;
        lastChange_.reset();
        if (now == *settled_)
            return false;
        push(std::exchange(*settled_, now));
        redo_.clear();
        return true;
    }

    // A pointer gesture makes one step however long it rests on the way: the changes
    // before it are closed first, and the gesture's own when it ends.
    void beginGesture(const std::optional<T>& now = std::nullopt)
    {
        if (now)
            closeOpenStep(*now);
        held_ = true;
        heldRecorded_ = false;
    }
    void endGesture(const std::optional<T>& now = std::nullopt)
    {
        if (!held_)
            return;
        held_ = false;
        heldRecorded_ = false;
        if (now)
            closeOpenStep(*now);
    }
    bool isGestureHeld() const { return held_; }

    // The state to go back to from `now`, which redo can then return to; nothing when
    // there is no step back. An open step is closed first.
    std::optional<T> undo(const T& now)
    {
        endGesture();
        closeOpenStep(now);
        if (undo_.empty())
            return std::nullopt;
        T previous = std::move(undo_.back());
        undo_.pop_back();
        redo_.push_back(now);
        if (settled_)
            settled_ = previous;
        return previous;
    }
    std::optional<T> redo(const T& now)
    {
        endGesture();
        closeOpenStep(now);
        if (redo_.empty())
            return std::nullopt;
        T next = std::move(redo_.back());
        redo_.pop_back();
        push(now);
        if (settled_)
            settled_ = next;
        return next;
    }

    // The steps back, oldest first, and forward, the next one last.
    const std::deque<T>& undoSteps() const { return undo_; }
    const std::deque<T>& redoSteps() const { return redo_; }

private:
    void closeOpenStep(const T& now)
    {
        if constexpr (std::equality_comparable<T>) {
            if (settled_)
                settle(now);
        }
    }

    void push(T state)
    {
        undo_.push_back(std::move(state));
        while (int(undo_.size()) > limit_)
            undo_.pop_front();
    }

    int limit_;
    int pauseMs_;
    std::deque<T> undo_;
    std::deque<T> redo_;
    std::optional<T> settled_;
    std::optional<qint64> lastChange_;
    bool pending_ = false;
    bool held_ = false;
    bool heldRecorded_ = false;
};
