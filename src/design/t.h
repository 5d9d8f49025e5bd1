#pragma once
#include <QColor>
#include <cstdint>

namespace tavlen {

// A colour with one value for the light and one for the dark appearance. It
// resolves when it is drawn, from the theme in force (theme.h), so a theme
// change recolours the window without rebuilding any view.
struct Color {
    std::uint32_t light;  // 0xRRGGBB; the top byte is ignored
    std::uint32_t dark;
    double lightAlpha = 1;
    double darkAlpha = 1;

    constexpr Color(std::uint32_t light, std::uint32_t dark, double lightAlpha = 1, double darkAlpha = 1)
        : light(light), dark(dark), lightAlpha(lightAlpha), darkAlpha(darkAlpha) {}

    // The value under the theme in force, its alpha multiplied by `opacity`.
    QColor operator()(qreal opacity = 1) const;
    // The value for the given appearance.
    QColor resolve(bool darkAppearance, qreal opacity = 1) const;
    operator QColor() const { return (*this)(); }
};

// The colour tokens of the window.
struct T {
    static constexpr Color bg{0xF7F7F6, 0x0D0D0F};
    static constexpr Color fg{0x111111, 0xF2F2F3};
    static constexpr Color muted{0x525252, 0x8E8E94};
    static constexpr Color faint{0x525252, 0x8E8E94, 0.7, 0.7};
    static constexpr Color surface2{0xEEEEED, 0x18181B};
    static constexpr Color bubble{0xECECEB, 0x1C1C1F};
    static constexpr Color line{0xE3E3E1, 0x1C1C20};
    static constexpr Color line2{0xCDCDCB, 0x2A2A2F};
    static constexpr Color accent{0xE9E9E8, 0x1D1D21};
    static constexpr Color primary{0x161616, 0xF2F2F3};
    static constexpr Color onPrimary{0xFAFAFA, 0x0B0B0D};
    static constexpr Color brand{0xD71921, 0xFF2D36};
    static constexpr Color card{0xFFFFFF, 0x141416};
    static constexpr Color codeBg{0xF3F3F3, 0x0F0F11};
    static constexpr Color success{0x1F9D55, 0x3CCF7A};
    static constexpr Color warning{0xC27C0E, 0xF0A92E};
    static constexpr Color danger{0xD71921, 0xFF3B42};
    static constexpr Color link{0x2F6FDE, 0x6EA2FF};
    static constexpr Color dot{0x161616, 0xFFFFFF, 0.13, 0.07};
    static constexpr Color red{0xFF2D36, 0xFF2D36};
    static constexpr Color prism{0xFFFFFF, 0x18181B};
    static constexpr Color prismLine{0x000000, 0x27272A, 0.08, 1};
    static constexpr Color prismFocus{0x000000, 0x56282D, 0.18, 1};
    static constexpr Color sidepanel{0xF0F0EF, 0x161618};
    static constexpr Color hlKeyword{0xD63D7A, 0xFF7FB0};
    static constexpr Color hlString{0x4A4A4A, 0xBDBDBD};
    static constexpr Color hlComment{0x8A8A8A, 0x6B6B6B};
    static constexpr Color hlStrong{0x0A0A0A, 0xFFFFFF};
    static constexpr Color hlBuiltin{0x6B6B6B, 0x9A9A9A};
};

// Plain white and black, the same in both appearances.
inline constexpr Color kWhite{0xFFFFFF, 0xFFFFFF};
inline constexpr Color kBlack{0x000000, 0x000000};

// Mixes two colours channel by channel (alpha included); t = 0 gives a.
QColor mix(const QColor& a, const QColor& b, qreal t);

}  // namespace tavlen
