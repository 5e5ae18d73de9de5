/*
 * Builds the uninstall wizard and serves as the engine's IUninstallerWindow. Five pages tagged 1
 * to 5 share Panels_Container; SetPage picks one, hides the rest, and slides the new page in from
 * the right over the old one. Next goes through NextPage to SetPage. Entering page 3 starts a 750
 * ms timer whose ticks run the engine's steps, and the engine calls back SetPage, SetProgress and
 * StopUninstallTick. The form registers itself as the current window when built and clears that on
 * destruction. InstallDialogFunction separately gives ShowDialog a modal box placed over the
 * wizard while it is visible.
 */
#include "UninstallerWindow.h"

#include "VFX.Animation.Component.h"
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Colors.h"
#include "VFX.Dialogs.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.IconView.h"
#include "VFX.Layouts.h"
#include "VFX.Lists.h"
#include "VFX.Progress.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"
#include "Vtr.Visual.Image.h"

#include "Platform.Files.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <functional>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace {

// Fixed client size of the form; kCoverWidth is the artwork strip docked on the left, and
// BuildPages derives its text width from all three.
const int kClientWidth = 734;
const int kClientHeight = 461;
const int kCoverWidth = 236;

// Loaded from the Qt resource once, on the first call; each caller gets an implicitly shared copy
// of the same image.
QImage ProductLogo()
{
    static const QImage logo(QStringLiteral(":/tidara/rovatune.png"));
    return logo;
}

QFont BodyFont() { return FontFromHeight(ThemeManager->FormFont, -16); }

QFont HeadingFont(int Height)
{
    QFont f = FontFromHeight(ThemeManager->FormFont, Height);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Auto-size is off, so the caller sets the size, usually with FitHeight or SetHeight; text starts
// at the top.
FXTextBox *NewText(QWidget *Parent, const QString &Text, const QFont &Font, bool Wrap)
{
    auto *t = new FXTextBox(Parent);
    t->setFont(Font);
    t->SetAutoSize(false);
    t->SetWordWrap(Wrap);
    t->SetLayoutVertical(FXLayout::Beginning);
    t->SetText(Text);
    return t;
}

// A text docked at the top, as high as its wrapped lines need in Width.
void FitHeight(FXTextBox *Text, int Width)
{
    const QRect r = MeasureTextRect(Text->font(), QRect(0, 0, Width, 10000), Text->Text(), FXTextFlag::WordWrap);
    Text->SetHeight(r.height() + 4);
}

// An icon-font glyph in the accent colour, or in fixed colours of the two looks (light, dark).
FXIconView *NewIcon(QWidget *Parent, char32_t CodePoint, FXColor Light = 0, FXColor Dark = 0)
{
    auto *icon = new FXIconView(Parent);
    icon->Image()->SetGlyphs(IconGlyph(CodePoint));
    if (Light == 0 && Dark == 0) {
        icon->SetUseAccentAsForeground(true);
    } else {
        icon->CustomColors()->SetLightForeGround(Light);
        icon->CustomColors()->SetDarkForeGround(Dark);
        icon->CustomColors()->SetEnabled(true);
    }
    return icon;
}

// The desktop's status colours (light, dark look).
const FXColor kSuccessLight = 0x0F7B0F, kSuccessDark = 0x6CCB5F;
const FXColor kCriticalLight = 0x1C2BC4, kCriticalDark = 0xA499FF;

// Header row of a page: an icon slot on the left, the heading beside it.
struct THeader
{
    FXContainerWindowsControl *Icon;
    FXTextBox *Heading;
};
// The icon slot is a square of Height with a 14-pixel gap to its right, and it comes back empty
// for the caller to fill. The heading fills the rest of the row, centred vertically.
THeader HeaderRow(QWidget *Page, const QString &Text, const QFont &Font, int Height)
{
    auto *row = new FXContainerWindowsControl(Page);
    row->SetHeight(Height);
    row->SetAlign(FXAlign::Top);
    row->MarginsFill()->SetBottom(12);
    auto *icon = new FXContainerWindowsControl(row);
    icon->SetWidth(Height);
    icon->SetAlign(FXAlign::Left);
    icon->MarginsFill()->SetRight(14);
    FXTextBox *heading = NewText(row, Text, Font, true);
    heading->SetLayoutVertical(FXLayout::Center);
    heading->SetAlign(FXAlign::Client);
    return {icon, heading};
}

// Keeps a plain widget filling its toolkit holder.
class TFillHolder : public QObject
{
public:
    // The holder's QObject parent is Child, so it is deleted along with Child. Child must already
    // have a parent widget, because the filter is installed there.
    TFillHolder(QWidget *Child, std::function<void()> OnResize)
        : QObject(Child), FChild(Child), FOnResize(std::move(OnResize))
    {
        Child->parentWidget()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Returning false afterwards lets the parent handle its own resize as usual.
        if (e->type() == QEvent::Resize) {
            // The child takes the parent's whole rect, then the callback runs; for the cover that
            // redraws the artwork at the new size.
            FChild->setGeometry(FChild->parentWidget()->rect());
            if (FOnResize)
                FOnResize();
        }
        return false;
    }

private:
    QWidget *FChild;
    std::function<void()> FOnResize;
};

} // namespace

