#include "translate/TranslateResultView.h"

#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/CaseMapping.h"
#include "core/DisplayTexts.h"
#include "core/MainQueue.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "platform/Accessibility.h"
#include "translate/BusySpinner.h"
#include "translate/RunsLabel.h"
#include "translate/Speech.h"
#include "translate/TermChip.h"
#include "translate/TranslateViewKit.h"
#include "translate/TranslateViewModel.h"
#include "ui/FlowLayout.h"
#include "ui/HoverCursor.h"
#include "ui/PopupMenu.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <memory>

using TranslateViewKit::symbolButton;
using TranslateViewKit::symbolLabel;
using TranslateViewKit::textLabel;
using TranslateViewKit::Tone;

namespace
{

constexpr int kSpacing = 10;
constexpr int kShortLines = 2;
constexpr int kLongLines = 4;
const QString kAuto = QStringLiteral("auto");
// The speech language of a source the service has not looked at yet.
const QString kUndetectedSpeech = QStringLiteral("en");

QWidget* column(QWidget* parent, int spacing, QVBoxLayout** layout, QMargins margins = QMargins())
{
    auto* widget = new QWidget(parent);
    auto* v = new QVBoxLayout(widget);
    v->setContentsMargins(margins);
    v->setSpacing(spacing);
    *layout = v;
    return widget;
}

// A part of speech is a word or two; a longer one from the service is cut.
constexpr int kPartOfSpeechLength = 40;

// A flat button that reads as a link: "Show more" under a long text.
QPushButton* linkButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setFont(Theme::font(11));
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                              .arg(Theme::accent().name()));
    pointingHandOnHover(button);
    return button;
}

// A fixed-size rounded bar, filled by applyColors().
QWidget* placeholderBar(int width, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedSize(width, 12);
    return bar;
}

} // namespace

TranslateResultView::Services TranslateResultView::Services::shared()
{
    return {Speech::shared(), Pasteboard::shared(), Accessibility::shared(), MainQueue::shared()};
}

TranslateResultView::TranslateResultView(
    TranslateViewModel& vm, bool showSource, bool compact, QWidget* parent)
    : TranslateResultView(vm, showSource, compact, Services::shared(), parent)
{
}

TranslateResultView::~TranslateResultView() = default;

TranslateResultView::TranslateResultView(
    TranslateViewModel& vm, bool showSource, bool compact, Services services, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
    , showSource_(showSource)
    , compact_(compact)
    , s_(services)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(kSpacing);

    permissionCard_ = buildPermissionCard();
    layout_->addWidget(permissionCard_);
    if (showSource_) {
        sourceSection_ = buildSourceSection();
        layout_->addWidget(sourceSection_);
    }
    languageBar_ = buildLanguageBar();
    layout_->addWidget(languageBar_);
    divider_ = new QWidget(this);
    divider_->setAttribute(Qt::WA_StyledBackground);
    divider_->setFixedHeight(1);
    layout_->addWidget(divider_);
    placeholder_ = buildPlaceholder();
    layout_->addWidget(placeholder_);
    errorRow_ = buildErrorRow();
    layout_->addWidget(errorRow_);

    connect(&vm_, &TranslateViewModel::needsPermissionChanged, this,
        &TranslateResultView::updateVisibility);
    connect(&vm_, &TranslateViewModel::textChanged, this, &TranslateResultView::updateSource);
    connect(
        &vm_, &TranslateViewModel::expandedSourceChanged, this, &TranslateResultView::updateSource);
    connect(&vm_, &TranslateViewModel::resultChanged, this, [this] {
        updateSource();
        updateLanguageBar();
        rebuildResult();
        updateVisibility();
    });
    connect(&vm_, &TranslateViewModel::loadingChanged, this, [this] {
        updateLanguageBar();
        updateVisibility();
    });
    connect(&vm_, &TranslateViewModel::errorChanged, this, [this] {
        updateError();
        updateVisibility();
    });
    connect(
        &vm_, &TranslateViewModel::targetChanged, this, &TranslateResultView::updateLanguageBar);
    connect(&vm_, &TranslateViewModel::copiedFlashChanged, this,
        &TranslateResultView::updateCopyButton);

    updateSource();
    updateLanguageBar();
    updateError();
    rebuildResult();
    updateVisibility();
}

