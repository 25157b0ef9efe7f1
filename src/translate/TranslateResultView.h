#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class Accessibility;
class BusySpinner;
class SymbolButton;
class MainQueue;
class Pasteboard;
class QLabel;
class RunsLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Speech;
class TermChip;
class TextButton;
class TranslateViewModel;

// The body of every translation view: what one TranslateViewModel holds right now. The
// accessibility card while the model asks for it; otherwise the source (optional), the
// language bar with the detected language, the swap button and the target menu, and
// below a divider the loading placeholder, the error with a retry, or the result with
// its transliteration, speak and copy buttons, dictionary terms and definitions. It
// takes the width its host gives it and grows downwards; hosts that can show much put
// it in a scroll area. Main thread only.
class TranslateResultView : public QWidget
{
    Q_OBJECT

public:
    struct Services {
        Speech& speech;
        Pasteboard& pasteboard;
        Accessibility& accessibility;
        MainQueue& queue;

        static Services shared();
    };

    // What is shown below the language bar, or the card instead of everything.
    enum class Shown { permission, placeholder, error, result, nothing };

    // At most this many dictionary entries, terms per entry and definitions.
    static constexpr int kEntries = 4;
    static constexpr int kCompactEntries = 2;
    static constexpr int kTerms = 8;
    static constexpr int kCompactTerms = 6;
    static constexpr int kDefinitions = 3;
    // A long source from this many characters on offers "Show more".
    static constexpr int kExpandableLength = 221;

    TranslateResultView(TranslateViewModel& vm, bool showSource, bool compact, Services services,
        QWidget* parent = nullptr);
    // With the process's shared services.
    TranslateResultView(
        TranslateViewModel& vm, bool showSource, bool compact, QWidget* parent = nullptr);
    ~TranslateResultView() override;

    TranslateViewModel& viewModel() const { return vm_; }
    bool showSource() const { return showSource_; }
    bool compact() const { return compact_; }

    Shown shown() const;
    // Whether the source counts as a short phrase: the result's own test once there is
    // one, before that fewer than four space-separated words.
    bool sourceIsShort() const;

    // The parts, for the hosts and for tests.
    QLabel* sourceLabel() const { return sourceText_; }
    RunsLabel* sourcePhoneticLabel() const { return sourcePhonetic_; }
    QPushButton* expandButton() const { return expand_; }
    // The most lines the source shows now; 0 for no limit.
    int sourceLineLimit() const;
    QLabel* sourceLanguageLabel() const { return sourceLanguage_; }
    QToolButton* targetMenuButton() const { return targetMenu_; }
    BusySpinner* spinner() const { return spinner_; }
    QLabel* errorLabel() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    TextButton* permissionButton() const { return permissionButton_; }
    // Shown once the permission button has switched accessibility on, or failed to.
    QLabel* permissionNote() const { return permissionNote_; }
    QLabel* translationLabel() const { return translation_; }
    QLabel* targetPhoneticLabel() const { return targetPhonetic_; }
    SymbolButton* copyButton() const { return copy_; }
    SymbolButton* speakTranslationButton() const { return speakTranslation_; }
    SymbolButton* speakSourceButton() const { return speakSource_; }
    // Each shown dictionary entry's label and its chips.
    QList<QLabel*> entryLabels() const;
    QList<TermChip*> chips() const;
    // The shown definitions' texts (part of speech and gloss) and examples.
    QStringList definitionTexts() const;
    QStringList exampleTexts() const;
    // "Show more" under each definition whose gloss or example is shown cut.
    QList<QPushButton*> definitionMoreButtons() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildPermissionCard();
    QWidget* buildSourceSection();
    QWidget* buildLanguageBar();
    QWidget* buildPlaceholder();
    QWidget* buildErrorRow();
    void rebuildResult();
    QWidget* buildTranslationRow();
    QWidget* buildDictionary();
    QWidget* buildDefinitions();

    void grantAccessibility();
    void updateVisibility();
    void updateSource();
    void updateLanguageBar();
    void updateError();
    void updateCopyButton();
    void applyColors();

    TranslateViewModel& vm_;
    bool showSource_;
    bool compact_;
    Services s_;

    QVBoxLayout* layout_ = nullptr;
    QWidget* permissionCard_ = nullptr;
    TextButton* permissionButton_ = nullptr;
    QLabel* permissionNote_ = nullptr;
    QWidget* sourceSection_ = nullptr;
    QLabel* sourceText_ = nullptr;
    RunsLabel* sourcePhonetic_ = nullptr;
    QPushButton* expand_ = nullptr;
    SymbolButton* speakSource_ = nullptr;
    QWidget* languageBar_ = nullptr;
    QLabel* sourceLanguage_ = nullptr;
    QToolButton* targetMenu_ = nullptr;
    // A window of its own, not a child: whoever renders the view (the panel's fades) lays
    // out every child, hidden ones included, and this menu's flags and names in many
    // scripts load a fallback font for each script the first time.
    std::unique_ptr<QMenu> targetChoices_;
    BusySpinner* spinner_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QList<QWidget*> placeholderBars_;
    QWidget* errorRow_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    // Rebuilt for every new result, so chips never carry a flag over.
    QPointer<QWidget> result_;
    QLabel* translation_ = nullptr;
    QLabel* targetPhonetic_ = nullptr;
    SymbolButton* speakTranslation_ = nullptr;
    SymbolButton* copy_ = nullptr;
};
