#include "VFX.FormTemplates.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.QuickDialogs.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace {

// A picture slot showing the application's icon.
class FXAppIconBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull())
            return;
        QPainter p(this);
        icon.paint(&p, rect());
    }
};

// One icon-font glyph drawn in the text colour.
class FXGlyphBox : public FXWindowsControl
{
public:
    FXGlyphBox(QWidget *Parent, char32_t CodePoint) : FXWindowsControl(Parent), FIcon(this)
    {
        FIcon.SetGlyphs(IconGlyph(CodePoint));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void PaintBuffer(QPainter &Canvas) override
    {
        Canvas.setPen(ToQColor(ThemeManager->SystemColor()->ForeGround()));
        FIcon.DrawIcon(Canvas, rect());
    }

private:
    FXIconSelect FIcon;
};

FXContainerWindowsControl *NewPanel(QWidget *Parent, FXAlign Align, int Height, const QString &Name)
{
    auto *p = new FXContainerWindowsControl(Parent);
    p->setObjectName(Name);
    p->setFocusPolicy(Qt::NoFocus);
    p->resize(Parent->width(), Height);
    p->SetAlign(Align);
    return p;
}

// A word-wrapping text box docked at the top of its parent with the given margins.
FXTextBox *NewTextBox(QWidget *Parent, double Points, const QString &Text, int L, int T, int R, int B,
                      const QString &Name)
{
    auto *t = new FXTextBox(Parent);
    t->setObjectName(Name);
    t->setFocusPolicy(Qt::NoFocus);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    t->setFont(FontFromPoints(DefaultFormFontFamily(), Points));
    t->SetWordWrap(true);
    t->SetLayoutVertical(FXLayout::Beginning);
    t->MarginsFill()->SetLeft(L);
    t->MarginsFill()->SetTop(T);
    t->MarginsFill()->SetRight(R);
    t->MarginsFill()->SetBottom(B);
    t->resize(std::max(1, Parent->width() - L - R), 20);
    t->SetAlign(FXAlign::Top);
    t->SetText(Text);
    return t;
}

FXButton *NewButton(QWidget *Parent, const QString &Text, FXButtonKind Kind, char32_t Glyph, int Tag,
                    const QString &Name)
{
    auto *b = new FXButton(Parent);
    b->setObjectName(Name);
    b->SetText(Text);
    b->SetButtonKind(Kind);
    b->Image()->SetGlyphs(IconGlyph(Glyph));
    b->SetTag(Tag);
    b->resize(200, 50);
    b->SetAlign(FXAlign::Right);
    return b;
}

QStringList Dots()
{
    return {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("...")};
}

} // namespace

// --- FXFillForm ---------------------------------------------------------------------------------

FXFillForm::FXFillForm(QWidget *Owner)
    : QWidget(Owner), FParentForm(Owner), FCustomColors(new FXColorSets(this, false))
{
    if (Owner)
        Owner->installEventFilter(this);
    InitForm();
}

FXFillForm::~FXFillForm() = default;

void FXFillForm::InitForm()
{
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    PlaceInParent();
    if (!FContent) {
        FContent = new FXContainerWindowsControl(this);
        FContent->setObjectName(QStringLiteral("Content"));
        FContent->setFocusPolicy(Qt::NoFocus);
        FContent->SetAlign(FXAlign::Client);
        FContent->MarginsFill()->SetAround(FMargin);
        if (FFillMode == FXFormFill::Complete)
            FContent->MarginsFill()->SetTop(ParentTitlebarHeight());
    }
    AlignControls(this);
    BuildContents();
    AlignControls(this);
    UpdateTheme(true);
    hide(); // shown by the caller, not with its parent
}

int FXFillForm::ParentTitlebarHeight() const
{
    // The toolkit's windows publish their caption-bar height; other windows have none.
    return FParentForm ? FParentForm->property("TitlebarHeight").toInt() : 0;
}

void FXFillForm::SetFillMode(FXFormFill Value)
{
    if (Value == FFillMode)
        return;
    FFillMode = Value;
    if (FContent)
        FContent->MarginsFill()->SetTop(FFillMode == FXFormFill::Complete ? ParentTitlebarHeight() : 0);
    PlaceInParent();
}

