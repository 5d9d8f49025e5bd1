// The rows of a stored connector: its status with the on/off switch, its
// tools, its last error, and the footer that checks or disconnects it.
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/btn.h"
#include "design/drawn_text.h"
#include "design/end_accessory.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/height_follower.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/t_switch.h"
#include "design/text_block.h"
#include "extensions/connector_sheet.h"
#include "extensions/danger_link.h"
#include "extensions/ext_box.h"
#include "extensions/ext_rules.h"
#include "extensions/ext_runs.h"
#include "extensions/ext_store.h"
#include "extensions/status_dot.h"
#include "service/outside_words.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// The header of the tool list: "Tools (n)" and a caret; a click opens or closes the list.
class ToolsHeaderButton : public ShellButton {
public:
    static constexpr qreal kFontSize = 13, kCaret = 12, kH = 22;

    ToolsHeaderButton(const QString& title, bool open, std::function<void()> action, QWidget* parent = nullptr)
        : ShellButton(1.0, 0.15, parent), title_(title), open_(open) {
        setAction(std::move(action));
        setAccessibleName(title);
        setAccessibleExpandedState(open);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(kH));
    }
    std::optional<bool> accessibleExpanded() const override { return open_; }
    void setAccessibleExpandedState(bool open) { open_ = open; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(T::fg());
        p.setFont(Font::inter(kFontSize, QFont::Medium));
        DrawnText::line(p, QRectF(0, 0, width() - kCaret - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
        Icon::paint(p, QRectF(width() - kCaret, (height() - kCaret) / 2, kCaret, kCaret),
                    open_ ? Ph::caretUp : Ph::caretDown, PhWeight::regular, T::muted());
    }

private:
    QString title_;
    bool open_;
};

// Holds a widget at its own width at the start of the room it gets, so that
// a row can put what ends it beside it or below it (`EndAccessory`).
class StartHeld : public QWidget {
public:
    explicit StartHeld(QWidget* button) : button_(button) { button_->setParent(this); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return button_->sizeHint().height(); }
    QSize sizeHint() const override { return button_->sizeHint(); }
    QSize minimumSizeHint() const override { return button_->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QSize b = button_->sizeHint();
        button_->setGeometry(0, 0, std::min(b.width(), width()), b.height());
    }

private:
    QWidget* button_;
};

}  // namespace

void ConnectorSheet::addStatusRows() {
    auto* col = static_cast<QVBoxLayout*>(body_->layout());
    const auto rec = it();
    const ConnStatus st = connStatus(def(), rec);
    auto* box = new ExtBox(ExtBox::Look::outline);
    auto* toggle = new QWidget;
    auto* row = new QHBoxLayout(toggle);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new TextBlock(L("On"), Font::inter(13), T::fg);
    label->setSingleLine(true);
    row->addWidget(label);
    onSwitch_ = new TSwitch(rec->enabled);
    onSwitch_->setAccessibleName(L("On"));
    const QString id = rec->id;
    const bool to = !rec->enabled;
    QPointer<ExtStore> ext(&ext_);
    // The switch stays usable while another action runs.
    onSwitch_->setAction([this, ext, id, to] {
        start(QStringLiteral("toggle"), std::nullopt, [=] { return toggleWork(ext, id, to); });
    });
    row->addWidget(onSwitch_);
    // The status is read whole: the switch goes below it where both do not
    // fit on one line.
    auto* dot = new StatusDot(st.tone, st.text);
    auto* line = new EndAccessory(new StartHeld(dot), toggle, [dot] { return qreal(dot->sizeHint().width()); }, 12, 8);
    HeightFollower::follow(line);
    box->column()->addWidget(line);
    col->addWidget(box);
}

void ConnectorSheet::addToolRows() {
    auto* col = static_cast<QVBoxLayout*>(body_->layout());
    const auto rec = it();
    if (rec->tools.isEmpty()) {
    } else {
        auto* box = new ExtBox(ExtBox::Look::outline);
        toolsHeader_ =
            new ToolsHeaderButton(L("Tools ({n})", {{"n", QString::number(rec->tools.size())}}), showTools_, [this] {
                showTools_ = !showTools_;
                rebuild();
            });
        box->column()->addWidget(toolsHeader_);
        if (showTools_) {
            for (const ExtTool& t : rec->tools) {
                QList<ExtRuns::Run> runs{{t.name, T::fg, false, Font::mono(12.5)}};
                if (!t.description.isEmpty()) runs.append({QStringLiteral(" · ") + t.description, T::muted});
                box->column()->addWidget(new ExtRuns(runs, Font::inter(13)));
                ++toolRows_;
            }
        }
        col->addWidget(box);
    }
    if (const auto err = rec->data["error"].str()) {
        auto* box = new ExtBox(ExtBox::Look::warning);
        // The connector's own words: a few lines of them, cut with an ellipsis.
        auto* text = new TextBlock(OutsideWords::shown(*err), Font::inter(12.5), T::fg);
        text->setColor(T::fg, 0.8);
        text->setOutsideWords();
        box->column()->addWidget(text);
        errorBox_ = box;
        col->addWidget(box);
    }
}

void ConnectorSheet::addFooter() {
    auto* col = static_cast<QVBoxLayout*>(body_->layout());
    const QString id = it()->id;
    col->addWidget(new Hairline);
    check_ = new Btn(L("Check connection"), BtnKind::ghost);
    check_->setIcon(Ph::arrowsClockwise);
    check_->setSmall(true);
    QPointer<ExtStore> ext(&ext_);
    QPointer<ConnectorSheet> self(this);
    check_->setAction([this, ext, id] {
        if (isBusy()) return;
        start(QStringLiteral("refresh"), L("Updated"), [=] { return checkWork(ext, id); });
    });
    disconnect_ = new DangerLink(L("Disconnect"), [this, ext, self, id] {
        if (isBusy()) return;
        start(QStringLiteral("remove"), L("Disconnected"), [=] { return removeWork(self, ext, id); });
    });
    // Both keep their whole names: "Отключить" stands at the far end, or
    // below the button where the sheet is too narrow for both.
    Btn* check = check_;
    auto* footer = new EndAccessory(new StartHeld(check_), disconnect_,
                                    [check] { return qreal(check->sizeHint().width()); }, 12, 8);
    HeightFollower::follow(footer);
    col->addWidget(footer);
}

QCoro::Task<void> ConnectorSheet::toggleWork(QPointer<ExtStore> ext, QString id, bool on) {
    if (!ext) co_return;
    co_await ext->setEnabled(id, QStringLiteral("connector"), on);
}

QCoro::Task<void> ConnectorSheet::checkWork(QPointer<ExtStore> ext, QString id) {
    if (!ext) co_return;
    co_await ext->refresh(id);
}

QCoro::Task<void> ConnectorSheet::removeWork(QPointer<ConnectorSheet> self, QPointer<ExtStore> ext, QString id) {
    if (!ext) co_return;
    co_await ext->remove(id);
    if (self) self->dismiss();
}

}  // namespace tavlen
