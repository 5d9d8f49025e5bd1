#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/painted_rows.h"
#include "design/ph.h"

namespace tavlen {

// The painted rows of the repository picker: repositories (icon, owner/name,
// description, check mark and a "Ветка" chip) or branches (icon, mono name,
// "основная" badge, check mark). A click on a row, or Return on the current
// one, picks it; a click on a row's chip, or the Right arrow, picks the chip.
// A reader reads it as a list of its rows, the chosen one checked.
class PickerList : public QWidget, public PaintedRows {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 10, kSpacing = 2, kGap = 10, kPadX = 10;
    static constexpr qreal kRepoPadY = 8, kBranchPadY = 9;
    static constexpr qreal kRepoIcon = 16, kBranchIcon = 15, kCheck = 14;
    static constexpr qreal kTitle = 14, kDescription = 12, kBranchFont = 13, kLineGap = 2;
    static constexpr qreal kChipHeight = 26, kChipRadius = 7, kChipPad = 8, kChipIcon = 13, kChipFont = 12;
    static constexpr qreal kBadgeHeight = 18, kBadgePad = 6, kBadgeFont = 10.5;

    struct Row {
        Ph icon = Ph::folderSimple;
        QString title;
        QString description;  // repositories: empty for one line
        bool mono = false;    // branches
        bool badge = false;   // the default branch
        bool checked = false;
        bool chip = false;  // the "Ветка" chip of a repository
    };

    explicit PickerList(QWidget* parent = nullptr);
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }
    void onPick(std::function<void(int)> f) { pick_ = std::move(f); }
    void onChip(std::function<void(int)> f) { chip_ = std::move(f); }

    QRectF rowRect(int i) const;
    QRectF chipRect(int i) const;
    qreal rowHeight(const Row& r) const;

    int readerRowCount() const override { return int(rows_.size()); }
    QString readerRowText(int row) const override;
    QRect readerRowRect(int row) const override { return rowRect(row).toAlignedRect(); }
    int readerCurrentRow() const override { return current_; }
    std::optional<bool> readerRowChosen(int row) const override;
    bool readerPress(int row) override;
    bool readerRowsPress() const override { return true; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;

private:
    void setCurrent(int row);
    int rowAt(const QPointF& p) const;
    void relayout();

    QList<Row> rows_;
    QList<qreal> tops_;
    qreal height_ = 0;
    int hover_ = -1, pressed_ = -1, current_ = -1;
    bool pressedChip_ = false;
    std::function<void(int)> pick_, chip_;
};

}  // namespace tavlen
