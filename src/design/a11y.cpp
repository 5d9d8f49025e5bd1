#include "design/a11y.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "design/accessible_children.h"
#include "design/button_accessible.h"
#include "design/painted_item_accessible.h"
#include "design/painted_rows.h"
#include "design/shell_button.h"
#include "design/text_block.h"

namespace tavlen {

namespace {
const char* const kA11yRoleProperty = "tavlenA11yRole";
const char* const kExpandedProperty = "tavlenA11yExpanded";
const char* const kWaitingProperty = "tavlenA11yWaiting";

// A widget given a role by A11y::mark: its name falls back to a label's or a
// text block's text; one marked a button is pressed as Space presses it.
class MarkedAccessible : public QAccessibleWidget {
public:
    explicit MarkedAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}
    QAccessible::Role role() const override { return A11y::markedRole(widget()); }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant open = widget()->property(kExpandedProperty);
        if (open.isValid()) {
            s.expandable = true;
            s.expanded = open.toBool();
            s.collapsed = !open.toBool();
        }
        if (widget()->property(kWaitingProperty).isValid()) s.busy = true;
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Button && widget()->isEnabled()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name != pressAction() || role() != QAccessible::Button) return QAccessibleWidget::doAction(name);
        if (!widget()->isEnabled()) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &release);
    }
    QString text(QAccessible::Text t) const override {
        if (const QVariant waiting = widget()->property(kWaitingProperty); t == QAccessible::Name && waiting.isValid())
            return waiting.toString();
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) {
            // A text that tells a reader what it shows (a block or label
            // cut to a few lines) is read so, never read whole.
            if (auto* painted = dynamic_cast<const ReaderText*>(widget()))
                s = painted->readerText();
            else if (auto* label = qobject_cast<const QLabel*>(widget()))
                s = label->text();
        }
        return s;
    }
};

// Room kept above and below a control that the keyboard brings into view.
constexpr int kFollowMargin = 24;

bool a11yPointerLast = false;
// What the click now being handled landed on (the deepest widget under it),
// kept until the event loop turns after its release.
QPointer<QWidget> a11yPressed;
// What the last click landed on, kept past its turn of the loop: an action
// the click started may build the screen again once its request is done.
QPointer<QWidget> a11yClicked;
bool a11yPressFresh = false;
quint64 a11yPresses = 0;

