#pragma once
#include "service/json.h"

namespace tavlen {

// The kinds a member of a reply read through `J` may have. A member that is
// missing or null passes each check (a record that needs one asks
// `J::missing` itself); a member of another kind makes the whole record a
// failure, so a reply of another shape is never filed as if it had said
// something.
namespace ReplyShape {

// A number, or a text that is wholly one (as `J::num` reads it); never a
// boolean.
bool figure(const J& v);
// A text, or a number (as `J::str` reads it).
bool text(const J& v);
// A boolean, or a number (as `J::boolean` reads it).
bool flag(const J& v);
// An object.
bool object(const J& v);
// An array whose items are all objects.
bool objects(const J& v);

}  // namespace ReplyShape

}  // namespace tavlen
