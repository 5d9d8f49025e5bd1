#pragma once
#include <QWidget>

class QHBoxLayout;

namespace tavlen {

class ExtTile;
class TextBlock;

// The head row of an extension card: the tile, then the name over the
// description taking the free width, then an optional trailing control;
// aligned to the top, 12 apart.
class CardHead : public QWidget {
public:
    static constexpr qreal kGap = 12, kLineGap = 2, kTile = 42, kName = 14.5, kDesc = 13;

    // `descLines` 0 wraps the description whole; otherwise it is cut after that many lines.
    CardHead(ExtTile* tile, const QString& name, const QString& desc, QWidget* trailing = nullptr,
             QWidget* parent = nullptr);
    ExtTile* tile() const { return tile_; }
    TextBlock* nameBlock() const { return name_; }
    TextBlock* descBlock() const { return desc_; }
    // Shows the description in the monospaced face on one line (an address).
    void setDescMono();
    // Cuts the description after two lines, the last one ending in an ellipsis.
    void setDescTwoLines();

private:
    ExtTile* tile_;
    TextBlock* name_;
    TextBlock* desc_;
};

}  // namespace tavlen
