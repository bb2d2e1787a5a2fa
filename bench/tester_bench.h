#pragma once

// Times the expression tester's update at a keystroke and prints the figures; returns the exit code.
int RunTesterBench();
