#pragma once
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "design/anim.h"

namespace tavlen {

// The one-line text field: a 40-pixel box with 12-pixel corners on the
// window background, a 1-pixel border in T.line that fades to T.fg over
// 0.15 s while the field has the keyboard focus, and a dimmed placeholder.
// The caller owns the text: `onChange` reports every edit, `setText` hands a
// value in. Return calls `onSubmit` and leaves the text alone.
class TField : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 40;
    static constexpr qreal kRadius = 12;
    static constexpr qreal kPadX = 14;
    static constexpr qreal kFont = 13.5;    // Inter Regular
    static constexpr qreal kMonoFont = 13;  // Geist Mono Regular
    static constexpr double kFocusDuration = 0.15;

    explicit TField(const QString& placeholder = {}, QWidget* parent = nullptr);

    void setPlaceholder(const QString& p);
    // Names the field for a reader (shadows QWidget's on purpose): the name
    // goes to the editor, which is what takes the focus; without one the
    // editor is read out by its placeholder.
    void setAccessibleName(const QString& name);
    void setText(const QString& t);
    QString text() const;
    void setMono(bool on);
    void setSecure(bool on);
    // Marks a field meant for a number; what is typed is not restricted.
    void setNumeric(bool on) { numeric_ = on; }
    bool numeric() const { return numeric_; }
    void onChange(std::function<void(const QString&)> f) { change_ = std::move(f); }
    void onSubmit(std::function<void()> f) { submit_ = std::move(f); }

    bool focused() const { return focused_; }
    QLineEdit* editor() const { return edit_; }
    // The border colour at the current point of the focus fade.
    QColor borderColor() const;

    // The width at which the placeholder shows whole.
    int placeholderWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString& text);
    void submitted();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void restyle();

    QLineEdit* edit_;
    bool mono_ = false, numeric_ = false, focused_ = false;
    Anim focus_;
    std::function<void(const QString&)> change_;
    std::function<void()> submit_;
};

}  // namespace tavlen
