#pragma once

// SVG path data ("M10 10L20 20z" and the rest of the path grammar) turned into
// QPainterPath outlines in the units of the glyph's view box. Every glyph of
// the window (icons, logos, brand marks) is stored as such a text; each text
// is parsed once per process and then served from a cache.

#include <QByteArray>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace tavlen {

class SVGPath {
public:
    // The unscaled outline of `d`, parsed on the first request for that text
    // and served from the process-wide cache afterwards. Safe from any thread.
    static QPainterPath path(const QString& d);
    // The same for UTF-8 data that lives as long as the process (the
    // generated glyph tables): no copy of the text is made on a cache hit.
    static QPainterPath path(const char* utf8);

    // Parses without looking at the cache. Never fails: what cannot be read
    // ends the parse and the outline built so far is returned.
    static QPainterPath parse(QByteArrayView utf8);

    // Appends one elliptical arc from `from` to `to` as up to four cubic
    // segments (endpoint-to-centre conversion of the SVG arc).
    static void arc(QPainterPath& path, QPointF from, QPointF to, double rx, double ry, double rotation, bool large,
                    bool sweep);

    // A cursor over the bytes of one path text.
    struct Scanner {
        const unsigned char* bytes = nullptr;
        qsizetype size = 0;
        qsizetype index = 0;

        explicit Scanner(QByteArrayView text);
        bool atEnd() const { return index >= size; }
        unsigned char peek() const { return bytes[index]; }
        // Advances over the separators: space, tab, line feed, carriage return, comma.
        void skip();
        // Skips separators and reads one number; 0 when the bytes taken do not
        // form a number. The bytes taken stay consumed in every case.
        double number();
    };

    // How many texts have been parsed through the cache, and how many it holds;
    // for tests and benchmarks.
    static qsizetype parseCount();
    static qsizetype cacheSize();
};

// A glyph outline drawn from a square view box of side `box`, scaled uniformly
// into a rect and anchored at its top-left corner.
struct SVGShape {
    QString d;
    double box = 24;

    QPainterPath path(const QRectF& rect) const;
    // The transform that maps view-box units into `rect` (scale, then anchor).
    static QTransform transform(double box, const QRectF& rect);
};

}  // namespace tavlen