void notePress(QObject* o) {
    if (o->isWindowType()) {
        a11yPressFresh = true;
        return;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return;
    // Qt hands a press the widget under the point ignores on to its parents:
    // the first one to get it is the one pressed.
    if (a11yPressFresh || !a11yPressed || !w->isAncestorOf(a11yPressed)) {
        a11yPressed = w;
        a11yClicked = w;
        ++a11yPresses;
    }
    a11yPressFresh = false;
}

// Forgets the click once the event loop it came through turns again: a
// deferred delete does, which a local loop run while the click is handled
// never runs (the first request of a run reads the keychain in one as the
// page a click opened is built), where a timer would fire in it and forget
// the clicked control before the page it replaces goes.
void noteRelease() {
    const quint64 press = a11yPresses;
    auto* turned = new QObject(qApp);
    QObject::connect(turned, &QObject::destroyed, [press] {
        if (press == a11yPresses) a11yPressed = nullptr;
    });
    turned->deleteLater();
}

// One row of a painted list of rows.
class PaintedRowAccessible : public PaintedItemAccessible<QWidget> {
public:
    PaintedRowAccessible(QWidget* owner, int row, bool pressable)
        : PaintedItemAccessible(owner, pressable ? pressAction() : QString()), row_(row) {}
    bool isValid() const override { return owner_ && row_ < rows()->readerRowCount(); }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return rows()->readerRowText(row_);
        if (t == QAccessible::Description) return rows()->readerRowDetail(row_);
        return {};
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = rows()->readerRowRect(row_);
        return QRect(owner_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.readOnly = true;
        s.focusable = owner_->focusPolicy() & Qt::TabFocus;
        s.focused = owner_->hasFocus() && rows()->readerCurrentRow() == row_;
        if (const std::optional<bool> open = rows()->readerRowOpen(row_)) {
            s.expandable = true;
            s.expanded = *open;
            s.collapsed = !*open;
        }
        if (const std::optional<bool> chosen = rows()->readerRowChosen(row_)) {
            s.selectable = true;
            s.selected = *chosen;
            s.checkable = true;
            s.checked = *chosen;
        }
        const QRect view(owner_->mapToGlobal(owner_->visibleRegion().boundingRect().topLeft()),
                         owner_->visibleRegion().boundingRect().size());
        s.offscreen = !rect().intersects(view);
        return s;
    }

protected:
    void act() override {
        if (auto* r = dynamic_cast<PaintedRows*>(owner_.data()); r && isValid()) r->readerPress(row_);
    }

private:
    const PaintedRows* rows() const { return dynamic_cast<const PaintedRows*>(owner_.data()); }
    int row_;
};

// A widget that paints its rows: a list of them.
class PaintedRowsAccessible : public QAccessibleWidget {
public:
    explicit PaintedRowsAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::List) {}
    QAccessible::Role role() const override {
        const QAccessible::Role marked = A11y::markedRole(widget());
        return marked == QAccessible::NoRole ? QAccessible::List : marked;
    }
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        // An empty list says why it is empty.
        if (t == QAccessible::Name && s.isEmpty() && childCount() == 0) s = widget()->accessibleDescription();
        return s;
    }
    int childCount() const override { return rows()->readerRowCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        QWidget* w = widget();
        const bool press = rows()->readerRowsPress();
        return children_.get(index, [w, index, press] { return new PaintedRowAccessible(w, index, press); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::optional<int> key = children_.keyOf(child);
        return key && *key < childCount() ? *key : -1;
    }
    QAccessibleInterface* focusChild() const override {
        const int row = rows()->readerCurrentRow();
        return widget()->hasFocus() && row >= 0 && row < childCount() ? child(row) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0, n = childCount(); i < n; ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }

private:
    const PaintedRows* rows() const { return dynamic_cast<const PaintedRows*>(widget()); }
    AccessibleChildren<int> children_;
};

bool takesTab(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// `parent`'s shown children in the order of the screen: in lines from the
// top, a child joining the line of the first child when either's middle
// falls within the other's height (a column beside a bar, as the side panel
// beside the top bar, is one line with it); each line from the left.
QList<QWidget*> childrenOnScreen(const QWidget* parent) {
    QList<QWidget*> kids;
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w->isVisible()) kids << w;
    std::stable_sort(kids.begin(), kids.end(),
                     [](const QWidget* a, const QWidget* b) { return a->geometry().top() < b->geometry().top(); });
    QList<QWidget*> out;
    for (qsizetype i = 0; i < kids.size();) {
        const QRect first = kids[i]->geometry();
        qsizetype end = i + 1;
        const auto inLine = [&first](const QRect& r) {
            return r.center().y() <= first.bottom() ||
                   (r.top() <= first.center().y() && first.center().y() <= r.bottom());
        };
        while (end < kids.size() && inLine(kids[end]->geometry())) ++end;
        QList<QWidget*> line = kids.mid(i, end - i);
        std::stable_sort(line.begin(), line.end(), [](const QWidget* a, const QWidget* b) {
            return a->geometry().left() < b->geometry().left();
        });
        out += line;
        i = end;
    }
    return out;
}

// The controls under `parent` that Tab reaches, and `also` where it lies,
// in the order of the screen.
void collectOnScreen(const QWidget* parent, QList<QWidget*>& out, const QWidget* also = nullptr) {
    for (QWidget* w : childrenOnScreen(parent)) {
        if (takesTab(w) || w == also) out << w;
        collectOnScreen(w, out, also);
    }
}

// A root's Tab order, kept until a control under it changes.
struct TabChain {
    QPointer<QWidget> root;
    QList<QPointer<QWidget>> order;
    bool stale = true;
};

std::vector<TabChain>& tabChains() {
    static std::vector<TabChain> chains;
    return chains;
}

TabChain& chainOf(QWidget* root) {
    auto& chains = tabChains();
    std::erase_if(chains, [](const TabChain& c) { return !c.root; });
    for (TabChain& c : chains)
        if (c.root == root) return c;
    chains.push_back({root, {}, true});
    return chains.back();
}

// A control under a root appeared, went, or can be reached or not now.
void controlsChanged(QObject* o) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return;
    for (TabChain& c : tabChains())
        if (!c.stale && c.root && (c.root == w || c.root->isAncestorOf(w))) c.stale = true;
}

