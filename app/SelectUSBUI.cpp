/*
 * A dialog that lists USB drive roots with their capacities and closes with OK once one is chosen
 * that still exists. The constructor builds a header, a button bar, an "indexing" strip and a
 * list, then starts the first enumeration. LoadStorageDevices runs a detached thread that collects
 * roots and sizes and posts them to the UI thread. DevicesLoaded takes a report only if its
 * generation still equals FGeneration, which each load, hide and destruction raises. Rows are
 * drawn by rewriting three shared child controls from DevicesName and DevicesStorage before each
 * item is painted.
 */
#include "SelectUSBUI.h"

#include "AppDialogs.h"

#include <QKeyEvent>
#include "USBDrives.h"
#include "VFX.Button.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.Lists.h"
#include "VFX.Progress.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>

#include <thread>

// Read once at the start of each LoadStorageDevices call, so a new value applies from the next
// enumeration on.
int TSelectUSBForm::EnumerationDelayMs = 500;

namespace {
// Sets all four fill margins of one control; the header icon, titles, buttons, progress bar and
// list each get their spacing through it.
void SetMargins(FXWindowsControl *c, int left, int top, int right, int bottom)
{
    c->MarginsFill()->SetLeft(left);
    c->MarginsFill()->SetTop(top);
    c->MarginsFill()->SetRight(right);
    c->MarginsFill()->SetBottom(bottom);
}
constexpr char32_t kGlyphUsb = 0xE88E;
constexpr char32_t kGlyphRefresh = 0xE72C;
constexpr char32_t kGlyphCheck = 0xE73E;
// Shown by the empty list only after a search finished; LoadStorageDevices blanks it and
// DevicesLoaded puts it back.
const QString kNoDevices = QStringLiteral("There are no USB devices to display");

} // namespace

