#include "agent/tool_steps_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <map>

#include "model/graphemes.h"
#include "design/md_text_flow.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/spinner_paint.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

struct ToolStepsView::Row {
    int step = -1;  // index into steps_
    QString id;     // the step's id
    QRectF header;  // relative to the list
    QRectF box;     // empty while closed
    std::unique_ptr<MdTextFlow> flow;
    QString source;  // what the flow holds
    bool dark = true;
    qreal contentHeight = 0;
};

namespace {
constexpr Color kRowTint{0x111111, 0xF2F2F3, 0.03, 0.03};

// The Russian plural form for a count: one, few, many.
QString ruPlural(qint64 n, const QString& one, const QString& few, const QString& many) {
    const qint64 m10 = n % 10, m100 = n % 100;
    if (m10 == 1 && m100 != 11) return one;
    if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return few;
    return many;
}

bool hasDetail(const ToolStep& s) {
    return s.diff.has_value() || s.output.has_value();
}
}  // namespace

ToolStepsView::ToolStepsView(QWidget* host) : host_(host) {}

ToolStepsView::~ToolStepsView() = default;

QString ToolStepsView::moreText(int hidden) {
    return QStringLiteral("Ещё %1 %2")
        .arg(hidden)
        .arg(ruPlural(hidden, QStringLiteral("шаг"), QStringLiteral("шага"), QStringLiteral("шагов")));
}

ToolStepsView::Info ToolStepsView::info(const QString& name) {
    if (name == u"list_files") return {Ph::folderOpen, QStringLiteral("Смотрит файлы")};
    if (name == u"read_file") return {Ph::fileText, QStringLiteral("Читает")};
    if (name == u"write_file") return {Ph::filePlus, QStringLiteral("Пишет")};
    if (name == u"edit_file") return {Ph::pencilSimple, QStringLiteral("Правит")};
    if (name == u"delete_file") return {Ph::trash, QStringLiteral("Удаляет")};
    if (name == u"search_files") return {Ph::magnifyingGlass, QStringLiteral("Ищет")};
    if (name == u"run_command") return {Ph::terminalWindow, QStringLiteral("Команда")};
    if (name == u"propose_commit") return {Ph::gitCommit, QStringLiteral("Коммит")};
    return {Ph::wrench, name};
}

std::pair<int, int> ToolStepsView::diffStat(const QString& diff) {
    int added = 0, removed = 0;
    qsizetype start = 0;
    while (start < diff.size()) {
        qsizetype end = diff.indexOf(u'\n', start);
        if (end < 0) end = diff.size();
        const QStringView line = QStringView(diff).mid(start, end - start);
        if (line.startsWith(u'+') && !line.startsWith(u"+++"))
            ++added;
        else if (line.startsWith(u'-') && !line.startsWith(u"---"))
            ++removed;
        start = end + 1;
    }
    return {added, removed};
}

void ToolStepsView::set(const QList<ToolStep>& steps, bool streaming) {
    steps_ = steps;
    streaming_ = streaming;
}

bool ToolStepsView::folded() const {
    return !streaming_ && !expanded_ && steps_.size() >= kFoldFrom;
}

QList<QString> ToolStepsView::shownIds() const {
    QList<QString> out;
    const int from = folded() ? int(steps_.size()) - kFoldedRows : 0;
    for (int i = from; i < steps_.size(); ++i) out << steps_[i].id;
    return out;
}

bool ToolStepsView::animating() const {
    for (const ToolStep& s : steps_)
        if (s.status == ToolStep::Status::running) return true;
    return false;
}

void ToolStepsView::layoutBox(Row& row) const {
    const ToolStep& s = steps_[row.step];
    QString source;
    QList<QTextLayout::FormatRange> formats;
    const bool dark = Theme::dark();
    if (s.diff) {
        // The first lines of the diff, added lines green and removed red.
        qsizetype start = 0;
        int lines = 0;
        while (start < s.diff->size() && lines < kDiffLines) {
            qsizetype end = s.diff->indexOf(u'\n', start);
            if (end < 0) end = s.diff->size();
            const QStringView line = QStringView(*s.diff).mid(start, end - start);
            if (!source.isEmpty()) source += u'\n';
            const int at = int(source.size());
            source += line;
            QTextCharFormat f;
            if (line.startsWith(u'+') && !line.startsWith(u"+++"))
                f.setForeground(T::success.resolve(dark));
            else if (line.startsWith(u'-') && !line.startsWith(u"---"))
                f.setForeground(T::danger.resolve(dark));
            else if (line.startsWith(u"@@"))
                f.setForeground(T::link.resolve(dark));
            if (f.hasProperty(QTextFormat::ForegroundBrush)) formats.append({at, int(line.size()), f});
            start = end + 1;
            ++lines;
        }
    } else {
        source = Graphemes::prefix(*s.output, kOutputChars);
    }
    const qreal textWidth = std::max<qreal>(1, width_ - 2 * kBoxPadding);
    if (!row.flow || row.source != source || row.dark != dark) {
        row.flow = std::make_unique<MdTextFlow>();
        row.source = source;
        row.dark = dark;
    }
    row.contentHeight = row.flow->layout(source, Font::mono(kBoxTextSize), formats, textWidth, 0) + 2 * kBoxPadding;
}

