#pragma once
// A file dialog of the window answered as a person answers it: a click into
// its file-name field, the path typed key by key, Return (or Escape), all
// sent through the dialog's own window. The dialog is whatever the click in
// the window opened; nothing here calls its slots.
//
//   RealInput::click(dropZone);
//   QFileDialog* d = DialogKeys::waitForDialog();
//   DialogKeys::answer(d, fixture.filePath("s.jsonl"));
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "support/real_input.h"

namespace DialogKeys {

// The file dialog on screen, once one shows within `ms`; none otherwise.
inline QFileDialog* waitForDialog(int ms = 20000) {
    QFileDialog* found = nullptr;
    // What was found says whether it showed.
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) found = d;
            return found != nullptr;
        },
        ms);
    return found;
}

// The field in which the dialog takes a typed name or path.
inline QLineEdit* nameField(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The completion list of the name field, when it is on screen.
inline QWidget* openCompletions(QFileDialog* dialog) {
    QLineEdit* field = nameField(dialog);
    QCompleter* c = field ? field->completer() : nullptr;
    return c && c->popup() && c->popup()->isVisible() ? c->popup() : nullptr;
}

// Types `text` into the name field in place of what it holds: a click into
// the field, Ctrl+A, then one key per character.
inline void type(QFileDialog* dialog, const QString& text) {
    QLineEdit* field = nameField(dialog);
    if (!field) return;
    RealInput::click(field);
    QWindow* window = RealInput::windowOf(dialog);
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    RealInput::turn();
    for (const QChar c : text) {
        QTest::keyClick(window, c.toLatin1());
        RealInput::turn();
    }
}

// Once the dialog has gone, the window under it is the active one again, as
// the desktop makes it (the offscreen platform leaves no window active).
inline void giveBackTheWindow(QPointer<QFileDialog> dialog, QPointer<QWidget> under) {
    if (!QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 30000))
        ADD_FAILURE() << "the file dialog is still open";
    if (under && !QApplication::activeWindow()) QApplication::setActiveWindow(under->window());
    RealInput::turn();
}

// Types `text` and presses Return. While the field offers completions for
// an existing path, the list is let come up and closed with Escape first,
// as a person does before Return takes the name as typed.
inline void answer(QFileDialog* dialog, const QString& text) {
    QPointer<QFileDialog> d(dialog);
    QPointer<QWidget> under(dialog->parentWidget());
    type(dialog, text);
    QLineEdit* field = nameField(dialog);
    QCompleter* completer = field ? field->completer() : nullptr;
    // A quoted list of names is never completed.
    if (completer && !text.contains(QLatin1Char('"')) && QFileInfo::exists(text))
        // Without completions the typed path stands as it is.
        (void)QTest::qWaitFor([&] { return !d || completer->completionCount() > 0; }, 20000);
    if (!d) return;
    RealInput::turn();
    if (openCompletions(dialog)) RealInput::key(openCompletions(dialog), Qt::Key_Escape);
    if (!d) return;
    RealInput::key(dialog, Qt::Key_Return);
    // A typed folder may be entered rather than chosen: the dialog then stays.
    if (d && d->isVisible() && QFileInfo(text).isDir()) return;
    giveBackTheWindow(d, under);
}

// Escape, as a person closes the dialog without choosing.
inline void cancel(QFileDialog* dialog) {
    QPointer<QFileDialog> d(dialog);
    QPointer<QWidget> under(dialog->parentWidget());
    if (openCompletions(dialog)) RealInput::key(dialog, Qt::Key_Escape);
    if (d) RealInput::key(dialog, Qt::Key_Escape);
    giveBackTheWindow(d, under);
}

}  // namespace DialogKeys