TSelectUSBForm::TSelectUSBForm(QWidget *Owner, const platform::DriveSources &Sources)
    : FXDialogForm(Owner), FSources(Sources)
{
    setObjectName(QStringLiteral("SelectUSBForm"));
    SetCaption(QStringLiteral("Select a USB device"));
    SetBorderIcons(FXBorderIcon::SystemMenu);
    setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    setMinimumSize(400, 400);
    setMaximumWidth(400);
    resize(400, 470);

    auto *header = new VFX::Layouts::FXLayout(this);
    header->resize(400, 78);
    header->SetAlign(FXAlign::Top);
    FXIconView1 = new FXIconView(header);
    FXIconView1->Image()->SetGlyphs(IconGlyph(kGlyphUsb));
    FXIconView1->SetUseAccentAsForeground(true);
    FXIconView1->resize(48, 48);
    SetMargins(FXIconView1, 16, 15, 10, 15);
    FXIconView1->SetAlign(FXAlign::Left);
    auto *titles = new VFX::Layouts::FXLayout(header);
    SetMargins(titles, 0, 14, 10, 10);
    titles->SetAlign(FXAlign::Client);
    FXTextBox1 = new FXTextBox(titles);
    FXTextBox1->SetText(QStringLiteral("Select USB device"));
    FXTextBox1->setFont(FontFromPoints(ThemeManager->FormFont, 15, true));
    FXTextBox1->SetAutoSize(false);
    FXTextBox1->resize(100, 28);
    FXTextBox1->SetAlign(FXAlign::Top);
    FXTextBox2 = new FXTextBox(titles);
    FXTextBox2->SetText(QStringLiteral("Pick one of the following"));
    FXTextBox2->SetAutoSize(false);
    FXTextBox2->resize(100, 24);
    FXTextBox2->SetAlign(FXAlign::Top);

    auto *buttons = new VFX::Layouts::FXLayout(this);
    buttons->SetBackgroundColor(FXBackgroundColor::Content);
    buttons->resize(400, 56);
    buttons->SetAlign(FXAlign::Bottom);
    FXButton1 = new FXButton(buttons);
    FXButton1->SetText(QStringLiteral("Select"));
    FXButton1->SetButtonKind(FXButtonKind::Accent);
    FXButton1->Image()->SetGlyphs(IconGlyph(kGlyphCheck));
    FXButton1->resize(130, 36);
    SetMargins(FXButton1, 0, 10, 12, 10);
    FXButton1->SetAlign(FXAlign::Right);
    // Select starts disabled; only a selected row enables it (see FXLinearControlList1ItemSelect).
    FXButton1->setEnabled(false);
    FXButton1->OnClick = [this](QWidget *s) { FXButton1Click(s); };
    FXButton2 = new FXButton(buttons);
    FXButton2->SetText(QStringLiteral("Refresh list"));
    FXButton2->Image()->SetGlyphs(IconGlyph(kGlyphRefresh));
    FXButton2->resize(140, 36);
    SetMargins(FXButton2, 12, 10, 0, 10);
    FXButton2->SetAlign(FXAlign::Left);
    FXButton2->OnClick = [this](QWidget *s) { FXButton2Click(s); };

    FXLayout6 = new VFX::Layouts::FXLayout(this);
    FXLayout6->resize(400, 44);
    FXLayout6->SetAlign(FXAlign::Bottom);
    FXTextBox5 = new FXTextBox(FXLayout6);
    FXTextBox5->SetText(QStringLiteral("Indexing drives..."));
    FXTextBox5->SetAutoSize(false);
    FXTextBox5->SetLayoutHorizontal(FXLayout::Center);
    FXTextBox5->resize(100, 26);
    FXTextBox5->SetAlign(FXAlign::Top);
    FXProgress1 = new FXProgress(FXLayout6);
    FXProgress1->SetProgressKind(FXProgressKind::Intermediate);
    FXProgress1->resize(100, 8);
    SetMargins(FXProgress1, 40, 2, 40, 2);
    FXProgress1->SetAlign(FXAlign::Top);

    // The list gets no controls per drive: FXIconView2, FXTextBox3 and FXTextBox4 are added to its
    // items once, and their texts are set for each row in FXLinearControlList1BeforeDrawItem.
    FXLinearControlList1 = new FXLinearControlList(this);
    FXLinearControlList1->SetNoItemsOutputText(kNoDevices);
    FXLinearControlList1->SetItemWidth(150);
    FXLinearControlList1->SetItemHeight(55);
    FXLinearControlList1->SetFullLine(true);
    FXLinearControlList1->SetSpacingRow(8);
    FXLinearControlList1->MultiSelect = false;
    FXLinearControlList1->SetBackgroundColorItems(FXBackgroundColor::Content);
    SetMargins(FXLinearControlList1, 12, 0, 12, 6);
    FXLinearControlList1->SetAlign(FXAlign::Client);
    FXIconView2 = new FXIconView;
    FXIconView2->Image()->SetGlyphs(IconGlyph(kGlyphUsb));
    FXIconView2->SetScale(0.8);
    FXIconView2->setGeometry(10, 10, 35, 35);
    FXLinearControlList1->AddControlToItem(FXIconView2);
    FXTextBox3 = new FXTextBox;
    FXTextBox3->SetAutoSize(false);
    FXTextBox3->SetElipsis(true);
    FXTextBox3->setFont(FontFromPoints(ThemeManager->FormFont, 11, true));
    // Text starts at x 56, right of the 35-pixel icon placed at x 10; the width set here is
    // replaced before each row is drawn.
    FXTextBox3->setGeometry(56, 6, 300, 24);
    FXLinearControlList1->AddControlToItem(FXTextBox3);
    FXTextBox4 = new FXTextBox;
    FXTextBox4->SetAutoSize(false);
    FXTextBox4->SetText(QStringLiteral("0 GB capacity"));
    FXTextBox4->setGeometry(56, 28, 300, 22);
    FXLinearControlList1->AddControlToItem(FXTextBox4);
    FXLinearControlList1->OnBeforeDrawItem = [this](QWidget *s, int i, const QRect &r, QPainter &c) {
        FXLinearControlList1BeforeDrawItem(s, i, r, c);
    };
    FXLinearControlList1->OnItemSelect = [this](QWidget *s) { FXLinearControlList1ItemSelect(s); };
    FXLinearControlList1->OnItemDoubleClick = [this](QWidget *s) { FXLinearControlList1ItemDoubleClick(s); };
    // Key presses on the list pass through eventFilter first, which adds Enter and arrow-key
    // selection.
    FXLinearControlList1->installEventFilter(this);

    // The first search starts from the constructor, so the dialog opens showing the indexing strip
    // until the worker reports.
    LoadStorageDevices();
}

TSelectUSBForm::~TSelectUSBForm()
{
    // A worker still running reports to nobody: its report is dropped (see DevicesLoaded).
    ++FGeneration;
}

void TSelectUSBForm::hideEvent(QHideEvent *e)
{
    ++FGeneration;  // a closed dialog takes no more reports
    FXDialogForm::hideEvent(e);
}

