#pragma once
#include <QProxyStyle>

namespace tavlen {

// The platform's widget style with one change: the arrow a menu bar or a
// tool bar shows when its entries overflow is drawn, not read from a picture
// file. Reading any picture loads every image format plugin the system has,
// and the menu bar asks for that arrow the moment it is made, before the
// first frame.
class WindowStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit WindowStyle(const QString& base);

    // Puts the style on the application, keeping whichever style it would
    // have had as the base. Runs before the first widget is made.
    static void install();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace tavlen
