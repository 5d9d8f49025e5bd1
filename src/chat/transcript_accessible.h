#pragma once
#include <QAccessibleWidget>

#include "design/accessible_children.h"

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

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Installs the factory that gives the transcript's painting widget this
    // interface (once per process).
    static void install();
    // An answer as a reader hears it: the Markdown's marks removed, list
    // markers kept, code as written, one line per block.
    static QString spoken(const QString& markdown);

private:
    Transcript* transcript() const;
    AccessibleChildren<QString> children_;
};

}  // namespace tavlen