void TSelectUSBForm::LoadStorageDevices()
{
    // Both buttons are disabled while a search runs and Refresh comes back only in DevicesLoaded,
    // so a stale list cannot be chosen from.
    FIndexing = true;
    FXLayout6->setVisible(true);
    // Realigned after the strip is shown, so the client-aligned list shrinks to make room for it.
    AlignControls(this);
    FXButton2->setEnabled(false);
    FXButton1->setEnabled(false);
    // Old rows are hidden at once; DevicesName still holds them until the new report replaces it.
    FXLinearControlList1->SetItemCount(0);
    // Nothing is known yet: "no USB devices" would answer before the search did.
    FXLinearControlList1->SetNoItemsOutputText(QString());

    // Two quick refreshes give workers generations 1 and 2; FGeneration ends at 2, so the first
    // worker's report is dropped in DevicesLoaded.
    const int generation = ++FGeneration;
    // Sources and delay are copied into the worker, which reads no member of the form; its only
    // way back is the QPointer.
    const platform::DriveSources sources = FSources;
    const int delay = EnumerationDelayMs;
    QPointer<TSelectUSBForm> self(this);
    // Nothing joins the detached thread and it can outlive the dialog; its result reaches the form
    // only through the queued call below.
    std::thread([self = std::move(self), generation, sources, delay]() mutable {
        QThread::msleep(delay);
        QStringList names;
        QList<qint64> sizes;
        for (const QString &root : GetUSBDrives(sources)) {
            qint64 freeAvailable = 0, total = -1, totalFree = 0;
            try {
                GetDiskSpace(root, freeAvailable, total, totalFree);
            } catch (...) {
                total = -1;  // listed with an unknown capacity
            }
            // FUSE FAT drivers report no block counts: the boot sector tells the size.
            if (total <= 0) {
                // Reached when GetDiskSpace threw or gave no positive total; a non-positive volume
                // size keeps -1, which is shown as "Unknown capacity".
                const qint64 fromVolume = platform::QueryVolume(root, sources).TotalBytes;
                total = fromVolume > 0 ? fromVolume : -1;
            }
            // Names and sizes are appended together, so index i in both lists refers to the same
            // drive.
            names << root;
            sizes << total;
        }
        // Handed to the UI thread; a dialog closed or freed meanwhile gets nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), generation, names, sizes] {
                if (self)
                    self->DevicesLoaded(generation, names, sizes);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TSelectUSBForm::DevicesLoaded(int generation, const QStringList &names, const QList<qint64> &sizes)
{
    if (generation != FGeneration)
        return;
    // Data is stored before the item count is set, so every row drawn after SetItemCount reads the
    // new lists.
    DevicesName = names;
    DevicesStorage = sizes;
    FIndexing = false;
    FXLayout6->setVisible(false);
    AlignControls(this);
    FXButton2->setEnabled(true);
    FXLinearControlList1->SetNoItemsOutputText(kNoDevices);
    // Select stays disabled: the user must pick a row of the new list.
    FXLinearControlList1->SetItemCount(int(names.size()));
}

void TSelectUSBForm::FXLinearControlList1BeforeDrawItem(QWidget *, int AIndex, const QRect &ARect, QPainter &)
{
    // A row index beyond the names is skipped, as in a draw with a count that does not match the
    // stored names.
    if (AIndex < 0 || AIndex >= DevicesName.size())
        return;
    // The text fills the row minus 66 pixels (56 on the left, 10 on the right), at least 10; a
    // 376-pixel row gives a width of 310.
    FXTextBox3->setGeometry(56, 6, std::max(10, ARect.width() - 66), 24);
    FXTextBox4->setGeometry(56, 28, std::max(10, ARect.width() - 66), 22);
    FXTextBox3->SetText(DevicesName[AIndex]);
    // A missing size counts as -1, so a shorter size list shows "Unknown capacity" and does not
    // fail.
    const qint64 size = DevicesStorage.value(AIndex, -1);
    FXTextBox4->SetText(size < 0 ? QStringLiteral("Unknown capacity")
                                 : QStringLiteral("%1 capacity").arg(SizeInString(size, 0, 2)));
}

bool TSelectUSBForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == FXLinearControlList1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Enter acts only when a row is current and follows the double-click path, which also
        // requires Select to be enabled; true consumes the key.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FXLinearControlList1->ItemIndex() != -1) {
            FXLinearControlList1ItemDoubleClick(FXLinearControlList1);
            return true;
        }
        // The list moves its current row on the arrow keys without telling: the row it lands on
        // is the one chosen, as a click would make it.
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
            // The key is given to the list first so its current row moves; Select is then updated
            // from the new ItemIndex, and returning true keeps the list from handling it again.
            static_cast<QObject *>(FXLinearControlList1)->event(e);
            FXLinearControlList1ItemSelect(FXLinearControlList1);
            return true;
        }
    }
    return FXDialogForm::eventFilter(o, e);
}

void TSelectUSBForm::FXLinearControlList1ItemSelect(QWidget *)
{
    // Select's enabled state follows the selection, so ItemIndex -1 disables it.
    FXButton1->setEnabled(FXLinearControlList1->ItemIndex() != -1);
}

void TSelectUSBForm::FXLinearControlList1ItemDoubleClick(QWidget *)
{
    // A double click acts only when Select could be clicked, so an empty or unselected list does
    // nothing.
    if (FXButton1->isEnabled())
        FXButton1Click(FXButton1);
}

void TSelectUSBForm::FXButton1Click(QWidget *)
{
    const int index = FXLinearControlList1->ItemIndex();
    // Guards against an index beyond the stored names, such as after the list was emptied for a
    // new search.
    if (index < 0 || index >= DevicesName.size())
        return;
    // Selected is set even when the check below fails; only an mrOk result makes it the choice.
    Selected = DevicesName[index];
    // The root is checked at click time because the drive can be removed after it was listed.
    if (QDir(Selected).exists()) {
        SetModalResult(mrOk);
        return;
    }
    // The dialog stays open, so the user can refresh the list or choose another drive.
    AppQuickMessage(QStringLiteral("Missing drive"), QStringLiteral("That drive is no longer avalabile."));
}

void TSelectUSBForm::FXButton2Click(QWidget *)
{
    // Refresh reruns the search; its new generation discards any report still on its way.
    LoadStorageDevices();
}
