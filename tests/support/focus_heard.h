#pragma once
// Where the focus went while a test runs: every widget it arrived at, in
// order, with what that widget reads then. A running screen reader is told
// of each of them (Qt tells it of every focus change), so a control the
// focus only passes through on its way is spoken all the same; a test of
// where the focus lands also looks here.
//
//   FocusHeard heard;
//   RealInput::key(window, Qt::Key_Space);
//   EXPECT_EQ(heard.names(), QStringList{"Тесты"});
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QStringList>

class FocusHeard {
public:
    struct Told {
        QPointer<QWidget> widget;
        QAccessible::Role role;
        QString name;
    };

    FocusHeard() {
        connection_ = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this](QWidget*, QWidget* now) {
            QAccessibleInterface* a = now ? QAccessible::queryAccessibleInterface(now) : nullptr;
            told_.append({now, a ? a->role() : QAccessible::NoRole, a ? a->text(QAccessible::Name) : QString()});
        });
    }
    ~FocusHeard() { QObject::disconnect(connection_); }
    FocusHeard(const FocusHeard&) = delete;
    FocusHeard& operator=(const FocusHeard&) = delete;

    const QList<Told>& told() const { return told_; }
    QStringList names() const {
        QStringList out;
        for (const Told& t : told_) out << t.name;
        return out;
    }
    void clear() { told_.clear(); }

private:
    QMetaObject::Connection connection_;
    QList<Told> told_;
};
