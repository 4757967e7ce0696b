/*
 * Computes the exchanges that shift selected rows one place, replaying each swap on a copy of the
 * flags so that later checks see the rows already moved.
 */
#include "uRowOrder.h"

QList<TRowSwap> MoveUpSwaps(const QList<bool>& selected)
{
    QList<bool> state = selected;
    QList<TRowSwap> swaps;
    for (int i = 1; i < state.size(); ++i) {
        if (state.at(i) && !state.at(i - 1)) {
            swaps.append({ i - 1, i });
            state.swapItemsAt(i - 1, i);
        }
    }
    return swaps;
}

QList<TRowSwap> MoveDownSwaps(const QList<bool>& selected)
{
    QList<bool> state = selected;
    QList<TRowSwap> swaps;
    // Walking from the bottom moves a block's lowest row first: [T,T,F] swaps (1,2) to reach
    // [T,F,T], then (0,1) to reach [F,T,T].
    for (int i = int(state.size()) - 2; i >= 0; --i) {
        if (state.at(i) && !state.at(i + 1)) {
            swaps.append({ i, i + 1 });
            state.swapItemsAt(i, i + 1);
        }
    }
    return swaps;
}
