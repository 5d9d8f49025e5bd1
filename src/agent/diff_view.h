#pragma once
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace tavlen {

// One unified diff drawn as a block of monospaced lines: added lines on a
// green band, removed lines on a red band, hunk headers dimmed, the rest
// plain; at most `maxLines` lines, then a note of how many more there are.
// Long lines never wrap: the block scrolls sideways (Shift + wheel, or a
// sideways wheel). Lines can be selected with the mouse and copied.
//
// The painting is shared: the tool step rows and the changes list draw the
// same block inside their own painted lists through `block` and `paint`.
class DiffView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kFont = 11.5;
    static constexpr qreal kInsetX = 8, kInsetY = 6;
    static constexpr qreal kRadius = 8;
    static constexpr qreal kNoticeFont = 11.5, kNoticePad = 8;
    static constexpr qreal kBandOpacity = 0.12;

    // What one draw needs: the shown lines, how many were cut, and the width
    // of the longest shown line.
    struct Block {
        QStringList shown;
        int hidden = 0;
        qreal textWidth = 0;
    };
    static Block block(const QStringList& kept, int maxLines);
    static qreal lineHeight();
    static qreal height(const Block& b);
    // The cut notice: "… ещё 50 строк", "… ещё 21 строка".
    static QString notice(int hidden);
    // Paints `b` in `frame`, its lines moved `scrollX` to the left; rows
    // outside `clip` (when given) are skipped. Rows `selFrom`…`selTo` carry
    // the selection wash.
    static void paint(QPainter& p, const QRectF& frame, const Block& b, qreal scrollX, const QRectF& clip = {},
                      int selFrom = -1, int selTo = -1);
    // The largest sideways scroll for a block shown `width` wide.
    static qreal maxScroll(const Block& b, qreal width);

    explicit DiffView(QWidget* parent = nullptr);
    void setDiff(const QString& diff, int maxLines);
    void setKept(const QStringList& kept, int maxLines);

    const Block& shown() const { return block_; }
    qreal scrollX() const { return scroll_; }
    // The selected lines joined by line feeds, their prefixes kept.
    QString selectedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    int rowAt(qreal y) const;

    Block block_;
    qreal scroll_ = 0;
    int anchor_ = -1, selFrom_ = -1, selTo_ = -1;
};

}  // namespace tavlen