// Brings the focused item of `w` into view in every scrolling area around
// it, the innermost first.
void bringIntoView(QWidget* w) {
    const QRect item = A11y::focusItemRect(w);
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w)) continue;
        QRect r(w->mapTo(area->widget(), item.topLeft()), item.size());
        // Of what is larger than the view, its start shows.
        const QSize view = area->viewport()->size();
        r.setWidth(std::clamp(r.width(), 1, std::max(1, view.width() - 2 * kFollowMargin)));
        r.setHeight(std::clamp(r.height(), 1, std::max(1, view.height() - 2 * kFollowMargin)));
        area->ensureVisible(r.left() + r.width() / 2, r.top() + r.height() / 2, r.width() / 2 + kFollowMargin,
                            r.height() / 2 + kFollowMargin);
    }
}

// Brings the item the keyboard moved to into view, however it got there (Tab
// from outside the area included), and again once the event that moved it
// is done: a scroll area that Tab passed through shows the whole widget
// after the focus moved, which for a tall painted list is not its item.
void followFocus(QWidget* now) {
    if (!now || a11yPointerLast) return;
    bringIntoView(now);
    QTimer::singleShot(0, now, [now] {
        if (now->hasFocus() && !a11yPointerLast) bringIntoView(now);
    });
}

// Watches every press the program gets to know whether the user is on the
// keyboard or the pointer now, and every change of controls that makes a Tab
// order stale.
class InputModalityWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
            case QEvent::TabletPress:
                a11yPointerLast = true;
                notePress(o);
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::TouchEnd:
            case QEvent::TabletRelease:
                if (o->isWindowType()) noteRelease();
                break;
            case QEvent::KeyPress:
                a11yPointerLast = false;
                break;
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ChildAdded:
            case QEvent::ChildRemoved:
            case QEvent::EnabledChange:
            case QEvent::ParentChange:
                if (!tabChains().empty()) controlsChanged(o);
                break;
            case QEvent::Resize:
                // A new width may lay the controls out in other lines.
                for (TabChain& c : tabChains())
                    if (c.root == o) c.stale = true;
                break;
            default:
                break;
        }
        return false;
    }
};

QAccessibleInterface* a11yFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (auto* b = qobject_cast<ShellButton*>(w)) return new ButtonAccessible(b);
    if (dynamic_cast<PaintedRows*>(w)) return new PaintedRowsAccessible(w);
    if (A11y::markedRole(w) != QAccessible::NoRole) return new MarkedAccessible(w);
    return nullptr;
}
}  // namespace

void A11y::install() {
    static const bool once = (QAccessible::installFactory(a11yFactory), true);
    (void)once;
    static bool watching = false;
    if (!watching && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        watching = true;
        QCoreApplication::instance()->installEventFilter(new InputModalityWatch(QCoreApplication::instance()));
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { followFocus(now); });
    }
}

bool A11y::pointerLast() {
    return a11yPointerLast;
}

QWidget* A11y::opener() {
    if (a11yPointerLast)
        for (QWidget* w = a11yPressed; w && !w->isWindow(); w = w->parentWidget())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) return w;
    return QApplication::focusWidget();
}

QWidget* A11y::clicked() {
    if (a11yPointerLast)
        for (QWidget* w = a11yClicked; w && !w->isWindow(); w = w->parentWidget())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) return w;
    return nullptr;
}