// Size is raised to at least 1×1, so a holder that has not been laid out yet still gives a valid
// image to paint on.
QImage CoverArtwork(const QSize &Size, bool Dark, FXColor Accent, const QString &AppName)
{
    QImage image(Size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor accent = ToQColor(Accent);
    const int w = image.width(), h = image.height();
    // The gradient runs from the top-left corner to (0.4·w, h), lighter or darker than the accent
    // depending on the look.
    QLinearGradient g(0, 0, w * 0.4, h);
    g.setColorAt(0, Dark ? accent.darker(130) : accent.lighter(125));
    g.setColorAt(1, Dark ? accent.darker(260) : accent.darker(150));
    p.fillRect(image.rect(), g);
    // Soft rings behind the logo, like sound spreading from it.
    const QPointF centre(w / 2.0, h * 0.40);
    p.setBrush(Qt::NoBrush);
    // Rings i = 1..4 get alpha 38, 30, 22, 14 and radius 92, 126, 160, 194, so they fade as they
    // grow.
    for (int i = 1; i <= 4; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 46 - i * 8), 2));
        const double r = 58 + i * 34;
        p.drawEllipse(centre, r, r);
    }
    // A 96×96 logo centred on the ring centre; its shadow is the same rect moved 4 pixels down,
    // with corners of 22.
    const QRectF logo(centre.x() - 48, centre.y() - 48, 96, 96);
    QPainterPath shadow;
    shadow.addRoundedRect(logo.translated(0, 4), 22, 22);
    p.fillPath(shadow, QColor(0, 0, 0, 50));
    p.drawImage(logo, ProductLogo());
    p.setPen(Qt::white);
    p.setFont(HeadingFont(-24));
    // The product name sits 18 pixels below the logo in a 34-pixel band; the label goes 2 pixels
    // below that.
    const QRect name(0, int(logo.bottom()) + 18, w, 34);
    p.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter, AppName);
    QFont small = BodyFont();
    small.setPixelSize(14);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRect(0, name.bottom() + 2, w, 22), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Uninstaller"));
    return image;
}

// --- TUninstaller -----------------------------------------------------------------------------

