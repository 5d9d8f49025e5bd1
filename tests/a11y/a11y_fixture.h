#pragma once
// What the keyboard and reader tests share: a demo window shown and active,
// and a key sent where the focus is, as a user's key goes.
#include <QApplication>
#include <QTest>
#include <memory>

#include "engine/demo_agent_run.h"
#include "engine/workspace.h"
#include "shell/shell_fixture.h"
#include "window/app_root.h"

// The demo's agent run on the open chat: its steps, changes and proposal.
inline void openDemoAgentRun(tavlen::Store& s) {
    tavlen::Workspace& ws = s.workspace();
    ws.setConnected(true);
    ws.setRepo(tavlen::DemoAgentRun::repo());
    ws.setChanges(tavlen::DemoAgentRun::changes());
    ws.setProposal(tavlen::DemoAgentRun::proposal());
    s.setMessages(tavlen::DemoAgentRun::conversation());
}

class A11yFixture : public ShellFixture {
protected:
    // A demo window ("1" signed in, "login" signed out) `width` wide.
    std::unique_ptr<tavlen::AppRoot> demoWindow(const char* demo, int width, int height = 780) {
        startDemo(demo);
        auto root = std::make_unique<tavlen::AppRoot>(*store);
        root->resize(width, height);
        root->show();
        QApplication::setActiveWindow(root.get());
        settle();
        return root;
    }
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_TRUE(to) << "nothing has the focus";
        QTest::keyClick(to, Qt::Key(k), mods);
        settle();
        // What the key dropped is gone, as after a turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
};
