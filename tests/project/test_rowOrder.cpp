/*
 * Tests the row-moving helpers on five rows: MoveUpSwaps or MoveDownSwaps turns a selection into
 * swaps, and ApplyRowSwaps applies them to both the row list and the selection flags, so the
 * selection follows the rows it marked.
 */
#include "uRowOrder.h"

#include <QTest>

// Rows are numbered from 1 as a user counts them; selection lists those numbers.
class TestRowOrder : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the direction, the selected row numbers, the expected row order and the
    // expected selection afterwards. For "up: rows 2 and 4", row 2 swaps with 1 and row 4 swaps
    // with 3, giving 2,1,4,3,5 with rows 1 and 3 selected.
    void moveBlocks_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QList<int>>("selectedAfter");

        QTest::newRow("up: block 2-3") << true << QList<int> { 2, 3 } << QList<int> { 2, 3, 1, 4, 5 }
                                       << QList<int> { 1, 2 };
        QTest::newRow("up: rows 2 and 4")
            << true << QList<int> { 2, 4 } << QList<int> { 2, 1, 4, 3, 5 } << QList<int> { 1, 3 };
        // A selected row already at the top cannot move, but that does not stop the other selected
        // rows.
        QTest::newRow("up: first row stays, the other moves")
            << true << QList<int> { 1, 4 } << QList<int> { 1, 2, 4, 3, 5 } << QList<int> { 1, 3 };
        QTest::newRow("up: nothing selected") << true << QList<int> {} << QList<int> { 1, 2, 3, 4, 5 } << QList<int> {};
        QTest::newRow("down: block 3-4") << false << QList<int> { 3, 4 } << QList<int> { 1, 2, 5, 3, 4 }
                                         << QList<int> { 4, 5 };
        QTest::newRow("down: rows 1 and 3")
            << false << QList<int> { 1, 3 } << QList<int> { 2, 1, 4, 3, 5 } << QList<int> { 2, 4 };
        QTest::newRow("down: last row stays")
            << false << QList<int> { 5 } << QList<int> { 1, 2, 3, 4, 5 } << QList<int> { 5 };
        // When every row is selected there is no free row to swap with, so nothing moves.
        QTest::newRow("down: all selected")
            << false << QList<int> { 1, 2, 3, 4, 5 } << QList<int> { 1, 2, 3, 4, 5 } << QList<int> { 1, 2, 3, 4, 5 };
    }

    void moveBlocks()
    {
        QFETCH(bool, up);
        QFETCH(QList<int>, selectedRows);
        QFETCH(QList<int>, order);
        QFETCH(QList<int>, selectedAfter);

        QList<int> rows { 1, 2, 3, 4, 5 };
        QList<bool> selected(rows.size(), false);
        for (const int row : selectedRows) {
            // Turns the row number, which counts from 1, into an index.
            selected[row - 1] = true;
        }
        // Swaps are worked out from the selection alone and then applied to rows and selected
        // together. Applying them to rows only would leave the selection on the old positions.
        ApplyRowSwaps(up ? MoveUpSwaps(selected) : MoveDownSwaps(selected), rows, selected);
        QCOMPARE(rows, order);
        QList<int> selection;
        for (int i = 0; i < selected.size(); ++i) {
            if (selected.at(i)) {
                selection.append(i + 1);
            }
        }
        QCOMPARE(selection, selectedAfter);
    }
};

QTEST_GUILESS_MAIN(TestRowOrder)
#include "test_rowOrder.moc"
