#include "notch/NotesTab.h"

#include "core/TextLookup.h"
#include "notch/NewNoteButton.h"
#include "notch/NotchTextBox.h"
#include "notch/NoteEditor.h"
#include "notch/NoteRow.h"
#include "notch/SavedNotes.h"
#include "notch/SymbolHint.h"
#include "notch/TextTabsFixture.h"
#include "support/TestSupport.h"
#include "ui/TextButton.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <iostream>

namespace
{

class NotesTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.dir.isValid());
        window.resize(696, 270);
        new QVBoxLayout(&window);
    }

    // Notes dated `minutesAgo` before now, stored in the order given.
    struct Spec {
        const char* body;
        int minutesAgo;
        bool pinned = false;
    };
    QList<Note> store(std::initializer_list<Spec> specs)
    {
        QList<Note> notes;
        for (const Spec& s : specs) {
            Note note = Note::make(QString::fromUtf8(s.body));
            note.updated = QDateTime::currentDateTimeUtc().addSecs(-60 * s.minutesAgo);
            note.pinned = s.pinned;
            notes.append(note);
        }
        f.notes.setNotes(notes);
        return notes;
    }
    // Builds the tab and shows it in an active window, as the open notch does.
    NotesTab& open()
    {
        tab = new NotesTab(*model, f.notes, f.pasteboard);
        window.layout()->addWidget(tab);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return *tab;
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (NoteRow* row : tab->rows())
            titles.append(row->note().title());
        return titles;
    }
    const Note* stored(QUuid id) const
    {
        for (const Note& note : f.notes.notes()) {
            if (note.id == id)
                return &note;
        }
        return nullptr;
    }
    // The bodies in notes.json once the store has written them.
    QStringList savedBodies() const { return savedNoteBodies(f.notes.filePath()); }
    QStringList menuTexts(QUuid id)
    {
        QStringList texts;
        const auto menu = tab->contextMenu(id);
        for (QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return texts;
    }
    void choose(QUuid id, const QString& text)
    {
        const auto menu = tab->contextMenu(id);
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }
    void putOnClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

    TextTabsFixture f;
    NotchModel* model = f.model.get();
    QWidget window;
    NotesTab* tab = nullptr;
};

} // namespace

TEST_F(NotesTabTest, ANewNoteGoesOnTopIsSelectedTakesTheKeyboardAndIsSaved)
{
    open();
    EXPECT_TRUE(tab->rows().isEmpty());
    EXPECT_EQ(tab->editor(), nullptr);
    EXPECT_TRUE(tab->emptyState()->isVisibleTo(tab));
    EXPECT_EQ(tab->emptyState()->text(), L("Chưa có ghi chú. Tạo ghi chú đầu tiên!"));

    const Note older = store({{"older", 5}}).first();
    QTest::mouseClick(tab->newNoteButton(), Qt::LeftButton);
    ASSERT_EQ(f.notes.notes().size(), 2);
    const Note& created = f.notes.notes().first();
    EXPECT_TRUE(created.body.isEmpty());
    EXPECT_FALSE(created.pinned);
    EXPECT_EQ(model->selectedNoteID(), created.id);
    EXPECT_EQ(rowTitles(), QStringList({L("Ghi chú mới"), "older"}));
    ASSERT_NE(tab->editor(), nullptr);
    EXPECT_EQ(tab->editor()->noteID(), created.id);
    EXPECT_FALSE(tab->emptyState()->isVisibleTo(tab));
    EXPECT_TRUE(tab->editor()->textEdit()->hasFocus());

    QTest::keyClicks(tab->editor()->textEdit(), "typed at once");
    EXPECT_EQ(f.notes.notes().first().body, "typed at once");
    EXPECT_TRUE(waitUntil([&] {
        return savedBodies() == QStringList({"typed at once", "older"});
    })) << savedBodies().join('|').toStdString();
    EXPECT_NE(stored(older.id), nullptr);
}

