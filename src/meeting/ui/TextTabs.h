#pragma once

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

class QAbstractButton;

// A row of text tabs at the leading edge with an underline that slides to the selected
// tab. The selection belongs to the caller: a click reports the tab through
// selectionChanged(), and setSelection() shows one.
class TextTabs : public QWidget
{
    Q_OBJECT

public:
    // `titles` are already localised. A selection that is no tab's index marks none.
    TextTabs(const QStringList& titles, int selection, QWidget* parent = nullptr);

    int selection() const { return selection_; }
    void setSelection(int index);

    QAbstractButton* tab(int index) const { return tabs_.value(index); }
    int count() const { return int(tabs_.size()); }
    // The title colour of tab `index` and where the underline stands right now (empty
    // when no tab is selected).
    QColor titleColor(int index) const;
    QRectF underline() const;
    // Where the underline comes to rest under tab `index`.
    QRectF underlineUnder(int index) const;

signals:
    // A tab was clicked; the caller decides whether it becomes the selection.
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintTitles();
    bool valid(int index) const { return index >= 0 && index < count(); }

    QList<QAbstractButton*> tabs_;
    int selection_;
    QRectF underline_;
    QVariantAnimation slide_;
};