qreal ToolStepsView::layout(qreal width) {
    width_ = width;
    // Keep the laid-out boxes of steps still shown.
    std::map<QString, std::unique_ptr<Row>> old;
    for (auto& r : rows_) old[r->id] = std::move(r);
    rows_.clear();
    qreal y = 0;
    more_ = QRectF();
    const bool isFolded = folded();
    if (isFolded) {
        const qreal h = QFontMetricsF(Font::inter(kMoreSize)).height() + 2 * kMorePadding;
        const QString text = moreText(int(steps_.size()) - kFoldedRows);
        const qreal w = kIconSize + 6 + QFontMetricsF(Font::inter(kMoreSize)).horizontalAdvance(text);
        more_ = QRectF(0, 0, w, h);
        y = h + kSpacing;
    }
    const int from = isFolded ? int(steps_.size()) - kFoldedRows : 0;
    for (int i = from; i < steps_.size(); ++i) {
        std::unique_ptr<Row> row;
        if (auto it = old.find(steps_[i].id); it != old.end())
            row = std::move(it->second);
        else
            row = std::make_unique<Row>();
        row->step = i;
        row->id = steps_[i].id;
        row->header = QRectF(0, y, width, kRowHeight);
        y += kRowHeight;
        row->box = QRectF();
        if (open_.contains(steps_[i].id) && hasDetail(steps_[i])) {
            layoutBox(*row);
            const qreal h = std::min(kBoxMaxHeight, row->contentHeight);
            row->box = QRectF(0, y + kBoxGap, width, h);
            y += kBoxGap + h;
            // Keep the box's scroll inside its content.
            qreal& sc = boxScroll_[steps_[i].id];
            sc = std::clamp<qreal>(sc, 0, std::max<qreal>(0, row->contentHeight - h));
        }
        rows_.push_back(std::move(row));
        if (i + 1 < steps_.size()) y += kSpacing;
    }
    height_ = y;
    return height_;
}