TUninstaller::TUninstaller(QWidget *AOwner) : FXForm(AOwner)
{
    // Single border, only the system menu with its close button.
    SetBorderStyle(FXFormBorderStyle::Single);
    SetBorderIcons(FXBorderIcon::SystemMenu);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(BodyFont());
    // The close query runs FormCloseQuery, which finishes the uninstaller.
    OnCloseQuery = [this](QObject *Sender, bool &CanClose) { FormCloseQuery(Sender, CanClose); };
    OnThemeChange = [this](QObject *, FXThemeType, bool, FXColor) { UpdateCover(); };

    // CImage is no toolkit control: a docked toolkit container holds it.
    auto *coverHolder = new FXContainerWindowsControl(this);
    coverHolder->SetWidth(kCoverWidth);
    coverHolder->SetAlign(FXAlign::Left);
    Cover_Image = new CImage(coverHolder);
    Cover_Image->SetDrawMode(TDrawMode::CenterFill);
    // Keeps the image filling its holder and redraws the artwork whenever the holder is resized.
    new TFillHolder(Cover_Image, [this] { UpdateCover(); });
    // A theme update redraws the cover too, alongside OnThemeChange, so a change of look or accent
    // reaches the artwork.
    connect(ThemeManager.operator->(), &FXThemeManager::ThemeUpdated, this, [this] { UpdateCover(); });

    Main_Container = new FXContainerWindowsControl(this);
    Main_Container->SetAlign(FXAlign::Client);
    Main_Container->MarginsFill()->SetAround(20);

    Buttons_Container = new FXContainerWindowsControl(Main_Container);
    Buttons_Container->SetHeight(35);
    Buttons_Container->SetAlign(FXAlign::Bottom);
    Buttons_Container->MarginsFill()->SetTop(5);

    Navigation_Next = new FXButton(Buttons_Container);
    Navigation_Next->resize(140, 35);
    Navigation_Next->SetAlign(FXAlign::Right);
    // NavClicker acts only on a sender with tag 2.
    Navigation_Next->SetTag(2);
    Navigation_Next->Default = true;
    Navigation_Next->SetButtonKind(FXButtonKind::Accent);
    Navigation_Next->Image()->SetGlyphs(IconGlyph(0xE101));
    Navigation_Next->SetImageLayout(FXDrawLayout::Right);
    Navigation_Next->SetText(QStringLiteral("Next"));
    Navigation_Next->OnClick = [this](QWidget *Sender) { NavClicker(Sender); };

    Panels_Container = new FXContainerWindowsControl(Main_Container);
    Panels_Container->SetAlign(FXAlign::Client);

    BuildPages();

    // Moves the sliding page's Left from wherever it starts to 0. SlideIn starts each page at the
    // container's right edge, so each page enters from the right.
    PanelAnimate = new FXIntAnim(this);
    PanelAnimate->SetDuration(0.5);
    PanelAnimate->Kind = FXAnimationKind::ReverseExpo;
    PanelAnimate->StartFromCurrent = true;
    PanelAnimate->PropertyName = QStringLiteral("Left");
    PanelAnimate->EndValue = 0;
    PanelAnimate->OnStart = [this](QObject *Sender) { PanelAnimateStart(Sender); };
    PanelAnimate->OnFinish = [this](QObject *Sender) { PanelAnimateFinish(Sender); };

    UninstallTick = new QTimer(this);
    // One engine step per tick.
    UninstallTick->setInterval(750);
    connect(UninstallTick, &QTimer::timeout, this, [this] { UninstallTickTimer(); });
    ProcessRefresh = new QTimer(this);
    // Polling after Terminate All: 50 polls of 100 ms give the process about five seconds to end.
    ProcessRefresh->setInterval(100);
    connect(ProcessRefresh, &QTimer::timeout, this, [this] { ProcessRefreshTimer(); });

    // Registration and FormCreate come last because FormCreate's SetPage needs the pages, the
    // animation and the tick timer built above.
    SetUninstallerWindow(this);
    FormCreate();
}

TUninstaller::~TUninstaller()
{
    // Stops any running slide before teardown; the global registration is cleared only if it still
    // points at this form.
    PanelAnimate->Stop();
    if (UninstallerWindow() == this)
        SetUninstallerWindow(nullptr);
}

// Redraws at the image's current size with the current look, accent and product name.
void TUninstaller::UpdateCover()
{
    Cover_Image->SetPicture(
        CoverArtwork(Cover_Image->size(), ThemeManager->DarkTheme(), ThemeManager->AccentColor(), AppInfo.AppName));
}

