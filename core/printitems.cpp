/*
 * Turns a printed item into text; a text brings its own spacing.
 */
#include "core/printitems.h"

#include "core/numbertext.h"

std::string itemText(const PrintItem& item) { return item.isNumber ? formatNumber(item.number) + " " : item.text; }
