#pragma once
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "design/icon_button.h"

namespace tavlen {

// The search box of the answers page: a magnifying glass, the text and,
// while there is text, a clear button, in a 48-pixel rounded box at most 720
// wide. Reports every edit; the page owns the query.
class FaqSearchField : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 48, kMaxWidth = 720, kPadX = 16, kGap = 10, kRadius = 14;
    static constexpr qreal kIcon = 18, kFont = 15, kFillOpacity = 0.04;

    explicit FaqSearchField(QWidget* parent = nullptr);

    void onChange(std::function<void(const QString&)> f) { change_ = std::move(f); }
    QString text() const { return edit_->text(); }
    void setText(const QString& t);
    QLineEdit* editor() const { return edit_; }
    IconButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void restyle();
    void sync();

    QLineEdit* edit_;
    IconButton* clear_;
    std::function<void(const QString&)> change_;
};

}  // namespace tavlen
