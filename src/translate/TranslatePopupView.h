#pragma once

#include "translate/TranslateResultView.h"

#include <QPainterPath>
#include <QPoint>
#include <QSizeF>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class FooterButton;
class SymbolButton;
class PanelWindowHints;
class PopupState;
class QScrollArea;
class VisualEffect;

// The translation card shown next to the selection: a header (product name, pin and
// close), the result view in a scroll area that grows with its content from 60 to 420
// high and scrolls beyond that, and a footer (save to notes, open in the notch, open the
// service's web page, the Esc hint). It measures itself and reports the size it needs,
// transparent margin for the shadow included; its panel follows that size. Dragging its
// background moves the panel. Main thread only.
class TranslatePopupView : public QWidget
{
    Q_OBJECT

public:
    struct Services {
        TranslateResultView::Services result;
        PanelWindowHints& hints;
        // Opens a web page in the desktop's browser.
        std::function<void(const QUrl&)> openUrl;

        static Services shared();
    };

    static constexpr qreal kCardWidth = 400;
    // The transparent margin around the card, where its shadow is drawn.
    static constexpr qreal kMargin = 18;
    static constexpr qreal kCornerRadius = 14;
    static constexpr qreal kMinScroll = 60;
    static constexpr qreal kMaxScroll = 420;
    // The content height assumed before the first measurement.
    static constexpr qreal kInitialContentHeight = 120;

    TranslatePopupView(
        TranslateViewModel& vm, PopupState& state, Services services, QWidget* parent = nullptr);

    // Measures the card now and reports its size when it changed. Runs by itself after
    // every change of the content.
    void measure();

    // The last measured height of the result content with its padding.
    qreal contentHeight() const { return contentHeight_; }
    int scrollHeight() const;
    bool scrollIndicatorsShown() const;
    // The size last reported: the card and its margin.
    QSizeF reportedSize() const { return reported_; }
    // The card inside the view: what paints and takes clicks.
    QRectF cardRect() const;
    QPainterPath cardPath() const;

    TranslateResultView* resultView() const { return result_; }
    QScrollArea* scrollArea() const { return scroll_; }
    SymbolButton* pinButton() const { return pin_; }
    SymbolButton* closeButton() const { return close_; }
    FooterButton* notesButton() const { return notes_; }
    FooterButton* notchButton() const { return notch_; }
    FooterButton* webButton() const { return web_; }

signals:
    // The close button; the "Notch" button; every new size the card needs; a drag of the
    // panel by the card's background.
    void closeClicked();
    void notchClicked();
    void sizeNeeded(const QSizeF& size);
    void dragged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void openWebPage();
    void updatePin();
    void scheduleMeasure();
    void paintLogo(QWidget* logo);
    void paintBorder(QWidget* overlay);

    TranslateViewModel& vm_;
    PopupState& state_;
    Services s_;

    VisualEffect* card_ = nullptr;
    QWidget* border_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* logo_ = nullptr;
    SymbolButton* pin_ = nullptr;
    SymbolButton* close_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    TranslateResultView* result_ = nullptr;
    QWidget* footer_ = nullptr;
    FooterButton* notes_ = nullptr;
    FooterButton* notch_ = nullptr;
    FooterButton* web_ = nullptr;

    qreal contentHeight_ = kInitialContentHeight;
    QSizeF reported_;
    bool measurePending_ = false;

    // A drag of the panel: where it started, and whether it has moved the panel yet.
    std::optional<QPoint> pressAt_;
    QPoint panelAtPress_;
    bool dragging_ = false;
};
