// Checks that a window shows its texts whole in the interface language the test runs in.
#pragma once

#include "core/TextCharacters.h"
#include "core/TextLookup.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

inline std::string where(const QWidget* widget, const QString& text)
{
    return (TextTables::shared().language().rawValue() + QStringLiteral(": ")
        + QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + text
        + QStringLiteral("\""))
        .toStdString();
}

// Every one-line label and button shown in `window` is as wide as its text needs.
// Answers how many it looked at.
inline int expectOneLineTextsWhole(QWidget& window)
{
    int looked = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && !label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << where(label, label->text());
            ++looked;
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&window) && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << where(button, button->text());
            ++looked;
        }
    }
    return looked;
}

// Every label in capitals is one of the language's texts capitalised by that language's
// rules: "VİDEO KAYDET" in Turkish, where casing by the English rules gives "VIDEO KAYDET".
// Where the language writes letters with case, at least `shown` such labels are there.
inline void expectCapitalsOfTheLanguage(QWidget& window, int shown)
{
    const AppLanguage language = TextTables::shared().language();
    QSet<QString> capitals;
    for (const QString& piece : TextTables::pieceNames(language)) {
        const TextTable table = TextTables::builtInPiece(piece);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            capitals.insert(language.locale().toUpper(it.value()));
    }
    int looked = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QString text = label->text().remove(QChar(TextCharacters::wordJoiner));
        // Names of formats and keys ("MP4", "⌘S") are capitals of their own.
        if (!label->isVisibleTo(&window) || text.toLower() == text || text.toUpper() != text
            || TextCharacters::count(text) < 5)
            continue;
        // Vietnamese texts are the keys, with no table to look in.
        if (language != AppLanguage::vi) {
            EXPECT_TRUE(capitals.contains(text)) << where(label, text);
        }
        ++looked;
    }
    const QString off = L("Tắt");
    if (language.locale().toUpper(off) != off) {
        EXPECT_GE(looked, shown) << where(&window, QStringLiteral("labels in capitals"));
    }
}

// Every label that wraps has the height its lines need at its width.
inline void expectWrappedTextsWhole(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << where(label, label->text());
        }
    }
}

// Where `widget` lies in `window`'s coordinates.
inline QRect rectIn(const QWidget* widget, const QWidget& window)
{
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// The texts shown: visible labels and buttons with a text of their own.
inline QList<QWidget*> shownTexts(QWidget& window)
{
    QList<QWidget*> texts;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && !label->text().isEmpty())
            texts.append(label);
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&window) && !button->text().isEmpty())
            texts.append(button);
    }
    return texts;
}

inline QString textOf(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return {};
}

// No text reaches past the left or right edge of the window or of anything it lies in,
// such as a scroll area's viewport: a row too wide for the window would push it out of
// sight.
inline void expectTextsInsideWindowWidth(QWidget& window)
{
    for (QWidget* text : shownTexts(window)) {
        const QRect rect = rectIn(text, window);
        for (QWidget* outer = text->parentWidget(); outer; outer = outer->parentWidget()) {
            const QRect room = outer == &window ? window.rect() : rectIn(outer, window);
            EXPECT_GE(rect.left(), room.left()) << where(text, textOf(text));
            EXPECT_LE(rect.right(), room.right())
                << where(text, textOf(text)) << " in " << outer->metaObject()->className();
            if (outer == &window)
                break;
        }
    }
}

