#pragma once
// What a user sees of the texts painted in one part of a window: the window
// and every scrolling page's content are drawn with the paint log on, and
// each text is taken with the place its shown form takes, in the window's
// coordinates, and the part of that place its ancestors let be seen (a
// scrolling page's content counts whole: the user scrolls it into sight).
//
//   const auto texts = SeenTexts::paintedIn(root, card);
//   for (const QString& f : SeenTexts::faults(texts)) ADD_FAILURE() << f;
#include <QAbstractScrollArea>
#include <QApplication>
#include <QList>
#include <QRectF>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "design/paint_log.h"

namespace SeenTexts {

struct Seen {
    QString text;   // the whole text
    QString shown;  // what was drawn
    QRectF ink;     // where the shown text lies, in the window
    QRectF seen;    // the part of it the ancestors let be seen
    QWidget* widget = nullptr;
    bool cut = false;
    tavlen::TextFit fit = tavlen::TextFit::whole;
};

inline bool inside(const QWidget* w, const QWidget* ancestor) {
    for (const QWidget* a = w; a; a = a->parentWidget())
        if (a == ancestor) return true;
    return false;
}

// `r` in `w` brought to `root`, and the part of it left by every ancestor up
// to the first scrolled viewport.
inline std::pair<QRectF, QRectF> placed(QWidget* w, QWidget* root, QRectF r) {
    QRectF seen = r;
    bool clip = true;
    for (QWidget* cur = w; cur && cur != root; cur = cur->parentWidget()) {
        QWidget* parent = cur->parentWidget();
        if (!parent) break;
        r.translate(cur->pos());
        seen.translate(cur->pos());
        auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent) clip = false;
        if (clip) seen &= QRectF(parent->rect());
    }
    return {r, seen};
}

// Every text painted inside `scope` (a widget of `root`'s window) while the
// window and its pages' contents are drawn once.
inline QList<Seen> paintedIn(QWidget* root, QWidget* scope) {
    const bool was = tavlen::PaintLog::on();
    tavlen::PaintLog::setOn(true);
    tavlen::PaintLog::takeTexts();
    tavlen::PaintLog::takeMarks();
    root->grab();
    for (QScrollArea* area : root->findChildren<QScrollArea*>())
        if (area->isVisibleTo(root) && area->widget() && area->widget()->isVisibleTo(root)) area->widget()->grab();
    const QList<tavlen::PaintLog::Text> texts = tavlen::PaintLog::takeTexts();
    tavlen::PaintLog::takeMarks();
    tavlen::PaintLog::setOn(was);
    QList<Seen> out;
    for (const tavlen::PaintLog::Text& t : texts) {
        QWidget* w = t.widget;
        if (!w || !inside(w, scope) || !w->isVisibleTo(root) || t.shown.trimmed().isEmpty()) continue;
        const auto [ink, seen] = placed(w, root, t.ink);
        bool known = false;
        for (const Seen& s : out) known = known || (s.widget == w && s.text == t.text && s.ink == ink);
        if (!known) out.append(Seen{t.text, t.shown, ink, seen, w, t.cut, t.fit});
    }
    return out;
}

inline QString quoted(const QString& s) {
    return QString::fromUtf8("«") + s + QString::fromUtf8("»");
}

// A text cut where it should be whole, a text its ancestors hide in part,
// and two texts drawn over one another.
inline QStringList faults(const QList<Seen>& texts) {
    QStringList out;
    for (const Seen& s : texts) {
        if (s.cut && s.fit == tavlen::TextFit::whole) out << quoted(s.text) + " is cut to " + quoted(s.shown);
        if (s.fit != tavlen::TextFit::scrolls &&
            (s.seen.width() < s.ink.width() - 1.5 || s.seen.height() < s.ink.height() - 1.5))
            out << QString("%1 is hidden in part: %2x%3 of %4x%5 seen")
                       .arg(quoted(s.shown))
                       .arg(s.seen.width())
                       .arg(s.seen.height())
                       .arg(s.ink.width())
                       .arg(s.ink.height());
    }
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j) {
            const QRectF both = texts[i].seen & texts[j].seen;
            if (both.width() > 2 && both.height() > 2)
                out << quoted(texts[i].shown) + " and " + quoted(texts[j].shown) + " are drawn over one another";
        }
    return out;
}

// The seen texts whose whole text is `text`.
inline QList<Seen> named(const QList<Seen>& texts, const QString& text) {
    QList<Seen> out;
    for (const Seen& s : texts)
        if (s.text == text) out << s;
    return out;
}

}  // namespace SeenTexts

namespace SeenTexts {

// The seen texts that hold a character steering how text is drawn (a
// bidirectional mark, embedding, override or isolate, or a control).
inline QStringList steered(const QList<Seen>& texts) {
    QStringList out;
    for (const Seen& s : texts)
        for (const QChar c : s.shown) {
            const char16_t u = c.unicode();
            if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
                (u >= 0x2066 && u <= 0x2069) || (u < 0x20 && u != u'\n')) {
                out << quoted(s.shown) + " holds U+" + QString::number(u, 16).toUpper();
                break;
            }
        }
    return out;
}

}  // namespace SeenTexts