void ToolStepsView::paint(QPainter& p, const QPointF& origin, const QRectF& clip, double seconds) const {
    const bool dark = Theme::dark();
    p.save();
    p.translate(origin);
    const QRectF local = clip.isNull() ? QRectF() : clip.translated(-origin);
    p.setRenderHint(QPainter::Antialiasing);
    if (!more_.isNull()) {
        const QRectF icon(more_.left(), more_.center().y() - kIconSize / 2, kIconSize, kIconSize);
        Icon::paint(p, icon, Ph::listChecks, PhWeight::regular, T::muted());
        p.setFont(Font::inter(kMoreSize));
        p.setPen(T::muted());
        p.drawText(QRectF(icon.right() + 6, more_.top(), more_.width(), more_.height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, moreText(int(steps_.size()) - kFoldedRows));
    }
    for (const auto& row : rows_) {
        if (!local.isNull() &&
            (row->header.top() > local.bottom() || std::max(row->header.bottom(), row->box.bottom()) < local.top()))
            continue;
        const ToolStep& s = steps_[row->step];
        const bool hovered = hover_ == s.id;
        const bool open = open_.contains(s.id);
        const QRectF h = row->header;
        QPainterPath bg;
        bg.addRoundedRect(h, kRowRadius, kRowRadius);
        p.fillPath(bg, hovered ? T::accent.resolve(dark) : kRowTint.resolve(dark));
        qreal x = h.left() + kRowPadding;
        const qreal cy = h.center().y();
        const QRectF mark(x + (kMarkWidth - kIconSize) / 2, cy - kIconSize / 2, kIconSize, kIconSize);
        const Info inf = info(s.name);
        switch (s.status) {
            case ToolStep::Status::running:
                SpinnerPaint::paint(p, mark, T::muted(), seconds);
                break;
            case ToolStep::Status::done:
                Icon::paint(p, mark, inf.icon, PhWeight::regular, T::muted());
                break;
            case ToolStep::Status::error:
                Icon::paint(p, mark, Ph::warningCircle, PhWeight::regular, T::danger());
                break;
        }
        x += kMarkWidth + kRowGap;
        // What the trailing side needs: the counts and the chevron.
        qreal trailing = h.right() - kRowPadding;
        const bool detail = hasDetail(s);
        if (detail) {
            const QRectF chev(trailing - kChevronSize, cy - kChevronSize / 2, kChevronSize, kChevronSize);
            p.save();
            p.setOpacity(hovered || open ? 1.0 : 0.5);
            Icon::paint(p, chev, open ? Ph::caretDown : Ph::caretRight, PhWeight::regular, T::muted());
            p.restore();
            trailing = chev.left() - kRowGap;
        }
        const QFont verbFont = Font::inter(kVerbSize, QFont::Medium);
        const QFont monoFont = Font::mono(kLabelSize);
        const QFont countFont = Font::mono(kCountSize);
        QString plus, minus;
        qreal countsWidth = 0;
        if (s.diff) {
            const auto [added, removed] = diffStat(*s.diff);
            if (added + removed > 0) {
                plus = QStringLiteral("+%1").arg(added);
                minus = QStringLiteral("\u2212%1").arg(removed);
                const QFontMetricsF fm(countFont);
                countsWidth = fm.horizontalAdvance(plus) + kRowGap + fm.horizontalAdvance(minus);
            }
        }
        const QFontMetricsF vm(verbFont);
        const qreal verbW = std::min(vm.horizontalAdvance(inf.verb), std::max<qreal>(0, trailing - x));
        p.setFont(verbFont);
        p.setPen(T::fg());
        p.drawText(QRectF(x, h.top(), verbW + 1, h.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   vm.elidedText(inf.verb, Qt::ElideRight, verbW + 1));
        x += verbW + kRowGap;
        if (s.label && !s.label->isEmpty()) {
            const qreal room = trailing - x - (countsWidth > 0 ? countsWidth + kRowGap : 0);
            if (room > 8) {
                const QFontMetricsF lm(monoFont);
                QString one = *s.label;
                one.replace(u'\n', u' ');
                const QString shown = lm.elidedText(one, Qt::ElideMiddle, room);
                p.setFont(monoFont);
                p.setPen(T::muted());
                p.drawText(QRectF(x, h.top(), room, h.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                           shown);
                x += lm.horizontalAdvance(shown) + kRowGap;
            }
        }
        if (countsWidth > 0 && x + countsWidth <= trailing + 0.5) {
            const QFontMetricsF fm(countFont);
            p.setFont(countFont);
            p.setPen(T::success());
            p.drawText(QRectF(x, h.top(), fm.horizontalAdvance(plus) + 1, h.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       plus);
            x += fm.horizontalAdvance(plus) + kRowGap;
            p.setPen(T::danger());
            p.drawText(QRectF(x, h.top(), fm.horizontalAdvance(minus) + 1, h.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, minus);
        }
        if (!row->box.isNull() && row->flow) {
            QPainterPath box;
            box.addRoundedRect(row->box, kBoxRadius, kBoxRadius);
            p.fillPath(box, T::card());
            p.save();
            p.setClipPath(box, Qt::IntersectClip);
            const qreal sc = boxScroll_.value(s.id);
            p.setPen(T::muted());
            const QPointF at = row->box.topLeft() + QPointF(kBoxPadding, kBoxPadding - sc);
            row->flow->draw(&p, at, row->box);
            p.restore();
        }
    }
    p.restore();
}

int ToolStepsView::rowAt(const QPointF& local) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->header.contains(local)) return int(i);
    return -1;
}

int ToolStepsView::moreButtonAt(const QPointF& local) const {
    return !more_.isNull() && more_.contains(local) ? 1 : 0;
}

bool ToolStepsView::clickableAt(const QPointF& local) const {
    if (moreButtonAt(local)) return true;
    const int r = rowAt(local);
    return r >= 0 && hasDetail(steps_[rows_[r]->step]);
}

bool ToolStepsView::hoverAt(const QPointF& local) {
    const int r = rowAt(local);
    const QString id = r >= 0 ? steps_[rows_[r]->step].id : QString();
    const bool more = moreButtonAt(local);
    if (id == hover_ && more == hoverMore_) return false;
    hover_ = id;
    hoverMore_ = more;
    return true;
}

bool ToolStepsView::leave() {
    if (hover_.isEmpty() && !hoverMore_) return false;
    hover_.clear();
    hoverMore_ = false;
    return true;
}

bool ToolStepsView::click(const QPointF& local) {
    if (moreButtonAt(local)) {
        expanded_ = true;
        return true;
    }
    const int r = rowAt(local);
    if (r < 0) return false;
    const ToolStep& s = steps_[rows_[r]->step];
    if (!hasDetail(s)) return false;
    if (open_.contains(s.id))
        open_.remove(s.id);
    else
        open_.insert(s.id);
    return true;
}

bool ToolStepsView::wheel(const QPointF& local, qreal dy) {
    for (const auto& row : rows_) {
        if (row->box.isNull() || !row->box.contains(local)) continue;
        const QString& id = steps_[row->step].id;
        const qreal max = std::max<qreal>(0, row->contentHeight - row->box.height());
        qreal& sc = boxScroll_[id];
        const qreal next = std::clamp<qreal>(sc - dy, 0, max);
        if (next == sc) return false;
        sc = next;
        return true;
    }
    return false;
}

}  // namespace tavlen
