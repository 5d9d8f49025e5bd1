#include "agent/repo_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "engine/workspace.h"
#include "design/composer_paint.h"
#include "design/breakpoints.h"
#include "design/effects.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "store.h"

namespace tavlen {

namespace {
bool narrowAt(const QWidget* w) {
    return Breakpoints::of(w).width < Breakpoints::narrow;
}
}  // namespace

RepoChip::RepoChip(Store& store, bool quiet, QWidget* parent) : QWidget(parent), store_(store), quiet_(quiet) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Workspace& ws = store_.workspace();
    for (auto signal : {&Workspace::connectedChanged, &Workspace::repoChanged, &Workspace::changesChanged})
        connect(&ws, signal, this, [this] {
            updateGeometry();
            update();
        });
}

QString RepoChip::title(const Workspace& ws) {
    if (const auto repo = ws.repo()) {
        if (repo->branch != repo->defaultBranch) return repo->name + QStringLiteral(" · ") + repo->branch;
        return repo->name;
    }
    return ws.connected().value_or(false) ? QStringLiteral("Репозиторий") : QStringLiteral("Подключить GitHub");
}

QString RepoChip::badge() const {
    const auto n = store_.workspace().changes().size();
    return n > 0 ? QString::number(n) : QString();
}

qreal RepoChip::naturalCaption() const {
    return std::min(kMaxCaption, QFontMetricsF(Font::inter(kText)).horizontalAdvance(title(store_.workspace())));
}

qreal RepoChip::captionWidth() const {
    // A toolbar short of room gives the chip less than it asked for: the
    // caption shortens, the icon, caret and badge keep their places.
    const qreal spare = std::max<qreal>(0, sizeHint().width() - width());
    return std::max<qreal>(0, naturalCaption() - spare);
}

QSize RepoChip::minimumSizeHint() const {
    if (narrowAt(this)) return sizeHint();
    return QSize(int(std::ceil(sizeHint().width() - naturalCaption())), int(kWideHeight));
}

QSize RepoChip::sizeHint() const {
    if (narrowAt(this)) return QSize(int(kNarrowSide), int(kNarrowSide));
    qreal w = 2 * kWidePad + kWideIcon + kGap + naturalCaption() + kGap + kCaret;
    if (const QString b = badge(); !b.isEmpty())
        w += kGap + std::max(kBadgeMin, QFontMetricsF(Font::inter(kBadgeText, QFont::DemiBold)).horizontalAdvance(b) +
                                            2 * kBadgePad);
    return QSize(int(std::ceil(w)), int(kWideHeight));
}

bool RepoChip::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) {
        updateGeometry();
        update();
    }
    return QWidget::event(e);
}

void RepoChip::enterEvent(QEnterEvent*) {
    hover_.to(1, kHoverSeconds, Curve::easeOut());
}

void RepoChip::leaveEvent(QEvent*) {
    hover_.to(0, kHoverSeconds, Curve::easeOut());
}

void RepoChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool narrow = narrowAt(this);
    const Workspace& ws = store_.workspace();
    const bool chosen = ws.repo().has_value();
    const QRectF face(rect());
    ComposerPaint::liquid(p, face, kRadius, false, quiet_, hover_.value());

    const Ph icon = chosen ? Ph::gitBranch : Ph::folderSimple;
    const QColor iconColor = chosen ? T::fg() : T::muted();
    const QString b = badge();
    if (narrow) {
        Icon::paint(
            p,
            QRectF(face.center().x() - kNarrowIcon / 2, face.center().y() - kNarrowIcon / 2, kNarrowIcon, kNarrowIcon),
            icon, PhWeight::regular, iconColor);
        if (!b.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(T::brand());
            p.drawEllipse(QRectF(face.right() - kDotInset - kDot, face.top() + kDotInset, kDot, kDot));
        }
        return;
    }
    qreal x = face.left() + kWidePad;
    Icon::paint(p, QRectF(x, face.center().y() - kWideIcon / 2, kWideIcon, kWideIcon), icon, PhWeight::regular,
                iconColor);
    x += kWideIcon + kGap;
    const QFont font = Font::inter(kText);
    const qreal cw = captionWidth();
    const QFontMetricsF fm(font);
    // Repository and branch names come from GitHub: drawn as plain text.
    p.setFont(font);
    p.setPen(T::fg());
    p.drawText(QRectF(x, face.top(), cw + 1, face.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(title(ws), Qt::ElideRight, cw + 0.5));
    x += cw + kGap;
    if (!b.isEmpty()) {
        const QFont bf = Font::inter(kBadgeText, QFont::DemiBold);
        const qreal bw = std::max(kBadgeMin, QFontMetricsF(bf).horizontalAdvance(b) + 2 * kBadgePad);
        const QRectF pill(x, face.center().y() - kBadgeMin / 2, bw, kBadgeMin);
        p.setPen(Qt::NoPen);
        p.setBrush(T::brand());
        p.drawRoundedRect(pill, kBadgeMin / 2, kBadgeMin / 2);
        p.setFont(bf);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, b);
        x += bw + kGap;
    }
    Icon::paint(p, QRectF(x, face.center().y() - kCaret / 2, kCaret, kCaret), Ph::caretDown, PhWeight::regular,
                T::muted());
}

}  // namespace tavlen
