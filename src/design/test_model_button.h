#pragma once
#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/btn.h"
#include "design/text_block.h"

namespace tavlen {

// The connection check of the chat model: one short paid request to the
// model through the service with the key in use, then a line saying whether
// an answer came back, what was charged and how long it took (or the error's
// text). The caller supplies the model id to check and what to run after a
// charged check (the balance refresh). A check runs at most once at a time.
class TestModelButton : public QWidget {
    Q_OBJECT
public:
    using ModelFn = std::function<QString()>;
    using AfterFn = std::function<QCoro::Task<void>()>;

    static constexpr qreal kResultFont = 13, kGap = 8;

    TestModelButton(ModelFn model, AfterFn afterCharge, QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    // The last result: success and text; none before the first check.
    const std::optional<std::pair<bool, QString>>& out() const { return out_; }
    Btn* button() const { return button_; }

    // The result line of a successful check.
    static QString successText(const QString& model, std::optional<double> charged, qint64 elapsedMs);

Q_SIGNALS:
    void changed();

private:
    void start();
    QCoro::Task<void> run();
    void sync();

    ModelFn model_;
    AfterFn after_;
    bool busy_ = false;
    std::optional<std::pair<bool, QString>> out_;
    Btn* button_;
    TextBlock* line_;
};

}  // namespace tavlen