// A page that scrolls only up and down shows everything on it whole across: the page is
// no wider than the area's viewport, and no control on it (a text, a key badge, a button
// with only a symbol, a switch, a slider's end) reaches past the viewport's right edge,
// which would hide it at every scroll position. Answers how many controls it looked at.
inline int expectPageWholeAcross(QScrollArea& area)
{
    QWidget* page = area.widget();
    QWidget* viewport = area.viewport();
    EXPECT_TRUE(page && viewport);
    if (!page || !viewport)
        return 0;
    EXPECT_LE(page->width(), viewport->width()) << where(
        &area, QStringLiteral("page %1 wide in %2").arg(page->width()).arg(viewport->width()));
    int looked = 0;
    for (QWidget* control : page->findChildren<QWidget*>()) {
        if (control->isWindow() || !control->isVisibleTo(page))
            continue;
        const QRect rect(control->mapTo(viewport, QPoint(0, 0)), control->size());
        const QString name = textOf(control).isEmpty()
            ? control->objectName() + control->accessibleName() + control->toolTip()
            : textOf(control);
        EXPECT_GE(rect.left(), 0) << where(control, name);
        EXPECT_LE(rect.right(), viewport->width() - 1)
            << where(control, name) << " ends at " << rect.right() + 1 << " of "
            << viewport->width();
        ++looked;
    }
    return looked;
}

// No two texts cover each other; a wrapped label counts with the height its lines need,
// so one squeezed under its neighbour is found too.
inline void expectTextsApart(QWidget& window)
{
    const QList<QWidget*> texts = shownTexts(window);
    const auto extent = [&window](QWidget* text) {
        QRect rect = rectIn(text, window);
        if (auto* label = qobject_cast<QLabel*>(text); label && label->wordWrap())
            rect.setHeight(std::max(rect.height(), label->heightForWidth(label->width())));
        return rect;
    };
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            QWidget* a = texts[i];
            QWidget* b = texts[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            EXPECT_FALSE(extent(a).intersects(extent(b)))
                << where(a, textOf(a)) << " and " << where(b, textOf(b)) << " at " << extent(a).y()
                << "+" << extent(a).height() << " / " << extent(b).y() << "+" << extent(b).height();
        }
    }
}

// Each line of `text` in `font` wrapped as a label wraps it at `width`.
inline void forEachWrappedLine(const QString& text, const QFont& font, qreal width,
    const std::function<void(const QTextLine&)>& onLine)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        onLine(line);
    }
    layout.endLayout();
}

inline QChar::Script japaneseScriptOf(QChar c)
{
    return c == u'\u30FC' ? QChar::Script_Katakana : c.script();
}

// Whether a line of `plain` may start at `at`: only where a word ends. In Japanese a line
// breaks between phrases: kanji and katakana words side by side make one compound
// ("再起動", "タイムライン"), read with the hiragana that follow it up to its particle
// ("翻訳|できます", "これは|とても"), so a line never starts inside a compound, nor with
// hiragana after a letter unless a particle ended the phrase.
inline bool lineMayStartAt(const QString& plain, qsizetype at, const QList<qsizetype>& boundaries)
{
    // "…" belongs to the word before it: alone at a line's start it reads as a stray mark.
    if (at < plain.size() && plain.at(at) == QChar(0x2026))
        return false;
    if (!boundaries.contains(at))
        return false;
    const bool japanese = std::any_of(plain.cbegin(), plain.cend(), [](QChar c) {
        const QChar::Script script = japaneseScriptOf(c);
        return script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
    });
    if (!japanese || at <= 0 || at >= plain.size())
        return true;
    const QChar before = plain.at(at - 1);
    const QChar after = plain.at(at);
    if (!before.isLetterOrNumber() || !after.isLetterOrNumber())
        return true;
    const QChar::Script first = japaneseScriptOf(before);
    const QChar::Script second = japaneseScriptOf(after);
    if (second == QChar::Script_Hiragana) {
        const qsizetype index = boundaries.indexOf(at);
        const QString previousWord
            = index > 0 ? plain.mid(boundaries[index - 1], at - boundaries[index - 1]) : QString();
        const QString word = index + 1 < boundaries.size()
            ? plain.mid(at, boundaries[index + 1] - at)
            : plain.mid(at);
        static const QStringList particles = {"は", "が", "を", "に", "で", "と", "も", "の", "へ",
            "や", "か", "て", "ば", "から", "まで", "より", "など", "ので", "のに", "けど", "ては",
            "には", "では", "とは", "にも", "でも", "ても", "へは", "ながら", "たら"};
        return first == QChar::Script_Hiragana && particles.contains(previousWord)
            && !particles.contains(word);
    }
    const auto kanjiOrKatakana
        = [](QChar::Script s) { return s == QChar::Script_Han || s == QChar::Script_Katakana; };
    return !(kanjiOrKatakana(first) && kanjiOrKatakana(second));
}

