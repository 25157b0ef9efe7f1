#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

// Stands in for the user before the next file dialog: types `name` into its name field
// (a path: opens its folder and types its file name)
// (with `filter` chosen first, when given) and presses Enter, as a person does. A question
// the dialog asks on the way (whether to replace a file) is noted and answered `answer`.
// A dialog still open after that is cancelled, as Esc would.
class SaveDialogUser : public QObject
{
public:
    explicit SaveDialogUser(
        QString name, QString filter = {}, QMessageBox::StandardButton answer = QMessageBox::No)
        : name_(std::move(name))
        , filter_(std::move(filter))
        , answer_(answer)
    {
        qApp->installEventFilter(this);
    }
    ~SaveDialogUser() override { qApp->removeEventFilter(this); }

    // The texts of the questions asked, in order.
    const QStringList& questions() const { return questions_; }
    // Whether the dialog was still open after Enter and the answer to its question.
    bool leftOpen() const { return leftOpen_; }
    // Whether a file dialog showed at all.
    bool shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog && !shown_) {
            shown_ = true;
            QMetaObject::invokeMethod(
                dialog, [this, dialog] { type(dialog); }, Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            QMetaObject::invokeMethod(
                box,
                [this, box] {
                    questions_ << box->text();
                    if (QAbstractButton* button = box->button(answer_))
                        button->click();
                    else
                        box->reject();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void type(QFileDialog* dialog)
    {
        QPointer<QFileDialog> guard(dialog);
        // Typed into, the name field has the focus: what Qt's dialog picks in its list as
        // the name grows it lets go of again only then.
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog) || !guard)
            return;
        if (!filter_.isEmpty() && !chooseType(dialog)) {
            dialog->reject();
            return;
        }
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!field) {
            dialog->reject();
            return;
        }
        // A path goes as a person gives it: the folder opened first, then the name typed.
        QString typed = name_;
        if (QDir::isAbsolutePath(name_)) {
            dialog->setDirectory(QFileInfo(name_).absolutePath());
            typed = QFileInfo(name_).fileName();
        }
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, typed);
        // Qt's dialog asks its question inside this press, in a loop of its own.
        QTest::keyClick(field, Qt::Key_Return);
        if (!guard)
            return;
        leftOpen_ = dialog->isVisible();
        if (leftOpen_)
            dialog->reject();
    }

    // Picks the type in the dialog's list with the keyboard, as a person does, so that
    // the dialog hears of it as it does then.
    bool chooseType(QFileDialog* dialog)
    {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        const int wanted = types ? types->findText(filter_) : -1;
        if (wanted < 0)
            return false;
        types->setFocus();
        while (types->currentIndex() != wanted) {
            const int before = types->currentIndex();
            QTest::keyClick(types, types->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
            if (types->currentIndex() == before)
                return false;
        }
        return dialog->selectedNameFilter() == filter_;
    }

    QString name_;
    QString filter_;
    QMessageBox::StandardButton answer_;
    QStringList questions_;
    bool leftOpen_ = false;
    bool shown_ = false;
};
