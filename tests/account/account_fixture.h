#pragma once
// A store on its own service double, and a window of a chosen width that
// holds one account page with the menu layer on top. Clicks go through the
// window to the widget under the point, the event loop turning between press
// and release.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <functional>
#include <memory>

#include "design/breakpoints.h"
#include "design/pill_row.h"
#include "design/menu_layer.h"
#include "design/menus.h"
#include "shell/shell_fixture.h"
#include "support/shots.h"

using namespace tavlen;

class AccountFixture : public ShellFixture {
protected:
    struct Window {
        QWidget root;
        Menus menus;
        MenuLayer* layer = nullptr;
        QWidget* page = nullptr;
        Window(int width, int height) {
            root.resize(width, height);
            Breakpoints::set(&root, width);
        }
        // Places the page over the whole window, then the menu layer above it.
        template <class P>
        P* hold(P* p) {
            page = p;
            p->setParent(&root);
            p->setGeometry(root.rect());
            layer = new MenuLayer(menus, &root);
            layer->setGeometry(root.rect());
            root.show();
            pump();
            return p;
        }
    };

    static void pump() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static bool wait(const std::function<bool()>& done, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    }

    // A click at `w`'s centre (or at `at` in its coordinates), delivered to
    // whatever the window has under that point.
    static void click(QWidget* w, std::optional<QPoint> at = std::nullopt) {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible());
        // As a user would, scroll the control into view first.
        pump();
        for (QWidget* a = w->parentWidget(); a; a = a->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(a)) area->ensureWidgetVisible(w, 0, 0);
        pump();
        QWidget* top = w->window();
        const QPoint inTop = w->mapTo(top, at.value_or(w->rect().center()));
        ASSERT_TRUE(top->rect().contains(inTop)) << "out of view";
        QPointer<QWidget> target = top->childAt(inTop);
        if (!target) target = top;
        const QPoint local = target->mapFrom(top, inTop);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        pump();
        // A press may close what was under it (a menu's card); the release
        // then goes to whatever stands there now.
        if (!target) target = top->childAt(inTop);
        if (!target) target = top;
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(top, inTop));
        pump();
    }

    static void key(QWidget* w, Qt::Key k) {
        QTest::keyPress(w, k);
        pump();
        QTest::keyRelease(w, k);
        pump();
    }

    // Types any text, letters outside ASCII too, as key presses.
    static void typeText(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(w, Qt::Key_Return);
                continue;
            }
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        pump();
    }

    // Every visible descendant of `root` stays inside its parent's width.
    static QStringList overflowing(QWidget* root) {
        QStringList out;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root) || !w->parentWidget() || w->isWindow()) continue;
            // A narrow pill row scrolls sideways on purpose.
            if (dynamic_cast<PillRow*>(w->parentWidget())) continue;
            const QRect g = w->geometry();
            if (g.width() <= 0) continue;
            if (g.left() < 0 || g.right() > w->parentWidget()->width())
                out << QString("%1 in %2: %3..%4 of %5")
                           .arg(w->metaObject()->className(), w->parentWidget()->metaObject()->className())
                           .arg(g.left())
                           .arg(g.right())
                           .arg(w->parentWidget()->width());
        }
        return out;
    }

    // Renders the window (the whole scrolled page when `full`) to a PNG.
    static void shoot(QWidget& root, const QString& name) {
        const QImage img = root.grab().toImage();
        img.save(shotPath(name));
    }
};
