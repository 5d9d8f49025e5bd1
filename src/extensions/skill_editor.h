#pragma once
#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

#include "model/ext_item.h"
#include "extensions/sheet_frame.h"

namespace tavlen {

class Btn;
class DangerLink;
class ExtStore;
class Store;
class TField;
class TTextArea;

// The sheet in which the user writes a skill of their own or edits a stored
// one: a name, a one-line description of when it applies, and instructions
// in Markdown. A whole skill file pasted into the empty instructions is taken
// apart: its front matter fills the name and description.
class SkillEditor : public SheetFrame {
    Q_OBJECT
public:
    static constexpr qsizetype kNameMax = 60, kDescMax = 300;
    static constexpr qreal kGap = 10, kAreaMin = 240, kRowGap = 8, kRowTop = 4;

    // The three texts being edited.
    struct Draft {
        QString name, desc, text;
    };
    // What a new value of the instructions does to the draft: a front matter
    // pasted into blank instructions fills the empty name and description and
    // leaves the text after it; anything else becomes the instructions as it is.
    static void onBody(Draft& draft, const QString& newValue);

    SkillEditor(Store& store, ExtStore& ext, const QString& id, std::function<void()> close, QWidget* parent = nullptr);

    const Draft& draft() const { return draft_; }
    TField* nameField() const { return nameField_; }
    TField* descField() const { return descField_; }
    TTextArea* area() const { return area_; }
    Btn* saveButton() const { return save_; }
    DangerLink* deleteButton() const { return delete_; }
    bool busy() const { return busy_; }

private:
    std::optional<ExtItem> edited() const;
    void sync();
    void save();
    void remove();
    QCoro::Task<void> runSave(QString id, QJsonObject body);
    QCoro::Task<void> runRemove(QString id);

    Store& store_;
    ExtStore& ext_;
    QString id_;
    Draft draft_;
    bool busy_ = false;
    TField* nameField_;
    TField* descField_;
    TTextArea* area_;
    Btn* save_;
    DangerLink* delete_ = nullptr;
};

}  // namespace tavlen
