/*
 * Builds the main window in code and ties its controls to the sync functions. There are a header,
 * a footer, a screen shown when no drive is open, and a drive screen whose two panes list the
 * library (left) and the drive (right). The button handlers pass the work (scans, transfers, stick
 * checks) to free functions that take AppState() and FSyncUI. TForm1SyncUI feeds those functions
 * dialogs, the task window, scan progress and cancel requests. Running work is counted in FBusy
 * through TBusyScope, so a close asked for meanwhile waits until the work has unwound. Keyboard
 * focus is parked on the form while controls are disabled and handed back afterwards.
 */
#include "MainUI.h"

#include "AppDialogs.h"
#include "AppPicture.h"
#include "AboutUI.h"
#include "AppSettings.h"
#include "FileCache.h"
#include "SettingsUI.h"
#include "AppState.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"
#include "SelectUSBUI.h"
#include "SyncModel.h"
#include "StickCheck.h"
#include "StickVerify.h"
#include "Transfer.h"
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Colors.h"
#include "VFX.Edit.h"
#include "VFX.ErrorReport.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.Lists.h"
#include "VFX.PopupMenu.h"
#include "VFX.Progress.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"
#include "Vtr.Windows.h"
#include "VFX.AppManager.h"
#include "VFX.FormTemplates.h"

#include <algorithm>
#include <QApplication>
#include <QImage>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>

#include <exception>

namespace {
// Handed to the application manager as the running version; the footer shows only its first three
// parts, through ShortVersion.
const QString kAppVersion = QStringLiteral("1.1.0.0");

// Icon-font code points of the window (Segoe names).
constexpr char32_t kGlyphSettings = 0xE713;
constexpr char32_t kGlyphInfo = 0xE946;
constexpr char32_t kGlyphUsb = 0xE88E;
constexpr char32_t kGlyphBack = 0xE72B;
constexpr char32_t kGlyphSave = 0xE74E;
constexpr char32_t kGlyphFilter = 0xE71C;
constexpr char32_t kGlyphFolder = 0xE838;
constexpr char32_t kGlyphRefresh = 0xE72C;
constexpr char32_t kGlyphSearch = 0xE721;
constexpr char32_t kGlyphCopy = 0xE8C8;
constexpr char32_t kGlyphMusic = 0xE8D6;
constexpr char32_t kGlyphAdd = 0xECC8;
constexpr char32_t kGlyphDelete = 0xECC9;
constexpr char32_t kGlyphMore = 0xE712;
constexpr char32_t kGlyphUpdate = 0xE895;

// A flat 36×36 button that shows only its glyph; the hint is set both as the control's own hint
// and as the Qt tooltip. Callers then set margins, alignment and OnClick.
FXButton *IconButton(QWidget *parent, char32_t glyph, const QString &hint)
{
    auto *b = new FXButton(parent);
    b->SetButtonKind(FXButtonKind::Flat);
    b->SetText(QString());
    b->SetShowText(false);
    b->Image()->SetGlyphs(IconGlyph(glyph));
    b->SetImageLayout(FXDrawLayout::Left);
    b->SetHint(hint);
    b->setToolTip(hint);
    b->resize(36, 36);
    return b;
}

// A layout in the window's background colour (Content: the interior colour of the panes).
VFX::Layouts::FXLayout *Layout(QWidget *parent, FXAlign align, int size = 0,
                               FXBackgroundColor color = FXBackgroundColor::Background)
{
    // A positive size resizes both sides, and the alignment decides which side counts:
    // Layout(this, FXAlign::Top, 72) is the 72-pixel-high header, and Layout(FXLayout7,
    // FXAlign::Left, 8) is the 8-pixel spacer between the panes. With size 0 the layout keeps its
    // default size and its alignment fills the rest.
    auto *l = new VFX::Layouts::FXLayout(parent);
    l->SetBackgroundColor(color);
    if (size > 0)
        l->resize(size, size);
    l->SetAlign(align);
    return l;
}

// The accent colour a marker draws its glyph in. A custom accent does not re-theme its control by
// itself; the marker re-themes only when the colour changes.
void SetMarkerColor(FXIconView *marker, FXColor color)
{
    // The list draw handlers call this for every drawn row, so an unchanged colour returns here
    // and skips the re-theme.
    if (marker->CustomColors()->Accent() == color)
        return;
    marker->CustomColors()->SetAccent(color);
    marker->UpdateTheme(false);
}

// A planned update: a blue apart from the copy's green and the deletion's orange, lighter on the
// dark look so it reads as well as they do.
void ShowUpdateMarker(FXIconView *marker)
{
    marker->setVisible(true);
    marker->Image()->SetGlyphs(IconGlyph(kGlyphUpdate));
    // The theme is read on every call, so a switch between the light and dark looks shows at the
    // next draw.
    SetMarkerColor(marker, ThemeManager->DarkTheme() ? MakeColor(77, 166, 255) : MakeColor(0, 110, 220));
}

// The marker is made without a parent: it becomes part of a list's item template through
// AddControlToItem. Its geometry here is only a start, because each row's draw handler moves it to
// the row's right edge. Custom colours with the accent as foreground make the glyph take the
// colour that SetMarkerColor sets.
FXIconView *MarkerView()
{
    auto *marker = new FXIconView;
    marker->SetUseAccentAsForeground(true);
    marker->CustomColors()->SetEnabled(true);
    marker->SetScale(0.7);
    marker->setGeometry(110, 6, 28, 28);
    return marker;
}

void SetMargins(FXWindowsControl *c, int left, int top, int right, int bottom)
{
    // All four sides are set, so a margin from a shared default never carries over.
    c->MarginsFill()->SetLeft(left);
    c->MarginsFill()->SetTop(top);
    c->MarginsFill()->SetRight(right);
    c->MarginsFill()->SetBottom(bottom);
}

// "1.1.0" of "1.1.0.0".
QString ShortVersion(const QString &v)
{
    QStringList parts = v.split('.');
    while (parts.size() > 3)
        parts.removeLast();
    return parts.join('.');
}
} // namespace

// Counts a job as running; after the outermost one, a close that was confirmed meanwhile goes on.
class TBusyScope
{
public:
    // Scopes nest, for example when a handler's job starts another job. Only the destructor that
    // brings FBusy back to 0 acts.
    explicit TBusyScope(TForm1 &f) : F(f) { ++F.FBusy; }
    ~TBusyScope()
    {
        // The close is posted, not called: it runs after the job's stack has unwound, and
        // FormCloseQuery then finds FBusy at 0 and takes its normal path, which saves the
        // settings.
        if (--F.FBusy == 0 && F.FCloseConfirmed)
            QTimer::singleShot(0, &F, [f = &F] { f->close(); });
    }

private:
    TForm1 &F;
};

// --- construction -------------------------------------------------------------------------------

