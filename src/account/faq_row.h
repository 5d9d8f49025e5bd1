#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "design/anim.h"
#include "design/plain_label.h"

namespace tavlen {

// One question of the answers page: a header that opens and closes the row
// (the question, an optional topic tag, a caret that turns when open) and,
// while open, the answer as selectable plain text. The page decides which
// row is open; a click, Space or Return on the header asks it to toggle.
class FaqRow : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPadY = 16, kGap = 12, kMinSpacer = 8, kCaret = 16;
    static constexpr qreal kQuestionFont = 15, kTagFont = 12, kAnswerFont = 14;
    static constexpr qreal kAnswerMax = 720, kAnswerBelow = 20, kEnterShift = 8;
    static constexpr double kDuration = 0.3;

    FaqRow(const QString& question, const QString& answer, std::optional<QString> tag, bool open,
           std::function<void()> toggle, QWidget* parent = nullptr);

    const QString& question() const { return question_; }
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    // Whether the tag is drawn at the current window width.
    bool showsTag() const;
    PlainLabel* answerLabel() const { return answer_; }
    QRectF headerRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool event(QEvent* e) override;

private:
    qreal tagWidth() const;
    qreal questionWidth(qreal w) const;
    qreal headerHeight(qreal w) const;
    void placeAnswer();

    QString question_;
    std::optional<QString> tag_;
    bool open_;
    bool pressed_ = false;
    std::function<void()> toggle_;
    PlainLabel* answer_;
    Anim turn_;
    Anim reveal_;
};

}  // namespace tavlen