void FXFillForm::PlaceInParent()
{
    if (!FParentForm)
        return;
    QRect r = FParentForm->rect();
    if (FFillMode == FXFormFill::TitleBar)
        r.setTop(r.top() + ParentTitlebarHeight());
    setGeometry(r);
    raise();
    AlignControls(this);
}

bool FXFillForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FParentForm && Event->type() == QEvent::Resize)
        PlaceInParent();
    return QWidget::eventFilter(Watched, Event);
}

void FXFillForm::UpdateTheme(bool UpdateChildren)
{
    const bool dark = ThemeManager->DarkTheme();
    if (FCustomColors->Enabled()) {
        FBackground = dark ? FCustomColors->DarkBackGround() : FCustomColors->LightBackGround();
        FForeground = dark ? FCustomColors->DarkForeGround() : FCustomColors->LightForeGround();
    } else {
        FBackground = ThemeManager->SystemColor()->BackGround();
        FForeground = ThemeManager->SystemColor()->ForeGround();
    }
    update();
    if (OnThemeChange)
        OnThemeChange(this, FXThemeType::AppTheme);
    if (!UpdateChildren)
        return;
    setUpdatesEnabled(false);
    for (QObject *o : children())
        if (auto *c = dynamic_cast<IFXComponent *>(o))
            c->UpdateTheme(true);
    setUpdatesEnabled(true);
}

void FXFillForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(FBackground));
}

void FXFillForm::closeEvent(QCloseEvent *e)
{
    e->accept();
    if (CloseAction == FXFormCloseAction::Hide || CloseAction == FXFormCloseAction::Minimise)
        return;
    // Freed once the close has run through.
    deleteLater();
}

void FXFillForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    PlaceInParent();
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void FXFillForm::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if ((enter || e->key() == Qt::Key_Escape) && e->modifiers() == Qt::NoModifier) {
        for (FXButton *b : findChildren<FXButton *>())
            if ((enter ? b->Default : b->Cancel) && b->isVisible() && b->isEnabled()) {
                b->Click();
                e->accept();
                return;
            }
    }
    QWidget::keyPressEvent(e);
}

void FXFillForm::mousePressEvent(QMouseEvent *e)
{
    // A press drags the parent window.
    QWidget *w = window();
    if (e->button() != Qt::LeftButton || !w)
        return QWidget::mousePressEvent(e);
    FDragOrigin = e->globalPosition().toPoint() - w->frameGeometry().topLeft();
    FDragging = !(w->windowHandle() && w->windowHandle()->startSystemMove());
    e->accept();
}

void FXFillForm::mouseMoveEvent(QMouseEvent *e)
{
    if (FDragging && (e->buttons() & Qt::LeftButton))
        window()->move(e->globalPosition().toPoint() - FDragOrigin);
    e->accept();
}

void FXFillForm::mouseReleaseEvent(QMouseEvent *e)
{
    FDragging = false;
    e->accept();
}

// --- FXTaskExecutingTemplate --------------------------------------------------------------------

FXTaskExecutingTemplate::FXTaskExecutingTemplate(QWidget *Owner) : FXFillForm(Owner)
{
    BuildContents();
    AlignControls(this);
    UpdateTheme(true);
}

