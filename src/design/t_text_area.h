#pragma once
#include <QTextEdit>
#include <QWidget>
#include <functional>

namespace tavlen {

// The multi-line text field: the same box as TField (12-pixel corners,
// window background, border T.fg while focused and T.line otherwise, here
// without a fade), plain text that wraps at the width and grows the box line
// by line from `minHeight` on, with no upper bound.
class TTextArea : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 12;
    static constexpr qreal kPadX = 14, kPadY = 11;
    static constexpr qreal kFont = 13.5;      // Inter Regular
    static constexpr qreal kMonoFont = 12.5;  // Geist Mono Regular
    static constexpr qreal kLineGap = 3;

    explicit TTextArea(const QString& placeholder = {}, qreal minHeight = 0, QWidget* parent = nullptr);

    void setPlaceholder(const QString& p);
    void setText(const QString& t);
    QString text() const;
    void setMono(bool on);
    void setMinHeight(qreal h);
    qreal minHeight() const { return minHeight_; }
    void onChange(std::function<void(const QString&)> f) { change_ = std::move(f); }

    bool focused() const { return focused_; }
    QTextEdit* editor() const { return edit_; }
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void restyle();
    void applyLineGap();
    qreal textHeightAt(qreal textWidth) const;

    QTextEdit* edit_;
    qreal minHeight_;
    bool mono_ = false, focused_ = false, applying_ = false;
    std::function<void(const QString&)> change_;
};

}  // namespace tavlen