inline void expectLineStartAllowed(
    const QWidget* widget, const QString& plain, qsizetype at, const QList<qsizetype>& boundaries)
{
    EXPECT_TRUE(lineMayStartAt(plain, at, boundaries))
        << where(widget, plain.left(at) + QStringLiteral(" / ") + plain.mid(at));
}

// `text` (with its word-joining marks), wrapped in `font` at `width`, breaks its lines
// between words only: Japanese "パスワード" never ends one line with "パス" and starts the
// next with "ワード".
inline void expectBreaksBetweenWords(
    const QWidget* widget, const QString& text, const QFont& font, int width)
{
    QString plain = text;
    plain.remove(QChar(TextCharacters::wordJoiner));
    const QList<qsizetype> boundaries = TextCharacters::wordBoundaries(plain);
    forEachWrappedLine(text, font, width, [&](const QTextLine& line) {
        const qsizetype start = line.textStart();
        if (start == 0)
            return;
        const qsizetype at = start - text.left(start).count(QChar(TextCharacters::wordJoiner));
        expectLineStartAllowed(widget, plain, at, boundaries);
    });
}

// Every wrapped label breaks its lines between words only. Answers how many it looked at.
inline int expectWrappedBetweenWords(QWidget& window)
{
    int looked = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && label->wordWrap() && !label->text().isEmpty()) {
            expectBreaksBetweenWords(
                label, label->text(), label->font(), label->contentsRect().width());
            ++looked;
        }
    }
    return looked;
}

// Every empty text box's placeholder, wrapped as the box draws it, breaks its lines
// between words only. Answers how many it looked at.
inline int expectPlaceholdersBetweenWords(QWidget& window)
{
    int looked = 0;
    for (QPlainTextEdit* edit : window.findChildren<QPlainTextEdit*>()) {
        if (edit->isVisibleTo(&window) && edit->document()->isEmpty()
            && !edit->placeholderText().isEmpty()) {
            const int margin = int(edit->document()->documentMargin());
            expectBreaksBetweenWords(
                edit, edit->placeholderText(), edit->font(), edit->viewport()->width() - margin);
            ++looked;
        }
    }
    return looked;
}

// All the checks of a window shown at its size. Answers how many texts they looked at.
inline int expectTextsFit(QWidget& window)
{
    const int oneLine = expectOneLineTextsWhole(window);
    expectWrappedTextsWhole(window);
    const int wrapped = expectWrappedBetweenWords(window) + expectPlaceholdersBetweenWords(window);
    expectTextsInsideWindowWidth(window);
    expectTextsApart(window);
    return oneLine + wrapped;
}

// Saves `widget` as it looks into the test's artifact folder when VX_TEXT_FIT_SHOTS names
// one, so that a person can look at what the checks saw.
inline void keepShot(QWidget& widget, const QString& name, const QColor& background = {})
{
    const QString folder = qEnvironmentVariable("VX_TEXT_FIT_SHOTS");
    if (folder.isEmpty())
        return;
    // On what the program shows it on: its own window colour, or the dark panel.
    QPixmap shot(widget.size());
    shot.fill(background.isValid() ? background : widget.palette().color(QPalette::Window));
    widget.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    shot.save(QStringLiteral("%1/%2-%3.png")
                  .arg(folder, name, TextTables::shared().language().rawValue()));
}