void FXTaskExecutingTemplate::BuildContents()
{
    if (FTitleBox)
        return; // built once (the base constructor's call runs before this class exists)
    QWidget *c = Content();
    // Bottom first: the button row is the lowest, the progress panel above it.
    FButtonPanel = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ButtonPanel"));
    FCancelButton = NewButton(FButtonPanel, QStringLiteral("Cancel"), FXButtonKind::Normal, 0xE711, 0,
                              QStringLiteral("CancelButton"));
    FCancelButton->MarginsFill()->SetRight(15);
    FCancelButton->Cancel = true;
    FCancelButton->OnClick = [this](QWidget *) {
        FCanceled = true;
        if (OnCancel)
            OnCancel(this);
    };

    auto *progress = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ProgressPanel"));
    FProgress = new FXProgress(progress);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setFocusPolicy(Qt::NoFocus);
    FProgress->resize(progress->width(), 8);
    FProgress->SetAlign(FXAlign::Top);
    FProgress->SetProgressKind(FXProgressKind::Intermediate);
    FProgressTextBox = new FXAnimatedTextBox(progress);
    FProgressTextBox->setObjectName(QStringLiteral("ProgressText"));
    FProgressTextBox->setFocusPolicy(Qt::NoFocus);
    FProgressTextBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    FProgressTextBox->setFont(FontFromPoints(DefaultFormFontFamily(), 12));
    FProgressTextBox->SetAutoSize(false);
    FProgressTextBox->SetLayoutHorizontal(FXLayout::Center);
    FProgressTextBox->MarginsFill()->SetLeft(5);
    FProgressTextBox->MarginsFill()->SetTop(5);
    FProgressTextBox->MarginsFill()->SetRight(5);
    FProgressTextBox->MarginsFill()->SetBottom(20);
    FProgressTextBox->SetAlign(FXAlign::Client);
    FProgressTextBox->SetAdderMode(true);
    FProgressTextBox->SetAdderText(FProgressText);
    FProgressTextBox->SetItems(Dots());

    auto *area = NewPanel(c, FXAlign::Client, 100, QStringLiteral("ScrollArea"));
    FTitleBox = NewTextBox(area, 18, QStringLiteral("Title"), 75, 50, 5, 5, QStringLiteral("Title"));
    FTextBox = NewTextBox(area, 12, QStringLiteral("Text"), 75, 5, 5, 5, QStringLiteral("Text"));
    FIcon = new FXStandardIcon(area);
    FIcon->setObjectName(QStringLiteral("Icon"));
    FIcon->setFocusPolicy(Qt::NoFocus);
    FIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    FIcon->setGeometry(5, 50, 50, 50);
    FIcon->SetSelectedIcon(FXStandardIconType::Information);
    AlignControls(c);
}

QString FXTaskExecutingTemplate::Title() const { return FTitleBox->Text(); }
void FXTaskExecutingTemplate::SetTitle(const QString &Value) { FTitleBox->SetText(Value); }
QString FXTaskExecutingTemplate::Text() const { return FTextBox->Text(); }
void FXTaskExecutingTemplate::SetText(const QString &Value) { FTextBox->SetText(Value); }
int FXTaskExecutingTemplate::ProgressValue() const { return FProgress->Value(); }
void FXTaskExecutingTemplate::SetProgressValue(int Value) { FProgress->SetValue(Value); }
FXProgressKind FXTaskExecutingTemplate::ProgressKind() const { return FProgress->ProgressKind(); }
void FXTaskExecutingTemplate::SetProgressKind(FXProgressKind Value) { FProgress->SetProgressKind(Value); }
FXStandardIconType FXTaskExecutingTemplate::SelectedIcon() const { return FIcon->SelectedIcon(); }

void FXTaskExecutingTemplate::SetProgressText(const QString &Value)
{
    if (Value == FProgressText)
        return;
    FProgressText = Value;
    FProgressTextBox->SetAdderText(Value);
    FProgressTextBox->SetItems(Dots()); // shows the new text at once
}

void FXTaskExecutingTemplate::SetSelectedIcon(FXStandardIconType Value)
{
    FIcon->SetSelectedIcon(Value);
    FIcon->setVisible(Value != FXStandardIconType::None);
    UpdateTextMargins();
}

void FXTaskExecutingTemplate::UpdateTextMargins()
{
    const int left = FIcon->SelectedIcon() == FXStandardIconType::None ? 5 : 75;
    FTitleBox->MarginsFill()->SetLeft(left);
    FTextBox->MarginsFill()->SetLeft(left);
}

void FXTaskExecutingTemplate::SetShowCancel(bool Value)
{
    if (Value == FShowCancel)
        return;
    FShowCancel = Value;
    FButtonPanel->setVisible(Value);
    AlignControls(Content());
}

