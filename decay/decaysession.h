#pragma once
struct Console;
struct SessionLog;

// The main menu's D: one calculation dialogue.
void runDecaySession(Console& console, SessionLog& log);