void TUninstaller::BuildPages()
{
    using TLayout = VFX::Layouts::FXLayout;
    const QFont heading = HeadingFont(-20);
    // 734 − 236 − 40 − 10 = 448: the client width minus the cover, 20-pixel margins on both sides,
    // and the 5-pixel page padding on both sides that SlideIn sets.
    const int textWidth = kClientWidth - kCoverWidth - 40 - 10;

    // Welcome
    Page_Welcome = new TLayout(Panels_Container);
    // Each page's tag is the page number SetPage and StartPage use.
    Page_Welcome->SetTag(1);
    // The heading starts empty; FormCreate fills in the product name.
    const THeader welcome = HeaderRow(Page_Welcome, QString(), HeadingFont(-22), 80);
    Installer_Logo = new CImage(welcome.Icon);
    Installer_Logo->SetPicture(ProductLogo());
    Installer_Logo->setGeometry(0, 0, 80, 80);
    Program_title = welcome.Heading;
    Program_Install_Description = NewText(
        Page_Welcome,
        QStringLiteral("This application will help you uninstall this program from your computer and automatically "
                       "remove any leftover files. To continue press uninstall."),
        BodyFont(), true);
    Program_Install_Description->SetAlign(FXAlign::Top);
    FitHeight(Program_Install_Description, textWidth);
    Option_RemoveProgramData = new FXCheckBox(Page_Welcome);
    Option_RemoveProgramData->setFont(BodyFont());
    Option_RemoveProgramData->SetText(QStringLiteral("Remove leftover program data"));
    Option_RemoveProgramData->SetHeight(32);
    Option_RemoveProgramData->SetAlign(FXAlign::Top);
    Option_RemoveProgramData->MarginsFill()->SetTop(14);
    Option_RemoveProgramData->SetChecked(true);

    // Processes
    Page_Processes = new TLayout(Panels_Container);
    Page_Processes->SetTag(2);
    NewIcon(HeaderRow(Page_Processes, QStringLiteral("The following processes need to be closed"), heading, 56).Icon,
            0xF259)
        ->SetAlign(FXAlign::Client);
    auto *processesText = NewText(
        Page_Processes,
        QStringLiteral("The following processes are interrupting the installation. Please save any work you may "
                       "have, and close the applications."),
        BodyFont(), true);
    processesText->SetAlign(FXAlign::Top);
    FitHeight(processesText, textWidth);
    Navigation_Terminate = new FXButton(Page_Processes);
    Navigation_Terminate->SetTag(5);
    Navigation_Terminate->SetText(QStringLiteral("Terminate All"));
    Navigation_Terminate->Image()->SetGlyphs(IconGlyph(0xEA39));
    Navigation_Terminate->SetHeight(35);
    Navigation_Terminate->SetAlign(FXAlign::Bottom);
    Navigation_Terminate->MarginsFill()->SetLeft(125);
    Navigation_Terminate->MarginsFill()->SetRight(125);
    Navigation_Terminate->MarginsFill()->SetBottom(50);
    Navigation_Terminate->OnClick = [this](QWidget *Sender) { Navigation_TerminateClick(Sender); };
    Process_Names = new FXLinearStringsList(Page_Processes);
    Process_Names->setFont(BodyFont());
    Process_Names->SetItemWidth(150);
    Process_Names->SetItemHeight(44);
    Process_Names->SetFullLine(false);
    Process_Names->SetWrap(true);
    Process_Names->SetSpacingRow(8);
    Process_Names->SetSpacingColumn(8);
    Process_Names->MarginsFill()->SetAround(10);
    Process_Names->ItemMargins()->SetLeft(44);
    Process_Names->ItemMargins()->SetRight(6);
    Process_Names->SetAlign(FXAlign::Client);
    Process_Names->SetNoItemsOutputText(QStringLiteral("Every process is closed. Click Next to go on."));
    // Draws the product logo 28×28, 8 pixels from the item's left edge and centred vertically,
    // inside the 44-pixel left margin that keeps the name clear of it.
    Process_Names->OnDrawItem = [](QWidget *, int, const QRect &R, QPainter &Canvas) {
        Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
        Canvas.drawImage(QRect(R.left() + 8, R.top() + (R.height() - 28) / 2, 28, 28), ProductLogo());
    };

    // Uninstall
    Page_Uninstall = new TLayout(Panels_Container);
    Page_Uninstall->SetTag(3);
    FXIconView *bigIcon = NewIcon(Page_Uninstall, 0xE107);
    bigIcon->SetHeight(84);
    bigIcon->SetAlign(FXAlign::Top);
    bigIcon->MarginsFill()->SetTop(52);
    auto *uninstalling = NewText(Page_Uninstall, QStringLiteral("Uninstalling...."), HeadingFont(-24), false);
    uninstalling->SetLayoutHorizontal(FXLayout::Center);
    uninstalling->SetLayoutVertical(FXLayout::Center);
    uninstalling->SetHeight(44);
    uninstalling->SetAlign(FXAlign::Top);
    uninstalling->MarginsFill()->SetTop(8);
    auto *steps = new FXContainerWindowsControl(Page_Uninstall);
    steps->SetHeight(28);
    steps->SetAlign(FXAlign::Top);
    steps->MarginsFill()->SetTop(24);
    // 448 / 3 = 149 pixels per step label.
    const int stepWidth = textWidth / 3;
    // The labels follow steps 1 to 3 in order; the tick lights the first UninstallStep of them.
    for (const char *label : {"| Prepare", "| Delete Files", "| Remove Records"}) {
        auto *t = NewText(steps, QString::fromLatin1(label), BodyFont(), false);
        t->SetLayoutVertical(FXLayout::Center);
        t->SetWidth(stepWidth);
        t->SetAlign(FXAlign::Left);
        Uninstall_Steps << t;
    }
    Uninstall_Progress = new FXProgress(Page_Uninstall);
    Uninstall_Progress->SetHeight(12);
    Uninstall_Progress->SetAlign(FXAlign::Top);
    Uninstall_Progress->MarginsFill()->SetTop(6);
    Uninstall_Progress->SetValue(0);

    // Success: a check mark over a filled circle.
    Page_Success = new TLayout(Panels_Container);
    Page_Success->SetTag(4);
    FXContainerWindowsControl *successIcon =
        HeaderRow(Page_Success, QStringLiteral("The application was successfully uninstalled"), heading, 56).Icon;
    NewIcon(successIcon, 0xEA3A, kSuccessLight, kSuccessDark)->SetAlign(FXAlign::Client);
    // Both icons fill the same slot, so the scaled-down check mark is drawn over the circle.
    FXIconView *check = NewIcon(successIcon, 0xE73E, 0xFFFFFF, 0x000000);
    check->SetScale(0.6);
    check->SetAlign(FXAlign::Client);
    auto *successText = NewText(
        Page_Success,
        QStringLiteral("The application has been successfully removed from your computer! You may now close this window"),
        BodyFont(), true);
    successText->SetAlign(FXAlign::Top);
    FitHeight(successText, textWidth);

    // Error
    Page_Error = new TLayout(Panels_Container);
    Page_Error->SetTag(5);
    NewIcon(HeaderRow(Page_Error, QStringLiteral("The uninstallation process has failed"), heading, 56).Icon, 0xEA39,
            kCriticalLight, kCriticalDark)
        ->SetAlign(FXAlign::Client);
    auto *errorText = NewText(
        Page_Error,
        QStringLiteral("Try checking if any of the files are open and close them if they are. Than retry the uninstall "
                       "process. If that still doesn't work, please restart your computer and try again."),
        BodyFont(), true);
    errorText->SetAlign(FXAlign::Top);
    FitHeight(errorText, textWidth);

    // Every page starts hidden and Client-aligned; only SetPage shows one.
    FPages = {Page_Welcome, Page_Processes, Page_Uninstall, Page_Success, Page_Error};
    for (TPage *page : FPages) {
        page->SetAlign(FXAlign::Client);
        page->hide();
    }
}

