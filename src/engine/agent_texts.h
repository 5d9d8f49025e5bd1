#pragma once
#include <QStringList>

namespace tavlen {

// The texts of an agent turn, one per round, and the answer they make.
// A round's pieces are added to its own entry and to no other string: a
// second string sharing that buffer (a copy of the round kept beside it)
// made every piece copy the whole round, so a fast answer cost the square
// of its length before the window could show any of it.
class AgentTexts {
public:
    void startRound() { texts_.append(QString()); }
    void add(QStringView piece) { texts_.last() += piece; }
    const QString& round() const { return texts_.last(); }
    void dropRound() { texts_.removeLast(); }

    // The rounds' texts that say something, a blank line between them.
    QString answer() const {
        QStringList parts;
        for (const QString& t : texts_)
            if (!t.isEmpty()) parts.append(t);
        return parts.join(QStringLiteral("\n\n"));
    }

private:
    QStringList texts_;
};

}  // namespace tavlen
