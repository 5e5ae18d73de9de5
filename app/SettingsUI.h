#pragma once
// The Settings dialog: the update-check interval, the media extensions and the three switches.
// Every change acts on the live values at once (there is no cancel); settings.ini is written when
// the main window closes.

#include "VFX.Forms.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TAppState;
class FXButton;
class FXCheckBox;
class FXIconView;
class FXLinearStringsList;
class FXSlider;
class FXTextBox;
namespace VFX::Layouts {
class FXScrollLayout;
}

// --- the rules, apart from the window ---------------------------------------------------------

// The typed extension as the list keeps it: one leading dot removed, ASCII letters lower-cased.
QString NormalizedExtension(const QString &value);
// Adds the normalized value at the end unless it is empty or listed already (case ignored).
bool AddExtension(QStringList &extensions, const QString &value);
// The slider's hint: "Never" at -1, "On startup" at 0, else the hint is left as it is.
void IntervalHint(int position, QString &hint);

// --- the window -------------------------------------------------------------------------------

// The application manager's update-check interval (-1 never, 0 every start, n days).
struct TUpdateInterval
{
    std::function<int()> Get;
    std::function<void(int)> Set;
};

class TSettingsForm : public FXDialogForm
{
    Q_OBJECT
public:
    TSettingsForm(QWidget *AOwner, TAppState &State, TUpdateInterval Interval);

    // Asks for a new extension (title, text, value in and out); QuickInput unless replaced.
    std::function<bool(const QString &Title, const QString &Text, QString &Value)> AskInput;

    FXIconView *FXIconView1;
    FXTextBox *FXTextBox1, *FXTextBox2, *FXTextBox3, *FXTextBox12, *FXTextBox13, *FXTextBox15, *FXTextBox16;
    VFX::Layouts::FXScrollLayout *FXScrollLayout1;
    FXSlider *FXSlider1;
    QList<FXTextBox *> TickLabels;
    FXLinearStringsList *FXLinearStringsList1;
    FXButton *FXButton1, *FXButton2, *FXButton3, *FXButton4;
    FXCheckBox *FXCheckBox1, *FXCheckBox2, *FXCheckBox3, *FXCheckBox4;

    void FormCreate();
    void FXSlider1Change(QWidget *Sender);
    void FXSlider1Hint(QWidget *Sender, QString &Hint);
    void FXButton3Click(QWidget *Sender);
    void FXButton4Click(QWidget *Sender);
    void FXButton2Click(QWidget *Sender);
    void FXLinearStringsList1ItemSelect(QWidget *Sender);
    void FXCheckBox1Change(QWidget *Sender);
    void FXCheckBox2Change(QWidget *Sender);
    void FXCheckBox3Change(QWidget *Sender);
    void FXCheckBox4Change(QWidget *Sender);

private:
    void WriteBack();
    TAppState &FState;
    TUpdateInterval FInterval;
};
