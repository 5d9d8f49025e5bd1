#pragma once
// The demo window with an agent run open: the transcript's step list, the
// composer's repository chip and the sheets they open, driven by real input
// through the window, with the service double playing GitHub's proxy.
#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "agent/changes_list.h"
#include "agent/changes_sheet.h"
#include "agent/repo_chip.h"
#include "agent/repo_picker.h"
#include "agent/tool_steps_view.h"
#include "chat/message_row.h"
#include "chat/transcript.h"
#include "design/btn.h"
#include "design/confirm_layer.h"
#include "design/icon_button.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "engine/demo_agent_run.h"
#include "engine/demo_data.h"
#include "engine/workspace.h"
#include "shell/shell_fixture.h"
#include "support/github_double.h"
#include "support/real_input.h"
#include "window/app_root.h"

using namespace tavlen;

class AgentViewFixture : public ShellFixture {
protected:
    void TearDown() override {
        AnimClock::setManualTime(std::nullopt);
        AnimClock::setInstant(true);
        root.reset();
        qunsetenv(DemoData::kAgentVar);
        ShellFixture::TearDown();
    }

    // The demo signed in with the agent run of `agent` ("run": nine steps
    // and three staged files; "1": the short run).
    AppRoot& open(const char* agent = DemoAgentRun::kValue, int width = 1180, int height = 820) {
        qputenv(DemoData::kAgentVar, agent);
        startDemo();
        root = std::make_unique<AppRoot>(*store);
        root->resize(width, height);
        root->show();
        settle();
        settleAll();
        return *root;
    }
    void settleAll() {
        for (int i = 0; i < 4; ++i) {
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (auto* t = transcript()) t->settle();
        }
    }

    template <class W>
    W* visible() const {
        for (W* w : root->findChildren<W*>())
            if (w->isVisibleTo(root.get())) return w;
        return nullptr;
    }
    Transcript* transcript() const { return root ? visible<Transcript>() : nullptr; }
    QString answerId() const { return store->messages().last().id; }
    ToolStepsView* steps() const {
        MessageRow* row = transcript()->row(answerId());
        return row ? row->steps() : nullptr;
    }

    // The point `local` of the answer's step list in the transcript's
    // viewport, where it is now.
    QPointF viewPoint(QPointF local) const {
        Transcript* t = transcript();
        MessageRow* row = t->row(answerId());
        return QPointF(t->columnLeft() + row->stepsRect().left() + local.x(),
                       t->rowTop(answerId()) + row->stepsRect().top() + local.y() - t->scrollTop());
    }
    // The same, scrolled into view first.
    QPoint stepPoint(QPointF local) {
        Transcript* t = transcript();
        const qreal y = viewPoint(local).y();
        if (y < 20 || y > t->viewport()->height() - 20)
            t->setScrollTop(std::max<qreal>(0, t->scrollTop() + y - t->viewport()->height() / 2.0));
        settleAll();
        return viewPoint(local).toPoint();
    }
    // Lets animations run on a clock the test moves.
    void runClock() {
        AnimClock::setInstant(false);
        AnimClock::setManualTime(1000.0);
    }
    // Moves that clock on in frames of 17 ms, as a 60 Hz display's timer
    // gives them (no frame lands on a motion's very end), drawing each.
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += 0.017) {
            AnimClock::advance(0.017);
            settle();
        }
    }
    void clickSteps(QPointF local) {
        const QPoint at = stepPoint(local);
        RealInput::click(transcript()->viewport(), at);
        settleAll();
    }
    void clickWidget(QWidget* w, QPoint local = QPoint(-1, -1)) {
        ASSERT_TRUE(w);
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
        settleAll();
        RealInput::click(w, local);
        settleAll();
    }
    // Opens the chip's menu and presses the row titled `title`.
    void pickFromChip(const QString& title);

    std::unique_ptr<AppRoot> root;
};

inline void AgentViewFixture::pickFromChip(const QString& title) {
    auto* chip = visible<RepoChip>();
    ASSERT_TRUE(chip);
    clickWidget(chip->button());
    MenuRow* found = nullptr;
    for (MenuRow* r : root->findChildren<MenuRow*>())
        if (r->isVisibleTo(root.get()) && r->title() == title) found = r;
    ASSERT_TRUE(found) << title.toStdString();
    clickWidget(found);
}
