// A list rebuilt under the focus: the control of the same key takes it, or
// the nearest one left when its item went, and nothing else is focused on
// the way (a hidden focus otherwise goes on to the next control of the
// window, which a reader speaks).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "design/keep_place.h"

using namespace tavlen;

namespace {

// A window with a control before the list and one after it, and the list's
// rows made afresh from keys on every rebuild.
class Rebuilt : public ::testing::Test {
protected:
    void SetUp() override {
        auto* col = new QVBoxLayout(&window);
        col->addWidget(new QPushButton(QStringLiteral("before"), &window));
        list = new QWidget(&window);
        new QVBoxLayout(list);
        col->addWidget(list);
        auto* after = new QPushButton(QStringLiteral("after"), &window);
        after->setObjectName(QStringLiteral("after"));
        col->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        QObject::connect(qApp, &QApplication::focusChanged, &window, [this](QWidget*, QWidget* now) {
            focused << (now ? now->objectName() : QStringLiteral("nothing"));
        });
    }

    void rebuild(const QStringList& keys) {
        KeepPlace place(list);
        QPointer<QWidget> old = rows;
        rows = new QWidget(list);
        auto* col = new QVBoxLayout(rows);
        for (const QString& k : keys) {
            auto* b = new QPushButton(k, rows);
            b->setObjectName(k);
            KeepPlace::key(b, k);
            col->addWidget(b);
        }
        list->layout()->addWidget(rows);
        place.restore();
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    QWidget* named(const QString& name) { return rows->findChild<QWidget*>(name); }

    // Made before the window, so it outlives the focus changes that taking
    // the window apart still sends.
    QStringList focused;
    QWidget window;
    QWidget* list = nullptr;
    QPointer<QWidget> rows;
};

}  // namespace

TEST_F(Rebuilt, TheSameKeyKeepsTheFocus) {
    rebuild({"a", "b", "c"});
    named("b")->setFocus();
    focused.clear();
    rebuild({"a", "b", "c"});
    EXPECT_EQ(QApplication::focusWidget(), named("b"));
    EXPECT_EQ(focused, QStringList{"b"});
}

TEST_F(Rebuilt, AGoneItemLeavesTheFocusOnItsNeighbour) {
    const struct {
        QStringList before, after;
        QString focus, lands;
    } cases[] = {
        {{"a", "b", "c"}, {"a", "c"}, "b", "c"},  // the next one
        {{"a", "b", "c"}, {"a", "b"}, "c", "b"},  // the last went: the one before
        {{"a", "b", "c"}, {"c"}, "a", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus.toStdString());
        rebuild(c.before);
        named(c.focus)->setFocus();
        focused.clear();
        rebuild(c.after);
        EXPECT_EQ(QApplication::focusWidget(), named(c.lands));
        EXPECT_EQ(focused, QStringList{c.lands});
    }
}

TEST_F(Rebuilt, AFocusElsewhereStaysWhereItIs) {
    rebuild({"a", "b"});
    auto* after = window.findChild<QPushButton*>(QStringLiteral("after"));
    after->setFocus();
    rebuild({"a", "b"});
    EXPECT_EQ(QApplication::focusWidget(), after);
}
