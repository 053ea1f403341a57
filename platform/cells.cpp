/*
 * Describes a fixed grid, whatever state the console is in.
 */
#include "platform/cells.h"
#include "console/console.h"
// placeholder until written
int cellGridRows(const Console&) { return 43; }
int cellHeight(const Console&) { return 8; }
CellLook classifyCell(const Console&, int, int) { return {}; }
// 80 looks per row: 80 * 43 = 3440.
std::vector<CellLook> classifyFrame(const Console& c) { return std::vector<CellLook>(80 * cellGridRows(c)); }
