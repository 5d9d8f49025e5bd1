#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "design/btn.h"
#include "design/plain_label.h"
#include "design/t_text_area.h"
#include "design/text_block.h"
#include "service/json.h"
#include "settings/memory_facts_view.h"

class QLabel;
class QVBoxLayout;

namespace tavlen {

class CardSection;
class Store;
class TSwitch;

// What the service remembers about the user: the facts, each forgotten on
// its own, the whole text in an editor, Clear after a confirm, and the
// switch for automatic memory. It asks the store's record to read again
// each time it is built and shows what the record files; a failed read says
// so and offers a retry instead of showing an empty memory. The editor never cuts the text: past the limit its count turns
// red and Save waits until the text fits.
class MemoryCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMax = 2000;
    enum class State { loading, failed, editing, viewing };

    explicit MemoryCard(Store& store, QWidget* parent = nullptr);

    State state() const;
    const QString& text() const { return text_; }
    qint64 max() const { return max_; }
    bool automatic() const { return auto_; }
    const std::optional<QString>& draft() const { return draft_; }
    bool busy() const { return busy_; }
    QStringList facts() const;

    // Sets text, max, auto and updated from a memory record.
    void apply(const J& record);

    // Parts, for tests and the accessibility sweep.
    TSwitch* autoSwitch() const { return switch_; }
    Btn* editButton() const { return edit_; }
    Btn* clearButton() const { return clear_; }
    Btn* saveButton() const { return save_; }
    Btn* cancelButton() const { return cancel_; }
    Btn* retryButton() const { return retry_; }
    TTextArea* editor() const { return editor_; }
    MemoryFactsView* factsView() const { return factsView_; }
    QString status() const;
    QString count() const;
    bool countOverLimit() const;

private:
    void load();
    void save(const QString& text);
    void toggle(bool value);
    void forget(int index);
    void askClear();
    void rebuild();
    void sync();
    // Takes what the store's record shows, once it has one.
    void follow();

    Store& store_;
    QString text_;
    qint64 max_ = kDefaultMax;
    bool auto_ = true;
    std::optional<QString> updated_;
    std::optional<QString> draft_;
    bool busy_ = false;
    // The automatic memory switch's change is on its way.
    bool toggling_ = false;
    int loadGen_ = 0;

    CardSection* section_;
    QWidget* right_;
    TSwitch* switch_;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyCol_;
    QPointer<Btn> edit_, clear_, save_, cancel_, retry_;
    QPointer<TTextArea> editor_;
    QPointer<MemoryFactsView> factsView_;
    QPointer<TextBlock> status_, count_;
};

}  // namespace tavlen
