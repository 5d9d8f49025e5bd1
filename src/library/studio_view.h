#pragma once
#include <QImage>
#include <QWidget>
#include <optional>

#include "design/anim.h"
#include "model/picture.h"

class QPlainTextEdit;

namespace tavlen {

class CloseButton;
class Menus;
class Pill;
class SendButton;
class Shimmer;
class Store;
class TavlenFace;
class TextBlock;

// The image studio sheet: a prompt and an aspect ratio become a picture
// that the state object stores in the library and the studio shows large.
// Everything it holds is its own view state, gone when the sheet closes; a
// request still running then goes on and its picture is still stored.
class StudioView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeader = 52;
    static constexpr int kMaxLines = 5;
    static constexpr double kPreviewSeconds = 0.4;
    static const QStringList& aspects();

    StudioView(Store& store, Menus& menus, QWidget* parent = nullptr);

    QString prompt() const;
    QString aspect() const { return aspect_; }
    bool busy() const { return busy_; }
    std::optional<QString> error() const { return error_; }
    std::optional<Picture> result() const { return result_; }
    // Whether the preview shows the result's picture now.
    bool showsResult() const { return !resultImage_.isNull(); }

    QPlainTextEdit* field() const { return field_; }
    SendButton* sendButton() const { return send_; }
    CloseButton* closeButton() const { return close_; }
    Pill* aspectPill(const QString& aspect) const;
    QWidget* preview() const { return preview_; }

    // Starts a picture from the prompt and the aspect; does nothing while
    // one runs or when the prompt is blank.
    void make();
    // Takes over the prompt and the aspect of `from`, the studio this one
    // stands in for.
    void takeOver(const StudioView& from);
    // Whether the send button may send `text`: a character other than a
    // space or a tab (a line break counts).
    static bool sendable(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void sync();
    void readResult();

    Store& store_;
    QString aspect_ = QStringLiteral("1:1");
    bool busy_ = false;
    std::optional<QString> error_;
    std::optional<Picture> result_;
    QImage resultImage_;

    CloseButton* close_;
    QWidget* preview_;
    TavlenFace* face_;
    Shimmer* shimmer_;
    TextBlock* errorLine_;
    QList<Pill*> aspectPills_;
    QWidget* box_;
    QPlainTextEdit* field_;
    SendButton* send_;
    friend class StudioPreview;
};

}  // namespace tavlen
