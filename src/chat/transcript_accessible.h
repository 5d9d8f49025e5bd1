#pragma once
#include <QAccessibleWidget>
#include <QHash>
#include <QList>

#include "design/accessible_children.h"
#include "model/message.h"

namespace tavlen {

class Transcript;

// What assistive technology sees of the transcript: the painted small
// buttons of the rows on screen (copy, edit, retry, a code block's copy, the
// failure card's retry) as buttons with their labels, each pressable.
// The transcript draws them itself, so they are offered here instead of as
// widgets.
class TranscriptAccessible : public QAccessibleWidget {
public:
    explicit TranscriptAccessible(QWidget* viewport);
    ~TranscriptAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // The button the keyboard is on, so that a reader follows Tab.
    QAccessibleInterface* focusChild() const override;

    // Installs the factory that gives the transcript's painting widget this
    // interface (once per process).
    static void install();
    // An answer as a reader hears it: the Markdown's marks removed, list
    // markers kept, code as written, one line per block.
    static QString spoken(const QString& markdown);
    // Tells a reader that has seen the transcript what changed since it held
    // `before`: messages that came (created), went (destroyed, and their
    // interfaces let go) and whose text changed. A reader caches names and
    // children; without this it would keep reading the old conversation.
    static void messagesChanged(Transcript* t, const QList<Message>& before);

private:
    Transcript* transcript() const;
    void changed(const QList<Message>& before);
    // Messages keep their interfaces while they exist; a reader holds them.
    AccessibleChildren<QString> messages_;
    // The buttons on screen, keyed by row, button and label.
    mutable QHash<QString, QAccessible::Id> buttons_;
};

}  // namespace tavlen
