#pragma once
// The eight raster scan orders that the repeated-scan algorithms (the
// water-surface fill and both flat scans) cycle through, in this order.

namespace kuv {

struct ScanOrder {
    bool rowsForward;  // rows from north to south (else south to north)
    bool colsForward;  // columns from west to east (else east to west)
    bool rowByRow;     // rows in the outer loop (else columns)
};

inline constexpr ScanOrder kScanOrders[8] = {
    {true, true, true},     // 1: row by row from north, each row from west
    {false, false, false},  // 2: column by column from east, each column from south
    {false, true, true},    // 3: row by row from south, each row from west
    {true, false, false},   // 4: column by column from east, each column from north
    {true, true, false},    // 5: column by column from west, each column from north
    {true, false, true},    // 6: row by row from north, each row from east
    {false, true, false},   // 7: column by column from west, each column from south
    {false, false, true},   // 8: row by row from south, each row from east
};

}  // namespace kuv
