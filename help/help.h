#pragma once
struct Console;

// The main menu's H: the help page until a key is pressed.
void showHelp(Console& console);
