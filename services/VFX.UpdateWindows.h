#pragma once
// Connects the application manager's update check to the toolkit's windows: the quick message
// box, the checking window and the update window. The program calls it once at start-up, before
// the main form's application manager starts.

void InstallUpdateWindows();
