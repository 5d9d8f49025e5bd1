#pragma once
// A shell whose side panel lists given chats, opened at a width, and the
// list of chats it shows where it is visible (the side panel or the narrow
// window's menu sheet).
#include <QApplication>
#include <memory>

#include "design/icon_button.h"
#include "design/menus.h"
#include "shell/chats_list.h"
#include "shell/menu_sheet.h"
#include "shell/top_bar.h"
#include "support/real_input.h"
#include "shell_fixture.h"
#include "window/app_shell.h"

class ListedChatsFixture : public ShellFixture {
protected:
    void showChats(const QList<tavlen::ChatMeta>& chats) {
        store->setChats(chats);
        store->setChatsOpen(true);
    }
    void TearDown() override {
        shell.reset();
        ShellFixture::TearDown();
    }
    void open(int width, int height) {
        shell = std::make_unique<tavlen::AppShell>(*store, menus);
        shell->resize(width, height);
        shell->show();
        QApplication::setActiveWindow(shell.get());
        settle();
    }
    tavlen::ChatsList* list(QWidget* in) const {
        for (tavlen::ChatsList* l : in->findChildren<tavlen::ChatsList*>())
            if (l->isVisibleTo(shell.get())) return l;
        return nullptr;
    }
    // The narrow window's menu sheet, opened by a click on the top bar's
    // menu button, once it lists the chats; null when it never does.
    tavlen::ChatsList* openMenuSheet() {
        auto* bar = shell->findChild<tavlen::TopBar*>();
        EXPECT_TRUE(bar && bar->menuButton()->isVisible());
        if (!bar || !bar->menuButton()->isVisible()) return nullptr;
        RealInput::click(bar->menuButton());
        if (!settleUntil([&] { return shell->findChild<tavlen::MenuSheet*>() != nullptr; })) return nullptr;
        tavlen::MenuSheet* sheet = shell->findChild<tavlen::MenuSheet*>();
        settleUntil([&] { return list(sheet) != nullptr; });
        return list(sheet);
    }

    tavlen::Menus menus;
    std::unique_ptr<tavlen::AppShell> shell;
};
