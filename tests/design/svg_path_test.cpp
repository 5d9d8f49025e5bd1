#include "design/svg_path.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <clocale>
#include <cmath>

#include "svg_shots.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

QString num(double v) {
    double r = std::round(v * 1000) / 1000;
    if (r == 0) r = 0;  // no "-0"
    return QString::number(r, 'g', 10);
}

QString pt(double x, double y) {
    return num(x) + "," + num(y);
}

// One readable line per outline: "M0,0 L10,0 C1,2 3,4 5,6".
QString dump(const QPainterPath& p) {
    QStringList out;
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        switch (e.type) {
            case QPainterPath::MoveToElement:
                out << "M" + pt(e.x, e.y);
                break;
            case QPainterPath::LineToElement:
                out << "L" + pt(e.x, e.y);
                break;
            case QPainterPath::CurveToElement: {
                const auto c2 = p.elementAt(i + 1);
                const auto end = p.elementAt(i + 2);
                out << "C" + pt(e.x, e.y) + " " + pt(c2.x, c2.y) + " " + pt(end.x, end.y);
                i += 2;
                break;
            }
            default:
                break;
        }
    }
    return out.join(' ');
}

int curves(const QPainterPath& p) {
    int n = 0;
    for (int i = 0; i < p.elementCount(); ++i) n += p.elementAt(i).type == QPainterPath::CurveToElement;
    return n;
}

QPointF last(const QPainterPath& p) {
    const auto e = p.elementAt(p.elementCount() - 1);
    return {e.x, e.y};
}

}  // namespace

TEST(SvgScanner, ReadsNumbersByTheGrammar) {
    struct Case {
        const char* text;
        std::vector<double> numbers;
        qsizetype endIndex;
    };
    const Case cases[] = {
        {"1.5.5", {1.5, 0.5}, 5},
        {"10-5", {10, -5}, 4},
        {"3e2", {300}, 3},
        {"2.5E-1", {0.25}, 6},
        {"1e", {0}, 2},  // exponent without digits: no number, bytes consumed
        {"2e-", {0}, 3},
        {"-", {0}, 1},
        {".", {0}, 1},
        {"+.5", {0.5}, 3},
        {"1.", {1}, 2},
        {" ,\t\r\n7", {7}, 6},
        {"\f5", {0}, 0},    // form feed is no separator and starts no number
        {"1e400", {0}, 5},  // out of range reads as 0
        {"-0.5-.5", {-0.5, -0.5}, 7},
    };
    for (const Case& c : cases) {
        SVGPath::Scanner s{QByteArrayView(c.text)};
        for (double expected : c.numbers) EXPECT_DOUBLE_EQ(s.number(), expected) << c.text;
        EXPECT_EQ(s.index, c.endIndex) << c.text;
    }
}