QWidget* TranslateResultView::buildPermissionCard()
{
    QVBoxLayout* card = nullptr;
    QWidget* widget = column(this, 10, &card, QMargins(0, 4, 0, 0));

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    QLabel* hand = symbolLabel(QStringLiteral("hand.raised.fill"), 22, Tone::orange, widget);
    row->addWidget(hand, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = textLabel(QString(), 13, QFont::Bold, Tone::primary);
    TextLayout::setWrappedText(title, L("Cần quyền Trợ năng để dịch chữ bôi đen"));
    QLabel* body = textLabel(QString(), 11.5, QFont::Normal, Tone::secondary);
    TextLayout::setWrappedText(body,
        L("Nút bên dưới bật Trợ năng của máy (AT-SPI). Chương trình đã "
          "mở từ trước cần mở lại, sau đó bôi đen lại là dịch được."));
    texts->addWidget(title);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    card->addLayout(row);

    permissionButton_ = new TextButton(L("Bật Trợ năng (AT-SPI)"), TextButton::dark(true), widget);
    card->addWidget(permissionButton_, 0, Qt::AlignLeft);
    permissionNote_ = textLabel(QString(), 11, QFont::Normal, Tone::secondary, widget);
    permissionNote_->setWordWrap(true);
    permissionNote_->hide();
    card->addWidget(permissionNote_);
    connect(permissionButton_, &QAbstractButton::clicked, this,
        &TranslateResultView::grantAccessibility);
    return widget;
}

void TranslateResultView::grantAccessibility()
{
    // Switching accessibility on is this desktop's grant; programs that were already
    // running only join the accessibility bus when they start again, so say so.
    s_.accessibility.enable(this, [this](bool on) {
        if (on) {
            TextLayout::setWrappedText(permissionNote_,
                L("Đã cấp quyền Trợ năng") + QStringLiteral(". ")
                    + L("Chương trình đã mở từ trước có thể cần mở lại để dịch được chữ bôi đen."));
        } else {
            TextLayout::setWrappedText(permissionNote_, L("Chưa cấp quyền Trợ năng"));
        }
        permissionNote_->show();
    });
}

QWidget* TranslateResultView::buildSourceSection()
{
    auto* section = new QWidget(this);
    auto* row = new QHBoxLayout(section);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    sourceText_ = textLabel(QString(), 13, QFont::Normal, Tone::secondary, section);
    TranslateViewKit::makeSelectableWrapping(sourceText_);
    // A transliteration from the service may be as long as any of its texts, and without a
    // space: it wraps inside words too, within the column.
    sourcePhonetic_ = new RunsLabel({}, 12, section);
    QFont serif = sourcePhonetic_->font();
    serif.setFamily(QStringLiteral("serif"));
    serif.setStyleHint(QFont::Serif);
    sourcePhonetic_->setFont(serif);
    expand_ = linkButton(section);
    connect(expand_, &QPushButton::clicked, this,
        [this] { vm_.setExpandedSource(!vm_.expandedSource()); });
    texts->addWidget(sourceText_);
    texts->addWidget(sourcePhonetic_);
    texts->addWidget(expand_, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);

    speakSource_ = symbolButton(QStringLiteral("speaker.wave.2.fill"), L("Đọc"), 13);
    row->addWidget(speakSource_, 0, Qt::AlignTop);
    connect(speakSource_, &QAbstractButton::clicked, this, [this] {
        const auto& result = vm_.result();
        s_.speech.speak(vm_.text(), result ? result->sourceLang : kUndetectedSpeech);
    });
    return section;
}

QWidget* TranslateResultView::buildLanguageBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    sourceLanguage_ = textLabel(QString(), 11, QFont::Medium, Tone::secondary, bar);
    sourceLanguage_->setFont(Theme::withFlags(sourceLanguage_->font()));
    row->addWidget(sourceLanguage_);

    auto* swap = symbolButton(QStringLiteral("arrow.left.arrow.right"), L("Đảo chiều dịch"), 10);
    connect(swap, &QAbstractButton::clicked, &vm_, &TranslateViewModel::swapDirection);
    row->addWidget(swap);

    targetMenu_ = new QToolButton(bar);
    targetMenu_->setAutoRaise(true);
    targetMenu_->setPopupMode(QToolButton::InstantPopup);
    targetMenu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    targetMenu_->setFont(Theme::withFlags(Theme::font(11, QFont::DemiBold)));
    targetMenu_->setFocusPolicy(Qt::NoFocus);
    pointingHandOnHover(targetMenu_);
    targetChoices_ = std::make_unique<QMenu>();
    QMenu* menu = targetChoices_.get();
    menu->setFont(Theme::withFlags(menu->font()));
    QList<PopupItem> languages;
    for (const Language& language : Language::all()) {
        const QString code = language.code;
        languages.append(PopupItem{language.flag + QStringLiteral("  ") + language.name, false,
            false, false, [this, code] {
                vm_.setTarget(code);
                vm_.setManualTarget(true);
                vm_.run();
            }});
    }
    PopupMenu::fill(*menu, languages);
    targetMenu_->setMenu(menu);
    row->addWidget(targetMenu_);
    row->addStretch(1);

    spinner_ = new BusySpinner(bar);
    row->addWidget(spinner_);
    return bar;
}

