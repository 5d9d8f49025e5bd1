#pragma once
#include <QList>
#include <QWidget>

#include "service/json.h"

namespace tavlen {

// The sign-in rows, painted: the device, and beside it (or below it when
// both do not fit) the address and the time in the monospaced face; a
// hairline between rows. Rows are identified by their position alone.
class LoginsList : public QWidget {
public:
    static constexpr qreal kPadY = 8, kGap = 16, kDeviceFont = 13.5, kPlaceFont = 12.5;

    explicit LoginsList(QWidget* parent = nullptr);
    void setLogins(const QList<J>& logins);
    int rowCount() const { return int(rows_.size()); }
    // The device text and the "address · time" text of a row.
    QString device(int row) const { return rows_.at(row).device; }
    QString place(int row) const { return rows_.at(row).place; }
    // How many separator lines are drawn.
    int hairlineCount() const { return std::max(0, rowCount() - 1); }
    // Whether the time stands below the device in that row at width `w`.
    bool wrapped(int row, int w) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Row {
        QString device, place;
    };
    struct RowBox {
        QRectF device, place;
        qreal height = 0;
    };
    RowBox layoutRow(const Row& r, qreal width) const;

    QList<Row> rows_;
};

}  // namespace tavlen
