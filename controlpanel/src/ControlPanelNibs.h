#pragma once
// Registers the nibs of the control panel's views, built in code in place of
// the nib files of the application's resources. Once per process, before
// the first view is loaded.

void RegisterControlPanelNibs();