QWidget* TranslateResultView::buildPlaceholder()
{
    QVBoxLayout* bars = nullptr;
    QWidget* widget = column(this, 7, &bars, QMargins(0, 4, 0, 4));
    for (int width : {240, 160}) {
        QWidget* bar = placeholderBar(width, widget);
        placeholderBars_.append(bar);
        bars->addWidget(bar, 0, Qt::AlignLeft);
    }
    return widget;
}

QWidget* TranslateResultView::buildErrorRow()
{
    auto* widget = new QWidget(this);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(symbolLabel(QStringLiteral("wifi.exclamationmark"), 14, Tone::orange, widget));
    errorText_ = textLabel(QString(), 12, QFont::Normal, Tone::secondary, widget);
    errorText_->setWordWrap(true);
    row->addWidget(errorText_, 1);
    retry_ = new QPushButton(L("Thử lại"), widget);
    retry_->setFont(Theme::font(11));
    retry_->setFocusPolicy(Qt::NoFocus);
    pointingHandOnHover(retry_);
    connect(retry_, &QPushButton::clicked, &vm_, &TranslateViewModel::run);
    row->addWidget(retry_);
    return widget;
}

void TranslateResultView::rebuildResult()
{
    delete result_.data();
    translation_ = nullptr;
    targetPhonetic_ = nullptr;
    speakTranslation_ = nullptr;
    copy_ = nullptr;
    if (!vm_.result())
        return;

    QVBoxLayout* rows = nullptr;
    result_ = column(this, kSpacing, &rows);
    rows->addWidget(buildTranslationRow());
    if (!vm_.result()->dictionary.isEmpty())
        rows->addWidget(buildDictionary());
    if (!compact_ && !vm_.result()->definitions.isEmpty())
        rows->addWidget(buildDefinitions());
    layout_->addWidget(result_);
    applyColors();
}

QWidget* TranslateResultView::buildTranslationRow()
{
    const TranslationResult& result = *vm_.result();
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    const bool isShort = result.isShortPhrase();
    translation_ = textLabel(result.translated, isShort ? 17 : 14,
        isShort ? QFont::DemiBold : QFont::Medium, Tone::primary, widget);
    TranslateViewKit::makeSelectableWrapping(translation_);
    texts->addWidget(translation_);
    if (result.targetPhonetic && !result.targetPhonetic->isEmpty()) {
        targetPhonetic_ = textLabel(TranslateViewKit::shownPart(*result.targetPhonetic), 11,
            QFont::Normal, Tone::secondary, widget);
        targetPhonetic_->setWordWrap(true);
        texts->addWidget(targetPhonetic_);
    }
    row->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    speakTranslation_ = symbolButton(QStringLiteral("speaker.wave.2"), L("Đọc bản dịch"), 13);
    copy_ = symbolButton(QStringLiteral("doc.on.doc"), L("Sao chép bản dịch"), 13);
    const QString translated = result.translated;
    const QString language = result.targetLang;
    connect(speakTranslation_, &QAbstractButton::clicked, this,
        [this, translated, language] { s_.speech.speak(translated, language); });
    connect(copy_, &QAbstractButton::clicked, &vm_, &TranslateViewModel::copyTranslation);
    buttons->addWidget(speakTranslation_, 0, Qt::AlignHCenter);
    buttons->addWidget(copy_, 0, Qt::AlignHCenter);
    buttons->addStretch(1);
    row->addLayout(buttons);
    updateCopyButton();
    return widget;
}

