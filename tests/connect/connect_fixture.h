/*
 * Puts a connect page into a plain root widget and drives it with synthesized mouse events. A test
 * prepares the store and the preferences first, then builds a Host, which sizes the root, creates
 * the page and lets the event loop settle. Clicks are aimed by geometry at whatever lies under the
 * centre of the wanted widget, so something covering it receives them instead.
 */
#pragma once
// A connect page in a window of a chosen width on a store with a few models;
// clicks and keys go through the window as a user's would.
#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <QTest>

#include "connect/connect_page.h"
#include "design/breakpoints.h"
#include "shell/shell_fixture.h"

using namespace tavlen;

class ConnectFixture : public ShellFixture {
protected:
    struct Host {
        QWidget root;
        ConnectPage* page = nullptr;
        // Breakpoints are set before the page exists, so its constructor can already rely on them.
        // The root owns the page as its parent.
        Host(Store& store, int width, int height = 900, ConnectPage::ModelTestMaker test = {}) {
            root.resize(width, height);
            Breakpoints::set(&root, width);
            page = new ConnectPage(store, &root, std::move(test));
            page->setGeometry(root.rect());
            root.show();
            settle();
        }
    };

    static ModelInfo model(const char* id, std::optional<QString> provider, std::optional<double> output = std::nullopt,
                           std::optional<QString> providerName = std::nullopt,
                           std::optional<QString> name = std::nullopt) {
        ModelInfo m;
        m.id = id;
        m.provider = std::move(provider);
        m.provider_name = std::move(providerName);
        m.display_name = std::move(name);
        // Without an output price the multipliers stay unset, which is how tests make a model with
        // no price.
        if (output) m.multipliers = ModelInfo::Multipliers{1, output, std::nullopt, std::nullopt};
        return m;
    }
    // Two of the five models share anthropic, so they form four families.
    void serveSomeModels() {
        store->setModels({model("claude-sonnet-4-5", "anthropic", 15, std::nullopt, QString("Claude Sonnet 4.5")),
                          model("claude-haiku-4-5", "anthropic", 5, std::nullopt, QString("Claude Haiku 4.5")),
                          model("gpt-5", "openai", 10, std::nullopt, QString("GPT-5")),
                          model("deepseek-chat", "deepseek", 0.4, std::nullopt, QString("DeepSeek V3")),
                          model("llama-local", "own", 1, QString("Ollama"), QString("Llama 3"))});
        store->setModel("claude-sonnet-4-5");
    }

    // Press and release through the window at the centre of `w`, turning
    // the event loop between them and afterwards.
    static void click(QWidget* w) {
        ASSERT_TRUE(w);
        settle();
        // Scrolls every enclosing area, innermost first, because childAt() below finds only what
        // is within the window.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
        settle();
        QWidget* win = w->window();
        const QPoint at = w->mapTo(win, w->rect().center());
        QWidget* target = win->childAt(at);
        ASSERT_TRUE(target) << "nothing under the point " << at.x() << "," << at.y() << " in " << win->width() << "x"
                            << win->height();
        const QPoint local = target->mapFrom(win, at);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        settle();
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        settle();
        // Widgets released with deleteLater() may otherwise stay alive without a running event
        // loop. Pointers to anything the click replaced are invalid from here on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
};