// --- FXFormUpdateTemplate -----------------------------------------------------------------------

FXFormUpdateTemplate::FXFormUpdateTemplate(QWidget *Owner) : FXFillForm(Owner)
{
    BuildContents();
    AlignControls(this);
    UpdateTheme(true);
    OnCloseApplication = [this] {
        if (QWidget *p = ParentForm())
            p->window()->close();
    };
}

FXFormUpdateTemplate::~FXFormUpdateTemplate()
{
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
    if (FFile) {
        FFile->close();
        FFile->remove();
    }
}

void FXFormUpdateTemplate::BuildContents()
{
    if (FTitleBox)
        return;
    QWidget *c = Content();
    // Bottom panels, lowest first.
    FButtonPanel = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ButtonPanel"));
    FDownload = NewButton(FButtonPanel, QStringLiteral("Download"), FXButtonKind::Accent, 0xE118, 1,
                          QStringLiteral("DownloadButton"));
    FSnooze = NewButton(FButtonPanel, QStringLiteral("Snooze"), FXButtonKind::Normal, 0xF2A8, 0,
                        QStringLiteral("SnoozeButton"));
    FSnooze->MarginsFill()->SetRight(15);

    FErrorButtonPanel = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ErrorButtonPanel"));
    FClose = NewButton(FErrorButtonPanel, QStringLiteral("Close"), FXButtonKind::Accent, 0xE10A, 3,
                       QStringLiteral("CloseButton"));
    FCopyError = NewButton(FErrorButtonPanel, QStringLiteral("Copy error"), FXButtonKind::Normal, 0xE16F, 2,
                           QStringLiteral("CopyErrorButton"));
    FCopyError->MarginsFill()->SetRight(15);
    FCopyError->SetStateText(QStringLiteral("Copied!"));
    FCopyError->StateImage()->SetGlyphs(IconGlyph(0xE001));
    FCopyError->AutoStateToggle = true;
    FErrorButtonPanel->hide();

    FProgressPanel = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ProgressPanel"));
    auto *bar = new FXProgress(FProgressPanel);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->resize(FProgressPanel->width(), 8);
    bar->SetAlign(FXAlign::Top);
    bar->SetProgressKind(FXProgressKind::Intermediate);
    FProgressText = new FXAnimatedTextBox(FProgressPanel);
    FProgressText->setObjectName(QStringLiteral("ProgressText"));
    FProgressText->setFocusPolicy(Qt::NoFocus);
    FProgressText->setFont(FontFromPoints(DefaultFormFontFamily(), 12));
    FProgressText->SetAutoSize(false);
    FProgressText->SetLayoutHorizontal(FXLayout::Center);
    FProgressText->MarginsFill()->SetAround(5);
    FProgressText->MarginsFill()->SetBottom(15);
    FProgressText->SetAlign(FXAlign::Client);
    FProgressText->SetAdderMode(true);
    FProgressText->SetAdderText(QStringLiteral("Downloading updates"));
    FProgressText->SetItems(Dots());
    FProgressPanel->hide();

    for (FXButton *b : {FDownload, FSnooze, FClose, FCopyError}) {
        const int tag = b->Tag();
        b->OnClick = [this, tag](QWidget *) { ButtonClick(tag); };
    }

    auto *area = NewPanel(c, FXAlign::Client, 100, QStringLiteral("ScrollArea"));
    FErrorPanel = NewPanel(area, FXAlign::Top, 150, QStringLiteral("ErrorPanel"));
    FErrorPanel->MarginsFill()->SetTop(50);
    auto *glyph = new FXGlyphBox(FErrorPanel, 0xEA39);
    glyph->setGeometry(5, 5, 50, 50);
    NewTextBox(FErrorPanel, 18, QStringLiteral("An error occured"), 75, 5, 5, 5, QStringLiteral("ErrorTitle"));
    NewTextBox(FErrorPanel, 14,
               QStringLiteral("Unfortunately an error occured and the installation will not be able to continue."), 75,
               5, 5, 5, QStringLiteral("ErrorText"));
    FErrorPanel->hide();
    FTitleBox = NewTextBox(area, 18, QString(), 75, 50, 5, 5, QStringLiteral("Title"));
    FNotice = NewTextBox(area, 12,
                         QStringLiteral("On mobile networks, data charges may occur. After the update, the application "
                                        "will re-open automatically."),
                         75, 5, 5, 5, QStringLiteral("Notice"));
    FAppIcon = new FXAppIconBox(area);
    FAppIcon->setObjectName(QStringLiteral("AppIcon"));
    FAppIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    FAppIcon->setGeometry(5, 50, 50, 50);
    SetAppName(QString());
    AlignControls(c);
}

