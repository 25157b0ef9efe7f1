#pragma once

#include "clipboard/ClipItem.h"

#include <QWidget>

class ClipboardStore;
class NotchModel;
class TextButton;
class QBoxLayout;
class QSpacerItem;

// The row a toast shows below the notch. A message (a clip whose source is the message
// marker) is a line or two of text; a newly copied clip is confirmed with its size and
// text, and offers to translate, pin or delete it.
class ToastContent : public QWidget
{
    Q_OBJECT

public:
    // The source name that marks a toast clip as a message.
    static const QString kMessageMarker;
    // The height of the row below the notch.
    static constexpr int kRowHeight = 44;

    ToastContent(NotchModel& model, ClipboardStore& store, QWidget* parent = nullptr);

    // A message carried as a clip, never stored in the history.
    static ClipItem messageItem(const QString& message);
    static bool isMessage(const ClipItem& item);
    // Text and links translate, and images whose text was recognised (even as empty).
    static bool offersTranslation(const ClipItem& item);
    // What translating a clip starts from: an image's recognised text, else its text.
    static QString translationSource(const ClipItem& item);

    // The texts the row shows: a message's lines, or a clip's two lines.
    QStringList shownLines() const;
    TextButton* translateButton() const { return translate_; }
    TextButton* pinButton() const { return pin_; }
    TextButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fitButtons();
    void updateMargins();
    void translateItem();
    void togglePin();
    void deleteItem();
    QRectF rowRect() const;

    NotchModel& model_;
    ClipboardStore& store_;
    QBoxLayout* row_;
    QSpacerItem* textSlot_;
    TextButton* translate_;
    TextButton* pin_;
    TextButton* delete_;
};
