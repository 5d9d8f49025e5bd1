#pragma once

// The window's icon set: 143 vector icons from the Phosphor Icons family, in
// its 256-unit view box. Every icon has the weights regular and duotone; a few
// also have fill and bold, which fall back to regular elsewhere.

#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace tavlen {

// Declaration order is the order of Ph::allCases(); do not sort it.
enum class Ph {
    arrowClockwise,
    arrowCounterClockwise,
    arrowDown,
    arrowLeft,
    arrowRight,
    arrowSquareOut,
    arrowUp,
    arrowUpRight,
    arrowsClockwise,
    arrowsMerge,
    arrowsOut,
    at,
    binoculars,
    bookOpenText,
    books,
    bracketsCurly,
    brain,
    bug,
    calendarCheck,
    caretDown,
    caretLeft,
    caretRight,
    caretUp,
    caretUpDown,
    chartBar,
    chartLineUp,
    chatText,
    chatCircleText,
    check,
    checkCircle,
    circleHalf,
    circleNotch,
    clock,
    clockCounterClockwise,
    cloud,
    code,
    coins,
    copy,
    cornersIn,
    cornersOut,
    cpu,
    crop,
    database,
    desktop,
    deviceMobile,
    devices,
    downloadSimple,
    drop,
    envelope,
    eraser,
    export_,
    eye,
    eyeSlash,
    file,
    fileCode,
    fileMagnifyingGlass,
    filePlus,
    fileText,
    filmStrip,
    fingerprint,
    flask,
    flipHorizontal,
    flipVertical,
    folder,
    folderOpen,
    folderSimple,
    gauge,
    gear,
    gitBranch,
    gitCommit,
    gitDiff,
    gitPullRequest,
    githubLogo,
    globe,
    image,
    images,
    info,
    kanban,
    key,
    laptop,
    layout,
    lifebuoy,
    lightning,
    link,
    listChecks,
    list,
    lock,
    lockKey,
    magicWand,
    magnifyingGlass,
    megaphone,
    minus,
    moon,
    musicNotes,
    notebook,
    notionLogo,
    paintBrush,
    palette,
    paperclip,
    penNib,
    pencil,
    pencilLine,
    pencilSimple,
    play,
    plug,
    plus,
    power,
    puzzlePiece,
    question,
    robot,
    rocket,
    rocketLaunch,
    scales,
    scissors,
    shield,
    shieldCheck,
    sidebarSimple,
    signOut,
    slackLogo,
    slidersHorizontal,
    sparkle,
    square,
    squaresFour,
    stripeLogo,
    sun,
    table,
    telegramLogo,
    terminalWindow,
    testTube,
    translate,
    trash,
    treeStructure,
    trendDown,
    trendUp,
    unite,
    uploadSimple,
    userCircle,
    video,
    wallet,
    warning,
    warningCircle,
    wrench,
    x,
};
// `export` is a C++ keyword, so that one case is spelled export_; its raw
// value is still "Export".

constexpr int kPhCount = 143;

enum class PhWeight { regular, duotone, fill, bold };

// One layer of an icon: SVG path data in the 256-unit box and its opacity.
struct PhLayer {
    const char* d;
    double opacity;
};

namespace PhIcons {

// "ArrowClockwise" for Ph::arrowClockwise.
QString rawValue(Ph name);
const char* rawName(Ph name);
// The case whose raw value equals `raw` exactly (case-sensitive, no trimming).
std::optional<Ph> fromRawValue(const QString& raw);
// All cases in declaration order.
const QList<Ph>& allCases();

// The weight tables. regular and duotone exist for every case; fill and bold
// are empty for an icon outside their short lists.
std::span<const PhLayer> regular(Ph name);
std::span<const PhLayer> duotone(Ph name);
std::span<const PhLayer> fill(Ph name);
std::span<const PhLayer> bold(Ph name);

// The layers an icon draws in a weight: fill and bold fall back to regular.
std::span<const PhLayer> layers(Ph name, PhWeight weight);

}  // namespace PhIcons

}  // namespace tavlen