TEST_F(NotesTabTest, PinnedNotesComeFirstThenTheMostRecentlyEdited)
{
    // Stored order is not list order; equal notes keep their stored order.
    const QList<Note> notes = store({{"fresh unpinned", 1}, {"old pinned", 50, true},
        {"new pinned", 10, true}, {"old unpinned", 30}, {"mid unpinned", 20}});
    open();
    EXPECT_EQ(rowTitles(),
        QStringList(
            {"new pinned", "old pinned", "fresh unpinned", "mid unpinned", "old unpinned"}));
    // Opening with nothing selected selects the first in list order: a pinned note.
    EXPECT_EQ(model->selectedNoteID(), notes[2].id);
    ASSERT_NE(tab->editor(), nullptr);
    EXPECT_EQ(tab->editor()->text(), "new pinned");
    EXPECT_TRUE(tab->rows().first()->selected());

    // Unpinning drops a note among the unpinned ones by its date.
    choose(notes[2].id, L("Bỏ ghim"));
    EXPECT_EQ(rowTitles(),
        QStringList(
            {"old pinned", "fresh unpinned", "new pinned", "mid unpinned", "old unpinned"}));
    // The same note keeps its editor.
    EXPECT_EQ(tab->editor()->noteID(), notes[2].id);

    const QList<Note> equal = NotesTab::listOrder({notes[3], notes[3], notes[4]});
    EXPECT_EQ(equal[0].id, notes[4].id);
    EXPECT_EQ(equal[1].id, notes[3].id);
}

TEST_F(NotesTabTest, ASelectionOfAMissingNoteAsksForAChoice)
{
    store({{"one", 1}});
    const QUuid gone = QUuid::createUuid();
    model->setSelectedNoteID(gone);
    open();
    EXPECT_EQ(model->selectedNoteID(), gone);
    EXPECT_EQ(tab->editor(), nullptr);
    EXPECT_TRUE(tab->emptyState()->isVisibleTo(tab));
    EXPECT_EQ(tab->emptyState()->text(), L("Chọn một ghi chú"));

    QTest::mouseClick(tab->rows().first(), Qt::LeftButton);
    ASSERT_NE(tab->editor(), nullptr);
    EXPECT_EQ(tab->editor()->text(), "one");
}

TEST_F(NotesTabTest, RowsShowThePreviewOrElseHowLongAgo)
{
    const QList<Note> notes
        = store({{"  Title  \n\nsecond line\n  third  ", 1}, {"only one line", 90}, {"", 3}});
    open();
    const QList<NoteRow*> rows = tab->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->note().title(), "Title");
    EXPECT_EQ(rows[0]->secondLine(), "second line   third");
    EXPECT_EQ(rows[1]->note().title(), L("Ghi chú mới"));
    EXPECT_EQ(rows[1]->secondLine(), L("%@ phút trước", 3));
    EXPECT_EQ(rows[2]->secondLine(), L("%@ giờ trước", 1));
}

TEST_F(NotesTabTest, TypingMovesTheNoteUpAndUpdatesTheStatusLine)
{
    const QList<Note> notes = store({{"newer", 1}, {"older", 120}});
    model->setSelectedNoteID(notes[1].id);
    open();
    ASSERT_NE(tab->editor(), nullptr);
    EXPECT_EQ(tab->editor()->statusText(), QStringLiteral("Edited 2h ago · 5 characters"));
    EXPECT_EQ(rowTitles(), QStringList({"newer", "older"}));

    QPlainTextEdit* edit = tab->editor()->textEdit();
    edit->moveCursor(QTextCursor::End);
    // One user-perceived character each, though more code units.
    edit->insertPlainText(QString::fromUtf8(" 👍🏽e\u0301"));
    EXPECT_EQ(stored(notes[1].id)->body, QString::fromUtf8("older 👍🏽e\u0301"));
    EXPECT_EQ(rowTitles(), QStringList({QString::fromUtf8("older 👍🏽e\u0301"), "newer"}));
    EXPECT_EQ(tab->editor()->statusText(), QStringLiteral("Edited just now · 8 characters"));
    EXPECT_EQ(tab->editor()->noteID(), notes[1].id);
    EXPECT_TRUE(waitUntil(
        [&] { return savedBodies().value(1) == QString::fromUtf8("older 👍🏽e\u0301"); }));
}

