/*
 * Takes local files from a drag and clicks from the button base, and paints a dashed field with a
 * symbol above two lines of text. A drop passes from the drag handlers through fileUrls to the
 * callback given to onDrop. The busy flag picks the symbol and the first line, runs the ticker and
 * holds off clicks and activating keys, but leaves drops alone. Measuring and painting build the
 * same column separately, so a change to its fonts, gaps or texts has to be made in both.
 */
#include "import/drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/spinner_paint.h"
#include "design/t.h"
#include "service/translation.h"

namespace tavlen {
namespace {
// The platform's regular progress indicator.
constexpr qreal kSpinner = 20;
constexpr qreal kTitleSize = 14;
constexpr qreal kHintSize = 12;
constexpr qreal kFillIdle = 0.02;
constexpr qreal kFillDrag = 0.06;
}  // namespace

DropZone::DropZone(QWidget* parent) : ShellButton(kPressScale, 0, parent), ticker_(this) {
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(L("Drop a session file here or tap to choose"));
    setAccessibleDescription(L(".jsonl · .json · or a whole folder"));
    ticker_.setBusySign(true);
    ticker_.setStep(SpinnerPaint::kStep);
}

QString DropZone::firstLine() const {
    return busy_ ? L("Reading the session…") : L("Drop a session file here or tap to choose");
}

void DropZone::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    setAccessibleName(firstLine());
    ticker_.setEnabled(busy);
    // The preferred height depends on the state: the spinner is 20 high against the icon's 24, and
    // the two first lines can wrap differently.
    updateGeometry();
    update();
}

void DropZone::setDrag(bool on) {
    if (on == drag_) return;
    drag_ = on;
    update();
}

// Null data and data without URLs both give an empty list, which dragEnterEvent treats as a
// refusal. Repeated URLs are kept.
QList<QUrl> DropZone::fileUrls(const QMimeData* data) {
    QList<QUrl> out;
    if (!data || !data->hasUrls()) return out;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) out.append(url);
    return out;
}

int DropZone::heightForWidth(int w) const {
    // The floor of 1 keeps a usable wrapping width when the zone is narrower than its padding. At
    // a width of 400 the text gets 400 - 32 = 368.
    const qreal inner = std::max<qreal>(1, w - 2 * kPadX);
    const QFontMetricsF title(Font::inter(kTitleSize, QFont::Medium));
    const QFontMetricsF hint(Font::inter(kHintSize));
    const qreal titleH = title.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, firstLine()).height();
    const qreal hintH =
        hint.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, L(".jsonl · .json · or a whole folder")).height();
    const qreal content = (busy_ ? kSpinner : kIcon) + kGap + titleH + kGap + hintH + 2 * kGap;
    return int(std::ceil(std::max(kMinHeight, content)));
}

QSize DropZone::sizeHint() const {
    return QSize(400, heightForWidth(400));
}

QSize DropZone::minimumSizeHint() const {
    return QSize(int(2 * kPadX + 40), int(kMinHeight));
}

void DropZone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    applyPress(p, r);

    QPainterPath shape;
    // The outline is one pixel wide and centred on its path; the half-pixel inset keeps all of it
    // inside the widget.
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(shape, drag_ ? T::brand(kFillDrag) : T::fg(kFillIdle));
    QPen dash(drag_ ? T::brand() : T::line(), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths, so at width 1 this draws 5 pixels and skips 4.
    dash.setDashPattern({5, 4});
    dash.setMiterLimit(10);
    p.setPen(dash);
    p.drawPath(shape);

    // The column of symbol, first line and hint, centred as one block.
    const qreal inner = std::max<qreal>(1, r.width() - 2 * kPadX);
    const QFont titleFont = Font::inter(kTitleSize, QFont::Medium);
    const QFont hintFont = Font::inter(kHintSize);
    const QString hintText = L(".jsonl · .json · or a whole folder");
    const QRectF titleBox = QFontMetricsF(titleFont).boundingRect(QRectF(0, 0, inner, 1e6),
                                                                  Qt::TextWordWrap | Qt::AlignHCenter, firstLine());
    const QRectF hintBox =
        QFontMetricsF(hintFont).boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap | Qt::AlignHCenter, hintText);
    const qreal symbol = busy_ ? kSpinner : kIcon;
    const qreal total = symbol + kGap + titleBox.height() + kGap + hintBox.height();
    // A column 72 high in a zone of 150 starts 39 below the top. From here y moves down past each
    // part and one gap.
    qreal y = r.top() + (r.height() - total) / 2;
    const QRectF symbolBox(r.center().x() - symbol / 2, y, symbol, symbol);
    if (busy_)
        SpinnerPaint::paint(p, symbolBox, T::muted(), AnimClock::now());
    else
        Icon::paint(p, symbolBox, Ph::uploadSimple, PhWeight::regular, T::muted());
    y += symbol + kGap;
    p.setFont(titleFont);
    p.setPen(T::fg());
    DrawnText::wrapped(p, QRectF(r.left() + kPadX, y, inner, titleBox.height()), Qt::AlignHCenter, firstLine());
    y += titleBox.height() + kGap;
    p.setFont(hintFont);
    p.setPen(T::muted());
    DrawnText::wrapped(p, QRectF(r.left() + kPadX, y, inner, hintBox.height()), Qt::AlignHCenter, hintText);
}

// A running import takes no clicks, so the picker cannot open over it; the
// zone stays enabled so that a drop is still taken.
bool DropZone::hitButton(const QPoint& pos) const {
    return !busy_ && ShellButton::hitButton(pos);
}

void DropZone::keyPressEvent(QKeyEvent* e) {
    // hitButton guards the pointer alone, so the activating keys are swallowed here while busy.
    // Other keys, Tab among them, still reach the base.
    if (busy_ && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) return;
    ShellButton::keyPressEvent(e);
}

QPainterPath DropZone::focusRingPath() const {
    QPainterPath path;
    // The ring lies 2 pixels inside the edge, and its radius shrinks by the same 2, from 16 to 14,
    // to stay parallel to the outline.
    path.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), kRadius - 2, kRadius - 2);
    return path;
}

void DropZone::dragEnterEvent(QDragEnterEvent* e) {
    if (fileUrls(e->mimeData()).isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    setDrag(true);
}

void DropZone::dragLeaveEvent(QDragLeaveEvent*) {
    setDrag(false);
}

void DropZone::dropEvent(QDropEvent* e) {
    // A drop arrives in place of a leave event, so the highlight has to be cleared here as well.
    setDrag(false);
    const QList<QUrl> urls = fileUrls(e->mimeData());
    e->acceptProposedAction();
    // The busy state is not checked: whoever set the callback decides what a drop during an import
    // does.
    if (onDrop_ && !urls.isEmpty()) onDrop_(urls);
}

}  // namespace tavlen
