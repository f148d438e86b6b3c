#pragma once
// The start-up check as the program runs it: the printers are asked on a thread of their
// own, so that a printing system that does not answer holds neither the window nor the first
// alarm; its findings come when the answer does, or within the print bound without it.

class TMainForm;

// Reports the findings into the window's event log; Fenster must outlive the check.
void StartPruefungStarten(TMainForm& Fenster);
