#pragma once

#include <QWidget>

class QVBoxLayout;

// A titled group on a faint rounded card spanning its column. The header row (title on
// the left, an optional trailing widget on the right) exists only when one of them is
// given; an empty title counts as none.
class GroupCard : public QWidget
{
    Q_OBJECT

public:
    GroupCard(const QString& title, QWidget* content, QWidget* trailing = nullptr,
        QWidget* parent = nullptr);

    bool hasHeader() const { return header_ != nullptr; }
    QWidget* header() const { return header_; }
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header_ = nullptr;
    QWidget* content_;
};
