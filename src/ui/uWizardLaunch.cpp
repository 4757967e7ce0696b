#include "uWizardLaunch.h"

// Wired to TfrmPublish and TfrmSetAndroidSDK once they are part of the program.
void RunBuildWizard(TMusicInfoPool*, QWidget*) { }

void RunAndroidSdkDialog(QWidget*) { }