void FXFormUpdateTemplate::SetAppName(const QString &Value)
{
    FAppName = Value;
    FTitleBox->SetText(QStringLiteral("%1 needs an update. Would you like to download the update now?").arg(Value));
}

void FXFormUpdateTemplate::SetAllowSnooze(bool Value)
{
    FAllowSnooze = Value;
    FSnooze->setEnabled(Value);
    FSnooze->UpdateTheme(false);
}

void FXFormUpdateTemplate::ButtonClick(int Tag)
{
    switch (Tag) {
    case 0:
        if (FAllowSnooze)
            close();
        break;
    case 3:
        close();
        break;
    case 2:
        QApplication::clipboard()->setText(FLastError);
        break;
    case 1:
        FButtonPanel->hide();
        FProgressPanel->show();
        AlignControls(Content());
        StartInstall();
        break;
    default:
        break;
    }
}

void FXFormUpdateTemplate::SetProgressText(const QString &Text)
{
    FProgressText->SetAdderText(Text);
    FProgressText->SetItems(Dots());
}

void FXFormUpdateTemplate::Fail(const QString &Error)
{
    FLastError = Error;
    if (FFile) {
        FFile->close();
        FFile->remove();
        delete FFile;
        FFile = nullptr;
    }
    if (!FTempFolder.isEmpty())
        QDir(FTempFolder).removeRecursively();
    FTempFolder.clear();
    FInstallerPath.clear();
    FProgressPanel->hide();
    FButtonPanel->hide();
    FTitleBox->hide();
    FNotice->hide();
    FAppIcon->hide();
    FErrorPanel->show();
    FErrorButtonPanel->show();
    AlignControls(FErrorPanel->parentWidget());
    AlignControls(Content());
}

void FXFormUpdateTemplate::StartInstall()
{
    // The network work runs in the event loop (no thread blocks on it); the waits are timers.
    QTimer::singleShot(WaitBeforeDownload, this, [this] { StartDownload(); });
}

void FXFormUpdateTemplate::StartDownload()
{
    const QUrl url(DownloadURL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty()) {
        Fail(QStringLiteral("The file could not be downloaded. Only a secure (https) download address is accepted."));
        return;
    }
    // A new private folder (mode 0700) under a name we choose.
    QString folder;
    for (int attempt = 0; attempt < 20 && folder.isEmpty(); ++attempt) {
        QString id;
        static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int i = 0; i < 8; ++i)
            id += QLatin1Char(chars[QRandomGenerator::system()->bounded(36)]);
        const QString candidate = QDir(QDir::tempPath()).filePath(QStringLiteral("updateinstall_%1").arg(id));
        if (QDir().mkdir(candidate, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            folder = candidate;
    }
    if (folder.isEmpty()) {
        Fail(QStringLiteral("The file could not be downloaded."));
        return;
    }
    FTempFolder = folder;
    FInstallerPath = QDir(folder).filePath(QStringLiteral("updateinstall"));
    FFile = new QFile(FInstallerPath);
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Fail(QStringLiteral("The file could not be downloaded."));
        return;
    }
    FFile->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!FNetwork)
        FNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects only to equally safe addresses (never https to http).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    FReceived = 0;
    FTooLarge = false;
    FReply = FNetwork->get(request);
    connect(FReply, &QNetworkReply::readyRead, this, [this] {
        if (!FReply || !FFile)
            return;
        const QByteArray chunk = FReply->readAll();
        FReceived += chunk.size();
        if (FReceived > MaxDownloadSize) {
            FTooLarge = true;
            FReply->abort();
            return;
        }
        if (FFile->write(chunk) != chunk.size())
            FReply->abort();
    });
    connect(FReply, &QNetworkReply::finished, this, [this] { DownloadFinished(); });
}

