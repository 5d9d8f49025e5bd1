// A button waiting on the request it started keeps the focus and takes no
// press of any kind: not the pointer's (which must not reach what lies under
// it either), not Space or Return, not a reader's press action.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "design/btn.h"
#include "design/capsule_button.h"
#include "design/t_switch.h"
#include "support/real_input.h"

using namespace tavlen;

namespace {

// A panel that counts the presses that reach it.
class PressCount : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
};

}  // namespace

TEST(PendingButton, TakesNoPressAndKeepsTheFocus) {
    PressCount window;
    auto* col = new QVBoxLayout(&window);
    int acted = 0;
    auto* btn = new Btn(QStringLiteral("Удалить"), BtnKind::ghost, &window);
    CapsuleButton::Look look;
    auto* capsule = new CapsuleButton(QStringLiteral("Забыть"), look, [&] { ++acted; }, &window);
    auto* sw = new TSwitch(false, &window);
    sw->setAccessibleName(QStringLiteral("Запоминать"));
    btn->setAction([&] { ++acted; });
    sw->setAction([&] { ++acted; });
    for (QWidget* w : {static_cast<QWidget*>(btn), static_cast<QWidget*>(capsule), static_cast<QWidget*>(sw)})
        col->addWidget(w);
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (ShellButton* b : {static_cast<ShellButton*>(btn), static_cast<ShellButton*>(capsule),
                           static_cast<ShellButton*>(sw)}) {
        SCOPED_TRACE(b->accessibleName().toStdString());
        b->setFocus(Qt::TabFocusReason);
        b->setPending(true);
        acted = 0;
        window.presses = 0;
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), b);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->state().busy);
        EXPECT_TRUE(a->state().disabled);
        EXPECT_TRUE(a->state().focused);
        EXPECT_FALSE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) RealInput::key(b, k);
        RealInput::click(b);
        EXPECT_EQ(acted, 0);
        EXPECT_EQ(window.presses, 0) << "the press went through to the panel";
        EXPECT_EQ(QApplication::focusWidget(), b);

        // Once the request is over the same key acts again.
        b->setPending(false);
        EXPECT_FALSE(a->state().busy);
        RealInput::key(b, Qt::Key_Space);
        EXPECT_EQ(acted, 1);
    }
}

// A button showing its spinner waits the same way: the keyboard's place stays
// on it through the request, and nothing it was asked for goes out twice.
TEST(PendingButton, ABusyButtonWaitsWithTheFocus) {
    PressCount window;
    auto* col = new QVBoxLayout(&window);
    auto* before = new Btn(QStringLiteral("Назад"), BtnKind::ghost, &window);
    auto* btn = new Btn(QStringLiteral("Объединить"), BtnKind::primary, &window);
    int acted = 0;
    btn->setAction([&] { ++acted; });
    col->addWidget(before);
    col->addWidget(btn);
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    btn->setFocus(Qt::TabFocusReason);

    RealInput::key(btn, Qt::Key_Space);
    ASSERT_EQ(acted, 1);
    btn->setBusy(true);
    EXPECT_EQ(QApplication::focusWidget(), btn);
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) RealInput::key(btn, k);
    RealInput::click(btn);
    EXPECT_EQ(acted, 1) << "a busy button acted again";
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(btn);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->state().busy);

    btn->setBusy(false);
    EXPECT_EQ(QApplication::focusWidget(), btn);
    RealInput::key(btn, Qt::Key_Return);
    EXPECT_EQ(acted, 2);
}
