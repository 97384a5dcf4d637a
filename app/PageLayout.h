#pragma once
// Places a page's controls in columns. Each generator is a section of its own; inside a
// section the blocks run top to bottom and wrap into a new column when the page's height
// is used up, with the labels of a column lined up. A section that fits under an earlier
// one goes there; otherwise it starts beside the others.
#include <QSize>
#include <vector>

class QWidget;

namespace rs {

struct Block {
    std::vector<QWidget*> left;   // the label, then notes below it that may reach under the field
    std::vector<QWidget*> right;  // in a row: the field, then its buttons
    QWidget* spinner = nullptr;   // sits against the first widget of right
    bool wide = false;            // right spans the column (check box, group, text, buttons)
    bool flexible = false;        // a note box that may give up height (down to kMinFlexible)
    int gapBefore = 4;
    int rowGap = 3;  // between the widgets of right
};

struct Section {
    std::vector<Block> blocks;
    bool corner = false;  // one column at the top right corner; sections that reach under it start below it
};

class PageLayout {
public:
    static constexpr int kMargin = 8;
    static constexpr int kColumnGap = 18;
    static constexpr int kSectionGap = 12;
    static constexpr int kMinFlexible = 60;

    PageLayout(int height, int width) : height_(height), width_(width) {}
    // Places every section's widgets; returns the size that they cover, margins included.
    // Lines between sections are made as children of `parent`.
    QSize Place(std::vector<Section>& sections, QWidget* parent);

private:
    int height_, width_;
};

}  // namespace rs
