#pragma once

#include "core/MainQueue.h"
#include "translate/TranslationResult.h"
#include "translate/Translator.h"

#include <QObject>
#include <memory>
#include <optional>

class AppSettings;
class NotesStore;
class Pasteboard;
class Speech;

// The state behind one translation view: the text, its target language, the running
// request and its result or error. The popup and the notch's translate tab each own
// one; they share only the translator's cache. Main thread only.
class TranslateViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool expandedSource READ expandedSource WRITE setExpandedSource NOTIFY
            expandedSourceChanged)
    Q_PROPERTY(bool copiedFlash READ copiedFlash NOTIFY copiedFlashChanged)
    Q_PROPERTY(bool needsPermission READ needsPermission WRITE setNeedsPermission NOTIFY
            needsPermissionChanged)

public:
    // How long the copy button shows its check mark.
    static constexpr int kCopiedFlashMs = 1200;

    // The copy flash is timed on `queue`; without one, on the event loop's own timers.
    TranslateViewModel(Translator& translator, Speech& speech, AppSettings& settings,
        NotesStore& notes, Pasteboard& pasteboard, MainQueue* queue = nullptr,
        QObject* parent = nullptr);
    // With the process's shared services.
    explicit TranslateViewModel(QObject* parent = nullptr);

    QString text() const { return text_; }
    const std::optional<TranslationResult>& result() const { return result_; }
    bool loading() const { return loading_; }
    // The message of the last failure.
    const std::optional<QString>& error() const { return error_; }
    QString target() const { return target_; }
    bool expandedSource() const { return expandedSource_; }
    bool copiedFlash() const { return copiedFlash_; }
    // Set when the user chose the target (language menu, swap): the text is then never
    // switched to the second language.
    bool manualTarget() const { return manualTarget_; }
    bool needsPermission() const { return needsPermission_; }

    // A new text from the user: the target goes back to the setting, then it translates.
    void setText(const QString& text);
    // Starts translating the current text into the current target, replacing a request
    // still running.
    void run();
    // Translates the translation back into the language it came from.
    void swapDirection();
    void copyTranslation();
    // Keeps the source and its translation as a new note at the top of the notes.
    void saveToNotes();

    // Direct writes of single fields, as the language menu and the permission card need:
    // none of them starts a translation.
    void setTextOnly(const QString& text);
    void setResult(const std::optional<TranslationResult>& result);
    void setTarget(const QString& target);
    void setManualTarget(bool manual) { manualTarget_ = manual; }
    void setExpandedSource(bool expanded);
    void setNeedsPermission(bool needed);

signals:
    void textChanged();
    void resultChanged();
    void loadingChanged();
    void errorChanged();
    void targetChanged();
    void expandedSourceChanged();
    void copiedFlashChanged();
    void needsPermissionChanged();

private:
    void setLoading(bool loading);
    void setError(const std::optional<QString>& error);
    void setCopiedFlash(bool flash);
    void finish(quint64 task, const Translator::Outcome& outcome);

    Translator& translator_;
    Speech& speech_;
    AppSettings& settings_;
    NotesStore& notes_;
    Pasteboard& pasteboard_;
    std::unique_ptr<MainQueue> ownQueue_;
    MainQueue& queue_;

    QString text_;
    std::optional<TranslationResult> result_;
    bool loading_ = false;
    std::optional<QString> error_;
    QString target_;
    bool expandedSource_ = false;
    bool copiedFlash_ = false;
    bool manualTarget_ = false;
    // The request started last; an answer to any other is dropped.
    quint64 task_ = 0;
    bool needsPermission_ = false;
};
