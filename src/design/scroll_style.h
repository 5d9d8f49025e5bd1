#pragma once
#include <QProxyStyle>

namespace tavlen {

// The window's scroll bars: a slim rounded thumb in the text colour, no
// arrows and no track, in both themes. Everything else is the base style's.
class ScrollStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kExtent = 10;
    static constexpr int kMinThumb = 32;

    ScrollStyle();
    // Makes it the application's style once; later calls do nothing.
    static void install();

    int pixelMetric(PixelMetric m, const QStyleOption* o = nullptr, const QWidget* w = nullptr) const override;
    int styleHint(StyleHint h, const QStyleOption* o = nullptr, const QWidget* w = nullptr,
                  QStyleHintReturn* r = nullptr) const override;
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* o, SubControl sc,
                         const QWidget* w = nullptr) const override;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* o, QPainter* p,
                            const QWidget* w = nullptr) const override;
};

}  // namespace tavlen
