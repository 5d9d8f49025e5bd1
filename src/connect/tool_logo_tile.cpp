/*
 * Paints a tool's square in layers: the tinted box and border first, then the face, a group of
 * badges or a single mark, chosen by the tool's name and the number of ids in the table.
 */
#include "connect/tool_logo_tile.h"

#include <QHash>

#include "connect/connect_tint.h"
#include "connect/tool_mark.h"
#include "design/face.h"
#include "design/t.h"

namespace tavlen {

// An unknown tool gets an empty list, which paint() shows as the bare box.
QStringList ToolLogoTile::ids(const QString& tool) {
    static const QHash<QString, QStringList> table = {
        {"claude", {"claudecode"}},
        {"openclaude", {"claude"}},
        {"codex", {"codex"}},
        {"opencode", {"opencode"}},
        {"aider", {"aider"}},
        {"cursor", {"cursor"}},
        {"cline", {"cline", "roocode", "kilocode"}},
        {"continue", {"continue"}},
        {"zed", {"zed"}},
        {"harness", {"deepseek"}},
        {"chatapps", {"openwebui", "lobehub"}},
        {"python", {"python"}},
        {"curl", {"curl"}},
    };
    return table.value(tool);
}

void ToolLogoTile::paint(QPainter& p, const QPointF& topLeft, const QString& tool) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(topLeft, QSizeF(kSide, kSide));
    p.setPen(Qt::NoPen);
    p.setBrush(tint(6));
    p.drawRoundedRect(box, kRadius, kRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(T::line(), 1));
    // Half the 1-point pen is taken off each side and off the radius, 11 to 10.5, so the border
    // stays inside the box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);

    const QPointF c = box.center();
    const QStringList list = ids(tool);
    if (tool == QLatin1String("tavlen")) {
        TavlenFace::paint(p, QRectF(c.x() - kFace / 2, c.y() - kFace / 2, kFace, kFace), 0, FaceState::still);
    } else if (list.size() >= 2) {
        // From the centre (20, 20) the badges sit at (20, 12), (12, 28) and (28, 28). The lower
        // two are 16 apart and 18 wide, so the later one covers the earlier one's edge.
        const QPointF offsets[] = {{0, -kBadgeOffset}, {-kBadgeOffset, kBadgeOffset}, {kBadgeOffset, kBadgeOffset}};
        // The limit of 3 matches the offsets; with two logos the lower right place stays empty.
        for (int i = 0; i < qMin<qsizetype>(3, list.size()); ++i) {
            const QPointF at = c + offsets[i];
            const QRectF badge(at.x() - kBadge / 2, at.y() - kBadge / 2, kBadge, kBadge);
            p.setPen(Qt::NoPen);
            p.setBrush(T::card());
            p.drawEllipse(badge);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(T::line(), 1));
            p.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
            ToolMark::paint(p, QRectF(at.x() - kBadgeMark / 2, at.y() - kBadgeMark / 2, kBadgeMark, kBadgeMark),
                            list[i], T::fg());
        }
    } else if (list.size() == 1) {
        ToolMark::paint(p, QRectF(c.x() - kMark / 2, c.y() - kMark / 2, kMark, kMark), list[0], T::fg());
    }
    p.restore();
}

}  // namespace tavlen