namespace {
// The focused control went from the screen under a click (the page or the
// tab it was on replaced): Qt would hand the focus on as by Tab, to the
// first control of the window. It stays with the control the click landed
// on instead, so the next Tab goes on from there. Returns true when it did.
bool keepOnClicked(QWidget* root) {
    const QWidget* focus = QApplication::focusWidget();
    if (!a11yPointerLast || !focus || focus->isVisible() || !root->isAncestorOf(focus)) return false;
    QWidget* clicked = A11y::opener();
    if (!clicked || clicked == focus || !root->isAncestorOf(clicked) || !takesTab(clicked)) return false;
    clicked->setFocus(Qt::OtherFocusReason);
    return true;
}
}  // namespace

bool A11y::keyboardFocus(Qt::FocusReason reason, bool was) {
    switch (reason) {
        case Qt::MouseFocusReason:
        case Qt::PopupFocusReason:
            return false;
        case Qt::ActiveWindowFocusReason:
            return was;
        default:
            // Tab too: Qt hands the focus on "by Tab" when the focused
            // control hides, which after a click is no keyboard focus.
            return !pointerLast();
    }
}

void A11y::mark(QWidget* w, QAccessible::Role role, const QString& name) {
    install();
    w->setProperty(kA11yRoleProperty, int(role));
    if (!name.isEmpty()) w->setAccessibleName(name);
    // A label tells a running reader of its text as it is made, which makes
    // and keeps Qt's own interface for it before the role was given here;
    // that one is dropped so the next look makes the marked one (for a text
    // that tells what it shows, even of the same role: Qt's reads it whole).
    if (qobject_cast<ShellButton*>(w) || dynamic_cast<PaintedRows*>(w)) return;
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        a && (a->role() != role || dynamic_cast<ReaderText*>(w)) && !dynamic_cast<MarkedAccessible*>(a))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
}

namespace {
std::function<void(QWidget*, int)>& testListener() {
    static std::function<void(QWidget*, int)> heard;
    return heard;
}
}  // namespace

bool A11y::readerOn() {
    return QAccessible::isActive() || testListener();
}

void A11y::hearForTests(std::function<void(QWidget* list, int child)> heard) {
    testListener() = std::move(heard);
}

void A11y::focusItem(QWidget* w, int child) {
    if (!readerOn() || !w || child < 0) return;
    // The widget Qt last told of the focus arriving at (through focusChanged,
    // which it sends after the focus-in and before its own reader event).
    static QPointer<QWidget> told;
    static const bool watching = (QObject::connect(qApp, &QApplication::focusChanged, qApp,
                                                   [](QWidget*, QWidget* now) { told = now; }),
                                  true);
    (void)watching;
    const auto owns = [](QWidget* list) {
        const QWidget* f = QApplication::focusWidget();
        return f && (f == list || f->isAncestorOf(list));
    };
    const auto send = [](QWidget* list, int item) {
        if (testListener()) testListener()(list, item);
        if (!QAccessible::isActive()) return;
        QAccessibleEvent ev(list, QAccessible::Focus);
        ev.setChild(item);
        QAccessible::updateAccessibility(&ev);
    };
    if (!owns(w)) return;
    const QWidget* f = QApplication::focusWidget();
    if (told == f) return send(w, child);
    QTimer::singleShot(0, w, [w, child, owns, send] {
        if (owns(w)) send(w, child);
    });
}

