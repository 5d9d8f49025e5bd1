#pragma once
#include <QList>
#include <QString>

#include "design/ph.h"

namespace tavlen {

class Store;

// A ready-made beginning of a request that the new-chat screen offers.
struct Starter {
    QString id;  // the visible title; unique within its table
    Ph icon;
    QString text;    // the card's description; empty for chips
    QString prompt;  // what picking it puts into the composer

    // The chips above the composer: each a complete request.
    static const QList<Starter>& chips();
    // The cards below it: each the beginning of a sentence, ending in a space.
    static const QList<Starter>& starters();

    // Puts the prompt into the draft (replacing it) and asks for the
    // composer's focus; sends nothing and changes nothing else.
    static void pick(Store& store, const Starter& starter);
};

}  // namespace tavlen