TForm1::TForm1(const QString &appDataFolder, bool singleInstance) : FSyncUI(*this), FAppData(appDataFolder)
{
    // The steps run in order. The controls are built, the tab chain is linked, the track cache is
    // made, the manager starts up, and FormCreate then loads the settings into the controls.
    setObjectName(QStringLiteral("Form1"));
    SetCaption(QStringLiteral("Rovatune"));
    // Every close request goes through FormCloseQuery, which can refuse it while work runs.
    OnCloseQuery = [this](QObject *, bool &canClose) { canClose = FormCloseQuery(); };
    FXAppManager1 = new FXAppManager(this);
    FXAppManager1->SetApplicationIdentifier(QStringLiteral("rovatune"));
    FXAppManager1->SetUpdateCheckInterval(7);
    FXAppManager1->SetAppVersion(kAppVersion);
    FXAppManager1->SetAPIName(QStringLiteral("rovatune"));
    // The demo passes false here, so a demo window can run beside the user's normal one.
    FXAppManager1->SetSingleInstance(singleInstance);
    FXAppManager1->SetApplicationName(QStringLiteral("Rovatune"));
    FXAppManager1->SetHasAppData(true);
    FXAppManager1->SetAutomaticTasks({FXAppTask::UpdatePrompt, FXAppTask::UpdateShowUserScreen,
                                      FXAppTask::WindowSaveForm, FXAppTask::WindowLoadForm});
    FXAppManager1->SetUserUpdateWaitDelay(2000);
    // An explicit folder (the demo's) gets a trailing '/' when it lacks one. Either way mkpath
    // then creates the folder before AppSettings reads it in FormCreate or writes it in
    // FormCloseQuery.
    if (FAppData.isEmpty())
        FAppData = FXAppManager1->AppData();
    else if (!FAppData.endsWith('/'))
        FAppData += '/';
    QDir().mkpath(FAppData);
    setWindowTitle(QStringLiteral("Rovatune"));
    setWindowIcon(QIcon(QPixmap::fromImage(AppPicture(128))));
    setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    setMinimumSize(400, 500);
    // Wider than the 580 of the original design, so both panes' headers fit on a first start;
    // the placement the user leaves is restored afterwards.
    resize(760, 560);

    // The tab chain below uses buttons from all four builders, so it has to follow them.
    BuildHeader();
    BuildFooter();
    BuildNoDriveScreen();
    BuildDriveScreen();
    // Tab follows the window as it reads: the header, the screen's top bar, each pane's buttons
    // as they stand (right-aligned, so built in reverse), its search and list, then the footer.
    {
        // Each widget is linked to the next: 18 widgets give 17 setTabOrder calls. FXButton9 was
        // already linked before FXButton2 in BuildHeader, so Tab runs Settings, About, then this
        // chain.
        QWidget *chain[] = {FXButton2, FXButton1, FXButton3, FXButton4, FXButton8,
                            FXButton12, FXButton7, FXButton5, FXEdit1, FXButton10, FXLinearControlList2,
                            FXButton13, FXButton6, FXButton15, FXEdit2, FXButton11, FXLinearControlList1, FXButton14};
        // Starting at 1 links chain[i-1] to chain[i] for each pair.
        for (size_t i = 1; i < std::size(chain); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    }

    // FXPopupMenu1 is the filter menu that both panes' filter buttons share, and its Tag tells
    // which pane opened it. FXPopupMenu2 holds the drive actions that FormCreate adds.
    FXPopupMenu1 = new FXPopupMenu(this);
    FXPopupMenu2 = new FXPopupMenu(this);
    // Each finished loader refreshes both lists; the cache never calls back into a window that is
    // being destroyed (it is detached first, below).
    FFileCache = std::make_unique<TTrackInfoCache>(AppState(), [this] { UpdateComparisonUI(); });
    // The list's picture view is 32×32 logical pixels, so a pixel ratio of 1.25 gives ceil(40.0) =
    // 40. Rounding up keeps the picture from ever being smaller than its view.
    FFileCache->SetArtworkSize(int(std::ceil(32 * devicePixelRatioF())));
    // The manager's start-up (single instance, placement, update check) comes before FormCreate.
    FXAppManager1->Loaded();
    // The manager's start-up may end the program (another instance already running); main checks
    // ApplicationTerminating before it shows the window.
    FormCreate();
}

TForm1::~TForm1()
{
    // The cache is destroyed first, while every control still exists. Its destructor detaches it,
    // so no loader's hand-over calls UpdateComparisonUI on a half-destroyed window.
    FFileCache.reset();
}

void TForm1::GetFileCache(const QString &AFilePath, QString &ADisplayName, QImage &AArtwork)
{
    // Both draw handlers and ShowItemHint read titles and pictures through here. A track not
    // loaded yet comes back with what the cache knows at the moment.
    FFileCache->GetFileCache(AFilePath, ADisplayName, AArtwork);
}

void TForm1::ShowTrackPicture(FXIconView *View, const QImage &Picture)
{
    // The same view is reused for every row, so both branches set the scale. Otherwise a picture
    // row's 1.0 would stay on the next row's glyph.
    if (Picture.isNull()) {
        View->SetScale(0.75);
        View->Image()->SetGlyphs(IconGlyph(kGlyphMusic));
        return;
    }
    View->SetScale(1.0);
    View->Image()->SetSelectPicture(Picture);
    View->Image()->SetIconType(FXIconType::Image);
}

// The header is docked at the top: the app picture on the left, the Settings and About buttons on
// the right, and the two title lines filling the middle.
void TForm1::BuildHeader()
{
    FXLayout1 = Layout(this, FXAlign::Top, 72);
    FXIconView1 = new FXIconView(FXLayout1);
    FXIconView1->Image()->SetSelectPicture(AppPicture(96));
    FXIconView1->Image()->SetIconType(FXIconType::Image);
    FXIconView1->resize(48, 48);
    SetMargins(FXIconView1, 18, 12, 12, 12);
    FXIconView1->SetAlign(FXAlign::Left);

    // Right-docked controls stand in creation order, so About, made first, is the rightmost.
    FXButton2 = IconButton(FXLayout1, kGlyphInfo, QStringLiteral("About"));
    SetMargins(FXButton2, 4, 18, 14, 18);
    FXButton2->SetAlign(FXAlign::Right);
    FXButton2->OnClick = [this](QWidget *s) { FXButton2Click(s); };
    FXButton9 = IconButton(FXLayout1, kGlyphSettings, QStringLiteral("Settings"));
    SetMargins(FXButton9, 4, 18, 4, 18);
    FXButton9->SetAlign(FXAlign::Right);
    FXButton9->OnClick = [this](QWidget *s) { FXButton9Click(s); };
    // Tab goes left to right as the buttons stand: Settings, then About.
    QWidget::setTabOrder(FXButton9, FXButton2);

    // A client-aligned inner layout takes the width left between the picture and the buttons; the
    // subtitle is cut with an ellipsis when it does not fit.
    auto *titles = Layout(FXLayout1, FXAlign::Client);
    SetMargins(titles, 0, 14, 0, 12);
    FXTextBox1 = new FXTextBox(titles);
    FXTextBox1->SetText(QStringLiteral("Rovatune"));
    FXTextBox1->setFont(FontFromPoints(ThemeManager->FormFont, 16, true));
    FXTextBox1->SetAutoSize(false);
    FXTextBox1->resize(100, 26);
    FXTextBox1->SetAlign(FXAlign::Top);
    FXTextBox2 = new FXTextBox(titles);
    FXTextBox2->SetText(QStringLiteral("Your music library, on your car's USB stick"));
    FXTextBox2->setFont(FontFromPoints(ThemeManager->FormFont, 9.5));
    FXTextBox2->SetAutoSize(false);
    FXTextBox2->SetElipsis(true);
    FXTextBox2->resize(100, 20);
    FXTextBox2->SetAlign(FXAlign::Top);
}

void TForm1::BuildFooter()
{
    // The footer is docked at the bottom in the panes' interior colour; it holds the copy-path
    // button, the version and the notice on the right.
    FXLayout3 = Layout(this, FXAlign::Bottom, 34, FXBackgroundColor::Content);
    FXButton14 = IconButton(FXLayout3, kGlyphCopy, QStringLiteral("Copy file path"));
    FXButton14->resize(30, 30);
    SetMargins(FXButton14, 8, 2, 0, 2);
    FXButton14->SetAlign(FXAlign::Left);
    // The button stays hidden until UpdateUISettings shows it because of DisplayCopyPath. It stays
    // disabled until FXLinearControlList2ItemSelect finds a selected library item.
    FXButton14->setVisible(false);
    FXButton14->setEnabled(false);
    FXButton14->OnClick = [this](QWidget *s) { FXButton14Click(s); };
    FXValueTextBox1 = new FXValueTextBox(FXLayout3);
    FXValueTextBox1->SetValueName(QStringLiteral("Version"));
    // Each %S is filled in turn by the name and the value, giving "Version: 1.1.0" once FormCreate
    // sets the value.
    FXValueTextBox1->SetValueFormat(QStringLiteral("%S: %S"));
    FXValueTextBox1->SetValue(QStringLiteral("unknown"));
    FXValueTextBox1->setFont(FontFromPoints(ThemeManager->FormFont, 9));
    FXValueTextBox1->SetAutoSize(false);
    FXValueTextBox1->resize(140, 30);
    SetMargins(FXValueTextBox1, 14, 2, 0, 2);
    FXValueTextBox1->SetAlign(FXAlign::Left);
    FXTextBox3 = new FXTextBox(FXLayout3);
    FXTextBox3->SetText(QStringLiteral("\u00A9 Vantor Software"));
    FXTextBox3->setFont(FontFromPoints(ThemeManager->FormFont, 9));
    FXTextBox3->SetAutoSize(false);
    FXTextBox3->SetLayoutHorizontal(FXLayout::Ending);
    FXTextBox3->resize(160, 30);
    SetMargins(FXTextBox3, 0, 2, 14, 2);
    FXTextBox3->SetAlign(FXAlign::Right);
}

void TForm1::BuildNoDriveScreen()
{
    // The screen shown while no drive is open: a centred column with the USB glyph, two lines of
    // text and two buttons.
    FXLayout5 = Layout(this, FXAlign::Client);
    auto *column = new VFX::Layouts::FXLayout(FXLayout5);
    column->resize(380, 330);
    // The column is centred by hand: its width is min(420, width - 40), and its top is half the
    // leftover height less 10, never below 0. In a 760×400 layout with a 330-high column this
    // gives width 420 at x 170 and y 25.
    FXLayout5->OnResize = [column](QWidget *s) {
        const int w = std::min(420, s->width() - 40);
        column->setGeometry((s->width() - w) / 2, std::max(0, (s->height() - column->height()) / 2 - 10), w,
                            column->height());
    };
    FXIconView2 = new FXIconView(column);
    FXIconView2->Image()->SetGlyphs(IconGlyph(kGlyphUsb));
    FXIconView2->SetUseAccentAsForeground(true);
    FXIconView2->resize(96, 96);
    SetMargins(FXIconView2, 0, 0, 0, 12);
    FXIconView2->SetAlign(FXAlign::Top);
    FXTextBox4 = new FXTextBox(column);
    FXTextBox4->SetText(QStringLiteral("There is no USB device storage location selected"));
    FXTextBox4->setFont(FontFromPoints(ThemeManager->FormFont, 15, true));
    FXTextBox4->SetAutoSize(false);
    FXTextBox4->SetWordWrap(true);
    FXTextBox4->SetLayoutHorizontal(FXLayout::Center);
    FXTextBox4->resize(100, 60);
    FXTextBox4->SetAlign(FXAlign::Top);
    FXTextBox5 = new FXTextBox(column);
    FXTextBox5->SetText(QStringLiteral("Please select one to start working"));
    FXTextBox5->SetAutoSize(false);
    FXTextBox5->SetLayoutHorizontal(FXLayout::Center);
    FXTextBox5->resize(100, 30);
    SetMargins(FXTextBox5, 0, 0, 0, 18);
    FXTextBox5->SetAlign(FXAlign::Top);

    // Each button sits in its own top-docked row, whose resize handler centres the button by
    // setting its left margin.
    FXLayout6 = Layout(column, FXAlign::Top, 48);
    FXButton1 = new FXButton(FXLayout6);
    FXButton1->SetText(QStringLiteral("Select a USB drive..."));
    FXButton1->SetButtonKind(FXButtonKind::Accent);
    FXButton1->Image()->SetGlyphs(IconGlyph(kGlyphUsb));
    FXButton1->resize(240, 40);
    SetMargins(FXButton1, 0, 4, 0, 4);
    FXButton1->SetAlign(FXAlign::Left);
    FXButton1->OnClick = [this](QWidget *s) { FXButton1Click(s); };
    FXLayout6->OnResize = [this](QWidget *s) { FXLayout6Resize(s); };

    // FormCreate hides this row when no drive was ever loaded; ShowLastDriveButton shows it once
    // one has been.
    FXLayout8 = Layout(column, FXAlign::Top, 48);
    FXButton3 = new FXButton(FXLayout8);
    FXButton3->SetText(QStringLiteral("Open the last edited drive"));
    FXButton3->resize(240, 40);
    SetMargins(FXButton3, 0, 4, 0, 4);
    FXButton3->SetAlign(FXAlign::Left);
    FXButton3->OnClick = [this](QWidget *s) { FXButton3Click(s); };
    FXLayout8->OnResize = [this](QWidget *s) { FXLayout8Resize(s); };
}

// Both panes get the same controls: a header with a count, a search row, a hidden progress area
// and the list. The branch at the end stores them in the library's or the drive's fields and adds
// the pane's own buttons and row template. true builds the left pane in FXLayout11, false the
// right one in FXLayout13.
void TForm1::BuildPane(bool library)
{
    VFX::Layouts::FXLayout *pane = library ? FXLayout11 : FXLayout13;
    pane->SetBackgroundColor(FXBackgroundColor::Content);
    pane->SetRoundness(12);
    pane->PaddingFill()->SetAround(6);

    VFX::Layouts::FXLayout *header = Layout(pane, FXAlign::Top, 40, FXBackgroundColor::Content);
    FXValueTextBox *count = new FXValueTextBox(header);
    count->SetValueFormat(QStringLiteral("%S (%S)"));
    count->SetValueName(library ? QStringLiteral("Local library") : QStringLiteral("USB Drive"));
    count->SetValue(QStringLiteral("0"));
    count->setFont(FontFromPoints(ThemeManager->FormFont, 11, true));
    count->SetAutoSize(false);
    count->SetElipsis(true);
    SetMargins(count, 8, 0, 0, 0);
    count->SetAlign(FXAlign::Client);

    VFX::Layouts::FXLayout *search = Layout(pane, FXAlign::Top, 40, FXBackgroundColor::Content);
    auto *searchButton = IconButton(search, kGlyphSearch, QStringLiteral("Search"));
    SetMargins(searchButton, 4, 2, 2, 2);
    searchButton->SetAlign(FXAlign::Right);
    auto *edit = new FXEdit(search);
    edit->SetText(QString());
    edit->SetTextHint(QStringLiteral("Type here to filter"));
    SetMargins(edit, 4, 2, 0, 2);
    edit->SetAlign(FXAlign::Client);

    // Docked at the bottom and hidden; ShowScanProgress shows it only while its side is being
    // scanned.
    VFX::Layouts::FXLayout *progressArea = Layout(pane, FXAlign::Bottom, 46, FXBackgroundColor::Content);
    auto *progressText = new FXValueTextBox(progressArea);
    // ScanStep writes the index into the name and the count into the value, so this reads "Loading
    // file 12/300".
    progressText->SetValueFormat(QStringLiteral("Loading file %S/%S"));
    progressText->SetValueName(QStringLiteral("0"));
    progressText->SetValue(QStringLiteral("0"));
    progressText->SetAutoSize(false);
    progressText->resize(100, 28);
    SetMargins(progressText, 8, 4, 8, 0);
    progressText->SetAlign(FXAlign::Top);
    auto *progress = new FXProgress(progressArea);
    progress->Animations = false;
    progress->resize(100, 8);
    SetMargins(progress, 8, 2, 8, 2);
    progress->SetAlign(FXAlign::Top);
    progressArea->setVisible(false);

    // Each list's rows draw through one shared set of item controls added with AddControlToItem.
    // The OnBeforeDrawItem handler moves and refills that set for each index before the row draws.
    auto *list = new FXLinearControlList(pane);
    list->SetItemWidth(150);
    list->SetItemHeight(40);
    list->SetFullLine(true);
    list->SetSpacingRow(8);
    list->SetSpacingColumn(8);
    list->SetNoOutOfBoundsDraw(true);
    list->SetBackgroundColor(FXBackgroundColor::Content);
    list->SetBackgroundColorItems(FXBackgroundColor::Background);
    SetMargins(list, 0, 4, 0, 0);
    list->SetAlign(FXAlign::Client);
    list->setFocusPolicy(Qt::StrongFocus);

    if (library) {
        FXLayout14 = header;
        FXValueTextBox5 = count;
        // Right-docked in creation order: the first is rightmost.
        FXButton5 = IconButton(header, kGlyphRefresh, QStringLiteral("Reload listing"));
        FXButton7 = IconButton(header, kGlyphFolder, QStringLiteral("Change music library directory"));
        FXButton12 = IconButton(header, kGlyphFilter, QStringLiteral("Filter visible items"));
        // Docked right in the order Reload, Change folder, Filter, so on screen they read Filter,
        // Change folder, Reload from the left.
        for (FXButton *b : {FXButton5, FXButton7, FXButton12}) {
            SetMargins(b, 2, 2, 2, 2);
            b->SetAlign(FXAlign::Right);
        }
        // The Tag tells FXButton12Click, and through the menu's Tag FilterOnCheck too, which pane
        // the shared filter menu serves: 0 for the library, 1 for the drive.
        FXButton12->SetTag(0);
        FXButton5->OnClick = [this](QWidget *s) { FXButton5Click(s); };
        FXButton7->OnClick = [this](QWidget *s) { FXButton7Click(s); };
        FXButton12->OnClick = [this](QWidget *s) { FXButton12Click(s); };
        FXLayout20 = search;
        FXEdit1 = edit;
        FXButton10 = searchButton;
        FXButton10->OnClick = [this](QWidget *s) { FXButton10Click(s); };
        // Enter in the search box runs the same filter as the search button.
        FXEdit1->OnKeyUp = [this](QWidget *s, int &k, Qt::KeyboardModifiers m) { FXEdit1KeyUp(s, k, m); };
        FXLayout16 = progressArea;
        FXValueTextBox3 = progressText;
        FXProgress1 = progress;
        FXLinearControlList2 = list;
        list->SetNoItemsOutputText(QStringLiteral("There are no tracks in your library"));
        list->SetNoVisibleItemsOutputText(QStringLiteral("No matching tracks"));
        list->MultiSelect = true;
        list->SetJustifyContent(FXContentJustify::Center);
        // The tick box spans x 4 to 36 of each row. FXLinearControlList2MouseDown and MouseMove
        // treat any X below right() + 1 = 37 as a click on it.
        FXCheckBox1 = new FXCheckBox;
        FXCheckBox1->AnimationEnabled = false;
        FXCheckBox1->SetText(QString());
        FXCheckBox1->setGeometry(4, 0, 33, 40);
        list->AddControlToItem(FXCheckBox1);
        FXIconView4 = new FXIconView;
        FXIconView4->Image()->SetGlyphs(IconGlyph(kGlyphMusic));
        FXIconView4->SetScale(0.75);
        FXIconView4->setGeometry(40, 4, 32, 32);
        list->AddControlToItem(FXIconView4);
        FXTextBox9 = new FXTextBox;
        FXTextBox9->SetAutoSize(false);
        FXTextBox9->SetElipsis(true);
        // The title's 60-pixel width is only a start: FXLinearControlList2BeforeDrawItem widens it
        // for each row.
        FXTextBox9->setGeometry(80, 0, 60, 40);
        list->AddControlToItem(FXTextBox9);
        // Shown when the track's copy on the drive is to be updated.
        FXIconView6 = MarkerView();
        FXIconView6->setVisible(false);
        list->AddControlToItem(FXIconView6);
        // The library row's drawing reads the shared state; the handler only fills the template
        // and leaves the painter alone.
        list->OnBeforeDrawItem = [this](QWidget *s, int i, const QRect &r, QPainter &c) {
            FXLinearControlList2BeforeDrawItem(s, i, r, c);
        };
        list->OnItemDoubleClick = [this](QWidget *s) { FXLinearControlList2ItemDoubleClick(s); };
        list->OnItemHover = [this, list](QWidget *) { ShowItemHint(list); };
        list->OnItemSelect = [this](QWidget *s) { FXLinearControlList2ItemSelect(s); };
        // Key releases, presses and moves of the library list pass through eventFilter, which adds
        // the tick-box clicks and the space key to the list's own handling.
        list->installEventFilter(this);
        list->setMouseTracking(true);
    } else {
        FXLayout15 = header;
        FXValueTextBox6 = count;
        // More actions is made first and so stands rightmost, with Reload and Filter to its left.
        FXButton15 = IconButton(header, kGlyphMore, QStringLiteral("More actions"));
        FXButton6 = IconButton(header, kGlyphRefresh, QStringLiteral("Reload listing"));
        FXButton13 = IconButton(header, kGlyphFilter, QStringLiteral("Filter visible items"));
        FXButton15->OnClick = [this](QWidget *s) { FXButton15Click(s); };
        for (FXButton *b : {FXButton15, FXButton6, FXButton13}) {
            SetMargins(b, 2, 2, 2, 2);
            b->SetAlign(FXAlign::Right);
        }
        FXButton13->SetTag(1);
        FXButton6->OnClick = [this](QWidget *s) { FXButton6Click(s); };
        // The drive pane's filter button shares FXButton12Click; its Tag of 1 makes that handler
        // use the drive's filter kind.
        FXButton13->OnClick = [this](QWidget *s) { FXButton12Click(s); };
        FXLayout21 = search;
        FXEdit2 = edit;
        FXButton11 = searchButton;
        FXButton11->OnClick = [this](QWidget *s) { FXButton11Click(s); };
        FXEdit2->OnKeyUp = [this](QWidget *s, int &k, Qt::KeyboardModifiers m) { FXEdit2KeyUp(s, k, m); };
        FXLayout18 = progressArea;
        FXValueTextBox4 = progressText;
        FXProgress2 = progress;
        FXLinearControlList1 = list;
        list->SetNoItemsOutputText(QStringLiteral("There is nothing going on over here"));
        list->SetNoVisibleItemsOutputText(QStringLiteral("No matching tracks"));
        // The drive list allows one selection only; it has no tick boxes and no key or mouse
        // filter.
        list->MultiSelect = false;
        FXIconView3 = new FXIconView;
        FXIconView3->Image()->SetGlyphs(IconGlyph(kGlyphMusic));
        FXIconView3->SetScale(0.75);
        // The drive row has no tick box, so its picture and title sit 32 pixels further left than
        // the library's.
        FXIconView3->setGeometry(8, 4, 32, 32);
        list->AddControlToItem(FXIconView3);
        FXTextBox8 = new FXTextBox;
        FXTextBox8->SetAutoSize(false);
        FXTextBox8->SetElipsis(true);
        FXTextBox8->setGeometry(48, 0, 60, 40);
        list->AddControlToItem(FXTextBox8);
        // The plan marker: its glyph in its own accent colour (set per item).
        FXIconView5 = MarkerView();
        list->AddControlToItem(FXIconView5);
        list->OnBeforeDrawItem = [this](QWidget *s, int i, const QRect &r, QPainter &c) {
            FXLinearControlList1BeforeDrawItem(s, i, r, c);
        };
        list->OnItemHover = [this, list](QWidget *) { ShowItemHint(list); };
    }
}

void TForm1::BuildDriveScreen()
{
    // The screen shown while a drive is open, hidden until ShowScreen(true). Its resize handler
    // keeps the two panes equally wide.
    FXLayout7 = Layout(this, FXAlign::Client);
    FXLayout7->PaddingFill()->SetLeft(10);
    FXLayout7->PaddingFill()->SetRight(10);
    FXLayout7->PaddingFill()->SetBottom(8);
    FXLayout7->setVisible(false);
    FXLayout7->OnResize = [this](QWidget *s) { FXLayout7Resize(s); };

    // The top bar holds Close drive on the left, Write to disk on the right with the play-order
    // text left of it, and the drive name filling the middle.
    FXLayout9 = Layout(FXLayout7, FXAlign::Top, 52, FXBackgroundColor::Content);
    FXLayout9->SetRoundness(12);
    SetMargins(FXLayout9, 0, 0, 0, 8);
    FXButton4 = IconButton(FXLayout9, kGlyphBack, QStringLiteral("Close drive"));
    SetMargins(FXButton4, 8, 8, 4, 8);
    FXButton4->SetAlign(FXAlign::Left);
    FXButton4->OnClick = [this](QWidget *s) { FXButton4Click(s); };
    FXButton8 = new FXButton(FXLayout9);
    FXButton8->SetText(QStringLiteral("Write to disk"));
    FXButton8->SetButtonKind(FXButtonKind::Accent);
    FXButton8->Image()->SetGlyphs(IconGlyph(kGlyphSave));
    FXButton8->SetWordWrap(false);
    FXButton8->resize(168, 36);
    SetMargins(FXButton8, 4, 8, 8, 8);
    FXButton8->SetAlign(FXAlign::Right);
    FXButton8->OnClick = [this](QWidget *s) { FXButton8Click(s); };
    // Filled by UpdatePlayOrderText and sized to its text, so an empty text (play order unknown)
    // takes no room.
    FXTextBox10 = new FXTextBox(FXLayout9);
    FXTextBox10->SetText(QString());
    FXTextBox10->SetAutoSize(true);
    SetMargins(FXTextBox10, 6, 0, 10, 0);
    FXTextBox10->SetAlign(FXAlign::Right);
    FXValueTextBox2 = new FXValueTextBox(FXLayout9);
    FXValueTextBox2->SetValueName(QStringLiteral("USB Drive"));
    FXValueTextBox2->SetValueFormat(QStringLiteral("%S %S"));
    FXValueTextBox2->SetValue(QString());
    FXValueTextBox2->setFont(FontFromPoints(ThemeManager->FormFont, 11, true));
    FXValueTextBox2->SetAutoSize(false);
    FXValueTextBox2->SetElipsis(true);
    SetMargins(FXValueTextBox2, 6, 0, 6, 0);
    FXValueTextBox2->SetAlign(FXAlign::Client);

    // The left pane has a fixed width that FXLayout7Resize recomputes, then comes an 8-pixel
    // spacer, and the right pane takes the rest.
    FXLayout11 = Layout(FXLayout7, FXAlign::Left, 280);
    FXLayout12 = Layout(FXLayout7, FXAlign::Left, 8);
    FXLayout13 = Layout(FXLayout7, FXAlign::Client);
    // BuildPane reads FXLayout11 and FXLayout13, so they must exist first.
    BuildPane(true);
    BuildPane(false);
}

// --- start and close ----------------------------------------------------------------------------

void TForm1::FormCreate()
{
    TAppState &s = AppState();
    // The settings are loaded before UpdateUISettings reads DisplayCopyPath and before
    // LastLoadedDrive decides the last-drive button below.
    AppSettings(true);
    FXValueTextBox1->SetValue(ShortVersion(FXAppManager1->AppVersion()));
    UpdateUISettings();

    // An item's index is its Tag and the value stored in FilterKindLibrary or FilterKindDrive, so
    // 0 is "All" and 3 is "Newly added". Only "All" starts checked.
    const QStringList kinds = {QStringLiteral("All"), QStringLiteral("Added"), QStringLiteral("Not added / deleted"),
                               QStringLiteral("Newly added")};
    for (int i = 0; i < kinds.size(); ++i) {
        FXPopupItem *item = FXPopupMenu1->Items()->AddNew();
        item->SetText(kinds[i]);
        item->RadioItem = true;
        item->AutoCheck = true;
        item->Checked = i == 0;
        item->setProperty("Tag", i);
        item->OnClick = [this](QObject *sender) { FilterOnCheck(sender); };
    }
    FXPopupMenu1->CloseOnCheck = true;
    // The USB Drive pane's menu: what can be done to the stick itself.
    AddDriveAction(QStringLiteral("Sort the stick"), [this] { SortStickClick(); });
    AddDriveAction(kVerifyStickTitle, [this] { VerifyStickClick(); });
    AddDriveAction(kCheckStickTitle, [this] { CheckStickClick(); });

    // Every list starts empty, and CloseDrive then puts up the no-drive screen.
    s.LibraryFiles.Clear();
    s.WantedFiles.Clear();
    s.DriveFiles.Clear();
    s.FilesToAdd.Clear();
    s.FilesToDelete.Clear();
    s.FilesToUpdate.Clear();
    CloseDrive();
    FXButton3->setVisible(!s.LastLoadedDrive.isEmpty());
    FXLayout8->setVisible(!s.LastLoadedDrive.isEmpty());
}

void TForm1::AppSettings(bool Load)
{
    ::AppSettings(AppState(), FAppData, Load);
}

bool TForm1::FormCloseQuery()
{
    // While work runs, the first request asks the user. A repeat while the question is up, or
    // after a confirmed close, is refused without a second question.
    if (FBusy > 0) {
        if (FCloseConfirmed || FAskingClose)
            return false;
        const bool transfer = FTask != nullptr;
        // FAskingClose is set around the question because another close request can arrive while
        // it is up.
        FAskingClose = true;
        const bool stop = AppQuickQuestion(QStringLiteral("Close Rovatune?"),
                              transfer ? QStringLiteral("Rovatune is still working on the drive. Stop after the current "
                                                        "file and close? The tracks written so far stay on the drive.")
                                       : QStringLiteral("Rovatune is still reading the files. Stop and close?"));
        FAskingClose = false;
        if (!stop)
            return false;
        // The running job stops at its next step; the close follows when it has unwound.
        FCloseConfirmed = true;
        FAppWantsClose = true;
        return false;
    }
    // Set on both paths; the sync code reads it through AppWantsClose.
    FAppWantsClose = true;
    // A failed save of the settings is reported but does not stop the close.
    try {
        AppSettings(false);
    } catch (...) {
        ReportCurrentException();
    }
    // Window placement and the last check date.
    FXAppManager1->ApplicationClose();
    return true;
}

// Each job runs inside a busy scope. An exception from the job closes an open task window first,
// so the controls it disabled come back, and is then reported. The scope ends after the catch, so
// a confirmed close is posted only after that cleanup.
void TForm1::RunBusy(const std::function<void()> &job)
{
    TBusyScope busy(*this);
    try {
        job();
    } catch (...) {
        if (FTask)
            CloseTask();
        ReportCurrentException();
    }
}

namespace {

// The control shows its keyboard focus line: the user got there by keyboard.
bool IsKeyboardFocus(QWidget *w)
{
    // A control that is not an FXWindowsControl counts as not reached by keyboard.
    auto *c = qobject_cast<FXWindowsControl *>(w);
    return c && c->FocusLineVisible();
}

} // namespace

// --- screens ------------------------------------------------------------------------------------

void TForm1::ShowScreen(bool drive)
{
    // Focus on the screen going away would fall to the next button in the window (About).
    QWidget *leaving = drive ? FXLayout5 : FXLayout7;
    // Focus moves only when it is inside the screen going away, or parked on the form itself with
    // a parked target. The keyboard flag comes from the parked state in the second case and from
    // the control's focus line in the first.
    QWidget *focus = focusWidget();
    const bool moveFocus = focus && (leaving->isAncestorOf(focus) || (focus == this && FParkedFocus));
    const bool keyboard = moveFocus && (focus == this ? FParkedByKeyboard : IsKeyboardFocus(focus));
    // Focus goes to the form before the old screen is hidden, so hiding it does not pass the focus
    // to About.
    if (moveFocus)
        setFocus(Qt::OtherFocusReason);
    FXLayout5->setVisible(!drive);
    FXLayout7->setVisible(drive);
    AlignControls(this);
    if (moveFocus) {
        FParkedFocus = nullptr;
        // The drive screen takes the focus in the library list and the no-drive screen in the
        // select button. With the flag from above, a keyboard user keeps the focus line.
        HandFocus(drive ? static_cast<QWidget *>(FXLinearControlList2) : FXButton1, keyboard);
    }
}

// --- keyboard focus across work -----------------------------------------------------------------

void TForm1::ParkFocus()
{
    // Only the first park is kept: a second call while something is parked returns and keeps the
    // earlier target, and its keyboard flag too.
    QWidget *focus = focusWidget();
    if (!focus || focus == this || FParkedFocus)
        return;
    FParkedFocus = focus;
    FParkedByKeyboard = IsKeyboardFocus(focus);
    setFocus(Qt::OtherFocusReason);
}

void TForm1::HandFocus(QWidget *Target, bool Keyboard)
{
    // A target that can take the focus gets it now. Tab focus as the reason keeps the keyboard
    // focus line that the user had.
    if (Target->isVisibleTo(this) && Target->isEnabled()) {
        Target->setFocus(Keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
        return;
    }
    // Disabled by running work: it takes the focus when the work ends.
    FParkedFocus = Target;
    FParkedByKeyboard = Keyboard;
    setFocus(Qt::OtherFocusReason);
}

void TForm1::HandParkedFocus(bool Always)
{
    // QPointer turns a target deleted meanwhile into null, so it is skipped. The parked entry is
    // cleared in every case.
    QPointer<QWidget> target = FParkedFocus;
    FParkedFocus = nullptr;
    // After a scan only while nothing else took the focus meanwhile.
    if (target && (Always || focusWidget() == this) && target->isVisibleTo(this) && target->isEnabled())
        target->setFocus(FParkedByKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void TForm1::CloseDrive()
{
    ::CloseDrive(AppState(), FSyncUI);
}

void TForm1::LoadDriveFrom(const QString &DrivePath)
{
    // Runs as a busy job, so a failure is reported and a close asked for during the load waits for
    // it.
    RunBusy([&] { ::LoadDriveFrom(AppState(), FSyncUI, DrivePath); });
}

void TForm1::UpdateUISettings()
{
    // AlignControls re-docks the footer, so the version moves when the copy button appears or
    // goes.
    FXButton14->setVisible(AppState().DisplayCopyPath);
    AlignControls(FXLayout3);
}

void TForm1::SetEnableControls(bool Enable)
{
    // These are the controls a scan or task could see change under them: the close button, both
    // lists, the pane buttons, both searches and Write to disk.
    const std::initializer_list<QWidget *> controls{FXButton4, FXLinearControlList1, FXLinearControlList2, FXButton5,
                                                    FXButton6, FXButton7, FXButton12, FXButton13, FXEdit1, FXButton10,
                                                    FXEdit2, FXButton11, FXButton8};
    QWidget *focus = focusWidget();
    // Focus is parked only when it sits in one of these controls or in a child of one.
    if (!Enable && focus && std::any_of(controls.begin(), controls.end(), [&](QWidget *w) { return w == focus || w->isAncestorOf(focus); }))
        ParkFocus();
    for (QWidget *w : controls)
        w->setEnabled(Enable);
    // While a task window is up, the parked focus is left for CloseTask, which hands it back with
    // Always.
    if (Enable && !FTask)
        HandParkedFocus();
}

void TForm1::UpdateComparisonUI()
{
    const TAppState &s = AppState();
    // Item counts are set only when they differ from the state's. Then come the play-order text,
    // the drive filter with its count, the library count and a redraw of both lists; the library's
    // search filter is not re-run here.
    if (FXLinearControlList2->ItemCount() != s.LibraryFiles.Count())
        FXLinearControlList2->SetItemCount(s.LibraryFiles.Count());
    const int driveCount = DriveItemCount(s);
    if (FXLinearControlList1->ItemCount() != driveCount)
        FXLinearControlList1->SetItemCount(driveCount);
    UpdatePlayOrderText();
    FilterRight();
    ShowCount(FXValueTextBox5, FXLinearControlList2);
    FXLinearControlList2->Redraw();
    FXLinearControlList1->Redraw();
}

void TForm1::FilterLeft()
{
    FXLinearControlList2->SetVisibility(::FilterLeft(AppState(), FXEdit1->Text()), false, true);
    ShowCount(FXValueTextBox5, FXLinearControlList2);
}

void TForm1::FilterRight()
{
    FXLinearControlList1->SetVisibility(::FilterRight(AppState(), FXEdit2->Text()), false, true);
    ShowCount(FXValueTextBox6, FXLinearControlList1);
}

// The pane's count; "3 of 120" while a search or a filter hides some of its items.
void TForm1::ShowCount(FXValueTextBox *count, FXLinearControlList *list)
{
    // A search or filter on a 120-item list that leaves 3 visible shows "3 of 120"; with nothing
    // hidden only "120" shows.
    const int total = list->ItemCount();
    int shown = 0;
    for (int i = 0; i < total; ++i)
        shown += list->ItemVisible(i);
    count->SetValue(shown < total ? QStringLiteral("%1 of %2").arg(shown).arg(total) : QString::number(total));
}

void TForm1::FilterOnCheck(QObject *Sender)
{
    // The item's Tag is the chosen kind. The menu's Tag, set by FXButton12Click when it opened,
    // picks the pane: nonzero is the drive, 0 the library.
    const int kind = Sender->property("Tag").toInt();
    TAppState &s = AppState();
    if (FXPopupMenu1->property("Tag").toInt() != 0) {
        s.FilterKindDrive = static_cast<unsigned char>(kind);
        FilterRight();
        // ResetView brings the filtered list back to its top.
        FXLinearControlList1->ResetView();
    } else {
        s.FilterKindLibrary = static_cast<unsigned char>(kind);
        FilterLeft();
        FXLinearControlList2->ResetView();
    }
}

// --- handlers -----------------------------------------------------------------------------------

void TForm1::FXButton1Click(QWidget *)
{
    // A PickDrive function replaces the selection dialog when it is set. A cancelled dialog or an
    // empty answer loads nothing.
    QString root;
    if (PickDrive) {
        root = PickDrive();
    } else {
        TSelectUSBForm picker(this, AppState().Drives);
        if (picker.ShowModal() == mrOk)
            root = picker.Selected;
    }
    if (!root.isEmpty())
        LoadDriveFrom(root);
}

void TForm1::FXButton2Click(QWidget *)
{
    TAboutForm about(this, FXAppManager1->AppVersion());
    // The About dialog's own result code asks for an update check, which the manager then starts.
    if (about.ShowModal() == TAboutForm::mrCheckForUpdates)
        FXAppManager1->InitiateUserUpdateCheck();
}

void TForm1::FXButton9Click(QWidget *)
{
    {
        // The settings dialog reads and writes the update-check interval through these two
        // functions, not through AppState. The inner scope closes the dialog before
        // UpdateUISettings applies what it changed.
        TSettingsForm settings(this, AppState(),
                               TUpdateInterval{[this] { return FXAppManager1->UpdateCheckInterval(); },
                                               [this](int v) { FXAppManager1->SetUpdateCheckInterval(v); }});
        settings.ShowModal();
    }
    UpdateUISettings();
}

void TForm1::FXButton3Click(QWidget *)
{
    LoadDriveFrom(AppState().LastLoadedDrive);
}

void TForm1::FXButton4Click(QWidget *)
{
    CloseDrive();
}

void TForm1::FXButton5Click(QWidget *)
{
    // Reload and rebuild run in one busy scope, so a failed reload reports once and skips the
    // rebuild.
    RunBusy([&] {
        LoadTreeLibrary(AppState(), FSyncUI);
        RebuildComparison(AppState(), FSyncUI);
    });
}

void TForm1::FXButton6Click(QWidget *)
{
    RunBusy([&] {
        LoadTreeDrive(AppState(), FSyncUI);
        RebuildComparison(AppState(), FSyncUI);
    });
}

void TForm1::FXButton7Click(QWidget *)
{
    // PickFolder replaces the folder dialog when set; the dialog starts at the current library
    // folder.
    QString folder;
    if (PickFolder)
        folder = PickFolder();
    else
        folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose your music library"),
                                                   AppState().LibraryPath, QFileDialog::ShowDirsOnly);
    // A cancelled choice leaves the library as it is.
    if (folder.isEmpty())
        return;
    RunBusy([&] { ChangeLibraryFolder(AppState(), FSyncUI, folder); });
}

void TForm1::FXButton8Click(QWidget *)
{
    RunBusy([&] { TransferToDrive(AppState(), FSyncUI); });
}

void TForm1::VerifyStickClick()
{
    RunBusy([&] { VerifyStick(AppState(), FSyncUI); });
}

void TForm1::CheckStickClick()
{
    RunBusy([&] { CheckStick(AppState(), FSyncUI); });
}

void TForm1::FXButton15Click(QWidget *Sender)
{
    auto *button = static_cast<FXButton *>(Sender);
    // All items are enabled or disabled together, from the same drive-read check.
    for (int i = 0; i < FXPopupMenu2->Items()->Count(); ++i)
        FXPopupMenu2->Items()->Item(i)->Enabled = AppState().DriveRootIdentity.Valid;  // a drive that was read
    FXPopupMenu2->PopupAtPoint(button->mapToGlobal(QPoint(0, button->height())));
}

void TForm1::AddDriveAction(const QString &text, const std::function<void()> &run)
{
    FXPopupItem *item = FXPopupMenu2->Items()->AddNew();
    item->SetText(text);
    // run is copied into the lambda, because the reference parameter no longer exists when the
    // item is clicked.
    item->OnClick = [run](QObject *) { run(); };
}

void TForm1::SortStickClick()
{
    RunBusy([&] { SortDrive(AppState(), FSyncUI); });
}

void TForm1::UpdatePlayOrderText()
{
    // Unknown clears both the text and the tooltip; the auto-sized text box then takes no room in
    // the top bar.
    switch (AppState().PlayOrder) {
    case TPlayOrder::InOrder:
        FXTextBox10->SetText(QStringLiteral("Plays in list order"));
        FXTextBox10->setToolTip(QStringLiteral("The car plays the tracks in the order of the USB Drive list."));
        break;
    case TPlayOrder::OutOfOrder:
        FXTextBox10->SetText(QStringLiteral("Not in play order"));
        FXTextBox10->setToolTip(QStringLiteral("The car would play the tracks in another order than the list's. "
                                               "\"Write to disk\" or \"Sort the stick\" puts them in order."));
        break;
    case TPlayOrder::NoPlayOrder:
        FXTextBox10->SetText(QStringLiteral("Played by name"));
        FXTextBox10->setToolTip(QStringLiteral("This drive's file system keeps no play order of its own: players list "
                                               "its tracks by name."));
        break;
    case TPlayOrder::Unknown:
        FXTextBox10->SetText(QString());
        FXTextBox10->setToolTip(QString());
        break;
    }
}

// A new search result starts at its top.
void TForm1::FXButton10Click(QWidget *)
{
    FilterLeft();
    FXLinearControlList2->ResetView();
}

void TForm1::FXButton11Click(QWidget *)
{
    FilterRight();
    FXLinearControlList1->ResetView();
}

void TForm1::FXButton12Click(QWidget *Sender)
{
    auto *button = static_cast<FXButton *>(Sender);
    const TAppState &s = AppState();
    // The pressed button's Tag picks whose filter kind to check in the shared menu. Storing the
    // Tag on the menu lets FilterOnCheck write the choice back to the same pane.
    const int kind = button->Tag() != 0 ? s.FilterKindDrive : s.FilterKindLibrary;
    for (int i = 0; i < FXPopupMenu1->Items()->Count(); ++i) {
        FXPopupItem *item = FXPopupMenu1->Items()->Item(i);
        item->Checked = item->property("Tag").toInt() == kind;
    }
    FXPopupMenu1->setProperty("Tag", button->Tag());
    FXPopupMenu1->PopupAtPoint(button->mapToGlobal(QPoint(0, button->height())));
}

void TForm1::FXButton14Click(QWidget *)
{
    // ItemIndex is -1 with no current item; the copied text is the library path at that index.
    const int index = FXLinearControlList2->ItemIndex();
    if (index == -1)
        return;
    QApplication::clipboard()->setText(AppState().LibraryFiles[index]);
}

void TForm1::FXEdit1KeyUp(QWidget *, int &Key, Qt::KeyboardModifiers)
{
    // Only Return and Enter act: every other key release in the box does nothing.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        FXButton10Click(FXButton10);
}

void TForm1::FXEdit2KeyUp(QWidget *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        FXButton11Click(FXButton11);
}

void TForm1::FXLayout6Resize(QWidget *)
{
    // Centres the button: a 500-pixel row and a 240-pixel button give a 130-pixel left margin.
    FXButton1->MarginsFill()->SetLeft((FXLayout6->width() - FXButton1->width()) / 2);
}

void TForm1::FXLayout8Resize(QWidget *)
{
    FXButton3->MarginsFill()->SetLeft((FXLayout6->width() - FXButton3->width()) / 2);
}

void TForm1::FXLayout7Resize(QWidget *)
{
    // Half of the drive screen's inner width (inside its side padding, less the spacer), so both
    // panes come out equally wide.
    const QRect inner = FXLayout7->PaddingFill()->Inflate(FXLayout7->ClientRect());
    // For an inner width of 740 and the 8-pixel spacer, (740 - 8) / 2 - 1 = 365 for the left pane.
    // The right pane, client-aligned, takes the rest.
    const int w = (inner.width() - FXLayout12->width()) / 2 - 1;
    // Only a positive width that differs from the current one is applied and followed by a
    // re-alignment.
    if (w > 0 && w != FXLayout11->width()) {
        FXLayout11->resize(w, FXLayout11->height());
        AlignControls(FXLayout7);
    }
}

// --- track lists --------------------------------------------------------------------------------

// A title the list cuts short shows whole in the hint of the item under the pointer.
void TForm1::ShowItemHint(FXLinearControlList *list)
{
    // The hovered index is checked against the state's own count, since the list's item count can
    // differ from it for a moment.
    const TAppState &s = AppState();
    const bool library = list == FXLinearControlList2;
    const int i = list->ItemIndexHover();
    QString hint;
    if (i >= 0 && i < (library ? s.LibraryFiles.Count() : DriveItemCount(s))) {
        QString name;
        QImage picture;
        GetFileCache(library ? s.LibraryFiles[i] : DriveItemPath(s, i), name, picture);
        // The title box as the rows draw it: every row has its width.
        const FXTextBox *box = library ? FXTextBox9 : FXTextBox8;
        // The width measured is the title box as last placed by the draw handler; every row of a
        // list gets the same width.
        if (QFontMetrics(box->font()).horizontalAdvance(name) > box->width())
            hint = name;
    }
    list->SetHint(hint);
}

void TForm1::FXLinearControlList2BeforeDrawItem(QWidget *, int AIndex, const QRect &ARect, QPainter &)
{
    const TAppState &s = AppState();
    if (AIndex < 0 || AIndex >= s.LibraryFiles.Count())
        return;
    // A copy of the path, because GetFileCache and the lookups below run with the state left as it
    // is.
    const QString path = s.LibraryFiles[AIndex];
    QString name;
    QImage picture;
    GetFileCache(path, name, picture);
    // The tick box shows whether the track is among the wanted files.
    const bool wanted = s.WantedFiles.Contains(path);
    // The ticked track whose copy on the drive is to be replaced by it.
    const QString local = wanted && s.FilesToUpdate.Count() > 0 ? LibraryFileToLocal(s, path) : QString();
    const bool update = !local.isEmpty() && s.FilesToUpdate.Contains(local)
                        && WantedTrackNamed(s, local.mid(s.DrivePath.size())) == path;
    // The title starts at 80 and leaves 88 pixels, or 128 with the update marker, with at least
    // 10. A 300-wide row gives 212, or 172 with the marker.
    FXTextBox9->setGeometry(80, 0, std::max(10, ARect.width() - (update ? 128 : 88)), ARect.height());
    FXTextBox9->SetText(name);
    ShowTrackPicture(FXIconView4, picture);
    FXIconView6->setGeometry(ARect.width() - 40, 6, 28, 28);
    // The marker is shared by all rows, so it is hidden first and shown only for a row that needs
    // it.
    FXIconView6->setVisible(false);
    if (update)
        ShowUpdateMarker(FXIconView6);
    FXCheckBox1->SetChecked(wanted);
}

void TForm1::FXLinearControlList1BeforeDrawItem(QWidget *, int AIndex, const QRect &ARect, QPainter &)
{
    const TAppState &s = AppState();
    if (AIndex < 0 || AIndex >= DriveItemCount(s))
        return;
    const QString path = DriveItemPath(s, AIndex);
    QString name;
    QImage picture;
    GetFileCache(path, name, picture);
    // The drive row's title starts at 48 and leaves 96 pixels for the picture and the marker, with
    // at least 10.
    FXTextBox8->setGeometry(48, 0, std::max(10, ARect.width() - 96), ARect.height());
    FXTextBox8->SetText(name);
    ShowTrackPicture(FXIconView3, picture);
    FXIconView5->setGeometry(ARect.width() - 40, 6, 28, 28);
    FXIconView5->setVisible(false);
    // Copies show green, deletions orange and updates blue. The checks run in that order, so a
    // path in more than one set shows the last one that matches.
    if (s.FilesToAdd.Contains(path)) {
        FXIconView5->setVisible(true);
        FXIconView5->Image()->SetGlyphs(IconGlyph(kGlyphAdd));
        SetMarkerColor(FXIconView5, MakeColor(50, 205, 50));
    }
    if (s.FilesToDelete.Contains(path)) {
        FXIconView5->setVisible(true);
        FXIconView5->Image()->SetGlyphs(IconGlyph(kGlyphDelete));
        SetMarkerColor(FXIconView5, MakeColor(255, 69, 0));
    }
    if (s.FilesToUpdate.Contains(path))
        ShowUpdateMarker(FXIconView5);
}

void TForm1::FXLinearControlList2ItemDoubleClick(QWidget *)
{
    const int index = FXLinearControlList2->ItemIndex();
    TAppState &s = AppState();
    if (index < 0 || index >= s.LibraryFiles.Count())
        return;
    // Ticks or unticks the track in the shared state; the refresh then redraws both lists and
    // recounts them.
    FlipWanted(s, s.LibraryFiles[index]);
    UpdateComparisonUI();
}

void TForm1::FXLinearControlList2ItemSelect(QWidget *)
{
    FXButton14->setEnabled(FXLinearControlList2->SelectedItemCount() > 0);
}

void TForm1::FXLinearControlList2KeyUp(QWidget *, int Key)
{
    if (Key != Qt::Key_Space)
        return;
    // Space sets every selected row to the opposite of the first selected row's state, so a mixed
    // selection ends up uniform. With the first unticked, all are ticked; rows already in that
    // state are not flipped.
    const QList<int> selected = FXLinearControlList2->GetSelectedItems();
    if (selected.isEmpty())
        return;
    TAppState &s = AppState();
    const bool target = !IsWanted(s, s.LibraryFiles[selected.first()]);
    for (int i : selected)
        if (IsWanted(s, s.LibraryFiles[i]) != target)
            FlipWanted(s, s.LibraryFiles[i]);
    UpdateComparisonUI();
}

void TForm1::FXLinearControlList2MouseDown(QWidget *, Qt::MouseButton, int X, int)
{
    const int hover = FXLinearControlList2->ItemIndexHover();
    // Only a press over a row and left of the tick box's right edge (X < 37) acts. It makes that
    // row current and runs the double-click handler, so one click toggles the tick.
    if (hover < 0 || X >= FXCheckBox1->geometry().right() + 1)
        return;
    FXLinearControlList2->SetItemIndex(hover);
    if (FXLinearControlList2->OnItemDoubleClick)
        FXLinearControlList2->OnItemDoubleClick(FXLinearControlList2);
}

void TForm1::FXLinearControlList2MouseMove(QWidget *, int X, int)
{
    // The hand cursor marks the same area a press would toggle.
    const bool onBox = FXLinearControlList2->ItemIndexHover() >= 0 && X < FXCheckBox1->geometry().right() + 1;
    FXLinearControlList2->setCursor(onBox ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TForm1::eventFilter(QObject *o, QEvent *e)
{
    // A disabled list (a scan, or the task window over it) takes no input, not even through here.
    if (o == FXLinearControlList2 && FXLinearControlList2->isEnabled()) {
        switch (e->type()) {
        case QEvent::KeyRelease: {
            auto *k = static_cast<QKeyEvent *>(e);
            // Auto-repeat releases are skipped, so holding space flips the ticks once.
            if (!k->isAutoRepeat())
                FXLinearControlList2KeyUp(FXLinearControlList2, k->key());
            break;
        }
        case QEvent::MouseButtonPress: {
            // The list's own press (hover, selection) runs first, then the handler.
            auto *m = static_cast<QMouseEvent *>(e);
            // The handler is posted, and the point is copied into the lambda because the event
            // object is gone by the time it runs.
            const QPoint p = m->position().toPoint();
            QTimer::singleShot(0, this, [this, b = m->button(), p] {
                FXLinearControlList2MouseDown(FXLinearControlList2, b, p.x(), p.y());
            });
            break;
        }
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent *>(e)->position().toPoint();
            FXLinearControlList2MouseMove(FXLinearControlList2, p.x(), p.y());
            break;
        }
        default:
            break;
        }
    }
    // The event always goes on to the base filter, so the list still handles it itself.
    return FXForm::eventFilter(o, e);
}

// --- task window --------------------------------------------------------------------------------

void TForm1::ShowTask()
{
    // Only one task window exists at a time; a second call keeps the one that is up.
    if (FTask)
        return;
    ParkFocus();
    // Nothing behind the task window takes the mouse or the keyboard while it is up.
    FDisabledForTask.clear();
    // Only the form's direct child widgets that are enabled get disabled, and each is recorded in
    // FDisabledForTask. CloseTask re-enables exactly these, so a control that was already disabled
    // stays so.
    for (QObject *o : children())
        // The caption bar stays live: closing the window asks and stops the job.
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && w->isEnabled() && w != TitleBarPanel()) {
            w->setEnabled(false);
            FDisabledForTask << w;
        }
    // Fill forms keep clear the caption-bar height their window publishes.
    setProperty("TitlebarHeight", GetTitlebarHeight());
    FTask = new TAppTaskWindow(this);
    FTask->SetProgressKind(FXProgressKind::Normal);
    FTask->show();
    FTask->raise();
    // The task window takes the focus; the focus it replaced was parked first and comes back in
    // CloseTask.
    FTask->setFocus();
}

void TForm1::CloseTask()
{
    // Without a task window nothing happens, so RunBusy's error path can call this freely.
    if (!FTask)
        return;
    // The focus leaves the task window before it hides, or it falls on the next control.
    if (FTask->isAncestorOf(focusWidget()) || focusWidget() == FTask)
        setFocus(Qt::OtherFocusReason);
    FTask->hide();
    FTask->deleteLater();  // not freed at once: its cancel click may be what is unwinding
    FTask = nullptr;
    // Entries deleted meanwhile are null through QPointer and are skipped.
    for (const QPointer<QWidget> &w : FDisabledForTask)
        if (w)
            w->setEnabled(true);
    FDisabledForTask.clear();
    // Always, because the focus was just set on the form here and the parked target should get it
    // back.
    HandParkedFocus(/*Always=*/true);
}

// --- ISyncUI ------------------------------------------------------------------------------------

void TForm1SyncUI::QuickMessage(const QString &title, const QString &text) { AppQuickMessage(title, text); }
// These forward the sync code's dialogs to the application's standard dialogs without change.
bool TForm1SyncUI::QuickQuestion(const QString &title, const QString &text) { return AppQuickQuestion(title, text); }
bool TForm1SyncUI::QuickRiskyQuestion(const QString &title, const QString &text) { return AppQuickRiskyQuestion(title, text); }
int TForm1SyncUI::QuickSafeChoice(const QString &title, const QString &text, const QStringList &buttons,
                                  int safeButton, int cancelButton)
{
    return AppQuickChoice(title, text, buttons, safeButton, cancelButton);
}

int TForm1SyncUI::QuickChoice(const QString &title, const QString &text, const QStringList &buttons)
{
    return AppQuickChoice(title, text, buttons);
}
// The task calls forward to the form; the setters below do nothing while no task window is up.
void TForm1SyncUI::TaskShow() { F.ShowTask(); }
void TForm1SyncUI::TaskClose() { F.CloseTask(); }
void TForm1SyncUI::TaskSetTitle(const QString &title)
{
    if (F.FTask)
        F.FTask->SetTitle(title);
}
void TForm1SyncUI::TaskSetText(const QString &text)
{
    if (F.FTask)
        F.FTask->SetText(text);
}
void TForm1SyncUI::TaskSetProgress(int percent)
{
    if (F.FTask)
        F.FTask->SetProgressValue(percent);
}
void TForm1SyncUI::TaskSetProgressText(const QString &text)
{
    if (F.FTask)
        F.FTask->SetProgressText(text);
}
bool TForm1SyncUI::TaskCanceled()
{
    // A confirmed close stops the job like the cancel button.
    return F.FCloseConfirmed || (F.FTask && F.FTask->Canceled());
}
// ScanStep sets FScanStepHeld when it skips a step. The next ProcessMessages then skips the event
// run too, and clears the flag so the following one runs them.
void TForm1SyncUI::ProcessMessages()
{
    // The scan step just held back waits for a later one to run the events.
    if (FScanStepHeld) {
        FScanStepHeld = false;
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TForm1SyncUI::AppWantsClose() { return F.FAppWantsClose; }

// A scan turns off what would change the lists under it, and shows its pane's progress.
void TForm1SyncUI::ScanStarted(TSyncSide side)
{
    // Disabling the controls parks the focus; ScanEnded enables them and hands the focus back.
    F.SetEnableControls(false);
    ShowScanProgress(side, true);
}

void TForm1SyncUI::ScanEnded(TSyncSide side)
{
    // Re-tagged or replaced tracks show their new title and picture.
    if (F.FFileCache)
        F.FFileCache->ForgetChanged();
    // The cache is cleared of changed entries before the lists can redraw with the new data.
    F.SetEnableControls(true);
    ShowScanProgress(side, false);
}

void TForm1SyncUI::ShowScanProgress(TSyncSide side, bool visible)
{
    VFX::Layouts::FXLayout *area = side == TSyncSide::Library ? F.FXLayout16 : F.FXLayout18;
    // A rescan shows no count of the scan before while it lists the folder.
    if (visible)
        ScanStep(side, 0, 0);
    area->setVisible(visible);
    AlignControls(area->parentWidget());
    // The timer is cleared so the first step after the progress appears or goes is shown at once,
    // and no held step skips the next event run.
    FScanShown.invalidate();
    FScanStepHeld = false;
}

void TForm1SyncUI::ScanStep(TSyncSide side, int index, int count)
{
    // Painting and running the events once per file costs more than the scan itself on a
    // 100,000-file library; a step within a frame of the last one shown is held back.
    constexpr qint64 kFrameMs = 16;
    // The first and last steps, and any step more than 16 ms after the last one shown, are shown.
    // On a 100,000-file scan, indexes 1 and 100,000 always show and most steps between them are
    // skipped.
    if (index != 1 && index != count && FScanShown.isValid() && FScanShown.elapsed() < kFrameMs) {
        FScanStepHeld = true;
        return;
    }
    FScanStepHeld = false;
    FScanShown.start();
    FXValueTextBox *text = side == TSyncSide::Library ? F.FXValueTextBox3 : F.FXValueTextBox4;
    FXProgress *bar = side == TSyncSide::Library ? F.FXProgress1 : F.FXProgress2;
    text->SetValueName(QString::number(index));
    text->SetValue(QString::number(count));
    // The bar is a percentage: 250 of 1000 gives 25. A count of 0 gives 0, not a division by zero.
    bar->SetValue(count > 0 ? VFX::Round(double(index) / count * 100) : 0);
}

// Any change to the plan refreshes both lists.
void TForm1SyncUI::PlanChanged() { F.UpdateComparisonUI(); }

void TForm1SyncUI::ShowNoDriveScreen()
{
    // Both lists are emptied before the switch, so no row draws from a state being cleared.
    F.FXLinearControlList1->SetItemCount(0);
    F.FXLinearControlList2->SetItemCount(0);
    F.ShowScreen(false);
}

void TForm1SyncUI::ShowDriveScreen(const QString &drivePath)
{
    // The drive's display name comes after "USB Drive" in the top bar.
    F.FXValueTextBox2->SetValue(platform::DisplayName(drivePath));
    F.ShowScreen(true);
}

void TForm1SyncUI::ShowLastDriveButton()
{
    // The row was hidden in FormCreate when there was no last drive; AlignControls re-docks the
    // column so the row shows.
    F.FXButton3->setVisible(true);
    F.FXLayout8->setVisible(true);
    AlignControls(F.FXLayout8->parentWidget());
}
