#pragma once
// What a window shows, read from its backing store: nothing is painted again
// for the reading, so it holds what the frames before it painted. The
// paints the window was asked for are made first: a test that turns the
// clock and the loop by hand decides that they land before the window is
// read, rather than trusting a turn of the loop to have made them.
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QWidget>

inline QImage windowShows(QWidget& w) {
    QWidget* top = w.window();
    QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
    return top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}
