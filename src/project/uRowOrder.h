#pragma once

#include <QList>

// One exchange of two rows of an ordered list; the selection travels with the row contents.
struct TRowSwap
{
    int first = 0;
    int second = 0;

    bool operator==(const TRowSwap&) const = default;
};

// The exchanges, in the order to apply them, that move every block of selected rows one place up (towards
// index 0) or down. A block already at the edge stays; the others still move.
QList<TRowSwap> MoveUpSwaps(const QList<bool>& selected);
QList<TRowSwap> MoveDownSwaps(const QList<bool>& selected);

// Applies swaps to rows and their selection flags alike.
template<typename Row> void ApplyRowSwaps(const QList<TRowSwap>& swaps, QList<Row>& rows, QList<bool>& selected)
{
    for (const TRowSwap& swap : swaps) {
        rows.swapItemsAt(swap.first, swap.second);
        selected.swapItemsAt(swap.first, swap.second);
    }
}