TEST_F(NotesTabTest, PastingAppendsTheClipboardOnANewLine)
{
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"", "pasted"},
        {"line", "line\npasted"},
        {"line\n", "line\npasted"},
    };
    for (const Case& c : cases) {
        const Note note = store({{c.before, 1}}).first();
        model->setSelectedNoteID(note.id);
        if (!tab)
            open();
        putOnClipboard("pasted");
        QTest::mouseClick(tab->editor()->pasteButton(), Qt::LeftButton);
        EXPECT_EQ(tab->editor()->text(), c.after) << c.before;
        EXPECT_EQ(stored(note.id)->body, c.after) << c.before;
    }

    // An image is no text: nothing is appended.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    QTest::mouseClick(tab->editor()->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(tab->editor()->text(), "line\npasted");
}

// What is stored is what was there and what the user added, character for character:
// no-break spaces, line and paragraph separators and other systems' line ends included.
TEST_F(NotesTabTest, EditsAndPastesKeepEveryCharacterOfTheNote)
{
    const char* const raw = "a\u00a0b\u2028c\u2029d\r\ne\rf";
    const QString body = QString::fromUtf8(raw);
    const QString pasted = QString::fromUtf8("x\u00a0y\u2029z\u2028");
    // The code points, for a readable failure.
    const auto points = [](const QString& text) {
        QStringList hex;
        for (const char32_t c : text.toUcs4())
            hex.append(QString::number(quint32(c), 16));
        return hex.join(u' ').toStdString();
    };
    struct Case {
        const char* name;
        std::function<void(NoteEditor&)> act;
        QString expected;
    };
    const Case cases[] = {
        {"a letter typed at the end",
            [](NoteEditor& e) {
                QTest::keyClick(e.textEdit(), Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(e.textEdit(), "!");
            },
            body + u'!'},
        {"a letter typed and taken back in the middle",
            [](NoteEditor& e) {
                QTextCursor cursor = e.textEdit()->textCursor();
                cursor.setPosition(4);
                e.textEdit()->setTextCursor(cursor);
                QTest::keyClicks(e.textEdit(), "Q");
                QTest::keyClick(e.textEdit(), Qt::Key_Backspace);
                QTest::keyClick(e.textEdit(), Qt::Key_Backspace);
            },
            QString(body).remove(3, 1)},
        {"pasted with the keys at the end",
            [&](NoteEditor& e) {
                putOnClipboard(pasted);
                QTest::keyClick(e.textEdit(), Qt::Key_End, Qt::ControlModifier);
                QTest::keyClick(e.textEdit(), Qt::Key_V, Qt::ControlModifier);
            },
            body + pasted},
        {"pasted with the paste button",
            [&](NoteEditor& e) {
                putOnClipboard(pasted);
                QTest::mouseClick(e.pasteButton(), Qt::LeftButton);
            },
            body + u'\n' + pasted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Note note = store({{raw, 1}}).first();
        model->setSelectedNoteID(note.id);
        if (!tab)
            open();
        ASSERT_NE(tab->editor(), nullptr);
        c.act(*tab->editor());
        ASSERT_NE(stored(note.id), nullptr);
        EXPECT_EQ(points(stored(note.id)->body), points(c.expected));
        EXPECT_TRUE(waitUntil([&] { return savedBodies() == QStringList{c.expected}; }))
            << points(savedBodies().value(0));
        // A copy of the whole gives the same characters.
        tab->editor()->textEdit()->selectAll();
        tab->editor()->textEdit()->copy();
        EXPECT_EQ(points(QGuiApplication::clipboard()->text()), points(c.expected));
    }
}

TEST_F(NotesTabTest, TheRowMenuPinsCopiesAndTranslatesTheStoredNote)
{
    const QList<Note> notes = store({{"first", 1}, {"second\nbody", 2}});
    open();
    EXPECT_EQ(menuTexts(notes[1].id),
        QStringList({L("Ghim lên đầu"), L("Sao chép nội dung"), L("Dịch"), "—", L("Xoá")}));
    choose(notes[1].id, L("Ghim lên đầu"));
    EXPECT_TRUE(stored(notes[1].id)->pinned);
    EXPECT_EQ(rowTitles(), QStringList({"second", "first"}));
    EXPECT_EQ(menuTexts(notes[1].id).first(), L("Bỏ ghim"));
    // Made without a parent, the menu still has the notch's dark look.
    EXPECT_LT(qGray(tab->contextMenu(notes[0].id)->grab().toImage().pixel(2, 2)), 80);

    // The menu's copy is silent and takes the stored body.
    choose(notes[1].id, L("Sao chép nội dung"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "second\nbody");
    EXPECT_FALSE(model->flash());

    choose(notes[0].id, L("Dịch"));
    EXPECT_EQ(model->tab(), NotchTab::translate);
    EXPECT_EQ(model->translateVM()->text(), "first");
    EXPECT_TRUE(model->translateVM()->loading());
}

TEST_F(NotesTabTest, TheEditorCopiesAndTranslatesWhatItShows)
{
    const Note note = store({{"body", 1}}).first();
    open();
    QTest::keyClicks(tab->editor()->textEdit(), "edited ");
    QTest::mouseClick(tab->editor()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "edited body");
    EXPECT_EQ(model->flash(), L("Đã sao chép ghi chú"));

    QTest::mouseClick(tab->editor()->translateButton(), Qt::LeftButton);
    EXPECT_EQ(model->tab(), NotchTab::translate);
    EXPECT_EQ(model->translateVM()->text(), "edited body");
    EXPECT_EQ(stored(note.id)->body, "edited body");
}

TEST_F(NotesTabTest, DeletingMovesTheSelectionOnlyWhenTheSelectedNoteGoes)
{
    const QList<Note> notes = store({{"a", 3}, {"b", 1, true}, {"c", 2}});
    open();
    // List order: b (pinned), c, a.
    EXPECT_EQ(model->selectedNoteID(), notes[1].id);

    // Another note: the selection stays.
    choose(notes[0].id, L("Xoá"));
    EXPECT_EQ(model->selectedNoteID(), notes[1].id);
    EXPECT_EQ(tab->editor()->noteID(), notes[1].id);
    EXPECT_EQ(rowTitles(), QStringList({"b", "c"}));

    // The selected note: the first remaining one in list order.
    choose(notes[1].id, L("Xoá"));
    EXPECT_EQ(model->selectedNoteID(), notes[2].id);
    ASSERT_NE(tab->editor(), nullptr);
    EXPECT_EQ(tab->editor()->text(), "c");

    // The last note: nothing left to select.
    choose(notes[2].id, L("Xoá"));
    EXPECT_EQ(model->selectedNoteID(), std::nullopt);
    EXPECT_EQ(tab->editor(), nullptr);
    EXPECT_EQ(tab->emptyState()->text(), L("Chưa có ghi chú. Tạo ghi chú đầu tiên!"));
    EXPECT_TRUE(
        waitUntil([&] { return QFile::exists(f.notes.filePath()) && savedBodies().isEmpty(); }));
}

TEST_F(NotesTabTest, ANoteOfAnyLengthOpensWithinAMomentAndStaysWhole)
{
    struct Case {
        const char* name;
        qsizetype size;
        int lineLength;
        bool blanks;
    };
    // A megabyte on one unbroken line once held the GUI thread for a minute; the bound
    // is far above a frame so that a busy machine never trips it.
    const Case cases[] = {
        {"1 k, one line", 1'000, 0, false},
        {"100 k, one line", 100'000, 0, false},
        {"1 M, one line", 1'000'000, 0, false},
        {"1 M, one line of words", 1'000'000, 0, true},
        {"1 M, lines of 99", 1'000'000, 99, true},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString body = longText(c.size, c.lineLength, c.blanks);
        Note note = Note::make(body);
        const qint64 longest = longestStep({
            [&] { f.notes.setNotes({note}); },
            [&] { model->setSelectedNoteID(note.id); },
            [&] { window.grab(); },
            [&] {
                QTest::keyClick(tab->editor()->textEdit(), Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(tab->editor()->textEdit(), "!");
            },
            [&] { window.grab(); },
        });
        std::cout << c.name << ": the longest step took " << longest << " ms\n";
        EXPECT_LT(longest, 1000);
        ASSERT_NE(tab->editor(), nullptr);
        EXPECT_TRUE(tab->editor()->text() == body + u'!');
        ASSERT_EQ(f.notes.notes().size(), 1);
        EXPECT_TRUE(f.notes.notes().first().body == body + u'!');
        model->setSelectedNoteID(std::nullopt);
    }
}

TEST(NotchTextBoxTest, TheBreaksBetweenThePiecesOfALongLineAreNoPartOfItsText)
{
    // 2.5 pieces of digits: held in pieces that begin at P and 2P.
    constexpr int P = NotchTextBox::kPieceChars;
    QString line;
    for (int i = 0; i < P * 5 / 2; ++i)
        line += QChar(u'0' + i % 10);
    const QString pasted = longText(P * 5 / 2, 0, false);
    // A line before the long one: its paragraph begins at 0 and the long line's at 6, with
    // pieces at P + 7 and 2P + 8.
    const QString lines = QStringLiteral("hello\n") + line;
    // The long line, then a short one at 2.5P + 3.
    const QString linesAfter = line + QStringLiteral("\nabc");
    struct Case {
        const char* name;
        std::function<void(QPlainTextEdit&)> act;
        QString expected;
        QString text = {};
    };
    const auto at = [](QPlainTextEdit& edit, int position) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        edit.setTextCursor(cursor);
    };
    const auto select = [](QPlainTextEdit& edit, int from, int to) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    };
    const auto backspaces = [](QPlainTextEdit& edit, int count) {
        for (int i = 0; i < count; ++i)
            QTest::keyClick(&edit, Qt::Key_Backspace);
    };
    // Opens the editor's context menu and chooses `name`.
    const auto contextMenuAction = [](QPlainTextEdit& edit, const char* name) {
        QContextMenuEvent event(
            QContextMenuEvent::Keyboard, QPoint(5, 5), edit.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit.viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        action->trigger();
        menu->close();
    };
    // The text of `lines` once 6..1.5P + 6 (from the long line's start into its second
    // piece) is replaced by `with`.
    const QString replaced = QStringLiteral("hello\n") + line.mid(P * 3 / 2 - 1);
    const auto replacedWith
        = [&](const char* with) { return QString(replaced).insert(6, QString::fromUtf8(with)); };
    // Positions in the document count one break per piece before them.
    const Case cases[] = {
        {"backspace at a piece's start",
            [&](QPlainTextEdit& e) {
                at(e, P + 1);
                QTest::keyClick(&e, Qt::Key_Backspace);
            },
            QString(line).remove(P - 1, 1)},
        {"delete at a piece's end",
            [&](QPlainTextEdit& e) {
                at(e, P);
                QTest::keyClick(&e, Qt::Key_Delete);
            },
            QString(line).remove(P, 1)},
        {"return at a piece's start",
            [&](QPlainTextEdit& e) {
                at(e, P + 1);
                QTest::keyClick(&e, Qt::Key_Return);
            },
            QString(line).insert(P, u'\n')},
        {"return inside a piece",
            [&](QPlainTextEdit& e) {
                at(e, P * 3 / 2 + 1);
                QTest::keyClick(&e, Qt::Key_Return);
                QTest::keyClicks(&e, "x");
            },
            QString(line).insert(P * 3 / 2, QStringLiteral("\nx"))},
        {"a selection across a break deleted",
            [&](QPlainTextEdit& e) {
                at(e, P - 10);
                QTextCursor cursor = e.textCursor();
                cursor.setPosition(P + 11, QTextCursor::KeepAnchor);
                e.setTextCursor(cursor);
                QTest::keyClick(&e, Qt::Key_Backspace);
            },
            QString(line).remove(P - 10, 20)},
        {"a long line pasted inside a piece",
            [&](QPlainTextEdit& e) {
                at(e, P * 3 / 2 + 1);
                QGuiApplication::clipboard()->setText(pasted + u'\n');
                e.paste();
            },
            QString(line).insert(P * 3 / 2, pasted + u'\n')},
        {"backspace at a break undone and redone",
            [&](QPlainTextEdit& e) {
                at(e, 2 * P + 2);
                QTest::keyClick(&e, Qt::Key_Backspace);
                e.undo();
                e.redo();
                e.undo();
            },
            line},
        // The paragraph left after a selection is taken out goes on from where the
        // selection began, whatever paragraph it ended in.
        {"a selection from a line's start into a piece typed over",
            [&](QPlainTextEdit& e) {
                select(e, 6, P * 3 / 2 + 6);
                QTest::keyClicks(&e, "NEW");
            },
            replacedWith("NEW"), lines},
        {"the same pasted over",
            [&](QPlainTextEdit& e) {
                select(e, 6, P * 3 / 2 + 6);
                QGuiApplication::clipboard()->setText(QStringLiteral("P"));
                e.paste();
            },
            replacedWith("P"), lines},
        {"the same typed over through an input method",
            [&](QPlainTextEdit& e) {
                select(e, 6, P * 3 / 2 + 6);
                QInputMethodEvent event;
                event.setCommitString(QStringLiteral("Việt"));
                QApplication::sendEvent(&e, &event);
            },
            replacedWith("Việt"), lines},
        {"the same cut, undone and redone",
            [&](QPlainTextEdit& e) {
                select(e, 6, P * 3 / 2 + 6);
                QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier);
                e.undo();
                e.redo();
            },
            replaced, lines},
        {"the same cut from the context menu",
            [&](QPlainTextEdit& e) {
                select(e, 6, P * 3 / 2 + 6);
                contextMenuAction(e, "edit-cut");
            },
            replaced, lines},
        {"the same typed over and undone",
            [&](QPlainTextEdit& e) {
                select(e, 6, P * 3 / 2 + 6);
                QTest::keyClicks(&e, "NEW");
                e.undo();
            },
            lines, lines},
        {"the same replaced by a new line",
            [&](QPlainTextEdit& e) {
                select(e, 6, P * 3 / 2 + 6);
                QTest::keyClick(&e, Qt::Key_Return);
            },
            replacedWith("\n"), lines},
        {"a selection from a piece's start into the next line deleted",
            [&](QPlainTextEdit& e) {
                select(e, P + 1, P * 5 / 2 + 4);
                QTest::keyClick(&e, Qt::Key_Delete);
            },
            line.left(P) + QStringLiteral("bc"), linesAfter},
        {"a piece emptied, then backspace at the next line's start",
            [&](QPlainTextEdit& e) {
                select(e, 2 * P + 2, P * 5 / 2 + 2);
                QTest::keyClick(&e, Qt::Key_Delete);
                at(e, 2 * P + 3);
                QTest::keyClick(&e, Qt::Key_Backspace);
            },
            line.left(2 * P) + QStringLiteral("abc"), linesAfter},
        {"a piece emptied, then control+delete at its end",
            [&](QPlainTextEdit& e) {
                select(e, 6, P + 6);
                QTest::keyClick(&e, Qt::Key_Delete);
                QTest::keyClick(&e, Qt::Key_Delete, Qt::ControlModifier);
            },
            QStringLiteral("hello\n") + line.mid(P), lines},
        // Backspace at the very start of the text once everything was taken out.
        {"everything deleted, then backspace",
            [&](QPlainTextEdit& e) {
                e.selectAll();
                backspaces(e, 2);
            },
            QString(), lines},
        {"everything typed over, then backspaced past the start",
            [&](QPlainTextEdit& e) {
                e.selectAll();
                QTest::keyClicks(&e, "ab");
                backspaces(e, 3);
            },
            QString(), lines},
        // "\r\n" and a lone "\r" end one paragraph each, as in the editor's own plain text,
        // and come back as they went in.
        {"line ends of other systems before a long line", [](QPlainTextEdit&) {},
            QStringLiteral("a\r\nb\r") + line, QStringLiteral("a\r\nb\r") + line},
        {"line ends of other systems pasted inside a piece",
            [&](QPlainTextEdit& e) {
                at(e, P * 3 / 2 + 1);
                QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\rthree"));
                e.paste();
            },
            QString(line).insert(P * 3 / 2, QStringLiteral("one\r\ntwo\rthree"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotchTextBox box(0.1);
        box.resize(400, 200);
        box.setText(c.text.isNull() ? line : c.text);
        if (c.text.isNull()) {
            ASSERT_EQ(box.editor()->document()->blockCount(), 3);
        }
        c.act(*box.editor());
        EXPECT_EQ(box.text(), c.expected);
        // No piece ends between the two halves of a character.
        for (QTextBlock b = box.editor()->document()->begin(); b.isValid(); b = b.next())
            EXPECT_FALSE(!b.text().isEmpty() && b.text().back().isHighSurrogate());
    }

    // Copying across a break copies the line's own characters.
    NotchTextBox box(0.1);
    box.setText(line);
    QTextCursor cursor(box.editor()->document());
    cursor.setPosition(P - 5);
    cursor.setPosition(P + 6, QTextCursor::KeepAnchor);
    box.editor()->setTextCursor(cursor);
    box.editor()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line.mid(P - 5, 10));
}

// A line is wrapped only at the box's width: as many lines as the same line laid out
// whole at that width, so no break shows that the text does not have.
TEST(NotchTextBoxTest, ALongLineWrapsOnlyAtTheBoxsWidth)
{
    const QString line = longText(3000, 0, true);
    for (const int width : {300, 640}) {
        SCOPED_TRACE(width);
        NotchTextBox box(0.1);
        box.resize(width, 300);
        box.setText(line);
        box.show();
        QCoreApplication::processEvents();
        QTextDocument& document = *box.editor()->document();
        int shown = 0;
        qreal lineWidth = 0;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
            // Laid out on demand, as the view does.
            document.documentLayout()->blockBoundingRect(b);
            shown += b.layout()->lineCount();
            if (lineWidth == 0 && b.layout()->lineCount() > 0)
                lineWidth = b.layout()->lineAt(0).width();
        }
        QTextLayout whole(line, box.editor()->font());
        whole.setTextOption(document.begin().layout()->textOption());
        whole.beginLayout();
        int wrapped = 0;
        for (QTextLine l = whole.createLine(); l.isValid(); l = whole.createLine()) {
            l.setLineWidth(lineWidth);
            ++wrapped;
        }
        whole.endLayout();
        EXPECT_GT(wrapped, 10);
        EXPECT_EQ(shown, wrapped);
        EXPECT_EQ(box.text(), line);
    }
}
