#pragma once
#include <QString>
#include <QWidget>
#include <functional>

class QPlainTextEdit;

namespace tavlen {

class Store;
class Btn;

// The one place where a re-issued key is shown whole: a warning, the key in
// a box the user can select, Copy key and Done. It keeps no state of its own
// and sends nothing; Done runs the presenter's `close`.
class NewKeySheet : public QWidget {
public:
    static constexpr qreal kPad = 24, kTitleFont = 17, kWarnFont = 13.5, kWarnLineGap = 3;
    static constexpr qreal kWarnAbove = 6, kBoxAbove = 16, kBoxPadX = 14, kBoxPadY = 12, kBoxRadius = 12;
    static constexpr qreal kKeyFont = 13, kButtonsAbove = 12, kButtonGap = 8;
    static constexpr int kMinWidth = 360, kMaxWidth = 480;

    NewKeySheet(Store& store, const QString& value, std::function<void()> close, QWidget* parent = nullptr);

    // Puts `text` on the clipboard as plain text marked as a secret, so that
    // clipboard managers do not keep it in their history.
    static void copySecret(const QString& text);

    Btn* copyButton() const { return copy_; }
    Btn* doneButton() const { return done_; }
    QPlainTextEdit* keyBox() const { return key_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

private:
    // The key box's height at a sheet width: the key broken anywhere.
    int keyHeight(int sheetWidth) const;

    QPlainTextEdit* key_;
    Btn* copy_;
    Btn* done_;
};

}  // namespace tavlen
