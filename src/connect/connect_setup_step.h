#pragma once
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tavlen {

class ConnectPage;
class Disclosure;

// The third step of the connect guide: the address the tool needs (copied
// with one click), the catalog's instructions, the shell choice for tools
// whose text depends on it, the configuration text with the key and model
// filled in, and the settings that keep it for good.
//
// On screen the key is masked; the copy buttons copy the full text.
class ConnectSetupStep : public QWidget {
public:
    static constexpr qreal kNoteTop = 16, kNotePadX = 14, kNotePadY = 10, kNoteRadius = 12, kText = 13;
    static constexpr qreal kStepsTop = 12, kSegTop = 20, kHintTop = 8, kDisclosureTop = 20;
    static constexpr qreal kBlockTop = 16, kWhereTop = 4;

    ConnectSetupStep(ConnectPage& page, QWidget* parent = nullptr);

    // The key as it is shown: the service's prefix, a few characters at
    // each end and dots between.
    static QString masked(const QString& key);
    // The configuration as shown and as copied.
    QString shownText() const { return shown_; }
    QString copyText() const { return copy_; }
    QWidget* addressNote() const { return note_; }
    QWidget* osChoice() const { return seg_; }
    QWidget* codeBox() const { return code_; }
    Disclosure* disclosure() const { return disclosure_; }
    QWidget* keyHint() const { return keyHint_; }

private:
    void refresh();
    std::function<void(const QString&)> copier() const;

    ConnectPage& page_;
    QVBoxLayout* col_;
    QWidget* note_ = nullptr;
    QWidget* seg_ = nullptr;
    QWidget* osHint_ = nullptr;
    QWidget* codeSlot_ = nullptr;
    QWidget* code_ = nullptr;
    QWidget* keyHint_ = nullptr;
    QWidget* byHand_ = nullptr;
    Disclosure* disclosure_ = nullptr;
    QWidget* blocks_ = nullptr;
    QString shown_, copy_;
};

}  // namespace tavlen
