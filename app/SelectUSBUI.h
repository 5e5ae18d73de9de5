#pragma once
// The USB drive picker: lists the drives attached through USB with their capacity (found on a
// worker thread, so the dialog opens at once) and returns the root of the one selected.

#include "Platform.Drives.h"
#include "VFX.Forms.h"
#include "VFX.IconView.h"
#include "VFX.Layouts.h"

#include <QList>
#include <QString>
#include <QStringList>

class FXButton;
class FXLinearControlList;
class FXProgress;
class FXTextBox;

class TSelectUSBForm : public FXDialogForm
{
    Q_OBJECT
public:
    explicit TSelectUSBForm(QWidget *Owner = nullptr, const platform::DriveSources &Sources = platform::DriveSources::FromEnvironment());
    ~TSelectUSBForm() override;

    // The root chosen; read after the dialog closed with OK (ShowModal gives mrOk).
    QString Selected;
    // Drive roots and their total sizes in bytes (-1: the size could not be read).
    QStringList DevicesName;
    QList<qint64> DevicesStorage;
    // Wait of the worker before it enumerates (lets the dialog paint first).
    static int EnumerationDelayMs;

    void LoadStorageDevices();
    bool Indexing() const { return FIndexing; }

    FXIconView *FXIconView1;
    FXTextBox *FXTextBox1, *FXTextBox2;
    FXLinearControlList *FXLinearControlList1;
    FXIconView *FXIconView2;
    FXTextBox *FXTextBox3, *FXTextBox4;
    VFX::Layouts::FXLayout *FXLayout6;
    FXTextBox *FXTextBox5;
    FXProgress *FXProgress1;
    FXButton *FXButton1, *FXButton2;

    void FXButton1Click(QWidget *Sender);
    void FXButton2Click(QWidget *Sender);
    void FXLinearControlList1BeforeDrawItem(QWidget *Sender, int AIndex, const QRect &ARect, QPainter &Canvas);
    void FXLinearControlList1ItemSelect(QWidget *Sender);
    void FXLinearControlList1ItemDoubleClick(QWidget *Sender);

protected:
    void hideEvent(QHideEvent *e) override;
    // Keys on the list: a row reached with the arrows is selected ("Select" follows), Enter on it
    // chooses it, as a double click does.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The worker's report, on the UI thread; drops a report of an older enumeration.
    void DevicesLoaded(int generation, const QStringList &names, const QList<qint64> &sizes);
    platform::DriveSources FSources;
    int FGeneration = 0;
    bool FIndexing = false;
};
