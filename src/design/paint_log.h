#pragma once
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace tavlen {

// How a painted text may meet a place too small for it. A text is shown
// whole: its place is made to fit it. The design lets a few go short with an
// ellipsis (a chat title, a model id, an address); a text in a view that
// scrolls sideways is whole although it runs past the view.
enum class TextFit { whole, elide, scrolls };

// What the painted widgets drew, noted while the log is on: every text with
// the place it was given, the place it takes and whether it was cut, and
// every mark (a tool's or vendor's logo) that came out empty or unseen, the
// boxes drawn under texts and the items a painter left out. The
// width sweep turns it on and checks the notes of every screen at every
// width; with the log off nothing is noted and drawing costs one test more.
namespace PaintLog {

struct Text {
    QPointer<QWidget> widget;  // the widget it was drawn in
    QRectF box;                // the place it was given, in the widget
    QRectF ink;                // the place the shown text takes, in the widget
    QString text;              // the whole text
    QString shown;             // what was drawn (the text, or its cut form)
    TextFit fit = TextFit::whole;
    bool cut = false;  // shown shorter than it is, or taller than its box
    QStringList lines;  // a wrapped text's lines as it was broken; else empty
};

struct Mark {
    QPointer<QWidget> widget;
    QRectF rect;    // in the widget
    QString id;     // the logo's id
    QString fault;  // why it cannot be seen
};

// A filled box that texts must keep off or lie inside: a cell, a card, a
// field. A text of another widget that lies over it, or one that crosses its
// edge, is drawn over something else.
struct Box {
    QPointer<QWidget> widget;
    QRectF rect;  // in the widget
};

// An item a painter had to leave out (a price multiplier with no room left
// in its row): the user never learns it was there, so it is a fault.
struct Drop {
    QPointer<QWidget> widget;
    QRectF room;   // the place it would have taken, in the widget
    QString item;  // what was left out
};

void setOn(bool on);
bool on();
void text(Text t);
void mark(Mark m);
QList<Text> takeTexts();
QList<Mark> takeMarks();
// Notes the box `rect` that `p` fills, and the item `p` leaves out for want
// of room (in the painter's coordinates).
void box(const QPainter& p, const QRectF& rect);
void drop(const QPainter& p, const QRectF& room, const QString& item);
QList<Box> takeBoxes();
QList<Drop> takeDrops();

// The widget a painter draws on, or null when it paints a picture of its
// own (an image, a pixmap cache).
QWidget* widgetOf(const QPainter& p);

}  // namespace PaintLog

}  // namespace tavlen
