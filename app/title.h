#pragma once
struct Console;

void showTitle(Console& console);
// The title screen without its line of text (the desktop icon is drawn from it).
void showEmblem(Console& console);
void drawEmblem(Console& console);