TEST(SvgPath, ParsesTheGrammarAndItsEdges) {
    struct Case {
        const char* d;
        const char* expected;
    };
    const Case cases[] = {
        {"M0 0L10 0l0 10z", "M0,0 L10,0 L10,10 L0,0"},
        {"M10,10 20,20 30,10", "M10,10 L20,20 L30,10"},
        {"m10 10 5 5", "M10,10 L15,15"},
        {"M1-2.5.5", "M1,-2.5 L0.5,0"},
        {"10 20 30 40", "M10,20 L30,40"},
        {"M5 5L1e", "M5,5 L0,0"},
        {"M10", "M10,0"},
        {"M5 5l", "M5,5"},  // a relative line to nothing stays at the current point
        {"M0 0#L5 5", "M0,0"},
        {"M0 0 e5L5 5", "M0,0"},      // "e" cannot start a command
        {"M0 0e5L5 5", "M0,0 L5,5"},  // but belongs to the number before it
        {"M0 0\fL5 5", "M0,0"},
        {"M0 0 \xC3\xA9L5 5", "M0,0"},
        {"M0 0B7 8 9L5 5", "M0,0 L5,5"},
        {"M1 2H5h2V9v-1", "M1,2 L5,2 L7,2 L7,9 L7,8"},
        // numbers after a close draw absolute lines from the subpath start
        {"M10 10l5 0 0 5z1 1", "M10,10 L15,10 L15,15 L10,10 M10,10 L1,1"},
        {"M0 0C0 10 10 10 10 0S20 -10 20 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
        // an unknown command in between keeps the control to reflect
        {"M0 0C0 10 10 10 10 0B1S20 -10 20 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
        // a line in between clears it: the first control is the current point
        {"M0 0C0 10 10 10 10 0L20 0S30 -10 30 0", "M0,0 C0,10 10,10 10,0 L20,0 C20,0 30,-10 30,0"},
        {"M0 0A0 5 0 0 1 10 0", "M0,0 L10,0"},
        {"M0 0A5 5 0 0 1 0 0", "M0,0"},
    };
    for (const Case& c : cases) EXPECT_EQ(dump(SVGPath::parse(c.d)).toStdString(), c.expected) << c.d;
}

TEST(SvgPath, QuadraticReflectionFollowsTheLastControl) {
    QPainterPath a;
    a.moveTo(0, 0);
    a.quadTo(5, 10, 10, 0);
    a.quadTo(15, -10, 20, 0);
    EXPECT_EQ(dump(SVGPath::parse("M0 0Q5 10 10 0T20 0")), dump(a));

    QPainterPath b;
    b.moveTo(0, 0);
    b.quadTo(5, 10, 10, 0);
    b.lineTo(20, 0);
    b.quadTo(20, 0, 30, 0);
    EXPECT_EQ(dump(SVGPath::parse("M0 0Q5 10 10 0L20 0T30 0")), dump(b));

    // relative: q and t offset from the current point
    EXPECT_EQ(dump(SVGPath::parse("m0 0q5 10 10 0t10 0")), dump(a));
}

TEST(SvgPath, ArcsFollowTheEndpointConversion) {
    struct Case {
        const char* d;
        int segments;
        QPointF middle;  // end of the first segment
    };
    const Case cases[] = {
        {"M0 0A5 5 0 1 0 10 0", 2, {5, 5}},    {"M0 0A5 5 0 1110 0", 2, {5, -5}},      // "11" is both flags
        {"M0 0A1 1 0 0 1 10 0", 2, {5, -5}},                                           // radii grown to 5
        {"M0 0a5 5 0 0 1 10 0", 2, {5, -5}},   {"M0 0A10 10 0 0 1 10 0", 1, {10, 0}},  // small arc: one segment
        {"M0 0A10 5 90 0 1 0 20", 2, {5, 10}},  // rotated: the long axis along the chord
    };
    for (const Case& c : cases) {
        const QPainterPath p = SVGPath::parse(c.d);
        EXPECT_EQ(curves(p), c.segments) << c.d;
        const auto e = p.elementAt(3);
        EXPECT_NEAR(e.x, c.middle.x(), 1e-9) << c.d;
        EXPECT_NEAR(e.y, c.middle.y(), 1e-9) << c.d;
    }
    // A full ellipse as two arcs ends back at its start, in four quarter segments.
    const QPainterPath circle = SVGPath::parse("M0 10A10 10 0 1 1 20 10A10 10 0 1 1 0 10");
    EXPECT_EQ(curves(circle), 4);
    EXPECT_NEAR(last(circle).x(), 0, 1e-9);
    EXPECT_NEAR(last(circle).y(), 10, 1e-9);
    EXPECT_NEAR(circle.boundingRect().top(), 0, 1e-2);
    EXPECT_NEAR(circle.boundingRect().bottom(), 20, 1e-2);
    // A missing flag at the end of the text is false and ends the arc there.
    EXPECT_EQ(dump(SVGPath::parse("M0 0A5 5 0 1")).toStdString(), "M0,0");
}

TEST(SvgPath, SameTextIsParsedOnceEvenFromManyThreads) {
    // The cache lasts for the process: each run of this test parses a text
    // of its own.
    static int run = 0;
    const QString d = QStringLiteral("M0 0L10 0l0 10z M 1 1 L 2 2 /*unique to this test, run %1*/").arg(++run);
    const qsizetype before = SVGPath::parseCount();
    QList<QFuture<QPainterPath>> runs;
    for (int i = 0; i < 8; ++i) runs << QtConcurrent::run([d] { return SVGPath::path(d); });
    for (auto& r : runs) EXPECT_EQ(dump(r.result()).toStdString(), "M0,0 L10,0 L10,10 L0,0 M1,1 L2,2");
    EXPECT_EQ(SVGPath::path(d), SVGPath::path(d));
    EXPECT_EQ(SVGPath::parseCount(), before + 1);
    // The static-data entry point shares the cache with the text one (a
    // copy kept for the whole process stands for a glyph table).
    static QByteArrayList raws;
    raws << d.toUtf8();
    EXPECT_EQ(SVGPath::path(raws.last().constData()), SVGPath::path(d));
    EXPECT_EQ(SVGPath::parseCount(), before + 1);
}

TEST(SvgPath, NumbersIgnoreTheProcessLocale) {
    // A locale whose decimal mark is a comma would turn "1.5" into 1 with a
    // locale-aware conversion. Build one if the system has none ready.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    const EnvGuard locpathBack{"LOCPATH"};
    const struct NumericBack {
        std::string saved = std::setlocale(LC_NUMERIC, nullptr);
        ~NumericBack() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    } numericBack;
    bool comma = false;
    for (const char* n : names)
        if (std::setlocale(LC_NUMERIC, n) && std::localeconv()->decimal_point[0] == ',') {
            comma = true;
            break;
        }
    QTemporaryDir dir;
    if (!comma && dir.isValid()) {
        QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", dir.filePath("de_DE.UTF-8")});
        qputenv("LOCPATH", dir.path().toUtf8());
        comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && std::localeconv()->decimal_point[0] == ',';
    }
    if (!comma) {
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    EXPECT_DOUBLE_EQ(std::strtod("1.5", nullptr), 1.0);  // the trap we avoid
    EXPECT_EQ(dump(SVGPath::parse("M1.5 2.25L.5e1 0")).toStdString(), "M1.5,2.25 L5,0");
}

TEST(SvgShape, ScalesUniformlyFromTheTopLeftCorner) {
    const SVGShape shape{"M0 0L24 24", 24};
    EXPECT_EQ(dump(shape.path(QRectF(10, 20, 48, 96))).toStdString(), "M10,20 L58,68");
    const SVGShape wide{"M0 0L24 24", 24};
    EXPECT_EQ(dump(wide.path(QRectF(0, 0, 100, 24))).toStdString(), "M0,0 L24,24");
    // a zero side gives a point-sized outline and nothing fails
    EXPECT_EQ(dump(wide.path(QRectF(5, 5, 0, 40))).toStdString(), "M5,5 L5,5");
}

TEST(SvgShape, RendersArcsAndCurves) {
    const char* glyphs[] = {
        "M0 0L10 0l0 10z",
        "M0 0A5 5 0 1 0 10 0",
        "M0 10A10 10 0 1 1 20 10A10 10 0 1 1 0 10z",
        "M0 0C0 10 10 10 10 0S20 -10 20 0",
        "M2 12Q7 2 12 12T22 12",
        "M20.616 10.835a14.147 14.147 0 01-4.45-3.001 14.111 14.111 0 01-3.678-6.452.503.503 0 00-.975 0 14.134 14.134 "
        "0 01-3.679 6.452 14.155 14.155 0 01-4.45 3.001c-.65.28-1.318.505-2.002.678a.502.502 0 000 .975c.684.172 "
        "1.35.397 2.002.677a14.147 14.147 0 014.45 3.001 14.112 14.112 0 013.679 6.453.502.502 0 00.975 "
        "0c.172-.685.397-1.351.677-2.003a14.145 14.145 0 013.001-4.45 14.113 14.113 0 016.453-3.678.503.503 0 000-.975 "
        "13.245 13.245 0 01-2.003-.678z",
    };
    QImage img(6 * 100, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    int i = 0;
    for (const char* g : glyphs) {
        const QRectF r(i * 100 + 10, 10, 80, 80);
        QPainterPath path = SVGShape{g, i == 5 ? 24.0 : 24.0}.path(r.translated(0, i < 5 ? 30 : 0));
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(i == 5 ? QColor(0x3186FF) : Qt::NoBrush);
        p.drawPath(path);
        ++i;
    }
    p.end();
    // The star is filled at its centre, in the middle of the sixth cell.
    EXPECT_EQ(img.pixelColor(500 + 10 + 40, 10 + 40).rgb(), QColor(0x3186FF).rgb());
    saveShot(img, "svg_shapes.png");
}
