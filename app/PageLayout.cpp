/*
 * Measures the widgets of each section, flows the blocks into columns and sets the widgets'
 * geometry. Blocks become Measured sizes first; ShrinkNotes may trim these, Flow spreads them over
 * columns, and PlaceColumn and PlaceBlock turn the columns into positions. Place does this for
 * corner sections before the rest, which need the corner's left edge and bottom to choose their
 * own place. Measured points into the caller's blocks, so the sections must not change while Place
 * runs.
 */
#include "app/PageLayout.h"

#include <QFrame>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace rs {

namespace {

constexpr int kLabelGap = 6;  // between a label and its field

// A "preferredSize" property wins, then a fixed size; otherwise the hint is held within the
// widget's limits. Polishing comes first because the style can change the hint.
QSize SizeOf(QWidget* w) {
    w->ensurePolished();
    if (const QVariant preferred = w->property("preferredSize"); preferred.isValid()) return preferred.toSize();
    if (w->minimumSize() == w->maximumSize()) return w->minimumSize();
    QSize s = w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    // Wrapped text is as high as its width makes it, so the width must be settled by now.
    if (w->hasHeightForWidth()) s.setHeight(w->heightForWidth(s.width()));
    return s;
}

// The sizes of one block. Label and right side share a row as high as the higher of them, with the
// notes below: label 20, field 24 and notes 30 make 54.
struct Measured {
    Block* block;
    int labelW = 0, labelH = 0;  // the first of left
    int notesW = 0, notesH = 0;  // the rest of left
    int rightW = 0, rightH = 0;
    int rowH() const { return std::max(labelH, rightH); }
    int height() const { return rowH() + notesH; }
};

Measured Measure(Block& b) {
    Measured m{&b};
    for (size_t i = 0; i < b.left.size(); ++i) {
        const QSize s = SizeOf(b.left[i]);
        if (i == 0) {
            m.labelW = s.width();
            m.labelH = s.height();
        } else {
            m.notesW = std::max(m.notesW, s.width());
            m.notesH += s.height();
        }
    }
    for (size_t i = 0; i < b.right.size(); ++i) {
        const QSize s = SizeOf(b.right[i]);
        m.rightW += s.width() + (i ? b.rowGap : 0);
        m.rightH = std::max(m.rightH, s.height());
    }
    // The spinner touches its field, so it adds its width but no rowGap.
    if (b.spinner) m.rightW += SizeOf(b.spinner).width();
    return m;
}

// Blocks stacked in one column. Wide blocks and notes do not move the fields; they only widen the
// column. With labelW 50, fieldW 120 and wideW 200 the fields start at 56 and the width is
// max(176, 200) = 200.
struct Column {
    std::vector<Measured> items;
    int labelW = 0, fieldW = 0, wideW = 0;
    int fieldX() const { return labelW ? labelW + kLabelGap : 0; }
    int width() const { return std::max(fieldX() + fieldW, wideW); }
    int height() const {
        int h = 0;
        for (size_t i = 0; i < items.size(); ++i) h += items[i].height() + (i ? items[i].block->gapBefore : 0);
        return h;
    }
    void Add(const Measured& m) {
        items.push_back(m);
        if (m.block->wide) {
            wideW = std::max(wideW, m.rightW);
        } else {
            labelW = std::max(labelW, m.labelW);
            fieldW = std::max(fieldW, m.rightW);
        }
        wideW = std::max(wideW, m.notesW);
    }
};

// Notes give up height, as far as they can, when that keeps the section in one column.
void ShrinkNotes(std::vector<Measured>& items, int usable) {
    int total = 0, give = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        total += items[i].height() + (i ? items[i].block->gapBefore : 0);
        if (items[i].block->flexible) give += std::max(0, items[i].rightH - PageLayout::kMinFlexible);
    }
    // Cuts nothing when the blocks fit already, or when even the full cut would leave them too
    // high.
    if (total <= usable || total - give > usable) return;
    int excess = total - usable;
    for (Measured& m : items) {
        if (!m.block->flexible || excess <= 0) continue;
        // Earlier boxes give first. With usable 400, total 430 and one box of 100, give is 40 and
        // 390 would fit; the excess of 30 is cut and the box keeps 70.
        const int cut = std::min(excess, m.rightH - PageLayout::kMinFlexible);
        if (cut <= 0) continue;
        m.rightH -= cut;
        excess -= cut;
    }
}

std::vector<Column> Flow(const std::vector<Measured>& items, int usable) {
    std::vector<Column> columns(1);
    int y = 0;
    for (const Measured& m : items) {
        if (!columns.back().items.empty()) {
            // Only a column that holds something can be left, so a block higher than usable gets a
            // column to itself rather than leaving an empty one. The gap is dropped at the top of
            // a column.
            if (y + m.block->gapBefore + m.height() > usable) {
                columns.emplace_back();
                y = 0;
            } else {
                y += m.block->gapBefore;
            }
        }
        y += m.height();
        columns.back().Add(m);
    }
    return columns;
}

