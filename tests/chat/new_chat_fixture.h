#pragma once
// A demo window opened on the new-chat screen, for the tests of what moves
// and rests there.
#include <QTest>
#include <memory>

#include "chat/new_chat_screen.h"
#include "shell/shell_fixture.h"
#include "window/app_root.h"

class NewChatFixture : public ShellFixture {
protected:
    // The demo's window at `width` on the new-chat screen, settled.
    std::unique_ptr<tavlen::AppRoot> window(int width = 1180) {
        auto root = std::make_unique<tavlen::AppRoot>(*store);
        root->resize(width, 860);
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        settleUntil([&] { return screen(*root) != nullptr; });
        return root;
    }
    static tavlen::NewChatScreen* screen(QWidget& root) {
        for (tavlen::NewChatScreen* s : root.findChildren<tavlen::NewChatScreen*>())
            if (s->isVisible()) return s;
        return nullptr;
    }
};
