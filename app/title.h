#pragma once
struct Console;

void showTitle(Console& console);
void drawEmblem(Console& console);
