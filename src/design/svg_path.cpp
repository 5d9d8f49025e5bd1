/*
 * Reads SVG path text in one pass into a QPainterPath and keeps what `path` was asked for in a
 * process-wide map keyed by the text. `path` goes through `cached`, which calls `parse` on a miss;
 * `parse` moves a Scanner over the bytes, turns commands into painter path calls and hands arcs to
 * `arc`, which appends cubics. SVGShape scales the finished outline into a rect. The map and its
 * counter are shared between threads and touched only under one lock, and nothing here removes an
 * entry.
 */
#include "design/svg_path.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTransform>

#include <charconv>
#include <cmath>
#include <cstring>

namespace tavlen {

namespace {

bool isSeparator(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The whole text must convert; anything less (an empty text, a lone sign or
// point, an exponent without digits, a value out of range) reads as 0.
// std::from_chars never consults the process locale, so "1.5" is one and a
// half under any LC_NUMERIC.
double convert(const char* first, const char* last) {
    if (first == last) return 0;
    // std::from_chars takes a leading minus but no leading plus, so the plus is dropped first.
    if (*first == '+') {
        ++first;
        // "+-1" cannot come from the scanner, but from_chars would take it.
        if (first == last || *first == '-') return 0;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return 0;
    return value;
}

struct Cache {
    QMutex lock;
    QHash<QByteArray, QPainterPath> paths;
    qsizetype parses = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

// The mutex is not recursive, so `parse` must not call back into `path` or the counters, or the
// thread would wait for itself. The outline is copied out before the locker lets go, so a later
// insert cannot disturb a caller.
QPainterPath cached(const QByteArray& key) {
    Cache& c = cache();
    QMutexLocker locker(&c.lock);
    auto it = c.paths.constFind(key);
    if (it != c.paths.constEnd()) return *it;
    // Parsed under the lock so that one text is parsed at most once even when
    // several threads ask for it at the same time.
    QPainterPath p = SVGPath::parse(key);
    ++c.parses;
    c.paths.insert(key, p);
    return p;
}

}  // namespace

SVGPath::Scanner::Scanner(QByteArrayView text)
    : bytes(reinterpret_cast<const unsigned char*>(text.data())), size(text.size()) {}

void SVGPath::Scanner::skip() {
    while (index < size && isSeparator(bytes[index])) ++index;
}

// Finds where the number ends by its grammar, then converts those bytes. A second point, or a sign
// outside the exponent, starts the next number: "1.5.5" reads as 1.5 and 0.5, and "10-5" as 10 and
// -5.
double SVGPath::Scanner::number() {
    skip();
    const qsizetype start = index;
    auto at = [this](qsizetype i) -> int { return i < size ? bytes[i] : -1; };
    if (at(index) == '+' || at(index) == '-') ++index;
    while (index < size && isDigit(bytes[index])) ++index;
    bool exponent = false;
    if (at(index) == 'e' || at(index) == 'E') {
        exponent = true;
    } else if (at(index) == '.') {
        ++index;
        while (index < size && isDigit(bytes[index])) ++index;
        exponent = at(index) == 'e' || at(index) == 'E';
    }
    if (exponent) {
        ++index;
        if (at(index) == '+' || at(index) == '-') ++index;
        while (index < size && isDigit(bytes[index])) ++index;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    return convert(text + start, text + index);
}

// Each turn of the loop runs one command. The letter is optional: when a number comes next, the
// last command runs again on it. `current` must end each drawing command at the segment's end
// point, as relative commands and mirrored control points are measured from it.
QPainterPath SVGPath::parse(QByteArrayView utf8) {
    QPainterPath path;
    Scanner s(utf8);
    unsigned char command = 'M';
    QPointF current(0, 0);
    QPointF subpathStart(0, 0);
    QPointF lastCubic;
    bool hasCubic = false;
    QPointF lastQuad;
    bool hasQuad = false;

    for (;;) {
        s.skip();
        if (s.atEnd()) return path;
        const unsigned char c = s.peek();
        if (isLetter(c) && c != 'e' && c != 'E') {
            ++s.index;
            command = c;
        } else if (!(isDigit(c) || c == '+' || c == '-' || c == '.')) {
            return path;
        }

        const bool relative = command >= 'a' && command <= 'z';
        const QPointF base = relative ? current : QPointF(0, 0);
        auto point = [&] {
            // Read in two statements because C++ does not fix the order in which function
            // arguments are evaluated, and x must leave the scanner before y.
            const double x = s.number();
            const double y = s.number();
            return QPointF(base.x() + x, base.y() + y);
        };
        // Which control records survive this command.
        bool keepCubic = false;
        bool keepQuad = false;

        switch (command) {
            case 'M':
            case 'm': {
                const QPointF p = point();
                path.moveTo(p);
                current = subpathStart = p;
                // Further pairs after a move are lines: "M0 0 10 0 10 10" moves once and draws two
                // lines.
                command = command == 'M' ? 'L' : 'l';
                break;
            }
            case 'L':
            case 'l': {
                const QPointF p = point();
                path.lineTo(p);
                current = p;
                break;
            }
            case 'H':
            case 'h': {
                const QPointF p(base.x() + s.number(), current.y());
                path.lineTo(p);
                current = p;
                break;
            }
            case 'V':
            case 'v': {
                const QPointF p(current.x(), base.y() + s.number());
                path.lineTo(p);
                current = p;
                break;
            }
            case 'C':
            case 'c': {
                const QPointF c1 = point();
                const QPointF c2 = point();
                const QPointF p = point();
                path.cubicTo(c1, c2, p);
                current = p;
                lastCubic = c2;
                keepCubic = true;
                break;
            }
            case 'S':
            case 's': {
                // Mirrors the previous control point about the current point, so the two curves
                // join smoothly: (8, 6) about (10, 10) gives (12, 14). With no cubic just before,
                // the current point itself serves.
                const QPointF c1 = hasCubic ? 2 * current - lastCubic : current;
                const QPointF c2 = point();
                const QPointF p = point();
                path.cubicTo(c1, c2, p);
                current = p;
                lastCubic = c2;
                keepCubic = true;
                break;
            }
            case 'Q':
            case 'q': {
                const QPointF c1 = point();
                const QPointF p = point();
                path.quadTo(c1, p);
                current = p;
                lastQuad = c1;
                keepQuad = true;
                break;
            }
            case 'T':
            case 't': {
                const QPointF c1 = hasQuad ? 2 * current - lastQuad : current;
                const QPointF p = point();
                path.quadTo(c1, p);
                current = p;
                lastQuad = c1;
                keepQuad = true;
                break;
            }
            case 'A':
            case 'a': {
                // Radii and rotation are lengths and an angle, never offset.
                const double rx = s.number();
                const double ry = s.number();
                const double rotation = s.number();
                // A flag is a single character and may touch what follows: in "0110 5" `large` is
                // false, `sweep` is true and the end point is read from "10 5". `number` would
                // swallow the whole of "0110".
                auto flag = [&s] {
                    s.skip();
                    if (s.atEnd()) return false;
                    return s.bytes[s.index++] == '1';
                };
                const bool large = flag();
                const bool sweep = flag();
                const QPointF p = point();
                arc(path, current, p, rx, ry, rotation, large, sweep);
                current = p;
                break;
            }
            case 'Z':
            case 'z':
                path.closeSubpath();
                current = subpathStart;
                // Numbers straight after a close are read as absolute lines, even when the close
                // was a lower-case one.
                command = 'L';
                break;
            default:
                // An unknown command draws nothing and reads its numbers one at a
                // time; it leaves every record as it was.
                s.number();
                continue;
        }
        // A control record lasts for one command only: a line between a C and an S clears it, so
        // that S starts without a mirrored point.
        if (!keepCubic) {
            hasCubic = false;
            lastCubic = QPointF();
        } else {
            hasCubic = true;
        }
        if (!keepQuad) {
            hasQuad = false;
            lastQuad = QPointF();
        } else {
            hasQuad = true;
        }
    }
}

// Solves for the centre in a frame turned by the rotation and centred on the chord's midpoint,
// where the ellipse lies along the axes, then turns the centre back and walks the sweep from the
// start angle. Equal end points draw nothing, so a whole ellipse takes two arcs.
void SVGPath::arc(QPainterPath& path, QPointF from, QPointF to, double rx, double ry, double rotation, bool large,
                  bool sweep) {
    const double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
    if (x1 == x2 && y1 == y2) return;
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double phi = rotation * M_PI / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;

    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // Radii too short to span the chord grow together until they just do: from (0, 0) to (10, 0)
    // with both radii 2, lambda is 6.25, f is 2.5 and both radii become 5.
    if (lambda > 1) {
        const double f = std::sqrt(lambda);
        rx *= f;
        ry *= f;
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double num = rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p;
    const double den = rx2 * y1p * y1p + ry2 * x1p * x1p;
    // When the radii only just reach, rounding can leave `num` slightly below zero, so it is
    // clamped before the root. The sign of k then picks one of the two possible centres.
    double k = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    if (large == sweep) k = -k;
    const double cxp = k * rx * y1p / ry;
    const double cyp = -k * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;

    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double theta1 = std::atan2(uy, ux);
    // atan2 gives the shorter way round, between -pi and pi; the full turn added or taken below
    // makes the direction follow `sweep`.
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;
    // A straight line still ends at `to`, which the caller records as its current point.
    if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) {
        path.lineTo(to);
        return;
    }

    // Each cubic covers at most a quarter turn, which keeps it close to the ellipse: a half circle
    // gives n = 2, a step of pi/2 and t of about 0.552.
    const int n = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2))));
    const double step = delta / n;
    const double t = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double a) {
        return QPointF(cx + rx * cosPhi * std::cos(a) - ry * sinPhi * std::sin(a),
                       cy + rx * sinPhi * std::cos(a) + ry * cosPhi * std::sin(a));
    };
    auto derivative = [&](double a) {
        return QPointF(-rx * cosPhi * std::sin(a) - ry * sinPhi * std::cos(a),
                       -rx * sinPhi * std::sin(a) + ry * cosPhi * std::cos(a));
    };
    double a = theta1;
    for (int i = 0; i < n; ++i) {
        const double b = a + step;
        path.cubicTo(point(a) + t * derivative(a), point(b) - t * derivative(b), point(b));
        a = b;
    }
}

QPainterPath SVGPath::path(const QString& d) {
    return cached(d.toUtf8());
}

// On a miss the borrowed key itself goes into the map, so the bytes must not change or go away
// afterwards.
QPainterPath SVGPath::path(const char* utf8) {
    // The glyph tables live for the whole run, so the key may borrow their
    // bytes instead of copying the text on every lookup.
    return cached(QByteArray::fromRawData(utf8, qsizetype(std::strlen(utf8))));
}

qsizetype SVGPath::parseCount() {
    Cache& c = cache();
    QMutexLocker locker(&c.lock);
    return c.parses;
}

qsizetype SVGPath::cacheSize() {
    Cache& c = cache();
    QMutexLocker locker(&c.lock);
    return c.paths.size();
}

// The shorter side sets the scale: a box of 24 in a rect 48 wide and 36 high gives 1.5 and leaves
// 12 free on the right. A box of zero or less gives scale 0, which draws the outline down to the
// corner point.
QTransform SVGShape::transform(double box, const QRectF& rect) {
    const double s = box > 0 ? std::min(rect.width(), rect.height()) / box : 0;
    return QTransform(s, 0, 0, s, rect.left(), rect.top());
}

QPainterPath SVGShape::path(const QRectF& rect) const {
    return transform(box, rect).map(SVGPath::path(d));
}

}  // namespace tavlen