void TUninstaller::FormCreate()
{
    SetCaption(QStringLiteral("%1 Uninstaller").arg(AppInfo.AppName));
    Program_title->SetText(QStringLiteral("Welcome to %1 uninstaller").arg(AppInfo.AppName));
    // The option appears only when there is a data folder and it exists on disk.
    Option_RemoveProgramData->setVisible(!AppInfo.AppDataPath.isEmpty() &&
                                         platform::DirectoryExists(AppInfo.AppDataPath));
    // -keep-app-data holds with -start too, where the Welcome page is never shown.
    Option_RemoveProgramData->SetChecked(RemoveProgramData);
    // Centres the fixed-size form in the primary screen's available area, when there is a screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // StartPage is 1 or 3, and 3 may still turn into 2 in SetPage.
    SetPage(StartPage);
}

// Linear search by tag; returns null when no page has that tag.
TUninstaller::TPage *TUninstaller::Page(int Tag) const
{
    for (TPage *page : FPages)
        if (page->Tag() == Tag)
            return page;
    return nullptr;
}

void TUninstaller::SetPage(int Page)
{
    // 0 means stay where you are, which is what NextPage returns when it does not move.
    if (Page == 0)
        return;
    // While the product still runs, the uninstall page is replaced by the process list with the
    // executable's name. Page 2 is not checked here, so the recursion stops after one call.
    if (Page == 3 && FindRunningInstance()) {
        Process_Names->SetItems({QFileInfo(AppInfo.ExeLocation).fileName()});
        SetPage(2);
        return;
    }
    // Page 1 shows the global choice, so -keep-app-data also holds on Welcome.
    if (Page == 1)
        Option_RemoveProgramData->SetChecked(RemoveProgramData);
    if (Page == 3) {
        // The box is read only here, just before the steps start, so later clicks cannot change
        // what gets deleted.
        RemoveProgramData = Option_RemoveProgramData->Checked();
        AppInfo.RemoveProgramData = RemoveProgramData;
        UninstallTick->start();
    }
    TPage *oldPage = nullptr;
    TPage *newPage = nullptr;
    // When Page equals the current page, that child matches the first branch, newPage stays null
    // and nothing slides. Every page other than the old and new ones is hidden at once.
    for (QObject *o : Panels_Container->children()) {
        auto *child = qobject_cast<TPage *>(o);
        if (!child)
            continue;
        if (child->Tag() == FCurrentPage && FCurrentPage != 0)
            oldPage = child;
        else if (child->Tag() == Page)
            newPage = child;
        else
            child->hide();
    }
    FCurrentPage = Page;
    // There is no Next on the uninstall page; the ticks move on from there. Pages 4 and 5 show
    // Close and page 1 shows Uninstall.
    Navigation_Next->setVisible(Page != 3);
    Navigation_Next->SetText(Page >= 4 ? QStringLiteral("Close")
                             : Page == 1 ? QStringLiteral("Uninstall")
                                         : QStringLiteral("Next"));
    if (newPage)
        SlideIn(newPage, oldPage);
}

