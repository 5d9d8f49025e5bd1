#include "connect/connect_page.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QApplication>
#include <QVBoxLayout>
#include <cmath>

#include "design/drawn_text.h"
#include "service/outside_words.h"
#include "service/paths.h"
#include "connect/connect_check_step.h"
#include "connect/connect_snippets.h"
#include "connect/connect_stepper.h"
#include "connect/connect_model_step.h"
#include "connect/connect_setup_step.h"
#include "connect/connect_tool_step.h"
#include "connect/pick_card.h"
#include "design/a11y.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/page_scroll.h"
#include "design/press_style.h"
#include "design/t.h"
#include "design/take_place.h"

namespace tavlen {

namespace {

const QString kToolKey = QStringLiteral("connect.tool");

// The quiet outlined "← Back" button of the footer.
class BackButton : public ShellButton {
public:
    static constexpr qreal kHeight = 36, kPadX = 16, kRadius = 10, kFont = 13;
    explicit BackButton(QWidget* parent) : ShellButton(0.97, 0.15, parent), text_(QStringLiteral("← ") + L("Back")) {
        setAccessibleName(L("Back"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        return QSize(int(std::ceil(QFontMetricsF(Font::inter(kFont)).horizontalAdvance(text_) + 2 * kPadX)),
                     int(kHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        applyPress(p);
        p.setPen(QPen(hasFocus() && !hovered() ? T::fg(0.5) : T::line(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
        p.setFont(Font::inter(kFont));
        p.setPen(T::muted());
        DrawnText::line(p, r, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// Holds the current step. The section around it lays its content out at
// preferred heights, so the preferred height here is the one the step needs
// at the width it has now, and a new width asks for a new layout.
class StepHost : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override {
        const QSize s = QWidget::sizeHint();
        return width() > 0 && hasHeightForWidth() ? QSize(s.width(), heightForWidth(width())) : s;
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (e->size().width() != e->oldSize().width()) updateGeometry();
    }
};

}  // namespace

ConnectPage::ConnectPage(Store& store, QWidget* parent, ModelTestMaker modelTest)
    : QWidget(parent), store_(&store), modelTest_(std::move(modelTest)), fade_(this, 1) {
    fade_.onStep([this] {
        if (current_)
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(current_->graphicsEffect()))
                e->setOpacity(fade_.value());
    });
    fade_.onDone([this] {
        if (current_) current_->setGraphicsEffect(nullptr);
    });
    tool_ = Paths::prefs().value(kToolKey, QStringLiteral("tavlen")).toString();
    if (store.subPage() == QLatin1String("setup")) step_ = ConnectStep::setup;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScroll(this);
    scroll_ = scroll;
    outer->addWidget(scroll);
    scroll->widget()->installEventFilter(this);

    auto* top = new QWidget(scroll->column());
    auto* topCol = new QVBoxLayout(top);
    topCol->setContentsMargins(0, 0, 0, int(kStepperBelow));
    stepper_ = new ConnectStepper(*this, top);
    topCol->addWidget(stepper_);
    scroll->addWidget(top);

    auto* section = new CardSection(std::nullopt, std::nullopt, true, false, nullptr, scroll->column());
    host_ = new StepHost(section);
    auto* hostCol = new QVBoxLayout(host_);
    hostCol->setContentsMargins(0, 0, 0, 0);
    hostCol->setSpacing(0);
    section->addWidget(host_);

    auto* footer = new QWidget(section);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, int(kFooterTop), 0, 0);
    auto* back = new BackButton(footer);
    back_ = back;
    back->setAction([this] {
        const int i = position(step_);
        if (i > 0) go(connectSteps()[i - 1]);
    });
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    next_ = new Btn(QString(), BtnKind::primary, footer);
    next_->setTrailingIcon(Ph::arrowRight);
    next_->setAction([this] {
        const int i = position(step_);
        if (i < 3) go(connectSteps()[i + 1]);
    });
    row->addWidget(next_, 0, Qt::AlignVCenter);
    section->addWidget(footer);
    scroll->addWidget(section);

    connect(&store, &Store::modelChanged, this, [this] { stepper_->refresh(); });
    showStep();
}

// The steps grow and shrink as they open boxes and show results; the scroll
// area learns of it only when asked, so every new layout of its content asks.
bool ConnectPage::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::LayoutRequest && scroll_ && o == static_cast<QScrollArea*>(scroll_)->widget())
        QCoreApplication::postEvent(scroll_, new QEvent(QEvent::LayoutRequest));
    return QWidget::eventFilter(o, e);
}

QString ConnectPage::origin() {
    return QStringLiteral(TAVLEN_API_ORIGIN);
}

void ConnectPage::chooseTool(const QString& id) {
    tool_ = id;
    Paths::prefs().setValue(kToolKey, id);
    go(ConnectStep::model);
}

void ConnectPage::go(ConnectStep s) {
    step_ = s;
    showStep();
}

void ConnectPage::setOS(ConnectOS os) {
    os_ = os;
    stepper_->refresh();
    Q_EMIT stateChanged();
}

void ConnectPage::setAllModels(bool on) {
    allModels_ = on;
    Q_EMIT stateChanged();
}

Cabinet::Tool ConnectPage::info() const {
    const auto& tools = Cabinet::shared().tools;
    for (const auto& t : tools)
        if (t.id == tool_) return t;
    return tools.isEmpty() ? Cabinet::Tool{} : tools.first();
}

QString ConnectPage::name(const QString& id) {
    QString n = id;
    for (const auto& t : Cabinet::shared().tools)
        if (t.id == id) {
            n = t.name;
            break;
        }
    static const QRegularExpression remark(QStringLiteral(R"( \(.*\)$)"));
    const auto m = remark.match(n);
    if (m.hasMatch()) n.remove(m.capturedStart(0), m.capturedLength(0));
    return n;
}

std::optional<QString> ConnectPage::summary(ConnectStep s) const {
    switch (s) {
        case ConnectStep::tool:
            return name(tool_);
        case ConnectStep::model:
            return store_ ? OutsideWords::shown(store_->model(), OutsideWords::Lines::join) : QString();
        case ConnectStep::setup:
            if (ConnectSnippets::dependsOnOS(tool_))
                return os_ == ConnectOS::ps    ? QStringLiteral("PowerShell")
                       : os_ == ConnectOS::cmd ? QStringLiteral("CMD")
                                               : QStringLiteral("macOS / Linux");
            return L("Ready");
        case ConnectStep::check:
            return std::nullopt;
    }
    return std::nullopt;
}

void ConnectPage::showStep() {
    // The keyboard goes on in the new step when it was on what goes: the old
    // step, or the footer's button this step hides (Back on the first,
    // Next on the last).
    const int i = position(step_);
    QWidget* focus = QApplication::focusWidget();
    const bool held = focus && ((current_ && current_->isAncestorOf(focus)) || (focus == back_ && i == 0) ||
                                (focus == next_ && i == 3));
    QWidget* old = current_;
    switch (step_) {
        case ConnectStep::tool:
            current_ = new ConnectToolStep(*this, host_);
            break;
        case ConnectStep::model:
            current_ = new ConnectModelStep(*this, host_);
            break;
        case ConnectStep::setup:
            current_ = new ConnectSetupStep(*this, host_);
            break;
        case ConnectStep::check:
            current_ = new ConnectCheckStep(*this, host_);
            break;
    }
    if (!takePlace(old, current_)) host_->layout()->addWidget(current_);
    current_->show();
    // A new step fades in; the first one is simply there.
    if (isVisible()) {
        auto* effect = new QGraphicsOpacityEffect(current_);
        effect->setOpacity(0);
        current_->setGraphicsEffect(effect);
        fade_.set(0);
        fade_.to(1, kStepChange, Curve::standard());
    }
    // What shows comes first and what goes last, so the focus never leaves
    // through the window on the way.
    if (i > 0) back_->show();
    if (i < 3) next_->show();
    if (held) focusStep();
    if (old) {
        old->hide();
        old->deleteLater();  // a step may be leaving from inside one of its own clicks
    }
    if (i == 0) back_->hide();
    if (i == 3) next_->hide();
    if (i < 3) {
        next_->setTitle(L("Next: {step}", {{"step", stepName(connectSteps()[i + 1]).toLower()}}));
        next_->setAccessibleName(next_->title());
    }
    stepper_->refresh();
    Q_EMIT stateChanged();
}

// Back on the tools, the keyboard finds the tool that was chosen; on any
// other step, its first control.
void ConnectPage::focusStep() {
    QWidget* to = nullptr;
    if (auto* tools = dynamic_cast<ConnectToolStep*>(current_)) to = tools->card(tool_);
    if (!to)
        if (const QList<QWidget*> order = A11y::screenOrder(current_); !order.isEmpty()) to = order.first();
    if (!to && back_->isVisible()) to = back_;
    if (to) to->setFocus(Qt::OtherFocusReason);
}

}  // namespace tavlen
