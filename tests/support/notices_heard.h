#pragma once
// What a screen reader reads a notice as when it comes: the name of the
// notice's alert at the moment the layer comes on screen, the moment Qt tells
// a reader that it shows. (The tests run with no reader, nor a bus to one:
// Qt then tells nobody, so the moment is caught here, as the layer shows.)
//
//   NoticesHeard heard;
//   RealInput::click(unlink);
//   ASSERT_TRUE(wait([&] { return !heard.names().isEmpty(); }));
//   EXPECT_EQ(heard.names(), QStringList({"Ключ отвязан"}));
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QStringList>

#include "design/toast_layer.h"

class NoticesHeard : public QObject {
public:
    NoticesHeard() { qApp->installEventFilter(this); }
    ~NoticesHeard() override { qApp->removeEventFilter(this); }

    // Each time a notice's layer came on screen, what it read as.
    const QStringList& names() const { return names_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* layer = qobject_cast<tavlen::ToastLayer*>(o)) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(layer);
                names_ << (a ? a->text(QAccessible::Name) : QString());
            }
        return false;
    }

private:
    QStringList names_;
};
