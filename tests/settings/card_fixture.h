#pragma once
// A store on its own service double, signed in, and a window of a chosen
// width that holds settings cards in a column with the confirm layer over
// them. Input goes through the window to the widget under the point.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "design/breakpoints.h"
#include "design/btn.h"
#include "design/confirm_layer.h"
#include "design/t_field.h"
#include "service/translation.h"
#include "shell/shell_fixture.h"
#include "support/real_input.h"
#include "support/shots.h"
#include "window/store_layers.h"

using namespace tavlen;

class CardFixture : public ShellFixture {
protected:
    struct Window {
        QWidget root;
        QWidget* column;
        QVBoxLayout* col;
        AskLayer* ask = nullptr;
        Window(Store& store, int width, int height = 900) {
            root.resize(width, height);
            Breakpoints::set(&root, width);
            column = new QWidget(&root);
            col = new QVBoxLayout(column);
            col->setContentsMargins(16, 16, 16, 16);
            col->setSpacing(0);
            col->addStretch(1);
            ask = new AskLayer(&root);
            bindAsks(store, ask);
        }
        template <class C>
        C* hold(C* card) {
            col->insertWidget(col->count() - 1, card);
            // The card was built before it had a window: tell it the width now.
            QEvent bp(Breakpoints::changeEvent());
            for (QWidget* k : card->template findChildren<QWidget*>()) QCoreApplication::sendEvent(k, &bp);
            column->setGeometry(root.rect());
            ask->setGeometry(root.rect());
            ask->raise();
            root.show();
            pump();
            return card;
        }
    };

    void signIn(bool profile = true, std::optional<qint64> id = 7) {
        Account a;
        a.key_prefix = QStringLiteral("tv_live_ab12");
        a.id = id;
        if (profile) {
            Profile p;
            p.email = QStringLiteral("ada@example.com");
            a.profile = p;
        }
        store->setAccount(a);
    }

    static void pump() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static bool wait(const std::function<bool()>& done, int ms = 30000) {
        return waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return done();
            },
            ms);
    }
    static void click(QWidget* w) {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible());
        RealInput::click(w);
        pump();
    }
    // Focuses the field by a click and types as key presses; replaces what it held.
    static void type(TField* f, const QString& text) {
        click(f);
        f->editor()->selectAll();
        QTest::keyClick(f->editor(), Qt::Key_Delete);
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, f->editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, f->editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        pump();
    }
    static void pressReturn(QWidget* w) {
        RealInput::key(w, Qt::Key_Return);
        pump();
    }
    // Presses the confirm dialog's action or its Cancel.
    static void answer(Window& w, bool confirm) {
        pump();
        ASSERT_TRUE(w.ask->shown().has_value());
        click(confirm ? static_cast<QWidget*>(w.ask->confirmButton()) : w.ask->cancelButton());
    }
    // The notice shown last, though it may have gone since.
    QString toastText() const { return toasts.last() ? toasts.last()->text : QString(); }
    std::optional<QString> toastDetail() const { return toasts.last() ? toasts.last()->detail : std::nullopt; }
    bool toastOk() const { return toasts.last() && toasts.last()->ok; }

    static void shoot(QWidget& root, const QString& name) { root.grab().toImage().save(shotPath(name)); }
};