QWidget* TranslateResultView::buildDictionary()
{
    const TranslationResult& result = *vm_.result();
    QVBoxLayout* entries = nullptr;
    QWidget* widget = column(nullptr, 8, &entries, QMargins(0, 2, 0, 0));
    const int entryLimit = compact_ ? kCompactEntries : kEntries;
    const int termLimit = compact_ ? kCompactTerms : kTerms;
    for (const DictEntry& entry : result.dictionary.mid(0, entryLimit)) {
        QVBoxLayout* block = nullptr;
        QWidget* blockWidget = column(widget, 5, &block);
        QLabel* pos = textLabel(interfaceUpperCased(TranslateViewKit::shownPart(
                                    partOfSpeechLabel(entry.pos), kPartOfSpeechLength)),
            9.5, QFont::ExtraBold, Tone::accent, blockWidget);
        pos->setFont(TranslateViewKit::captionFont());
        pos->setObjectName(QStringLiteral("entry"));
        block->addWidget(pos);
        auto* chips = new QWidget(blockWidget);
        auto* flow = new FlowLayout(5, chips);
        for (const QString& term : entry.terms.mid(0, termLimit))
            flow->addWidget(new TermChip(term, s_.pasteboard, s_.queue, chips));
        block->addWidget(chips);
        entries->addWidget(blockWidget);
    }
    return widget;
}

QWidget* TranslateResultView::buildDefinitions()
{
    const TranslationResult& result = *vm_.result();
    QVBoxLayout* list = nullptr;
    QWidget* widget = column(nullptr, 6, &list, QMargins(0, 2, 0, 0));
    QLabel* header = textLabel(L("ĐỊNH NGHĨA"), 9.5, QFont::ExtraBold, Tone::secondary, widget);
    header->setFont(TranslateViewKit::captionFont());
    list->addWidget(header);
    for (const Definition& definition : result.definitions.mid(0, kDefinitions)) {
        QVBoxLayout* block = nullptr;
        QWidget* blockWidget = column(widget, 2, &block);
        const QString pos = interfaceLowerCased(TranslateViewKit::shownPart(
                                partOfSpeechLabel(definition.pos), kPartOfSpeechLength))
            + QStringLiteral("  ");
        // A long gloss or example shows its beginning; "Show more" shows it whole.
        const auto glossRuns = [pos, gloss = definition.gloss](bool whole) {
            return QList<RunsLabel::Run>{{pos, true, Tone::secondary},
                {whole ? gloss : TranslateViewKit::shownPart(gloss), false, Tone::primary}};
        };
        const auto exampleText = [example = definition.example.value_or(QString())](bool whole) {
            return QStringLiteral("“") + (whole ? example : TranslateViewKit::shownPart(example))
                + QStringLiteral("”");
        };
        auto* gloss = new RunsLabel(glossRuns(false), 12, blockWidget);
        gloss->setObjectName(QStringLiteral("gloss"));
        block->addWidget(gloss);
        RunsLabel* example = nullptr;
        if (definition.example) {
            example
                = new RunsLabel({{exampleText(false), true, Tone::secondary}}, 11.5, blockWidget);
            example->setObjectName(QStringLiteral("example"));
            block->addWidget(example);
        }
        const bool cut = definition.gloss.size() > TranslateViewKit::kShownLength
            || definition.example.value_or(QString()).size() > TranslateViewKit::kShownLength;
        if (cut) {
            QPushButton* more = linkButton(blockWidget);
            more->setText(L("Xem thêm"));
            more->setObjectName(QStringLiteral("definitionMore"));
            connect(more, &QPushButton::clicked, this, [=, whole = std::make_shared<bool>(false)] {
                *whole = !*whole;
                gloss->setRuns(glossRuns(*whole));
                if (example)
                    example->setRuns({{exampleText(*whole), true, Tone::secondary}});
                more->setText(*whole ? L("Thu gọn") : L("Xem thêm"));
            });
            block->addWidget(more, 0, Qt::AlignLeft);
        }
        list->addWidget(blockWidget);
    }
    return widget;
}

TranslateResultView::Shown TranslateResultView::shown() const
{
    if (vm_.needsPermission())
        return Shown::permission;
    if (vm_.loading() && !vm_.result())
        return Shown::placeholder;
    if (vm_.error())
        return Shown::error;
    if (vm_.result())
        return Shown::result;
    return Shown::nothing;
}

bool TranslateResultView::sourceIsShort() const
{
    if (const auto& result = vm_.result())
        return result->isShortPhrase();
    // Without a result only spaces count, not line breaks.
    return vm_.text().split(u' ', Qt::SkipEmptyParts).size() < 4;
}

int TranslateResultView::sourceLineLimit() const
{
    if (vm_.expandedSource())
        return 0;
    return sourceIsShort() ? kShortLines : kLongLines;
}

