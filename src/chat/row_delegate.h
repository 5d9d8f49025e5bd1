#pragma once
#include <QString>
#include <optional>

namespace tavlen {

class Store;

// What a message row asks of the transcript that holds it: the row keeps no
// reference to the state, so it can be laid out and painted on its own.
class RowDelegate {
public:
    virtual ~RowDelegate() = default;
    // Takes the user message `id` back into the composer.
    virtual void edit(const QString& id) = 0;
    // Asks again for the last answer.
    virtual void regenerate() = 0;
    // Puts the text on the clipboard (the row's own check mark confirms it).
    virtual void copy(const QString& text) = 0;
    // The file of the library picture `id`, none when the library has none.
    virtual std::optional<QString> picture(const QString& id) const = 0;
    // True while an answer runs: the rows then offer no edit or retry.
    virtual bool running() const = 0;
    // The Store whose repository session the agent's step rows show (the
    // proposal card), none where the rows stand alone.
    virtual Store* agentStore() const { return nullptr; }
};

// The delegate of the rows of the open chat: each call goes to Store.
class StoreRowDelegate final : public RowDelegate {
public:
    explicit StoreRowDelegate(Store& store) : store_(store) {}
    void edit(const QString& id) override;
    void regenerate() override;
    void copy(const QString& text) override;
    std::optional<QString> picture(const QString& id) const override;
    bool running() const override;
    Store* agentStore() const override { return &store_; }

private:
    Store& store_;
};

}  // namespace tavlen
