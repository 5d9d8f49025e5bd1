#pragma once
// What a sighted user reads on a screen, and whether a screen reader can read
// it too. The window is rendered into a device that keeps every text a
// widget paints (with the widget that painted it) and draws nothing; the
// reader's side is every name, description, value and text of the
// accessible tree, walked from the window down as a reader walks it.
#include <QAccessible>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>
#include <cxxabi.h>
#include <functional>
#include <typeinfo>

namespace a11ytest {

struct PaintedText {
    QString text;
    QPointer<QWidget> widget;
};

class TextRecordingEngine : public QPaintEngine {
public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override {
        QWidget* w = painter() ? dynamic_cast<QWidget*>(painter()->device()) : nullptr;
        texts.append({item.text(), w});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<PaintedText> texts;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QList<PaintedText>& texts() const { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    QSize size_;
    mutable TextRecordingEngine engine_;
};

// Every text `root` paints as it stands now. Figures painted a character
// at a time (digits of equal width) are joined back into one text.
inline QList<PaintedText> paintedTexts(QWidget* root) {
    TextRecordingDevice device(root->size());
    root->render(&device);
    QList<PaintedText> out;
    bool joining = false;
    for (const PaintedText& t : device.texts()) {
        const bool single = t.text.size() == 1;
        if (single && joining && !out.isEmpty() && out.last().widget == t.widget)
            out.last().text += t.text;
        else
            out.append(t);
        joining = single;
    }
    return out;
}

// The text with its spaces made plain and runs of them made one.
inline QString plainSpaces(QString s) {
    for (QChar& c : s)
        if (c.isSpace() || c == QChar(0x202F) || c == QChar(0x2009) || c == QChar(0x00A0)) c = QLatin1Char(' ');
    static const QRegularExpression runs(QStringLiteral(" {2,}"));
    return s.replace(runs, QStringLiteral(" ")).trimmed();
}

// All a reader can read under `root`'s interface: names, descriptions,
// values and texts, one per line, spaces made plain.
inline QString readerTexts(QAccessibleInterface* root, int most = 20000) {
    QStringList out;
    QSet<QAccessibleInterface*> seen;
    std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* a, int depth) {
        if (!a || !a->isValid() || depth > 40 || out.size() > most || seen.contains(a)) return;
        seen.insert(a);
        for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
            const QString s = a->text(t);
            if (!s.isEmpty()) out << plainSpaces(s);
        }
        if (QAccessibleTextInterface* text = a->textInterface()) out << plainSpaces(text->text(0, text->characterCount()));
        for (int i = 0, n = a->childCount(); i < n; ++i) visit(a->child(i), depth + 1);
    };
    visit(root, 0);
    return out.join(QLatin1Char('\n'));
}

// Whether `w` or a widget around it is read as a whole by its role (a chart
// read as its values), so that what it paints is its own business.
inline bool readAsAWhole(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
        if (a && a->role() == QAccessible::Chart) return true;
    }
    return false;
}

// The class of `w` as its source names it.
inline QString typeName(const QWidget* w) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && name ? name : typeid(*w).name());
    std::free(name);
    return out;
}

// The texts `root` paints that a reader cannot find under `root`: each with
// the class of the widget that painted it. A text counts when it has two
// letters or digits; one cut short with an ellipsis counts up to the cut.
inline QStringList unreadTexts(QWidget* root) {
    const QString reader = readerTexts(QAccessible::queryAccessibleInterface(root));
    QStringList missing;
    QSet<QString> told;
    for (const PaintedText& p : paintedTexts(root)) {
        if (qEnvironmentVariableIsSet("DUMP")) qWarning() << "PAINTED" << p.text << (p.widget ? typeName(p.widget) : QString());
        if (p.widget && readAsAWhole(p.widget)) continue;
        QString s = p.text;
        s.remove(QRegularExpression(QStringLiteral("[\\x{E000}-\\x{F8FF}]")));
        s = plainSpaces(s);
        if (s.endsWith(QChar(0x2026))) s = plainSpaces(s.chopped(1));
        int letters = 0;
        for (QChar c : s) letters += c.isLetterOrNumber() ? 1 : 0;
        if (letters < 2 || reader.contains(s) || told.contains(s)) continue;
        told.insert(s);
        missing << QStringLiteral("%1 (%2)").arg(s, p.widget ? typeName(p.widget) : QStringLiteral("?"));
    }
    return missing;
}

}  // namespace a11ytest
