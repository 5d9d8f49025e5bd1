#pragma once
// What a running screen reader is told of the focus while a test runs, in
// order: every control the focus arrives at (Qt tells a reader of each) and
// every item of a painted list the program tells it of (A11y::focusItem),
// which FocusHeard alone does not see. The tests run with no reader, so the
// program is told that one listens (A11y::hearForTests) while this lives.
//
// A reader asks for the name of what it was told of a moment later, once
// the program is back in its event loop: a control that is gone by then
// (deleted, or hidden as its list was built again) reads as one without a
// name, and `said` gives it so.
//
//   ReaderHeard reader;
//   RealInput::key(window, Qt::Key_Return);
//   EXPECT_EQ(reader.last(), "Смотрит файлы");
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "design/a11y.h"

class ReaderHeard {
public:
    struct Told {
        QPointer<QWidget> widget;
        // The item of a painted list, or -1 for the control itself.
        int item = -1;
        QString name;
        // The control's class, to tell in a failure what it was.
        QString kind;
        // Gone (deleted, or hidden) by the time the reader asked.
        std::shared_ptr<bool> gone = std::make_shared<bool>(false);
        // What the reader got: nothing of a control that went.
        QString said() const { return *gone ? QString() : name; }
    };

    ReaderHeard() {
        connection_ = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this](QWidget*, QWidget* now) {
            if (now) tell({now, -1, nameOf(QAccessible::queryAccessibleInterface(now))});
        });
        tavlen::A11y::hearForTests([this](QWidget* list, int child) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
            tell({list, child, nameOf(a ? a->child(child) : nullptr)});
        });
    }
    ~ReaderHeard() {
        QObject::disconnect(connection_);
        tavlen::A11y::hearForTests({});
    }
    ReaderHeard(const ReaderHeard&) = delete;
    ReaderHeard& operator=(const ReaderHeard&) = delete;

    const QList<Told>& told() const { return told_; }
    // What each word says now, in order.
    QStringList said() const {
        QStringList out;
        for (const Told& t : told_) out << t.said();
        return out;
    }
    // Each word as "what it was: what the reader got", for a failure.
    QString story() const {
        QStringList out;
        for (const Told& t : told_) out << t.kind + QStringLiteral(": ") + t.said();
        return out.join(QStringLiteral(" | "));
    }
    // What the reader was left on.
    QString last() const { return told_.isEmpty() ? QString() : told_.last().said(); }
    void clear() { told_.clear(); }

private:
    // The reader asks once the program is back in its event loop.
    void tell(Told t) {
        if (t.widget) t.kind = QString::fromLatin1(t.widget->metaObject()->className());
        QTimer::singleShot(0, qApp, [w = t.widget, gone = t.gone] { *gone = !w || !w->isVisible(); });
        told_.append(std::move(t));
    }
    static QString nameOf(QAccessibleInterface* a) { return a ? a->text(QAccessible::Name) : QString(); }

    QMetaObject::Connection connection_;
    QList<Told> told_;
};
