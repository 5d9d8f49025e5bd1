#pragma once
#include <QList>
#include <QRectF>
#include <QWidget>

namespace tavlen {

// One key of a merge run as the page shows it.
struct MergeResult {
    QString key;  // in full: it never leaves the page, and only its mask is drawn
    bool ok = false;
    QString text;
};

// The rows of a merge run inside one rounded outline: a pass or fail mark,
// the key masked to its first 12 and last 4 characters, and the amount
// credited or the error. Painted row by row.
class MergeResults : public QWidget {
public:
    static constexpr qreal kPadX = 16, kPadY = 10, kGap = 12, kMark = 20, kRadius = 12;
    static constexpr qreal kKeyFont = 13, kTextFont = 13.5;

    explicit MergeResults(QWidget* parent = nullptr);
    void setResults(QList<MergeResult> results);
    const QList<MergeResult>& results() const { return results_; }

    // "tv_live_abcd…wxyz": the first 12 characters, "…", the last 4.
    static QString mask(const QString& key);

    // Where a row's parts stand, from the row's top-left corner. The masked
    // key always has the room it needs: where the text would leave it too
    // little beside it, the text goes on lines of its own under the key.
    struct Places {
        QRectF mark, key, text;
        qreal height = 0;
        bool stacked = false;
    };
    static Places places(const MergeResult& r, qreal width);
    // The least width the text is given beside the key before it goes under it.
    static constexpr qreal kTextLeast = 120;
    // The space between the key's line and a text under it.
    static constexpr qreal kTextUnderKey = 4;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<MergeResult> results_;
};

}  // namespace tavlen
