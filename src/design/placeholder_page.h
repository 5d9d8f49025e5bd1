#pragma once
#include <QWidget>

#include "model/page.h"

namespace tavlen {

// A page whose screen is not part of this build yet: its title and one
// quiet line, so the window can still reach it.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(Page page, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Page page_;
};

}  // namespace tavlen
