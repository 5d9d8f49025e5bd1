#pragma once
#include <QPointer>
#include <QStringList>
#include <optional>

#include "model/attachment.h"

class QMimeData;

namespace tavlen {

class HelpChat;

// How files reach the help conversation: pictures and PDF files picked with
// the attach button or dropped on the card. Files are read off the main
// thread and appended on it; every refusal is silent.
namespace HelpIntake {

// Files dropped on the card beyond this many attached are left out.
inline constexpr int kDropLimit = 4;
// Pictures taken from one pick; the rest of a larger choice is left out.
inline constexpr int kPickLimit = 4;

// The attachment for a local regular file (not a folder, device or pipe),
// its size checked against the limit of its kind before it is read; none
// when the file is refused. Safe on any thread.
std::optional<Attachment> readLocal(const QString& path, const QString& name);
// The local files a drop carries; addresses of other machines are passed over.
QStringList localFiles(const QMimeData& mime);

// Reads the picked files in order and appends the pictures among them as
// "screenshot-<n>.jpg", n counted in the pick from 1 (a refused file leaves a
// gap), and the PDF files under their own names.
void addPicked(QPointer<HelpChat> chat, const QStringList& paths);
// Reads the dropped files in order and appends the pictures and PDF files
// among them, while fewer than kDropLimit are attached.
void addDropped(QPointer<HelpChat> chat, const QStringList& paths);

}  // namespace HelpIntake

}  // namespace tavlen
