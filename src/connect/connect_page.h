#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "connect/connect_os.h"
#include "connect/connect_step.h"
#include "design/anim.h"
#include "design/btn.h"
#include "design/shell_button.h"
#include "service/cabinet.h"
#include "state/store.h"

namespace tavlen {

class ConnectStepper;

// The connect guide: four steps that show how to point an outside coding
// tool at the service (pick the tool, pick the model, paste the generated
// configuration, check the connection), a stepper above them and a footer
// with back and next buttons below. The chosen tool is kept in the
// preferences ("connect.tool"); the step, the shell and the all-models
// switch live as long as the page. The model test of the check step comes
// from the account pages: the window hands a maker for it.
class ConnectPage : public QWidget {
    Q_OBJECT
public:
    using ModelTestMaker = std::function<QWidget*(QWidget* parent)>;

    static constexpr qreal kStepperBelow = 12, kFooterTop = 20;
    static constexpr double kStepChange = 0.35;

    explicit ConnectPage(Store& store, QWidget* parent = nullptr, ModelTestMaker modelTest = {});

    // The service's public API origin that outside tools talk to (a build
    // setting, not the client's configurable address).
    static QString origin();

    Store& store() const { return *store_; }
    QString tool() const { return tool_; }
    // Saves the tool and moves on to the model step.
    void chooseTool(const QString& id);
    ConnectStep step() const { return step_; }
    void go(ConnectStep s);
    ConnectOS os() const { return os_; }
    void setOS(ConnectOS os);
    bool allModels() const { return allModels_; }
    void setAllModels(bool on);
    const ModelTestMaker& modelTest() const { return modelTest_; }

    // The catalog tool chosen (the first tool when the catalog lacks it).
    Cabinet::Tool info() const;
    // A tool's display name without its parenthesised remark.
    static QString name(const QString& id);
    // What the stepper shows beside a passed step.
    std::optional<QString> summary(ConnectStep s) const;

    QWidget* currentStep() const { return current_; }
    ConnectStepper* stepper() const { return stepper_; }
    ShellButton* backButton() const { return back_; }
    Btn* nextButton() const { return next_; }

Q_SIGNALS:
    // After any change of tool, step, shell or the all-models switch.
    void stateChanged();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showStep();
    void focusStep();

    QPointer<Store> store_;
    ModelTestMaker modelTest_;
    QString tool_;
    ConnectStep step_ = ConnectStep::tool;
    ConnectOS os_ = ConnectOS::unixLike;
    bool allModels_ = false;
    QWidget* scroll_ = nullptr;
    ConnectStepper* stepper_ = nullptr;
    QWidget* host_ = nullptr;
    QWidget* current_ = nullptr;
    ShellButton* back_ = nullptr;
    Btn* next_ = nullptr;
    Anim fade_;
};

}  // namespace tavlen
