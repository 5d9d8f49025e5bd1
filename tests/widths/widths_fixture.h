#pragma once
// The real window of the demonstration at a chosen width, the side panel
// open or collapsed, started fresh at that width or brought there by
// resizing the running window as a user drags its edge.
#include <QApplication>
#include <QScrollArea>
#include <memory>
#include <utility>
#include <vector>

#include "design/spinner.h"
#include "shell/shell_fixture.h"
#include "support/seen_texts.h"
#include "support/shots.h"
#include "window/app_root.h"

using namespace tavlen;

using DemoEnv = std::vector<std::pair<const char*, const char*>>;

class WidthsFixture : public ShellFixture {
protected:
    void TearDown() override {
        win.reset();
        for (const auto& [name, value] : env_) qunsetenv(name);
        ShellFixture::TearDown();
    }

    // The demonstration with `env`, shown at `width` with the side panel
    // open or not, once what it loads has arrived.
    AppRoot& open(const DemoEnv& env, int width, bool panel = true, int height = 780) {
        win.reset();
        for (const auto& [name, value] : env_) qunsetenv(name);
        env_ = env;
        for (const auto& [name, value] : env_) qputenv(name, value);
        store = std::make_unique<Store>();
        QCoro::waitFor(store->start());
        store->setSidebarOpen(panel);
        win = std::make_unique<AppRoot>(*store);
        win->resize(width, height);
        win->show();
        loaded();
        return *win;
    }

    // The running window dragged to `width`, one step at a time.
    void resizeTo(int width) {
        const int from = win->width();
        const int step = width < from ? -20 : 20;
        for (int w = from + step; step < 0 ? w > width : w < width; w += step) {
            win->resize(w, win->height());
            settle();
        }
        win->resize(width, win->height());
        loaded();
    }

    void loaded() { ShellFixture::loaded(*win); }

    template <class W>
    W* shown() const {
        for (QWidget* w : win->findChildren<QWidget*>())
            if (auto* hit = dynamic_cast<W*>(w); hit && w->isVisibleTo(win.get())) return hit;
        return nullptr;
    }

    void shot(const QString& name) { win->grab().save(shotPath(name)); }

    std::unique_ptr<AppRoot> win;

private:
    DemoEnv env_;
};