void TranslateResultView::updateVisibility()
{
    const Shown now = shown();
    const bool card = now == Shown::permission;
    permissionCard_->setVisible(card);
    if (sourceSection_)
        sourceSection_->setVisible(!card);
    languageBar_->setVisible(!card);
    divider_->setVisible(!card);
    placeholder_->setVisible(now == Shown::placeholder);
    errorRow_->setVisible(now == Shown::error);
    if (result_)
        result_->setVisible(now == Shown::result);
    if (!card)
        permissionNote_->hide();
}

void TranslateResultView::updateSource()
{
    if (!sourceSection_)
        return;
    const bool isShort = sourceIsShort();
    sourceText_->setText(vm_.text());
    sourceText_->setFont(Theme::font(isShort ? 19 : 13, isShort ? QFont::Bold : QFont::Normal));
    TranslateViewKit::setTone(sourceText_, isShort ? Tone::primary : Tone::secondary);
    // Whole lines only: the text is cut where its last allowed line ends.
    const int lines = sourceLineLimit();
    sourceText_->setMaximumHeight(
        lines == 0 ? QWIDGETSIZE_MAX : lines * sourceText_->fontMetrics().lineSpacing());

    const auto& result = vm_.result();
    const bool phonetic
        = isShort && result && result->sourcePhonetic && !result->sourcePhonetic->isEmpty();
    sourcePhonetic_->setVisible(phonetic);
    if (phonetic)
        // Word joiners keep the slashes on the lines of the spelling's first and last letters.
        sourcePhonetic_->setRuns({{QStringLiteral("/\u2060")
                + TranslateViewKit::shownPart(*result->sourcePhonetic) + QStringLiteral("\u2060/"),
            false, Tone::secondary}});

    const bool expandable = !isShort && TextCharacters::count(vm_.text()) >= kExpandableLength;
    expand_->setVisible(expandable);
    expand_->setText(vm_.expandedSource() ? L("Thu gọn") : L("Xem thêm"));
    applyColors();
}

void TranslateResultView::updateLanguageBar()
{
    const auto& result = vm_.result();
    const QString source = result ? result->sourceLang : kAuto;
    sourceLanguage_->setText(Language::flagFor(source) + u' '
        + (source == kAuto ? L("Tự nhận diện") : Language::nameFor(source)));
    targetMenu_->setText(Language::flagFor(vm_.target()) + u' ' + Language::nameFor(vm_.target()));
    spinner_->setVisible(vm_.loading());
}

void TranslateResultView::updateError()
{
    TextLayout::setWrappedText(errorText_, vm_.error().value_or(QString()));
}

void TranslateResultView::updateCopyButton()
{
    if (!copy_)
        return;
    const bool flash = vm_.copiedFlash();
    copy_->setSymbol(flash ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    TranslateViewKit::setTone(copy_, flash ? Tone::green : Tone::secondary);
    TranslateViewKit::applyTones(copy_);
}

QList<QLabel*> TranslateResultView::entryLabels() const
{
    if (!result_)
        return {};
    return result_->findChildren<QLabel*>(QStringLiteral("entry"));
}

QList<TermChip*> TranslateResultView::chips() const
{
    if (!result_)
        return {};
    return result_->findChildren<TermChip*>();
}

QStringList TranslateResultView::definitionTexts() const
{
    QStringList texts;
    if (result_) {
        for (const RunsLabel* label : result_->findChildren<RunsLabel*>(QStringLiteral("gloss")))
            texts.append(label->text());
    }
    return texts;
}

QList<QPushButton*> TranslateResultView::definitionMoreButtons() const
{
    if (!result_)
        return {};
    return result_->findChildren<QPushButton*>(QStringLiteral("definitionMore"));
}

QStringList TranslateResultView::exampleTexts() const
{
    QStringList texts;
    if (result_) {
        for (const RunsLabel* label : result_->findChildren<RunsLabel*>(QStringLiteral("example")))
            texts.append(label->text());
    }
    return texts;
}

void TranslateResultView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void TranslateResultView::applyColors()
{
    TranslateViewKit::applyTones(this);
    // A divider at half the strength of a separator line.
    divider_->setStyleSheet(QStringLiteral("background: %1;")
                                .arg(Theme::cssColor(TranslateViewKit::primary(palette(), 0.08))));
    const QString bar = QStringLiteral("background: %1; border-radius: 4px;")
                            .arg(Theme::cssColor(TranslateViewKit::primary(palette(), 0.08)));
    for (QWidget* b : placeholderBars_)
        b->setStyleSheet(bar);
}
