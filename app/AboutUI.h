#pragma once
// The About dialog: the program's name, maker and version, and "Check for updates" (modal
// result 4, which makes the main window start a user-initiated update check).

#include "VFX.Forms.h"

class CImage;
class FXButton;
class FXTextBox;
class FXValueTextBox;

class TAboutForm : public FXDialogForm
{
    Q_OBJECT
public:
    // AppVersion: the application manager's version, e.g. "1.1.0.0".
    TAboutForm(QWidget *AOwner, const QString &AppVersion);

    // What "Check for updates" returns.
    static constexpr int mrCheckForUpdates = 4;

    CImage *CImage1;
    FXTextBox *FXTextBox1, *FXTextBox3, *FXTextBox4;
    FXValueTextBox *FXValueTextBox1;
    FXButton *FXButton1, *FXButton2;

    void FormCreate();

private:
    QString FAppVersion;
};

// "1.1.0.0" -> "1.1.0": major.minor.maintenance, as the main window's footer shows it.
QString VersionWithoutBuild(const QString &version);
