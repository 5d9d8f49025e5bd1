#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "design/anim.h"
#include "design/press_style.h"

class QTextEdit;

namespace tavlen {

// Ready-made text to copy (a shell command, a settings snippet): Geist Mono
// 13 on the code background with 16-pixel corners, lines never wrapped (long
// ones scroll sideways, no scroll bars), selectable with the mouse, and a
// small "copy" button at the top right, in a column of its own beside the
// text, that hands `copy` (or the text) to `onCopy` (the page passes
// Store::copy, which also shows the notice).
class CodeBox : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kFont = 13, kLineGap = 4;
    static constexpr qreal kPadX = 16, kPadY = 14, kPadRightExtra = 96;
    static constexpr qreal kRadius = 16, kTopSpace = 12;
    static constexpr qreal kCopyHeight = 28, kCopyPadX = 12, kCopyMargin = 10, kCopyFont = 12;

    CodeBox(const QString& text, std::optional<QString> copy, std::function<void(const QString&)> onCopy,
            QWidget* parent = nullptr);

    QString text() const { return text_; }
    // What the button copies.
    QString copyText() const { return copy_.value_or(text_); }
    QAbstractButton* copyButton() const { return button_; }
    // What the code is, for a reader: the name of the box and of its text,
    // and the context of its copy button.
    void setName(const QString& name);
    QTextEdit* textView() const { return view_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void restyle();
    qreal contentHeight() const;
    // The width the copy button takes at the right, its margins included.
    qreal buttonColumn() const;

    QString text_;
    std::optional<QString> copy_;
    std::function<void(const QString&)> onCopy_;
    QTextEdit* view_;
    QAbstractButton* button_;
};

}  // namespace tavlen