void TUninstaller::SlideIn(TPage *NewPage, TPage *OldPage)
{
    // A slide still running ends where it is: its page takes its place, its old page goes.
    if (FSliding) {
        PanelAnimate->Stop();
        PanelAnimateFinish(PanelAnimate);
    }
    NewPage->raise();
    NewPage->PaddingFill()->SetAround(5);
    // Unaligned during the slide, so the layout does not pin the page while its Left is animated;
    // PanelAnimateFinish restores Client.
    NewPage->SetAlign(FXAlign::None);
    NewPage->setGeometry(Panels_Container->width(), 0, Panels_Container->width(), Panels_Container->height());
    NewPage->show();
    // Sliding a page over itself must not hide it at the end.
    FAnimatedOldPage = OldPage == NewPage ? nullptr : OldPage;
    PanelAnimate->SetComponent(NewPage);
    FSliding = true;
    PanelAnimate->Start();
}

// Next stays disabled until the slide finishes.
void TUninstaller::PanelAnimateStart(QObject *) { Navigation_Next->setEnabled(false); }

void TUninstaller::PanelAnimateFinish(QObject *)
{
    FSliding = false;
    Navigation_Next->setEnabled(true);
    // The component is the page that just slid in.
    if (auto *page = qobject_cast<TPage *>(PanelAnimate->Component()))
        page->SetAlign(FXAlign::Client);
    if (FAnimatedOldPage)
        FAnimatedOldPage->hide();
    FAnimatedOldPage = nullptr;
}

void TUninstaller::NavClicker(QWidget *Sender)
{
    auto *control = qobject_cast<FXWindowsControl *>(Sender);
    if (!control || control->Tag() != 2)
        return;
    SetPage(NextPage(FCurrentPage));
}

