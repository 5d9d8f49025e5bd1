#pragma once
#include <QObject>

namespace tavlen {

class Workspace;

// Whether the repository picker or the changes sheet is asked for. Any view
// asks by setting a flag (the chip's menu, the proposal card); the chip on
// screen presents the sheet and clears the flag when the sheet closes. One
// per repository session, kept as its child.
class AgentSheets : public QObject {
    Q_OBJECT
public:
    static AgentSheets& of(Workspace& ws);

    bool showPicker() const { return picker_; }
    void setShowPicker(bool on);
    bool showChanges() const { return changes_; }
    void setShowChanges(bool on);

Q_SIGNALS:
    void pickerChanged();
    void changesChanged();
    // A commit started or ended through the views.
    void inFlightChanged();

private:
    explicit AgentSheets(QObject* parent) : QObject(parent) {}

    bool picker_ = false;
    bool changes_ = false;
};

}  // namespace tavlen
