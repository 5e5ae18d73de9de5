#pragma once
// Connects the application manager's update check to the toolkit's windows: the quick message
// box, the checking window and the update window. The program calls it once at start-up, before
// the main form's application manager starts. It also makes the process trust the certificates of
// VTR_HTTPS_EXTRA_CA, which the update window's download then accepts as the check does.

void InstallUpdateWindows();