// Page 1 goes straight to 3, and page 2 is only reached through SetPage's check. Page 2 moves on
// only when nothing runs, otherwise it returns 0 and stays. Pages 4 and 5 close the program
// instead of moving.
int TUninstaller::NextPage(int Page)
{
    switch (Page) {
    case 1: return 3;
    case 2: return FindRunningInstance() ? 0 : 3;
    case 4:
    case 5:
        AutoClose = true;
        FinishIfAutoClose();
        return 0;
    default: return Page + 1;
    }
}

void TUninstaller::UninstallTickTimer()
{
    ::UninstallTickTimer();
    for (int i = 0; i < Uninstall_Steps.size(); ++i)
        Uninstall_Steps[i]->SetUseAccentAsForeground(i < UninstallStep);
}

void TUninstaller::Navigation_TerminateClick(QWidget *)
{
    // Termination is not awaited, so the refresh timer polls for the process to end.
    TerminateBlockingProcess();
    FRefreshesLeft = 50;
    ProcessRefresh->start();
}

void TUninstaller::ProcessRefreshTimer()
{
    // An empty list shows its no-items text, telling the user to go on.
    if (!FindRunningInstance()) {
        Process_Names->SetItems({});
        ProcessRefresh->stop();
    } else if (--FRefreshesLeft <= 0) {
        ProcessRefresh->stop();  // it did not end: the list stays as it is
    }
}

void TUninstaller::SetProgress(int Percent) { Uninstall_Progress->SetValue(Percent); }

void TUninstaller::StopUninstallTick() { UninstallTick->stop(); }

void TUninstaller::FormCloseQuery(QObject *, bool &CanClose)
{
    // Closing guards against finishing twice. The close is never refused, and the slide and the
    // tick are stopped so no step runs after the window closes.
    if (!Closing)
        FinishUninstaller();
    CanClose = true;
    PanelAnimate->Stop();
    UninstallTick->stop();
}

void InstallDialogFunction()
{
    // Each caption is matched without regard to case against the 12 standard button labels.
    // results keeps one modal result per caption, -1 when none matched, and the index of the
    // result returned is the answer. With {"Yes", "No"} and No chosen, that gives 1.
    SetDialogFunction([](const QString &Title, const QString &Text, const QStringList &Buttons) {
        FXModalDialog dialog;
        dialog.Title = Title;
        if (!AppInfo.AppName.isEmpty())
            dialog.TitlebarText = QStringLiteral("%1 Uninstaller").arg(AppInfo.AppName);
        // Lines end with a carriage return alone (the help text).
        dialog.Text = QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n').trimmed();
        // Only the exact title "Error" gets the error look.
        dialog.Kind = Title == QLatin1String("Error") ? FXDialogKind::Error : FXDialogKind::Information;
        // The captions name standard buttons ("OK").
        QList<int> results;  // modal result per caption
        dialog.Buttons = 0;
        for (const QString &caption : Buttons) {
            results << -1;
            for (int b = 0; b < 12; ++b)
                if (caption.compare(StandardButtonLabel(StandardButton(b)), Qt::CaseInsensitive) == 0) {
                    dialog.Buttons |= ButtonBit(StandardButton(b));
                    results.last() = StandardButtonModalResult(StandardButton(b));
                }
        }
        // With no caption recognised, an OK button is shown so the box can still be closed; its
        // result matches no caption, so the answer is -1.
        if (dialog.Buttons == 0)
            dialog.Buttons = ButtonBit(StandardButton::Ok);
        // Over the wizard when it is shown, else a window of its own.
        IUninstallerWindow *window = UninstallerWindow();
        auto *wizard = dynamic_cast<QWidget *>(window);
        // The dialog is parented to the wizard only while the wizard exists and is visible;
        // otherwise it stands alone, centred on the screen.
        dialog.Parent = wizard && wizard->isVisible() ? wizard : nullptr;
        if (!dialog.Parent)
            dialog.Flags = FXDialogFlags(FXDialogFlag::ScreenCenter);
        const int result = dialog.Execute();
        // A dialog closed without a button, or with a result no caption produced, gives -1.
        return result == FXModalResult::None ? -1 : int(results.indexOf(result));
    });
}