void ReaderText::changed(QWidget* w) {
    if (!w || !w->accessibleName().isEmpty() || !QAccessible::isActive()) return;
    QAccessibleEvent named(w, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

QString A11y::inRow(const QString& action, const QString& row) {
    return row.trimmed().isEmpty() ? action : action + QStringLiteral(": ") + row.simplified();
}

void A11y::setExpanded(QWidget* w, bool open) {
    w->setProperty(kExpandedProperty, open);
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent e(w, changed);
    QAccessible::updateAccessibility(&e);
}

void A11y::setWaiting(QWidget* w, const QString& name) {
    if (!w || (name.isEmpty() && !w->property(kWaitingProperty).isValid())) return;
    if (!name.isEmpty() && markedRole(w) == QAccessible::NoRole) {
        // Only the marked interface reads the wait: the widget is marked with
        // the role Qt's own interface gave it, and that one is dropped so the
        // next look (the focus arriving) makes the marked one.
        install();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        w->setProperty(kA11yRoleProperty, int(a ? a->role() : QAccessible::Client));
        if (a && !dynamic_cast<MarkedAccessible*>(a)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
    }
    w->setProperty(kWaitingProperty, name.isEmpty() ? QVariant() : QVariant(name));
    if (!QAccessible::isActive()) return;
    QAccessibleEvent named(w, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent busy(w, changed);
    QAccessible::updateAccessibility(&busy);
}

QAccessible::Role A11y::markedRole(const QWidget* w) {
    const QVariant v = w->property(kA11yRoleProperty);
    return v.isValid() ? QAccessible::Role(v.toInt()) : QAccessible::NoRole;
}

void A11y::announce(QWidget* w) {
    if (!QAccessible::isActive() || !w) return;
    QAccessibleEvent alert(w, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent changed(w, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

QList<QWidget*> A11y::screenOrder(QWidget* root) {
    QList<QWidget*> out;
    collectOnScreen(root, out);
    return out;
}

bool A11y::tabInScreenOrder(QWidget* root, bool next) {
    install();
    if (keepOnClicked(root)) return true;
    TabChain& chain = chainOf(root);
    if (chain.stale) {
        chain.order.clear();
        for (QWidget* w : screenOrder(root)) chain.order << w;
        chain.stale = false;
    }
    QList<QWidget*> order;
    for (const QPointer<QWidget>& w : std::as_const(chain.order))
        if (w) order << w;
    const int n = int(order.size());
    if (n == 0) return false;
    QWidget* focus = QApplication::focusWidget();
    // A field's inner editor stands for the field.
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (focus && (order[i] == focus || order[i]->isAncestorOf(focus))) at = i;
    const int step = next ? 1 : -1;
    int from = at + step;
    if (at < 0) {
        // A focus the order does not hold (a control a click focused, the
        // root itself) goes on from where the screen has it.
        int before = -1;
        if (focus && root->isAncestorOf(focus)) {
            QList<QWidget*> placed;
            collectOnScreen(root, placed, focus);
            for (qsizetype i = 0, own = placed.indexOf(focus); i < own; ++i)
                if (const qsizetype k = order.indexOf(placed[i]); k >= 0) before = int(k);
        }
        from = next ? before + 1 : before;
    }
    for (int k = 0; k < n; ++k) {
        QWidget* to = order[((from + step * k) % n + n) % n];
        if (!takesTab(to)) continue;
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

QRect A11y::focusItemRect(QWidget* w) {
    if (!w) return {};
    // A scrolling list paints (and offers) its items on its viewport.
    QList<QWidget*> painters{w};
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) painters << area->viewport();
    for (QWidget* p : painters) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p);
        QAccessibleInterface* item = a ? a->focusChild() : nullptr;
        if (!item || item == a || !item->isValid() || item->object() == w) continue;
        const QRect r = item->rect();
        if (r.isValid()) return QRect(w->mapFromGlobal(r.topLeft()), r.size());
    }
    return w->rect();
}

void A11y::showFocusItem(QWidget* w) {
    if (w) bringIntoView(w);
}

bool A11y::trapTab(QWidget* root, bool next) {
    if (keepOnClicked(root)) return true;
    const QList<QWidget*> chain = screenOrder(root);
    if (chain.isEmpty()) return true;
    QWidget* focus = QApplication::focusWidget();
    // A field's inner editor stands for the field.
    int at = -1;
    for (int i = 0; i < chain.size(); ++i)
        if (chain[i] == focus || chain[i]->isAncestorOf(focus)) at = i;
    const int n = int(chain.size());
    const int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : -1) + n) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace tavlen
