#include "AppDialogs.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.Progress.h"
#include "VFX.StandardIcon.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace {

// A modal box in the toolkit's look: title and text on the content colour, a button row below.
class TQuickDialog : public TAppDialogWindow
{
public:
    TQuickDialog(QWidget *parent, const QString &title, const QString &text, FXStandardIconType icon,
                 const QStringList &buttons, int highlight)
        : TAppDialogWindow(parent), FTitleText(title), FBodyText(text)
    {
        setWindowTitle(title);
        setModal(true);
        setAttribute(Qt::WA_QuitOnClose, false);
        setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
        FIcon = new FXStandardIcon(this);
        FIcon->SetSelectedIcon(icon);
        FIcon->setGeometry(24, 24, 44, 44);
        const QFontMetrics fm(font());
        int total = 10;
        for (int i = 0; i < buttons.size(); ++i) {
            auto *b = new FXButton(this);
            b->SetText(buttons[i]);
            b->SetButtonKind(i == highlight ? FXButtonKind::Accent : FXButtonKind::Normal);
            b->resize(std::max(110, fm.horizontalAdvance(buttons[i]) + 20), 35);
            b->OnClick = [this, i](QWidget *) {
                Clicked = i;
                accept();
            };
            FButtons << b;
            total += b->width() + 10;
        }
        const int width = std::min(1000, std::max({480, total + 20}));
        const QFont textFont = font();
        const int textWidth = width - 84 - 24;
        FTextHeight = std::max(24, MeasureTextRect(textFont, QRect(0, 0, textWidth, 4000), text, FXTextFlag::WordWrap).height());
        const int body = 24 + 32 + 8 + FTextHeight + 24;
        FBody = body;
        setFixedSize(width, body + 55);
        // The first button is rightmost.
        int x = width - 10;
        for (FXButton *b : FButtons) {
            x -= b->width();
            b->move(x, body + 10);
            x -= 10;
        }
        if (highlight >= 0 && highlight < FButtons.size())
            FButtons[highlight]->setFocus();
        if (parent) {
            const QRect pg = parent->window()->frameGeometry();
            move(pg.center() - QPoint(width / 2, height() / 2));
        }
    }
    int Clicked = -1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const FXCompleteColorSet *c = ThemeManager->SystemColor();
        p.fillRect(QRect(0, 0, width(), FBody), ToQColor(c->BackGroundInterior()));
        p.fillRect(QRect(0, FBody, width(), height() - FBody), ToQColor(c->BackGround()));
        p.setPen(ToQColor(c->ForeGround()));
        p.setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->LargeFontHeight, true));
        DrawTextInRect(p, QRect(84, 24, width() - 108, 32), FTitleText, FXTextFlag::VerticalCenter | FXTextFlag::TrimDots);
        p.setFont(font());
        DrawTextInRect(p, QRect(84, 64, width() - 108, FTextHeight), FBodyText, FXTextFlag::WordWrap);
        PaintDialogFrame(p, rect());
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        TAppDialogWindow::keyPressEvent(e);
    }

private:
    QString FTitleText, FBodyText;
    FXStandardIcon *FIcon;
    QList<FXButton *> FButtons;
    int FTextHeight = 24;
    int FBody = 100;
};

QWidget *DialogParent()
{
    QWidget *w = QApplication::activeWindow();
    if (!w)
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && !t->isModal() && t->windowType() == Qt::Window) {
                w = t;
                break;
            }
    return w;
}

int Run(const QString &title, const QString &text, FXStandardIconType icon, const QStringList &buttons, int highlight)
{
    TQuickDialog box(DialogParent(), title, text, icon, buttons, highlight);
    box.exec();
    return box.Clicked;
}

} // namespace

void AppQuickMessage(const QString &title, const QString &text)
{
    Run(title, text, FXStandardIconType::Information, {QStringLiteral("OK")}, 0);
}

bool AppQuickQuestion(const QString &title, const QString &text)
{
    // The first button is rightmost: "No" at the right, "Yes" highlighted at its left.
    return Run(title, text, FXStandardIconType::Question, {QStringLiteral("No"), QStringLiteral("Yes")}, 1) == 1;
}

int AppQuickChoice(const QString &title, const QString &text, const QStringList &buttons)
{
    return Run(title, text, FXStandardIconType::Question, buttons, -1);
}

// --- TAppTaskWindow -----------------------------------------------------------------------------

