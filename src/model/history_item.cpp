/*
 * Turns rows of the request log into records and their figures into display text. `fromJson`
 * passes the model id through `shownModel` first, so the record never holds it raw.
 */
#include "model/history_item.h"

#include <QRegularExpression>
#include <cmath>

#include "service/fmt.h"
#include "service/outside_words.h"
#include "service/translation.h"

namespace tavlen {

QString HistoryItem::shownModel(const J& model) {
    return OutsideWords::shown(model.str(QString()), OutsideWords::Lines::join);
}

HistoryItem HistoryItem::fromJson(const J& row, int index) {
    HistoryItem h;
    h.time = row["time"].str(QString());
    h.model = shownModel(row["model"]);
    h.input = row["input_tokens"].num(0);
    h.output = row["output_tokens"].num(0);
    h.cacheRead = row["cache_read"].num(0);
    h.charged = row["charged"].num(0);
    // No fallback here, unlike the token figures: an absent duration stays none instead of reading
    // as 0 ms.
    h.durationMs = row["duration_ms"].num();
    h.id = h.time + QLatin1Char('#') + QString::number(index);
    return h;
}

QString HistoryItem::displayName(const QString& model) {
    static const QString studio = QStringLiteral("Sketchworks");
    if (model == QLatin1String("sketchworks-free")) return studio;
    // The id must match from its start or after a slash through to its end: "x/gpt-image-1"
    // matches, "my-gpt-image-1" does not.
    static const QRegularExpression image(QStringLiteral(R"((^|/)(gemini-[\w.-]*image[\w.-]*|gpt-image-[\w.-]+)$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (image.match(model).hasMatch()) return studio + QStringLiteral(" · ") + model;
    return model;
}

QString HistoryItem::chargeText(double charged) {
    // The limit is tested before rounding, so 99.96 still takes the one-digit branch.
    if (charged >= 100) return Fmt::nf(std::round(charged), 0);
    return Fmt::nf(charged, 1);
}

QString HistoryItem::durationText(double ms) {
    if (!Fmt::fits(ms)) return QStringLiteral("—");
    return QString::asprintf("%.1f ", ms / 1000) + L("s");
}

}  // namespace tavlen
