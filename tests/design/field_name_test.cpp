// A field named for a reader is heard by that name when the keyboard reaches
// it, not by its placeholder, which is only a sample of what to type.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "design/btn.h"
#include "design/t_field.h"
#include "support/real_input.h"

using namespace tavlen;

TEST(FieldName, TheFocusedEditorIsHeardByTheFieldsName) {
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* before = new Btn(QStringLiteral("Снять лимит"), BtnKind::ghost, &window);
    auto* named = new TField(QStringLiteral("например, 2000000"), &window);
    named->setAccessibleName(QStringLiteral("Дневной лимит трат"));
    auto* plain = new TField(QStringLiteral("tv_live_…"), &window);
    col->addWidget(before);
    col->addWidget(named);
    col->addWidget(plain);
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    before->setFocus(Qt::TabFocusReason);

    const auto heard = [] {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return a ? a->text(QAccessible::Name) : QString();
    };
    RealInput::key(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), named->editor());
    EXPECT_EQ(heard(), QStringLiteral("Дневной лимит трат"));
    // A new sample keeps the name.
    named->setPlaceholder(QStringLiteral("например, 500000"));
    EXPECT_EQ(heard(), QStringLiteral("Дневной лимит трат"));

    RealInput::key(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), plain->editor());
    EXPECT_EQ(heard(), QStringLiteral("tv_live_…")) << "a field without a name is read out by its placeholder";
}