TAppTaskWindow::TAppTaskWindow(QWidget *ParentForm) : TAppLayout(ParentForm)
{
    SetFill(TAppFill::Background);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);

    auto *content = new TAppLayout(this);
    content->SetFill(TAppFill::None);
    content->SetAlign(FXAlign::Client);
    content->MarginsFill()->SetAround(20);

    FButtons = new TAppLayout(content);
    FButtons->resize(100, 50);
    FButtons->SetAlign(FXAlign::Bottom);
    FCancel = new FXButton(FButtons);
    FCancel->SetText(QStringLiteral("Cancel"));
    FCancel->Image()->SetGlyphs(IconGlyph(0xE711));
    FCancel->resize(200, 50);
    FCancel->MarginsFill()->SetRight(15);
    FCancel->SetAlign(FXAlign::Right);
    FCancel->OnClick = [this](QWidget *) {
        FCanceled = true;
        FCancel->setEnabled(false);
        if (OnCancel)
            OnCancel(this);
    };

    auto *progressPanel = new TAppLayout(content);
    progressPanel->resize(100, 50);
    progressPanel->SetAlign(FXAlign::Bottom);
    FProgress = new FXProgress(progressPanel);
    FProgress->resize(100, 6);
    FProgress->SetAlign(FXAlign::Top);
    FProgress->SetProgressKind(FXProgressKind::Intermediate);
    FProgressLabel = new FXAnimatedTextBox(progressPanel);
    FProgressLabel->SetAutoSize(false);
    FProgressLabel->setFont(FontFromPoints(ThemeManager->FormFont, 12));
    FProgressLabel->SetLayoutHorizontal(FXLayout::Center);
    FProgressLabel->MarginsFill()->SetLeft(5);
    FProgressLabel->MarginsFill()->SetTop(5);
    FProgressLabel->MarginsFill()->SetRight(5);
    FProgressLabel->MarginsFill()->SetBottom(20);
    FProgressLabel->SetAlign(FXAlign::Client);
    FProgressLabel->SetAdderMode(true);
    FProgressLabel->SetItems({QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("...")});
    FProgressLabel->SetDelay(400);
    SetProgressText(QStringLiteral("Loading"));

    auto *body = new TAppLayout(content);
    body->SetAlign(FXAlign::Client);
    FIcon = new FXStandardIcon(body);
    FIcon->SetSelectedIcon(FXStandardIconType::Information);
    FIcon->setGeometry(5, 50, 50, 50);
    FTitle = new FXTextBox(body);
    FTitle->SetAutoSize(true);
    FTitle->SetWordWrap(true);
    FTitle->setFont(FontFromPoints(ThemeManager->FormFont, 18));
    FTitle->MarginsFill()->SetLeft(75);
    FTitle->MarginsFill()->SetTop(50);
    FTitle->MarginsFill()->SetRight(5);
    FTitle->MarginsFill()->SetBottom(5);
    FTitle->SetText(QStringLiteral("Title"));
    FTitle->SetAlign(FXAlign::Top);
    FText = new FXTextBox(body);
    FText->SetAutoSize(true);
    FText->SetWordWrap(true);
    FText->setFont(FontFromPoints(ThemeManager->FormFont, 12));
    FText->MarginsFill()->SetLeft(75);
    FText->MarginsFill()->SetTop(5);
    FText->MarginsFill()->SetRight(5);
    FText->MarginsFill()->SetBottom(5);
    FText->SetText(QStringLiteral("Text"));
    FText->SetAlign(FXAlign::Top);

    ParentForm->installEventFilter(this);
    Place();
    raise();
}

void TAppTaskWindow::Place()
{
    if (QWidget *p = parentWidget())
        setGeometry(p->rect());
}

bool TAppTaskWindow::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize)
        Place();
    return TAppLayout::eventFilter(o, e);
}

void TAppTaskWindow::keyPressEvent(QKeyEvent *e)
{
    // Keys stop here: nothing behind the task window reacts to them.
    if (e->key() == Qt::Key_Escape && FCancel->isVisible() && FCancel->isEnabled()) {
        FCancel->Click();
        return;
    }
    e->accept();
}

void TAppTaskWindow::SetTitle(const QString &Value) { FTitle->SetText(Value); }
QString TAppTaskWindow::Title() const { return FTitle->Text(); }
void TAppTaskWindow::SetText(const QString &Value) { FText->SetText(Value); }
QString TAppTaskWindow::Text() const { return FText->Text(); }

void TAppTaskWindow::SetProgressValue(int Value)
{
    FProgress->SetProgressKind(FXProgressKind::Normal);
    FProgress->SetValue(Value);
}

int TAppTaskWindow::ProgressValue() const { return FProgress->Value(); }

void TAppTaskWindow::SetProgressText(const QString &Value)
{
    FProgressText = Value;
    FProgressLabel->SetAdderText(Value);
}

void TAppTaskWindow::SetShowCancel(bool Value)
{
    FButtons->setVisible(Value);
    AlignControls(FButtons->parentWidget());
}
