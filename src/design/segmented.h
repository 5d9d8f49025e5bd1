#pragma once
#include <QList>
#include <QVariant>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace tavlen {

class Pill;

// A row of pills bound to one value: one pill per option, in order, the pill
// of the current value active; a click writes that option's value (the same
// value again when the active pill is clicked). With `grow` the pills share
// the row's width; without, each keeps its whole title and the pills wrap
// to a new row where they do not fit. Values are compared with QVariant
// equality.
class Seg : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 6;
    struct Option {
        QVariant value;
        QString title;
    };

    Seg(QList<Option> options, QVariant value, bool grow = false, QWidget* parent = nullptr);

    // The caller's value handed in; no pill is active when none matches.
    void setValue(const QVariant& v);
    QVariant value() const { return value_; }
    // The binding's write side: called on every click with the option value.
    void onChange(std::function<void(const QVariant&)> f) { change_ = std::move(f); }
    const QList<Pill*>& pills() const { return pills_; }

Q_SIGNALS:
    void valueChanged(const QVariant& v);

private:
    QList<Option> options_;
    QVariant value_;
    QList<Pill*> pills_;
    std::function<void(const QVariant&)> change_;
};

}  // namespace tavlen
