#pragma once
#include <QByteArray>
#include <QVariant>

namespace tavlen {

// Compact JSON text of a value in the variant form that the script engine
// and Qt's containers give (maps, lists, strings, numbers, booleans, null),
// written straight to bytes. Large values, such as an imported session's
// messages, skip Qt's JSON containers, which copy every string into their own
// storage and then again into the text.
//
// As the script engine's own writer does: a map member without a value is
// left out, a list element without a value is null, numbers that are not
// finite are null, and a lone surrogate is written as a \u escape.
//
// One form is read apart: a map whose only member is named "\0joined" (a
// zero character, then "joined") and holds a list is written as one string,
// the texts of that list joined. A producer hands a long text over in pieces
// that way, so that the joined text is only ever made here.
void appendJson(QByteArray& out, const QVariant& value);
QByteArray jsonText(const QVariant& value);

}  // namespace tavlen
