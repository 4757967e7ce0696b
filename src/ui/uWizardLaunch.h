#pragma once

class QWidget;
class TMusicInfoPool;

// The build wizard over musics and the Android SDK dialog, each created for one use and shown modally.
void RunBuildWizard(TMusicInfoPool* musics, QWidget* parent);
void RunAndroidSdkDialog(QWidget* parent);