void FXFormUpdateTemplate::DownloadFinished()
{
    QNetworkReply *reply = FReply;
    FReply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (FFile && reply->error() == QNetworkReply::NoError)
        FFile->write(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (FTooLarge) {
        Fail(QStringLiteral("The file could not be downloaded. It is larger than %1 bytes.").arg(MaxDownloadSize));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Fail(reply->errorString());
        return;
    }
    if (!FFile || !FFile->flush() || status != 200 || FFile->size() == 0) {
        Fail(QStringLiteral("The file could not be downloaded."));
        return;
    }
    FFile->close();
    delete FFile;
    FFile = nullptr;
    if (!QFile::exists(FInstallerPath) ||
        !QFile::setPermissions(FInstallerPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        Fail(QStringLiteral("The file could not be downloaded."));
        return;
    }
    SetProgressText(QStringLiteral("Installing"));
    QTimer::singleShot(WaitBeforeStart, this, [this] { StartInstaller(); });
}

void FXFormUpdateTemplate::StartInstaller()
{
    const QStringList args = QProcess::splitCommand(InstallParameters);
    if (!QProcess::startDetached(FInstallerPath, args, QFileInfo(FInstallerPath).absolutePath())) {
        Fail(QStringLiteral("The installer could not be started."));
        return;
    }
    SetProgressText(QStringLiteral("Closing"));
    QTimer::singleShot(WaitBeforeClose, this, [this] {
        if (OnCloseApplication)
            OnCloseApplication();
    });
}

// --- update screens -----------------------------------------------------------------------------

void ShowUpdateCheckScreen(QWidget *Owner, QPointer<FXTaskExecutingTemplate> &Template, const QString &ApplicationName,
                           unsigned WaitDelayMs)
{
    auto *t = new FXTaskExecutingTemplate(Owner);
    t->CloseAction = FXFormCloseAction::Free;
    t->SetFillMode(FXFormFill::TitleBar);
    t->SetTitle(QStringLiteral("Checking for updates"));
    t->SetText(QStringLiteral("Checking the update server for a new version of \"%1\". Please stand by...").arg(ApplicationName));
    t->SetProgressText(QStringLiteral("Now contacting the update server"));
    t->SetShowCancel(false);
    t->show();
    Template = t;
    // The window stays a moment before the check starts; events keep running meanwhile.
    for (unsigned i = 0; i < WaitDelayMs / 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

void CloseUpdateCheckScreen(QPointer<FXTaskExecutingTemplate> &Template)
{
    if (!Template)
        return;
    FXTaskExecutingTemplate *t = Template;
    Template = nullptr;
    t->hide();
    QCoreApplication::processEvents();
    delete t;
}

FXFormUpdateTemplate *ShowUpdateOffer(QWidget *Owner, bool Forced, const FXUpdateCheckOutcome &Outcome)
{
    if (!Outcome.CheckSuccess) {
        QuickMessage(QStringLiteral("An error occured"), QStringLiteral("We could not check for updates"));
        return nullptr;
    }
    if (!Outcome.NewVersion)
        return nullptr;
    if (Outcome.DownloadLink.isEmpty()) {
        QuickMessage(QStringLiteral("An error occured"),
                     QStringLiteral("The update link was not found. You will need to update manually."));
        return nullptr;
    }
    auto *t = new FXFormUpdateTemplate(Owner);
    t->CloseAction = FXFormCloseAction::Free;
    t->SetFillMode(FXFormFill::TitleBar);
    t->SetAllowSnooze(!Forced);
    t->SetAppName(Outcome.ApplicationName);
    t->DownloadURL = Outcome.DownloadLink;
    t->InstallParameters = QStringLiteral("-ad");
    t->show();
    return t;
}