void PlaceBlock(const Measured& m, const Column& c, int x, int y) {
    const int row = m.rowH();
    int ly = y;
    for (size_t i = 0; i < m.block->left.size(); ++i) {
        QWidget* w = m.block->left[i];
        const QSize s = SizeOf(w);
        if (i == 0) {
            // The label is centred on the row, and the notes start under the whole row, not under
            // the label.
            w->setGeometry(x, y + (row - s.height()) / 2, s.width(), s.height());
            ly = y + row;
        } else {
            w->setGeometry(x, ly, s.width(), s.height());
            ly += s.height();
        }
    }
    int rx = x + (m.block->wide ? 0 : c.fieldX());
    for (size_t k = 0; k < m.block->right.size(); ++k) {
        QWidget* w = m.block->right[k];
        const QSize s = SizeOf(w);
        if (k) rx += m.block->rowGap;
        // Takes the measured height, since SizeOf knows nothing of the cut that ShrinkNotes made.
        if (m.block->flexible) w->setGeometry(rx, y, s.width(), m.rightH);
        else w->setGeometry(rx, y + (row - s.height()) / 2, s.width(), s.height());
        rx += s.width();
        if (k == 0 && m.block->spinner) {
            const int sw = SizeOf(m.block->spinner).width();
            // Copies the top and height of the field, which must therefore have its geometry
            // already.
            m.block->spinner->setGeometry(rx, w->y(), sw, w->height());
            rx += sw;
        }
    }
}

// Returns the bottom of the column placed at (x, y).
int PlaceColumn(const Column& c, int x, int y) {
    for (size_t i = 0; i < c.items.size(); ++i) {
        if (i) y += c.items[i].block->gapBefore;
        PlaceBlock(c.items[i], c, x, y);
        y += c.items[i].height();
    }
    return y;
}

QFrame* Line(QWidget* parent, QFrame::Shape shape, int x, int y, int w, int h) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("SectionSeparator"));
    line->setFrameShape(shape);
    line->setGeometry(x, y, w, h);
    return line;
}

}  // namespace

QSize PageLayout::Place(std::vector<Section>& sections, QWidget* parent) {
    const int usable = height_ - 2 * kMargin;
    auto measure = [](Section& section, int room) {
        std::vector<Measured> items;
        for (Block& b : section.blocks) items.push_back(Measure(b));
        ShrinkNotes(items, room);
        return items;
    };
    auto widthOf = [](const std::vector<Column>& columns) {
        int w = 0;
        for (size_t i = 0; i < columns.size(); ++i) w += columns[i].width() + (i ? kColumnGap : 0);
        return w;
    };

    // The corner first: what flows beside it must know where it is.
    int cornerLeft = width_, cornerBottom = kMargin, right = 0, bottom = 0;
    for (Section& section : sections) {
        if (!section.corner || section.blocks.empty()) continue;
        const std::vector<Measured> items = measure(section, usable);
        const std::vector<Column> columns = Flow(items, usable);
        // In a page 800 wide, a corner section of 150 starts at 800 - 8 - 150 = 642; a further
        // corner section would end 8 to the left of that.
        const int x = cornerLeft - kMargin - widthOf(columns);
        int colX = x;
        for (const Column& c : columns) {
            cornerBottom = std::max(cornerBottom, PlaceColumn(c, colX, kMargin));
            colX += c.width() + kColumnGap;
        }
        cornerLeft = x;
        right = std::max(right, width_ - kMargin);
        bottom = std::max(bottom, cornerBottom);
    }

    struct Placed {
        int x, width, bottom;
    };
    std::vector<Placed> placed;
    int x = kMargin;
    for (Section& section : sections) {
        if (section.corner || section.blocks.empty()) continue;
        std::vector<Measured> items = measure(section, usable);
        std::vector<Column> columns = Flow(items, usable);
        int top = kMargin, room = usable;
        const int start = placed.empty() ? x : x + 2 * kSectionGap;
        if (start + widthOf(columns) > cornerLeft - kSectionGap) {
            top = cornerBottom + kSectionGap;
            // The lower limit of the page stays the same, so a lower top leaves less room; the
            // section is measured again because its notes may now have to give up more.
            room = kMargin + usable - top;
            items = measure(section, room);
            columns = Flow(items, room);
        }

        // Under an earlier section, when it fits there.
        bool stacked = false;
        if (columns.size() == 1 && top == kMargin) {
            const Column& c = columns.front();
            for (size_t i = 0; i < placed.size() && !stacked; ++i) {
                Placed& p = placed[i];
                const int below = p.bottom + 2 * kSectionGap;
                const bool last = i + 1 == placed.size();
                // An entry of placed is a column, not a section. Only the last one may grow wider,
                // as any other could run into the column to its right.
                if (below + c.height() > kMargin + usable || (!last && c.width() > p.width)) continue;
                // A column that reaches under the corner must also start at or below the corner's
                // bottom.
                if (p.x + std::max(p.width, c.width()) > cornerLeft - kSectionGap && below < cornerBottom) continue;
                Line(parent, QFrame::HLine, p.x, p.bottom + kSectionGap - 1, std::max(p.width, c.width()), 2);
                // The entry now ends below the stacked section, so the next one can be stacked
                // under that in turn.
                p.bottom = PlaceColumn(c, p.x, below);
                p.width = std::max(p.width, c.width());
                bottom = std::max(bottom, p.bottom);
                right = std::max(right, p.x + p.width);
                // x is the right edge of what stands so far; a stacked section that widened the
                // last column pushes it out.
                x = std::max(x, p.x + p.width);
                stacked = true;
            }
        }
        if (stacked) continue;

        if (!placed.empty()) {
            // The line lies in the middle of the gap: with x at 100 it covers 111 and 112, and the
            // section starts at 124.
            Line(parent, QFrame::VLine, x + kSectionGap - 1, kMargin, 2, usable);
            x += 2 * kSectionGap;
        }
        for (size_t ci = 0; ci < columns.size(); ++ci) {
            const Column& c = columns[ci];
            const int b = PlaceColumn(c, x, top);
            placed.push_back({x, c.width(), b});
            bottom = std::max(bottom, b);
            right = std::max(right, x + c.width());
            x += c.width() + (ci + 1 < columns.size() ? kColumnGap : 0);
        }
    }
    return {right + kMargin, bottom + kMargin};
}

}  // namespace rs
